// The browser build as a phone meets it, in a headless Chromium: installable (manifest, icons,
// service worker), a second start with the network gone, a new build replacing the cache while
// the saved progress stays, the game clear of the notch and home bar with its background reaching
// every edge, the card that pauses a phone held sideways, the loading bar, and the game's fetch
// client against the leaderboard service on the loopback interface (registration, a score with
// and without the player's secret, a time-out).
//
//   STROKEWISE_WEB_DIR      the folder of strokewise.html (default build/web/app)
//   STROKEWISE_LEADERBOARD  the leaderboard service (default: the first built)
//   STROKEWISE_SHOTS        where the screenshots go (default build/web/shots)
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { appendFileSync, cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { dump, launchChromium, named, sleep, tap, waitFor } from './chromium.mjs';
import { serve } from './serve.mjs';

const source = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const webDir = process.env.STROKEWISE_WEB_DIR || path.join(source, 'build/web/app');
const shots = process.env.STROKEWISE_SHOTS || path.join(source, 'build/web/shots');
const levels = JSON.parse(readFileSync(path.join(source, 'assets/levels.json'), 'utf8'));
const portrait = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const landscape = { ...portrait, width: 844, height: 390 };
// A notched phone's insets, upright and turned.
const uprightInsets = { top: 47, bottom: 34, left: 0, right: 0 };
const sidewaysInsets = { top: 0, bottom: 21, left: 47, right: 47 };

let server;
let browser;
let userDir;
let base;
const scratch = mkdtempSync(path.join(os.tmpdir(), 'strokewise-phone-'));
const pageErrors = [];

before(async () => {
  assert.ok(existsSync(path.join(webDir, 'sw.js')), `no published browser build in ${webDir}`);
  mkdirSync(shots, { recursive: true });
  // The tests change the served folder: they serve a copy.
  cpSync(webDir, path.join(scratch, 'a'), { recursive: true });
  server = await serve(path.join(scratch, 'a'));
  base = `http://127.0.0.1:${server.address().port}/strokewise.html`;
  ({ browser, userDir } = await launchChromium());
});

after(async () => {
  await browser?.close();
  server?.close();
  for (const dir of [scratch, userDir]) if (dir) rmSync(dir, { recursive: true, force: true });
});

// A tab in a profile of its own (its own service worker, caches and storage); `installable`: in
// the browser's own profile (fresh for these tests), as browsers install no app from a private one.
async function freshPage(viewport = portrait, installable = false) {
  const context = installable ? browser.defaultBrowserContext() : await browser.createBrowserContext();
  const page = await context.newPage();
  page.on('pageerror', (error) => pageErrors.push(error.message));
  page.log = [];
  page.on('console', (message) => {
    page.log.push(message.text());
    if (process.env.STROKEWISE_WEB_LOG) console.log(`page: ${message.text()}`);
  });
  await page.setViewport(viewport);
  return page;
}

// The main menu once it has read the saved progress (in its first frame's start).
async function mainMenu(page) {
  const shown = await waitFor(page, 'the main menu', (state) => state.scene === 'MainMenu' && named(state, 'btnStart'), 30);
  return waitFor(page, 'the saved progress', (state) => state.scene === 'MainMenu' && state.frame > shown.frame + 2);
}

// The service worker of the page's site once it is in use, and the caches the site keeps.
async function offlineReady(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  return page.evaluate(async () => ({
    state: (await navigator.serviceWorker.getRegistration()).active.state,
    caches: await caches.keys(),
  }));
}

// Asks the browser to look for a new build now: 'installed' (it waits), 'redundant' (refused)
// or 'none' (the same build).
async function lookForUpdate(page) {
  return page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    await registration.update().catch(() => {});
    const worker = registration.installing || registration.waiting;
    if (!worker) return 'none';
    if (worker.state === 'installed' || worker.state === 'redundant') return worker.state;
    return new Promise((resolve) => worker.addEventListener('statechange', () => {
      if (worker.state === 'installed' || worker.state === 'redundant') resolve(worker.state);
    }));
  });
}

