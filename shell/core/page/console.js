// The operator console: the server's state every two seconds, the live feed of request
// blocks, upgrade lines and pictures, and the actions. Every text from the server is put
// in as text (textContent), never as markup: it comes from clients and the database.
'use strict';

const MAX_BLOCKS = 500;
const MAX_PICTURE_BYTES = 64 * 1024 * 1024; // the window's bound on a decoded picture
const TOKEN_KEY = 'vantor-console-token';

const $ = (id) => document.getElementById(id);
let tokenNeeded = false;

function token() { return sessionStorage.getItem(TOKEN_KEY) || ''; }

function headers() {
  const t = token();
  return t ? { Authorization: 'Bearer ' + t } : {};
}

function askForToken(note) {
  tokenNeeded = true;
  $('token-box').hidden = false;
  $('token-note').textContent = note;
}

function bytesText(n) {
  if (n >= 1048576) return (n / 1048576).toFixed(1) + ' MiB';
  if (n >= 1024) return (n / 1024).toFixed(1) + ' KiB';
  return n + ' B';
}

function durationText(seconds) {
  const d = Math.floor(seconds / 86400), h = Math.floor(seconds / 3600) % 24;
  const m = Math.floor(seconds / 60) % 60, s = seconds % 60;
  return (d ? d + ' d ' : '') + (d || h ? h + ' h ' : '') + m + ' min ' + s + ' s';
}

function msText(seconds) {
  if (seconds < 0) return '–';
  if (seconds >= 10) return '> 10 s';
  return (seconds * 1000).toFixed(seconds < 0.01 ? 2 : 0) + ' ms';
}

function cell(row, value) {
  const td = document.createElement('td');
  td.textContent = value;
  row.appendChild(td);
}

function showRoutes(minute, quarter) {
  const body = $('routes').tBodies[0];
  const byRoute = new Map();
  for (const r of quarter) byRoute.set(r.route, { quarter: r });
  for (const r of minute) (byRoute.get(r.route) || byRoute.set(r.route, {}).get(r.route)).minute = r;
  body.replaceChildren();
  for (const [route, w] of [...byRoute.entries()].sort()) {
    const row = document.createElement('tr');
    cell(row, route);
    for (const r of [w.minute, w.quarter]) {
      if (!r) { for (let i = 0; i < 6; i++) cell(row, '–'); continue; }
      cell(row, r.requests); cell(row, r.failures); cell(row, r.fallbacks); cell(row, r.empty);
      cell(row, msText(r.p50)); cell(row, msText(r.p99));
    }
    body.appendChild(row);
  }
}

// Devices with keys by name; without keys, client addresses (in the same table).
function showDevices(devices, keys) {
  const body = $('devices').tBodies[0];
  body.replaceChildren();
  for (const d of devices) {
    const row = document.createElement('tr');
    cell(row, d.name); cell(row, d.scope || '–'); cell(row, new Date(d.lastSeen * 1000).toLocaleTimeString());
    cell(row, d.requests); cell(row, d.failures); cell(row, d.address);
    body.appendChild(row);
  }
  $('devices-note').textContent = keys ? keys + ' device keys' : 'no device keys: devices are client addresses';
}

function showChart(chart) {
  const top = Math.max(1, ...chart.requests);
  const points = (values) => values.map((v, i) =>
    (900 - values.length + i) + ',' + (160 - (v / top) * 150).toFixed(1)).join(' ');
  $('chart-requests').setAttribute('points', points(chart.requests));
  $('chart-failures').setAttribute('points', points(chart.failures));
  const failures = chart.failures.reduce((a, b) => a + b, 0);
  $('chart-scale').textContent = 'top of the chart: ' + top + ' requests a second; ' +
    failures + ' failures in the last ' + chart.requests.length + ' s';
}

function showState(s) {
  $('version').textContent = s.version;
  $('database').textContent = s.database;
  $('uptime').textContent = durationText(s.uptime);
  const ready = $('ready');
  ready.textContent = s.ready ? 'ready' : 'not ready';
  ready.className = 'badge ' + (s.ready ? 'ok' : 'bad');
  $('reason').textContent = s.ready ? 'ready' : s.reason;
  $('link').textContent = s.link;
  $('attachments').textContent = s.busy + ' busy, ' + s.idle + ' idle';
  $('connections').textContent = s.connections ?? '–';
  $('queue').textContent = s.queue ?? '–';
  $('answer-bytes').textContent = s.answerBytes === undefined ? '–' : bytesText(s.answerBytes);
  $('viewers').textContent = s.viewers + ' (' + s.dropped + ' events dropped; ' + bytesText(s.consoleBytes) + ' held)';
  $('compression').textContent = s.compression === undefined ? '–'
    : s.compression ? 'on, from ' + bytesText(s.compressMinBytes) + ' (' + s.codedHits + ' kept codings reused)' : 'off';
  $('dictionaries').textContent = s.anchors === undefined ? 'off'
    : s.anchors + ' anchors, ' + bytesText(s.anchorBytes) + '; ' + s.dczAnswers + ' dcz answers saved ' +
      bytesText(s.dczSaved);
  $('nocheck').checked = s.nocheck;
  $('update').disabled = s.upgrading;
  showRoutes(s.minute, s.quarter);
  if (s.devices) showDevices(s.devices, s.deviceKeys);
  showChart(s.chart);
}

async function refreshState() {
  try {
    const answer = await fetch('/console/state', { headers: headers(), cache: 'no-store' });
    if (answer.status === 401) return askForToken('watching from this address needs the token');
    if (answer.ok) showState(await answer.json());
  } catch (e) { /* the next round tries again */ }
}
