// The operator console's live feed (request blocks, upgrade lines, pictures), its filters,
// the actions and the start; served after console.js as one script.
function matches(block) {
  const route = $('filter-route').value.trim();
  const client = $('filter-client').value.trim();
  if (route && !block.dataset.route.includes(route)) return false;
  if (client && !block.dataset.client.includes(client)) return false;
  if ($('filter-failures').checked && block.dataset.outcome !== 'failure') return false;
  return true;
}

function applyFilters() {
  for (const block of $('log').children) block.hidden = !matches(block);
}

function addBlock(b) {
  const block = document.createElement('div');
  block.className = 'block ' + b.outcome;
  block.dataset.route = b.route;
  block.dataset.client = b.client;
  block.dataset.outcome = b.outcome;
  const meta = document.createElement('div');
  meta.className = 'meta';
  meta.textContent = b.time + '  ' + b.route + '  ' + b.outcome + '  ' + b.client +
    (b.device ? ' (' + b.device + ')' : '') + '  ' + b.ms + ' ms';
  const text = document.createElement('pre');
  text.textContent = b.text;
  block.append(meta, text);
  block.hidden = !matches(block);
  const log = $('log');
  log.prepend(block);
  while (log.children.length > MAX_BLOCKS) log.lastElementChild.remove();
}

function addStatus(s) {
  const lines = $('status-lines');
  lines.textContent += s.time + '  ' + s.line + '\n';
  lines.scrollTop = lines.scrollHeight;
}

async function showPicture(p) {
  const note = $('picture-note');
  if (p.refused || p.bytes > MAX_PICTURE_BYTES) {
    note.textContent = 'a picture of ' + bytesText(p.bytes) + ' was refused (over ' + bytesText(MAX_PICTURE_BYTES) + ')';
    return;
  }
  const answer = await fetch('/console/picture', { headers: headers(), cache: 'no-store' });
  if (!answer.ok) return;
  const base64 = (await answer.text()).trim();
  if (base64.length * 3 / 4 > MAX_PICTURE_BYTES) { note.textContent = 'a picture over the bound was refused'; return; }
  const img = $('picture');
  img.onload = () => {
    // as the window: decoded at an eighth of its size at most, and refused when even that is over the bound
    if (img.naturalWidth * img.naturalHeight * 3 / 64 > MAX_PICTURE_BYTES) {
      img.hidden = true;
      note.textContent = 'a picture of ' + img.naturalWidth + ' × ' + img.naturalHeight + ' px was refused';
    }
  };
  img.src = 'data:image/jpeg;base64,' + base64;
  img.hidden = false;
  note.textContent = bytesText(p.bytes);
}

let droppedInAll = 0;
function handleEvent(name, data) {
  if (name === 'block') addBlock(JSON.parse(data));
  else if (name === 'status') addStatus(JSON.parse(data));
  else if (name === 'picture') showPicture(JSON.parse(data));
  else if (name === 'dropped') {
    droppedInAll += Number(data);
    $('log-note').textContent = droppedInAll + ' blocks were dropped: this page read them too slowly';
  }
}

// Server-Sent Events read with fetch(), so that the token goes in a header and never in
// an address that logs would keep.
async function follow() {
  try {
    const answer = await fetch('/console/events', { headers: headers(), cache: 'no-store' });
    if (answer.status === 401) { askForToken('watching from this address needs the token'); return retry(); }
    if (!answer.ok) { $('log-note').textContent = (await answer.text()).trim(); return retry(); }
    $('log-note').textContent = '';
    const reader = answer.body.pipeThrough(new TextDecoderStream()).getReader();
    let pending = '';
    for (;;) {
      const { value, done } = await reader.read();
      if (done) break;
      pending += value;
      let end;
      while ((end = pending.indexOf('\n\n')) >= 0) {
        const message = pending.slice(0, end);
        pending = pending.slice(end + 2);
        let name = 'message';
        const data = [];
        for (const line of message.split('\n')) {
          if (line.startsWith('event: ')) name = line.slice(7);
          else if (line.startsWith('data: ')) data.push(line.slice(6));
        }
        if (data.length) handleEvent(name, data.join('\n'));
      }
    }
  } catch (e) { /* reconnect below */ }
  retry();
}

function retry() { setTimeout(follow, 3000); }

async function act(path, body) {
  if (!token()) { askForToken('the actions need the token'); return null; }
  const answer = await fetch(path, { method: 'POST', headers: headers(), body, cache: 'no-store' });
  if (answer.status === 401) { askForToken('the token was not accepted'); return null; }
  return answer;
}

function start() {
  $('token-save').addEventListener('click', () => {
    sessionStorage.setItem(TOKEN_KEY, $('token').value.trim());
    $('token').value = '';
    $('token-box').hidden = true;
    if (tokenNeeded) { tokenNeeded = false; refreshState(); }
  });
  $('nocheck').addEventListener('change', async (e) => {
    const wanted = e.target.checked;
    const answer = await act('/console/nocheck', wanted ? 'on' : 'off');
    if (!answer || !answer.ok) e.target.checked = !wanted;
  });
  $('update').addEventListener('click', async () => {
    const answer = await act('/console/update', '');
    if (answer && !answer.ok) addStatus({ time: '', line: (await answer.text()).trim() });
  });
  for (const id of ['filter-route', 'filter-client', 'filter-failures']) $(id).addEventListener('input', applyFilters);
  refreshState();
  setInterval(refreshState, 2000);
  follow();
}

start();