// The files the served build's worker lists.
function listedFiles(dir) {
  const worker = readFileSync(path.join(dir, 'sw.js'), 'utf8');
  return JSON.parse(/\/\*files\*\/(.*?)\/\*end\*\//.exec(worker)[1]);
}

// A new build of the served one: its page changed, published again as the build does.
function newBuild(from, to, mark) {
  cpSync(from, to, { recursive: true });
  const page = path.join(to, 'strokewise.html');
  writeFileSync(page, readFileSync(page, 'utf8').replace('</body>', `<!-- ${mark} -->\n</body>`));
  execFileSync(process.execPath, [path.join(source, 'platform/web/publish.mjs'), to], { stdio: 'ignore' });
}

describe('installed and offline', () => {
  let page;
  const progress = { i: { levelPassed: 7 }, f: {}, s: { userName: 'Robin' } };

  test('the page meets the install criteria: manifest, icons and a service worker keeping every file', async () => {
    page = await freshPage(portrait, true);
    // Progress saved before, to see it survive the update below.
    await page.goto(new URL('/no-game-here', base).href);
    await page.evaluate((saved) => localStorage.setItem('strokewise.prefs', saved), JSON.stringify(progress));
    await page.goto(base);
    const menu = await mainMenu(page);
    assert.equal(menu.gameData.levelPassed, 7);
    const ready = await offlineReady(page);
    assert.equal(ready.state, 'activated');
    assert.equal(ready.caches.length, 1);

    const cdp = await page.createCDPSession();
    const manifest = await cdp.send('Page.getAppManifest');
    assert.deepEqual(manifest.errors, []);
    const parsed = JSON.parse(manifest.data);
    assert.equal(parsed.name, 'Strokewise');
    assert.equal(parsed.display, 'standalone');
    assert.equal(parsed.orientation, 'portrait');
    assert.deepEqual([parsed.theme_color, parsed.background_color], ['#33457a', '#121733']);
    const icons = parsed.icons.map((icon) => `${icon.sizes} ${icon.purpose}`).sort();
    assert.deepEqual(icons, ['192x192 any', '192x192 maskable', '512x512 any', '512x512 maskable']);
    // Each icon is a PNG of its size.
    for (const icon of parsed.icons) {
      const size = await page.evaluate(async (src) => {
        const bitmap = await createImageBitmap(await (await fetch(src)).blob());
        return `${bitmap.width}x${bitmap.height}`;
      }, icon.src);
      assert.equal(size, icon.sizes, icon.src);
    }
    const installable = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installable.installabilityErrors, []);

    // The cache holds every file of the build, byte for byte.
    const kept = await page.evaluate(async (files) => {
      const cache = await caches.open((await caches.keys())[0]);
      const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
      const out = [];
      for (const file of files) {
        const hit = await cache.match(file.url);
        out.push(hit ? hex(await crypto.subtle.digest('SHA-256', await hit.arrayBuffer())) === file.sha256 : false);
      }
      return out;
    }, listedFiles(path.join(scratch, 'a')));
    assert.ok(kept.length >= 10 && kept.every(Boolean), JSON.stringify(kept));
  });

  test('with the network gone, a reload starts the game, music and all', async () => {
    server.offline = true;
    try {
      page.log.length = 0;
      await page.reload();
      const menu = await mainMenu(page);
      assert.equal(menu.gameData.levelPassed, 7);
      // The music, fetched after the first screen, comes from the cache too.
      await waitFor(page, 'the music', () => page.log.some((line) => line.includes('Sound bgmusic arrived')), 10);
      assert.ok(!page.log.some((line) => /could not fetch/.test(line)), page.log.join('\n'));
    } finally {
      server.offline = false;
    }
  });

  test('a host serving files that do not match the new build cannot install it: the old one stays', async () => {
    const broken = path.join(scratch, 'broken');
    newBuild(path.join(scratch, 'a'), broken, 'broken build');
    // The page changes after the build listed it (a host in the middle of an upload).
    appendFileSync(path.join(broken, 'strokewise.html'), '\n');
    for (const ending of ['.br', '.gz']) rmSync(path.join(broken, 'strokewise.html' + ending), { force: true });
    const before_ = await offlineReady(page);
    server.setRoot(broken);
    assert.equal(await lookForUpdate(page), 'redundant');
    assert.deepEqual((await offlineReady(page)).caches, before_.caches);
  });

  test('a new build waits while the game runs, replaces the cache at the next start, and the progress stays', async () => {
    const next = path.join(scratch, 'b');
    newBuild(path.join(scratch, 'a'), next, 'build b');
    server.setRoot(next);
    const old = (await offlineReady(page)).caches;
    assert.equal(await lookForUpdate(page), 'installed');
    // The running game keeps its build, a reload too.
    await page.reload();
    await mainMenu(page);
    assert.ok(!(await page.content()).includes('build b'));
    // Both builds are kept meanwhile, each whole in its own cache.
    const whileRunning = (await offlineReady(page)).caches;
    assert.equal(whileRunning.length, 2);
    assert.ok(old.every((name) => whileRunning.includes(name)), JSON.stringify(whileRunning));
    // The game closed and started again: the new build.
    await page.close();
    page = await freshPage(portrait, true);
    await page.goto(base);
    await page.waitForFunction(() => document.documentElement.innerHTML.includes('build b'), { timeout: 15000 });
    const menu = await mainMenu(page);
    assert.equal(menu.gameData.levelPassed, 7);
    const now = await offlineReady(page);
    assert.equal(now.caches.length, 1);
    assert.ok(!old.includes(now.caches[0]), JSON.stringify({ old, now: now.caches }));
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('strokewise.prefs')));
    assert.equal(stored.i.levelPassed, 7);
    assert.equal(stored.s.userName, 'Robin');
    server.setRoot(path.join(scratch, 'a'));
    await page.close();
  });
});

