// The browser build's first start on a phone's connection: Debian's chromium, headless, with
// its network slowed as DevTools' Fast 4G and Slow 3G presets slow it (CDP
// Network.emulateNetworkConditions), loading the page from tests/web/serve.mjs (compressed copies
// sent as they are). Each run is a first visit (a fresh profile, nothing cached). It reports the
// time from asking for the page to the game's first frame on screen, and the bytes that came over
// the wire before it (compressed, as sent), then a second visit's start from the service worker's
// cache. Targets: first screen on Fast 4G at most 1.5 s, at most 600 KB before it.
//
//   node bench/web_first_start.mjs [WEBDIR] [RUNS]   default build/web/app, 3 runs (medians)
//
// It uses the browser tests' puppeteer-core: run `npm ci` in tests/web first.
import { createRequire } from 'node:module';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const source = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(path.join(source, 'tests/web/package.json'));
const puppeteer = require('puppeteer-core');
const { serve } = await import(path.join(source, 'tests/web/serve.mjs'));

const webDir = process.argv[2] || path.join(source, 'build/web/app');
const runs = Number(process.argv[3] || 3);
// DevTools' presets: bytes a second and round-trip milliseconds.
const networks = {
  'Fast 4G': { downloadThroughput: (9e6 / 8) * 0.9, uploadThroughput: (1.5e6 / 8) * 0.9, latency: 60 * 2.75 },
  'Slow 3G': { downloadThroughput: (500e3 / 8) * 0.8, uploadThroughput: (500e3 / 8) * 0.8, latency: 400 * 5 },
};
const targets = { firstScreenMs: 1500, bytesBefore: 600 * 1000 };
const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

const userDir = mkdtempSync(path.join(os.tmpdir(), 'strokewise-bench-'));
const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', `--user-data-dir=${userDir}`];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args });
const server = await serve(webDir);
const url = `http://127.0.0.1:${server.address().port}/strokewise.html`;

// One start of the page in `page`: milliseconds to the first frame, and the bytes received by
// then (headers and compressed bodies, of requests finished before it or in flight at it).
async function start(page, network, navigate) {
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', { offline: false, ...network });
  const received = new Map();
  cdp.on('Network.dataReceived', (event) => received.set(event.requestId, (received.get(event.requestId) || 0) + event.encodedDataLength));
  cdp.on('Network.loadingFinished', (event) => received.set(event.requestId, event.encodedDataLength));
  const shown = new Promise((resolve) => {
    page.on('console', (message) => {
      if (message.text().includes('First frame shown')) resolve({ at: Date.now(), bytes: [...received.values()].reduce((sum, n) => sum + n, 0) });
    });
  });
  const begun = Date.now();
  await navigate();
  const first = await Promise.race([shown, new Promise((_, reject) => setTimeout(() => reject(new Error('no first frame in 120 s')), 120000))]);
  await cdp.detach();
  return { ms: first.at - begun, bytes: first.bytes };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const results = {};
try {
  for (const [name, network] of Object.entries(networks)) {
    const cold = [];
    const warm = [];
    for (let run = 0; run < runs; ++run) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport(phone);
      cold.push(await start(page, network, () => page.goto(url, { waitUntil: 'domcontentloaded' })));
      // The second visit, once the service worker keeps the files (a build without one has none).
      const offline = await page.evaluate(() => Promise.race([
        navigator.serviceWorker.ready.then((registration) => new Promise((resolve) => {
          const worker = registration.active;
          if (worker.state === 'activated') resolve(true);
          else worker.addEventListener('statechange', () => worker.state === 'activated' && resolve(true));
        })),
        new Promise((resolve) => setTimeout(() => resolve(false), 20000))]));
      if (offline) warm.push(await start(page, network, () => page.reload({ waitUntil: 'domcontentloaded' })));
      await context.close();
    }
    results[name] = {
      firstScreenMs: median(cold.map((r) => r.ms)),
      bytesBefore: median(cold.map((r) => r.bytes)),
      secondVisitMs: warm.length ? median(warm.map((r) => r.ms)) : null,
      secondVisitBytes: warm.length ? median(warm.map((r) => r.bytes)) : null,
    };
    const r = results[name];
    const second = r.secondVisitMs === null ? 'no offline copy'
      : `second visit ${(r.secondVisitMs / 1000).toFixed(2)} s, ${Math.round(r.secondVisitBytes / 1000)} KB over the network`;
    console.log(`${name.padEnd(8)} first screen ${(r.firstScreenMs / 1000).toFixed(2)} s, ` +
      `${Math.round(r.bytesBefore / 1000)} KB before it; ${second} (median of ${runs})`);
  }
} finally {
  await browser.close();
  server.close();
  rmSync(userDir, { recursive: true, force: true });
}

const fast = results['Fast 4G'];
const missed = [];
if (fast.firstScreenMs > targets.firstScreenMs) missed.push(`first screen on Fast 4G ${fast.firstScreenMs} ms > ${targets.firstScreenMs} ms`);
for (const [name, r] of Object.entries(results)) {
  if (r.bytesBefore > targets.bytesBefore) missed.push(`${name}: ${r.bytesBefore} bytes before the first screen > ${targets.bytesBefore}`);
}
console.log(missed.length ? `MISSED: ${missed.join('; ')}` : 'Targets met: first screen on Fast 4G <= 1.5 s, <= 600 KB before it');
process.exitCode = missed.length ? 1 : 0;
