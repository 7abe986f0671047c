// Catalogue sync in Debian's chromium, driven by puppeteer-core: a page learns the list's
// anchor from its Link header and fetches it; the database changes (a new item); the page
// fetches the list again and must get it dcz-coded and hold the new list byte for byte.
// Arguments: the origin (http://127.0.0.1:PORT, or the proxy's https://localhost:PORT),
// the SHA-256 of the proxy certificate's public key when there is one ("-" otherwise).
// Prints what it saw and exits 1 on the first thing that is not as it should be.
import puppeteer from 'puppeteer-core';
import { createHash } from 'node:crypto';

const [origin, spki] = process.argv.slice(2);
const fail = (what) => { console.log('FAILED: ' + what); process.exitCode = 1; throw new Error(what); };
const args = ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'];
if (spki && spki !== '-') args.push('--ignore-certificate-errors-spki-list=' + spki);

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args,
});
try {
  const page = await browser.newPage();
  const cdp = await page.target().createCDPSession();
  await cdp.send('Network.enable');
  const sent = new Map();  // what the browser really sent, by URL: its Available-Dictionary
  cdp.on('Network.requestWillBeSentExtraInfo', (e) => { sent.set(e.requestId, e.headers); });
  const urls = new Map();
  cdp.on('Network.requestWillBeSent', (e) => { urls.set(e.requestId, e.request.url); });
  const dictionarySentFor = (path) => {
    for (const [id, url] of urls) {
      if (url === origin + path) {
        const headers = sent.get(id) || {};
        const name = Object.keys(headers).find((h) => h.toLowerCase() === 'available-dictionary');
        if (name) return headers[name];
      }
    }
    return null;
  };

  await page.goto(origin + '/category');
  const first = await page.evaluate(async () => {
    const answer = await fetch('/product2');
    await answer.text();
    return answer.headers.get('link');
  });
  const anchor = /^<([^>]+)>; rel="compression-dictionary"$/.exec(first || '');
  if (!anchor) fail('the list names no anchor: ' + first);
  console.log('anchor: ' + anchor[1]);
  await page.evaluate(async (path) => { await (await fetch(path)).arrayBuffer(); }, anchor[1]);
  await new Promise((resolve) => setTimeout(resolve, 1000));  // the browser stores it meanwhile

  const sale = await page.evaluate(async () => {
    const changed = await fetch('/myjson?query=' +
      encodeURIComponent("insert into stock (item, descr1, qty) values ('X100500B', 'Sold with it', 1)"));
    return changed.text();
  });
  console.log('a sale: ' + JSON.stringify(sale));
  const again = await page.evaluate(async () => {
    const answer = await fetch('/product2');
    const bytes = new Uint8Array(await answer.arrayBuffer());
    const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    return { coding: answer.headers.get('content-encoding'), length: answer.headers.get('content-length'),
             hash: Array.from(hash, (b) => b.toString(16).padStart(2, '0')).join('') };
  });
  console.log('the list again: ' + again.coding + ', ' + again.length + ' bytes sent');
  if (again.coding !== 'dcz') fail('the list came ' + again.coding + ', not dcz');
  const identity = Buffer.from(await (await fetch(origin + '/product2', { headers: { 'Accept-Encoding': 'identity' } })).arrayBuffer());
  const expected = createHash('sha256').update(identity).digest('hex');
  if (again.hash !== expected) fail('the page holds ' + again.hash + ', the list is ' + expected);
  if (again.hash === anchor[1].split('/').pop()) fail('the list did not change');
  console.log('the page holds the new list: ' + expected);

  // the anchor's pattern: the route with any query, and no other route
  await page.evaluate(async () => {
    for (const path of ['/product2?page=2', '/producta', '/product2x']) await (await fetch(path)).arrayBuffer();
  });
  if (!dictionarySentFor('/product2?page=2')) fail('no dictionary offered for /product2?page=2');
  if (dictionarySentFor('/producta')) fail('the dictionary was offered for /producta');
  if (dictionarySentFor('/product2x')) fail('the dictionary was offered for /product2x');
  console.log('offered for /product2?page=2 only');
  console.log('ok');
} finally {
  await browser.close();
}