// The colour of screenshot pixels, read in the page (PNG bytes of the screenshot).
async function pixelsOf(page, png, points) {
  return page.evaluate(async (data, where) => {
    const image = await createImageBitmap(await (await fetch(`data:image/png;base64,${data}`)).blob());
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    return where.map(([x, y]) => Array.from(context.getImageData(x, y, 1, 1).data.slice(0, 3)));
  }, Buffer.from(png).toString('base64'), points);
}

const near = (a, b, tolerance = 6) => a.every((value, i) => Math.abs(value - b[i]) <= tolerance);

describe('any phone, any orientation', () => {
  let page;
  let cdp;

  // The game's area on the page and the phone's safe area, in CSS pixels.
  const view = () => page.evaluate(() => Module.swView);

  // No band: the rows above and below the game's area, and the columns beside it, have the
  // colours of the area's own edge; the area lies inside the safe area.
  async function checkFills(name, viewport, insets) {
    const shown = await view();
    const { canvas } = shown;
    assert.deepEqual(shown.safe, insets);
    assert.ok(canvas.top >= insets.top - 0.5 && canvas.top + canvas.height <= viewport.height - insets.bottom + 0.5, JSON.stringify(shown));
    assert.ok(canvas.left >= insets.left - 0.5 && canvas.left + canvas.width <= viewport.width - insets.right + 0.5, JSON.stringify(shown));
    const png = await page.screenshot({ path: path.join(shots, `${name}.png`) });
    const r = viewport.deviceScaleFactor;
    const [x0, y0] = [Math.ceil(canvas.left * r) + 1, Math.ceil(canvas.top * r) + 1];
    const [x1, y1] = [Math.floor((canvas.left + canvas.width) * r) - 2, Math.floor((canvas.top + canvas.height) * r) - 2];
    const [w, h] = [viewport.width * r, viewport.height * r];
    const colours = await pixelsOf(page, png, [[x0, y0], [x0, 0], [w - 1, 0], [x0, y1], [x0, h - 1], [w - 1, h - 1]]);
    assert.ok(near(colours[0], colours[1]) && near(colours[0], colours[2]), `top band differs: ${JSON.stringify(colours)}`);
    assert.ok(near(colours[3], colours[4]) && near(colours[3], colours[5]), `bottom band differs: ${JSON.stringify(colours)}`);
    return colours;
  }

  before(async () => {
    page = await freshPage(portrait);
    cdp = await page.createCDPSession();
    await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: uprightInsets });
  });

  test('upright, the game keeps clear of the notch and home bar and its background reaches every edge, under a dim too', async () => {
    await page.goto(`${base}?level=1`);
    await waitFor(page, 'level 1', (state) => state.scene === 'Game' && named(state, 'node_1'), 30);
    await sleep(1500);  // the board settles
    const plain = await checkFills('phone-portrait', portrait, uprightInsets);
    // The bar across the foot stays above the home bar.
    const retry = named(await dump(page), 'btnRetryB');
    assert.ok(retry, 'the retry button is on screen');
    const { canvas } = await view();
    const scale = canvas.width / 720;
    const footOfRetry = canvas.top + canvas.height - (retry.pos[1] - retry.size[1] / 2) * scale;
    assert.ok(footOfRetry < portrait.height - uprightInsets.bottom, `retry reaches ${footOfRetry}`);
    // The win panel dims the whole screen, bands included.
    for (const node of levels[0][2]) await tap(page, `node_${node}`);
    await waitFor(page, 'the win panel', (state) => named(state, 'btnContinue'));
    await sleep(1500);
    const dimmed = await checkFills('phone-portrait-win', portrait, uprightInsets);
    assert.ok(dimmed[1][2] < plain[1][2] - 10, `the top band is not dimmed: ${plain[1]} then ${dimmed[1]}`);
  });

  test('sideways, a card asks to turn the phone upright, clear of the notch, over the game standing still', async () => {
    await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: sidewaysInsets });
    await page.setViewport(landscape);
    await sleep(500);
    const first = await dump(page);
    await sleep(700);
    const later = await dump(page);
    assert.equal(later.gameTime, first.gameTime, 'the game runs under the card');
    const card = await page.evaluate(() => {
      const box = document.querySelector('#upright .card').getBoundingClientRect();
      return { shown: getComputedStyle(document.getElementById('upright')).display !== 'none',
        text: document.getElementById('upright').innerText, box: [box.left, box.top, box.right, box.bottom] };
    });
    assert.ok(card.shown);
    assert.match(card.text, /Turn your phone upright/);
    const [left, top, right, bottom] = card.box;
    assert.ok(left >= sidewaysInsets.left && right <= landscape.width - sidewaysInsets.right && top >= 0 && bottom <= landscape.height - sidewaysInsets.bottom, JSON.stringify(card.box));
    await page.screenshot({ path: path.join(shots, 'phone-landscape.png') });
    // Turned back: the card goes and the game goes on.
    await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: uprightInsets });
    await page.setViewport(portrait);
    await waitFor(page, 'the game going on', (state) => state.gameTime > later.gameTime + 0.3, 5);
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('upright')).display), 'none');
  });

  test('a desktop window of any shape just shows the game, its background to the edges', async () => {
    const desktop = { width: 1280, height: 720, deviceScaleFactor: 1, isMobile: false, hasTouch: false };
    await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: {} });
    await page.setViewport(desktop);
    await page.goto(base);
    await mainMenu(page);
    await sleep(1300);  // the fade in
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('upright')).display), 'none');
    const { canvas } = await view();
    assert.ok(Math.abs(canvas.height - 720) < 1 && canvas.left > 300, JSON.stringify(canvas));
    const png = await page.screenshot({ path: path.join(shots, 'desktop-wide.png') });
    // The bands beside the game continue its background row by row.
    const rows = [100, 360, 650];
    const colours = await pixelsOf(page, png, rows.flatMap((y) => [[0, y], [Math.ceil(canvas.left) + 1, y], [1279, y]]));
    for (let i = 0; i < rows.length; ++i) {
      const [band, edge, other] = colours.slice(3 * i, 3 * i + 3);
      assert.ok(near(band, edge) && near(other, edge), `row ${rows[i]}: ${JSON.stringify([band, edge, other])}`);
    }
    await page.browserContext().close();
  });
});

// A phone of any height from 9:16 to 9:21: the canvas grows with it (no bands above or below),
// every dot's edge keeps 12 px from the sides, and a broken stroke is told under the title row,
// clear of Retry at the foot.
describe('phones of three shapes', () => {
  for (const [width, height] of [[390, 844], [430, 932], [360, 800]]) {
    test(`${width} x ${height}: the canvas grows with the screen and the board takes the height`, async () => {
      const viewport = { ...portrait, width, height };
      const page = await freshPage(viewport);
      await page.goto(`${base}?level=12`);
      await waitFor(page, 'level 12', (state) => state.scene === 'Game' && named(state, 'node_1'), 30);
      await sleep(3600);  // past the fade and the sign-in note
      const { canvas } = await page.evaluate(() => Module.swView);
      assert.ok(Math.abs(canvas.width - width) < 1 && Math.abs(canvas.height - height) < 1, JSON.stringify(canvas));
      const scale = canvas.width / 720;
      const state = await dump(page);
      const nodes = state.objects.filter((object) => /^node_\d+$/.test(object.name));
      assert.ok(nodes.length > 0);
      for (const node of nodes) {
        const shadow = state.objects.find((object) => object.path === `${node.path}/shadow`);
        const half = Math.max(shadow.size[0], node.size[0]) / 2;
        const [left, right] = [(node.pos[0] - half) * scale, (720 - node.pos[0] - half) * scale];
        assert.ok(left >= 12 && right >= 12, `${node.name}: ${left.toFixed(1)} and ${right.toFixed(1)} px from the sides`);
      }
      await page.screenshot({ path: path.join(shots, `phone-${width}x${height}.png`) });
      // Back along the first bar of the answer: the stroke breaks.
      const [first, second] = levels[11][2];
      for (const node of [first, second, first]) await tap(page, `node_${node}`);
      const broken = await waitFor(page, 'the broken-stroke line', (now) => named(now, 'strokeBroken'), 5);
      const line = named(broken, 'strokeBroken');
      const retry = named(broken, 'btnRetryB');
      assert.ok(line.pos[1] > canvas.height / scale / 2, `the line is at ${line.pos[1]}`);
      assert.ok(line.pos[1] - line.size[1] / 2 > retry.pos[1] + retry.size[1], 'the line is clear of Retry');
      await sleep(700);
      await page.screenshot({ path: path.join(shots, `phone-${width}x${height}-broken.png`) });
      await page.close();
    });
  }
});

test('on a slow connection a bar counts the bytes loaded, and the music comes after the first screen', async () => {
  const page = await freshPage();
  await page.setCacheEnabled(false);
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  // About 1.6 Mbit/s: the first download takes a few seconds.
  await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 100, downloadThroughput: 200 * 1024, uploadThroughput: 100 * 1024 });
  // When the first frame showed and when the music was asked for.
  const when = {};
  page.on('console', (message) => {
    if (message.text().includes('First frame shown')) when.firstFrame ??= Date.now();
  });
  page.on('request', (request) => {
    if (new URL(request.url()).pathname === '/assets/sound/bgmusic.ogg') when.music ??= Date.now();
  });
  await page.goto(base, { waitUntil: 'domcontentloaded' });
  const seen = [];
  for (let i = 0; i < 300; ++i) {
    const bar = await page.evaluate(() => {
      const loading = document.getElementById('loading');
      return { shown: getComputedStyle(loading).display !== 'none', text: loading.querySelector('.bytes').textContent,
        width: parseFloat(loading.querySelector('.fill').style.width) || 0 };
    });
    if (!bar.shown) break;
    seen.push(bar);
    if (seen.length === 8) await page.screenshot({ path: path.join(shots, 'loading-bar.png') });
    await sleep(100);
  }
  const counts = seen.map((bar) => /^(\d+) KB of ([\d.]+) MB$/.exec(bar.text)).filter(Boolean);
  assert.ok(counts.length >= 5, `the bar showed: ${seen.map((bar) => bar.text).join(' | ')}`);
  const sizes = JSON.parse(/\/\*sizes\*\/(.*?)\/\*end\*\//.exec(readFileSync(path.join(webDir, 'strokewise.html'), 'utf8'))[1]);
  const total = Object.values(sizes).reduce((sum, n) => sum + n, 0);
  assert.ok(counts.every((match) => match[2] === (total / 1e6).toFixed(1)), counts.map((match) => match[0]).join(' | '));
  const widths = seen.map((bar) => bar.width);
  assert.ok(widths.every((width, i) => i === 0 || width >= widths[i - 1]), `the bar went back: ${widths}`);
  assert.ok(widths[widths.length - 1] > widths[0] + 20, `the bar hardly moved: ${widths}`);
  // The first screen did not wait for the music: it is asked for only after.
  await waitFor(page, 'the music', () => page.log.some((line) => line.includes('Sound bgmusic arrived')), 30);
  assert.ok(when.firstFrame && when.music >= when.firstFrame, JSON.stringify(when));
  await page.browserContext().close();
});

// The leaderboard service built beside the browser build, or none.
function leaderboardProgram() {
  const candidates = [process.env.STROKEWISE_LEADERBOARD,
    ...['ci', 'dev', 'release'].map((preset) => path.join(source, `build/${preset}/tools/leaderboard-server/strokewise-leaderboard`))];
  return candidates.find((file) => file && existsSync(file));
}

test('the fetch client registers with the leaderboard service, sends a score signed with the player\'s secret (unsigned, it is refused), and gives up on a silent or closed server', async (t) => {
  const program = leaderboardProgram();
  if (!program) {
    t.skip('no leaderboard service built');
    return;
  }
  const origin = new URL(base).origin;
  const service = spawn(program, ['--port', '0', '--db', path.join(scratch, 'leaderboard.sqlite3'), '--allow-origin', origin], { stdio: ['ignore', 'pipe', 'inherit'] });
  // A server that takes the connection and never answers.
  const silent = net.createServer(() => {});
  await new Promise((resolve) => silent.listen(0, '127.0.0.1', resolve));
  t.after(() => {
    service.kill();
    silent.close();
  });
  const address = await new Promise((resolve, reject) => {
    let text = '';
    service.stdout.on('data', (chunk) => {
      text += chunk;
      const match = /listening on (http:\/\/\S+)/.exec(text);
      if (match) resolve(match[1]);
    });
    service.once('exit', (code) => reject(new Error(`the service ended (${code})`)));
  });

  const page = await freshPage();
  await page.goto(base);
  await mainMenu(page);
  // A form POST through the game's own client, awaited in the page.
  const post = (url, fields, { headers = {}, timeout = 0 } = {}) => page.evaluate(async (u, f, h, s) => {
    const id = Module.ccall('sw_web_post', 'number', ['string', 'string', 'string', 'number'], [u, JSON.stringify(f), JSON.stringify(h), s]);
    for (;;) {
      const reply = JSON.parse(Module.ccall('sw_web_request', 'string', ['number'], [id]));
      if (reply.done) return reply;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }, url, fields, headers, timeout);

  // Registration answers the player's id, and its secret in a header the page may read.
  const registered = await post(`${address}/players/add`, { facebookId: 'web-1', name: 'Robin' });
  assert.equal(registered.status, 200, JSON.stringify(registered));
  assert.match(registered.body.trim(), /^\d+$/);
  const player = registered.body.trim();
  const secret = registered.headers['x-player-token'];
  assert.match(secret ?? '', /^[0-9a-f]{64}$/, JSON.stringify(registered.headers));
  const signed = { headers: { Authorization: `Bearer ${secret}` } };
  // A score names the player: without the secret it is refused, the reply kept; with it, taken.
  const fields = { playerID: player, gameID: 'strokewise', level: '3', score: '95', stars: '3' };
  const unsigned = await post(`${address}/players/add_score`, fields);
  assert.deepEqual([unsigned.status, unsigned.httpError, unsigned.networkError], [401, true, false], JSON.stringify(unsigned));
  assert.ok(unsigned.body.length > 0, 'the reason is kept');
  const score = await post(`${address}/players/add_score`, fields, signed);
  assert.equal(score.status, 200, JSON.stringify(score));
  const scores = await post(`${address}/players/get_scores`, { playerID: player, gameID: 'strokewise' }, signed);
  assert.equal(scores.status, 200, JSON.stringify(scores));
  assert.match(scores.body, /95/);
  // A refused address (nothing listens) is a network error.
  const closed = await new Promise((resolve) => {
    const probe = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
  const refused = await post(`http://127.0.0.1:${closed}/players/add`, { facebookId: 'web-3', name: 'Kim' });
  assert.deepEqual([refused.networkError, refused.status], [true, 0], JSON.stringify(refused));

  const started = Date.now();
  const silence = await post(`http://127.0.0.1:${silent.address().port}/players/add`, { facebookId: 'web-2', name: 'Sam' }, { timeout: 0.5 });
  const waited = Date.now() - started;
  assert.deepEqual([silence.networkError, silence.status], [true, 0], JSON.stringify(silence));
  assert.ok(waited < 10000, `the time-out took ${waited} ms`);
  await page.browserContext().close();
});

test('no script error on the pages', () => {
  assert.deepEqual(pageErrors, []);
});
