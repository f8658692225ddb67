// The browser build in a real headless Chromium: the page loads, the logo hands over to the main
// menu, a tap on Play reaches level selection, level 1 is won by tapping its answer path, the
// progress survives a reload, level 12 looks as it does in the desktop build, a signed-in
// win shows its rank through the page's fetch client, and the win card slides in as a layer of
// the page.
//
//   STROKEWISE_WEB_DIR   the folder of strokewise.html (default build/web/app)
//   STROKEWISE_DESKTOP   the desktop program, for level 12's picture (default: the first built)
//   STROKEWISE_SHOTS     where the screenshots go (default build/web/shots)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import * as chromium from './chromium.mjs';
import { named } from './chromium.mjs';
import { serve } from './serve.mjs';

const source = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const webDir = process.env.STROKEWISE_WEB_DIR || path.join(source, 'build/web/app');
const shots = process.env.STROKEWISE_SHOTS || path.join(source, 'build/web/shots');
const levels = JSON.parse(readFileSync(path.join(source, 'assets/levels.json'), 'utf8'));
// A phone: a tall narrow window at twice the density, touch only.
const phone = { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

let server;
let browser;
let page;
let base;
let userDir;
const pageErrors = [];

before(async () => {
  assert.ok(existsSync(path.join(webDir, 'strokewise.html')), `no browser build in ${webDir}`);
  mkdirSync(shots, { recursive: true });
  server = await serve(webDir);
  base = `http://127.0.0.1:${server.address().port}/strokewise.html`;
  ({ browser, userDir } = await chromium.launchChromium());
  page = await browser.newPage();
  page.on('pageerror', (error) => pageErrors.push(error.message));
  page.on('console', (message) => {
    if (process.env.STROKEWISE_WEB_LOG) console.log(`page: ${message.text()}`);
  });
});

after(async () => {
  await browser?.close();
  server?.close();
  if (userDir) rmSync(userDir, { recursive: true, force: true });
});

// The helpers of chromium.mjs on this file's page of the moment.
const dump = () => chromium.dump(page);
const waitFor = (what, check, seconds) => chromium.waitFor(page, what, check, seconds);
const toPage = (point) => chromium.toPage(page, point);
const tap = (name) => chromium.tap(page, name);

// The main menu once it has read the saved progress (in its first frame's start).
async function mainMenuWithProgress() {
  const shown = await waitFor('the main menu', (state) => state.scene === 'MainMenu', 20);
  return waitFor('the saved progress', (state) => state.frame > shown.frame + 2);
}

const answer = (levelIndex) => levels[levelIndex][2].map((node) => `node_${node}`);

test('the page loads with the sound held back, and the logo hands over to the main menu', async () => {
  await page.setViewport(phone);
  // Sound opens after the first frame. Puppeteer's own calls into the page count as a player's
  // gesture, so none is made before then: the page must find the sound locked, as on a phone.
  const firstFrame = new Promise((resolve) => {
    page.on('console', (message) => message.text().includes('First frame shown') && resolve());
  });
  await page.goto(base);
  await firstFrame;
  await waitFor('the logo', (state) => state.scene === 'Logo');
  assert.equal(await page.evaluate(() => Module.swAudio.context.state), 'suspended');
  const menu = await waitFor('the main menu', (state) => state.scene === 'MainMenu' && named(state, 'btnStart'));
  assert.equal(named(menu, 'txtTitle').text, 'Strokewise');
  await new Promise((resolve) => setTimeout(resolve, 1200));  // the fade in
  await page.screenshot({ path: path.join(shots, 'main-menu.png') });
  // The page does not scroll: the canvas is the window.
  const page_ = await page.evaluate(() => ({
    scrollable: document.documentElement.scrollHeight > window.innerHeight,
    canvas: [document.getElementById('canvas').width, document.getElementById('canvas').height],
  }));
  assert.equal(page_.scrollable, false);
  assert.deepEqual(page_.canvas, [phone.width * 2, phone.height * 2]);
});

test('a tap on Play reaches level selection, and the tap lets the sound out', async () => {
  await tap('btnStart');
  const state = await waitFor('level selection', (now) => now.scene === 'LevelMenu' && named(now, 'levelButton(Clone)'));
  assert.ok(state.audio.playing.includes('bgmusic'), `playing: ${state.audio.playing}`);
  const sound = await page.evaluate(() => ({
    state: Module.swAudio.context.state,
    looping: Object.values(Module.swAudio.voices).filter((source) => source.loop).length,
  }));
  assert.deepEqual(sound, { state: 'running', looping: 1 });
});

test('level 1 is won by tapping its answer path', async () => {
  await new Promise((resolve) => setTimeout(resolve, 1500));  // the fade in
  await tap('levelButton(Clone)');
  await waitFor('level 1', (state) => state.scene === 'Game' && named(state, 'node_1'));
  await new Promise((resolve) => setTimeout(resolve, 1500));  // the board settles
  const path_ = answer(0);
  for (const [i, node] of path_.entries()) {
    await tap(node);
    if (i === Math.floor(path_.length / 2)) {
      await page.screenshot({ path: path.join(shots, 'mid-stroke.png') });
    }
  }
  const won = await waitFor('the win panel', (state) => named(state, 'btnContinue'));
  assert.equal(won.gameData.levelPassed, 1);
  await new Promise((resolve) => setTimeout(resolve, 1500));  // the panel's entrance
  await page.screenshot({ path: path.join(shots, 'win-panel.png') });
  const frameMs = await page.evaluate(() => Module._sw_web_frame_ms());
  console.log(`# a frame's work in the page: ${frameMs.toFixed(2)} ms at ${phone.width * 2} x ${phone.height * 2} pixels`);
});

test('the progress survives a reload', async () => {
  // The saved data of the frame is written at its end; a reload afterwards finds it.
  await page.reload();
  const menu = await mainMenuWithProgress();
  assert.equal(menu.gameData.levelPassed, 1);
  const stored = await page.evaluate(() => JSON.parse(window.localStorage.getItem('strokewise.prefs')));
  assert.equal(stored.i.levelPassed, 1);
});

test('damaged saved data is kept aside and the game starts fresh', async () => {
  // Damaged while no game runs (a running game would write its own state over it when the page
  // goes): from another page of the same site.
  await page.goto(new URL('/no-game-here', base).href);
  await page.evaluate(() => window.localStorage.setItem('strokewise.prefs', '{"i": {"levelPassed": 1'));
  await page.goto(base);
  const menu = await mainMenuWithProgress();
  assert.equal(menu.gameData.levelPassed, 0);
  const aside = await page.evaluate(() => Object.keys(window.localStorage)
    .filter((key) => key.startsWith('strokewise.prefs.corrupt-'))
    .map((key) => window.localStorage.getItem(key)));
  assert.deepEqual(aside, ['{"i": {"levelPassed": 1']);
  // The player is told, on the game's own notice.
  const notice = menu.objects.filter((object) => object.path.startsWith('SavedDataNotice') && object.text);
  assert.ok(notice.some((object) => object.text.includes('strokewise.prefs.corrupt-')), JSON.stringify(notice));
  await page.screenshot({ path: path.join(shots, 'damaged-data-notice.png') });
});

test('a save keeps what another tab of the game saved meanwhile', async () => {
  await new Promise((resolve) => setTimeout(resolve, 1200));  // the menu's fade in
  // Another tab's save, made while this one runs.
  await page.evaluate(() => {
    const stored = JSON.parse(window.localStorage.getItem('strokewise.prefs') || '{"i": {}, "f": {}, "s": {}}');
    stored.s.fromAnotherTab = 'kept';
    window.localStorage.setItem('strokewise.prefs', JSON.stringify(stored));
  });
  const before = named(await dump(), 'ToggleSfx').isOn;
  await tap('ToggleSfx');
  await waitFor('the sound toggle', (state) => named(state, 'ToggleSfx').isOn !== before, 5);
  await new Promise((resolve) => setTimeout(resolve, 200));
  const stored = await page.evaluate(() => JSON.parse(window.localStorage.getItem('strokewise.prefs')));
  assert.equal(stored.s.fromAnotherTab, 'kept');
  assert.ok(Object.keys(stored.i).length + Object.keys(stored.f).length > 0, JSON.stringify(stored));
});

test('a win never lowers the progress another tab of the game saved meanwhile', async () => {
  await page.goto(`${base}?level=1`);
  await waitFor('level 1', (state) => state.scene === 'Game' && named(state, 'node_1'));
  await new Promise((resolve) => setTimeout(resolve, 1500));  // the board settles
  // Another tab, further on, saves while this one plays level 1.
  await page.evaluate(() => {
    const stored = JSON.parse(window.localStorage.getItem('strokewise.prefs') || '{"i": {}, "f": {}, "s": {}}');
    Object.assign(stored.i, { levelPassed: 9, levelScore_0: 119, levelStar_0: 3 });
    window.localStorage.setItem('strokewise.prefs', JSON.stringify(stored));
  });
  for (const node of answer(0)) {
    await tap(node);
  }
  const won = await waitFor('the win panel', (state) => named(state, 'btnContinue'));
  assert.ok(won.gameData.levelPassed >= 1);
  await new Promise((resolve) => setTimeout(resolve, 200));
  const stored = await page.evaluate(() => JSON.parse(window.localStorage.getItem('strokewise.prefs')));
  assert.equal(stored.i.levelPassed, 9);
  assert.equal(stored.i.levelScore_0, 119);
  assert.equal(stored.i.levelStar_0, 3);
});

// The desktop program, for level 12's picture; none when no desktop build exists.
function desktopProgram() {
  const candidates = [process.env.STROKEWISE_DESKTOP,
    ...['ci', 'dev', 'release'].map((preset) => path.join(source, `build/${preset}/app/strokewise`))];
  return candidates.find((file) => file && existsSync(file));
}

test('level 12 looks as it does in the desktop build, and a mouse plays it', async (t) => {
  const desktop = desktopProgram();
  if (!desktop) {
    t.skip('no desktop build to compare with');
    return;
  }
  const desktopShot = path.join(shots, 'level12-desktop.png');
  execFileSync(desktop, ['--headless', '--level', '12', '--script', '-', '--data-dir', mkdtempSync(path.join(os.tmpdir(), 'strokewise-data-'))],
    { input: `wait 3.6\nscreenshot ${desktopShot}\nquit\n`, env: { ...process.env, SDL_AUDIODRIVER: 'dummy' }, stdio: ['pipe', 'ignore', 'ignore'] });
  // A desktop window of the canvas's own size, in a tab of its own.
  await page.close();
  page = await browser.newPage();
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await page.setViewport({ width: 720, height: 1280, deviceScaleFactor: 1 });
  await page.goto(`${base}?level=12`);
  await waitFor('level 12', (state) => state.scene === 'Game' && named(state, 'node_1'));
  await new Promise((resolve) => setTimeout(resolve, 3600));  // as the desktop: past the sign-in note (3 s)
  const frameMs = await page.evaluate(() => Module._sw_web_frame_ms());
  console.log(`# a frame's work in the page: ${frameMs.toFixed(2)} ms at 720 x 1280 pixels`);
  const webShot = path.join(shots, 'level12-web.png');
  await page.screenshot({ path: webShot });
  // Both pictures compared in the page itself: pixels whose colour differs at all.
  const [desktopData, webData] = [desktopShot, webShot].map((file) => readFileSync(file).toString('base64'));
  const result = await page.evaluate(async (a, b) => {
    const pixels = async (data) => {
      const image = await createImageBitmap(await (await fetch(`data:image/png;base64,${data}`)).blob());
      const canvas = new OffscreenCanvas(image.width, image.height);
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      return { width: image.width, height: image.height, data: context.getImageData(0, 0, image.width, image.height).data };
    };
    const [one, two] = [await pixels(a), await pixels(b)];
    if (one.width !== two.width || one.height !== two.height) return { size: [one.width, one.height, two.width, two.height] };
    let differing = 0;
    for (let i = 0; i < one.data.length; i += 4) {
      const delta = Math.max(Math.abs(one.data[i] - two.data[i]), Math.abs(one.data[i + 1] - two.data[i + 1]), Math.abs(one.data[i + 2] - two.data[i + 2]));
      if (delta > 0) differing += 1;
    }
    return { share: differing / (one.width * one.height) };
  }, desktopData, webData);
  // A mouse plays too: two clicks walk the first bar of the answer.
  const walked = (await dump()).gameData.nLink;
  for (const node of answer(11).slice(0, 2)) {
    const point = await toPage(named(await dump(), node).pos);
    await page.mouse.click(point.x, point.y);
    await new Promise((resolve) => setTimeout(resolve, 120));
  }
  await waitFor('a bar walked with the mouse', (state) => state.gameData.nLink !== walked, 5);
  assert.equal(result.size, undefined, `picture sizes differ: ${result.size}`);
  console.log(`# level 12: ${(100 * result.share).toFixed(4)} % of the pixels differ from the desktop's`);
  // The desktop without a GPU and the browser draw with the one software painter: the same pixels.
  assert.equal(result.share, 0, `${(100 * result.share).toFixed(4)} % of the pixels differ`);
});

// A leaderboard stand-in on `port` for the page's fetch client: it lets the page's origin in
// (CORS, with the reply header the page reads exposed) and answers through `route`, which gets
// the path and the request's Authorization header.
function leaderboardStandIn(port, route) {
  const server = createServer((request, response) => {
    response.setHeader('Access-Control-Allow-Origin', '*');
    response.setHeader('Access-Control-Allow-Methods', 'POST');
    response.setHeader('Access-Control-Allow-Headers', 'Authorization, Content-Type');
    response.setHeader('Access-Control-Expose-Headers', 'X-Player-Token');
    if (request.method === 'OPTIONS') {
      response.writeHead(204);
      response.end();
      return;
    }
    request.resume();
    request.on('end', () => {
      const { status = 200, headers = {}, body = '' } = route(new URL(request.url, 'http://x').pathname,
        request.headers.authorization || '', request.method);
      response.writeHead(status, { 'Content-Type': 'text/plain', ...headers });
      response.end(body);
    });
  });
  return new Promise((resolve) => {
    server.once('error', () => resolve(null));  // the port is taken: no stand-in
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

// The line on the win panel's rank pill; empty while it shows none.
const rankText = (state) => state.objects.find((object) => object.path.endsWith('/lb_rank/text'))?.text ?? '';

test('signed in, the win panel shows the rank through fetch, with the secret, and no reply from another address', async (t) => {
  // The shipped settings name this address for the leaderboard.
  const secret = 'ab'.repeat(32);
  const seen = [];
  // Where the ranked query is sent on: another origin, another path of this one (a 302, after
  // which the browser asks again with a GET), or nowhere.
  let redirect = 'elsewhere';
  const elsewhere = await leaderboardStandIn(0, (where, authorization) => {
    seen.push({ server: 'elsewhere', where, authorization });
    return { body: '[{"p":"7","g":"strokewise","l":"0","s":"100","x":"3","d":"d","r":"1"}]' };
  });
  const board = await leaderboardStandIn(8765, (where, authorization, method) => {
    seen.push({ server: 'board', where, authorization, method });
    if (where === '/players/add') return { headers: { 'X-Player-Token': secret }, body: '7' };
    if (where === '/players/get_scores_with_ranking' && redirect === 'elsewhere') {
      return { status: 307, headers: { Location: `http://127.0.0.1:${elsewhere.address().port}${where}` } };
    }
    if (where === '/players/get_scores_with_ranking' && redirect === 'same') {
      return { status: 302, headers: { Location: '/moved/get_scores_with_ranking' } };
    }
    if (where === '/moved/get_scores_with_ranking') {
      return { body: '[{"p":"7","g":"strokewise","l":"0","s":"100","x":"3","d":"d","r":"5"}]' };
    }
    if (where === '/players/get_scores_with_ranking') {
      return { body: '[{"p":"7","g":"strokewise","l":"0","s":"100","x":"3","d":"d","r":"2"}]' };
    }
    return { body: 'OK' };
  });
  if (!board) {
    elsewhere.close();
    t.skip('port 8765 is taken');
    return;
  }
  try {
    await page.goto(base);
    await mainMenuWithProgress();
    await new Promise((resolve) => setTimeout(resolve, 1200));  // the fade in
    await tap('btnShare');
    await waitFor('the sign-in sheet', (state) => named(state, 'btnSocialSignIn'));
    await tap('btnSocialSignIn');
    await waitFor('the registration', (state) => state.online.playerID === 7);
    const stored = await page.evaluate(() => JSON.parse(window.localStorage.getItem('strokewise.prefs')));
    assert.equal(stored.s['LeaderboardManager::token'], secret, 'the secret came from the reply header');
    await waitFor('the sign-in note to go', (state) => !named(state, 'btnSocialSignIn'));
    await tap('btnStart');
    await waitFor('level selection', (state) => state.scene === 'LevelMenu' && named(state, 'levelButton(Clone)'));
    await new Promise((resolve) => setTimeout(resolve, 1500));
    const winLevelOne = async () => {
      await waitFor('level 1', (state) => state.scene === 'Game' && named(state, 'node_1') && !state.gameData.isWin);
      await new Promise((resolve) => setTimeout(resolve, 1500));
      for (const node of answer(0)) await tap(node);
      await waitFor('the win panel', (state) => named(state, 'btnContinue'));
    };
    await tap('levelButton(Clone)');
    await winLevelOne();
    // The ranked reply was redirected to another origin: the browser follows, the page refuses.
    await waitFor('the redirected ranked query', () => seen.some((s) => s.server === 'elsewhere'));
    await new Promise((resolve) => setTimeout(resolve, 1000));
    assert.equal(rankText(await dump()), '', 'no rank from another origin');
    const score = seen.find((s) => s.where === '/players/add_score');
    assert.equal(score?.authorization, `Bearer ${secret}`);
    const followed = seen.find((s) => s.server === 'elsewhere');
    console.log(`# a redirect to another origin: the browser sent it there with Authorization "${followed.authorization}"; the page used none of its reply`);

    // A 302 to another path of the same origin: the browser asks there with a GET, without the
    // form; the page refuses that reply too.
    redirect = 'same';
    await new Promise((resolve) => setTimeout(resolve, 1200));  // the panel's entrance
    await tap('btnRetry');
    await winLevelOne();
    await waitFor('the moved ranked query', () => seen.some((s) => s.where === '/moved/get_scores_with_ranking'));
    await new Promise((resolve) => setTimeout(resolve, 1000));
    assert.equal(rankText(await dump()), '', 'no rank from a reply of another address');
    assert.equal(seen.find((s) => s.where === '/moved/get_scores_with_ranking').method, 'GET');

    redirect = null;
    await new Promise((resolve) => setTimeout(resolve, 1200));  // the panel's entrance
    await tap('btnRetry');
    await winLevelOne();
    const ranked = await waitFor('the rank', (state) => rankText(state) !== '');
    assert.equal(rankText(ranked), 'Best on this board: #2');
    await new Promise((resolve) => setTimeout(resolve, 1200));
    await page.screenshot({ path: path.join(shots, 'win-rank.png') });
  } finally {
    board.close();
    elsewhere.close();
  }
});

// What each animation frame did to the page: the rectangles put on the game's canvas, the
// pictures put on overlays, and the overlay card's place (its transform) at the frame's end.
function recordFrames() {
  window.swFrameLog = [];
  let puts = [];
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, x, y, ...dirty) {
    if (this.canvas.id === 'canvas') {
      puts.push(dirty.length === 4 ? dirty[2] * dirty[3] : image.width * image.height);
    }
    return put.call(this, image, x, y, ...dirty);
  };
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((time) => {
    puts = [];
    try {
      callback(time);
    } finally {
      const card = (window.Module && Module.swOverlays || []).find(
        (layer) => layer.className === 'area' && layer.firstChild && layer.style.display !== 'none');
      window.swFrameLog.push({ puts, card: card ? card.firstChild.style.transform : null });
    }
  });
}

test('the win card slides in as a layer of the page over a still canvas, and rests on the canvas where its buttons are', async () => {
  const tab = await browser.newPage();
  tab.on('pageerror', (error) => pageErrors.push(error.message));
  await tab.setViewport(phone);
  await tab.evaluateOnNewDocument(recordFrames);
  await tab.goto(`${base}?level=2`);
  await chromium.waitFor(tab, 'level 2', (state) => state.scene === 'Game' && named(state, 'node_1'));
  await new Promise((resolve) => setTimeout(resolve, 1500));  // the board settles
  const path_ = answer(1);
  for (const node of path_.slice(0, -1)) await chromium.tap(tab, node);
  await tab.evaluate(() => window.swFrameLog.splice(0));  // from the winning tap on
  await chromium.tap(tab, path_[path_.length - 1]);
  await chromium.waitFor(tab, 'the win panel', (state) => named(state, 'btnContinue'));
  await tab.screenshot({ path: path.join(shots, 'win-card-sliding.png') });
  await new Promise((resolve) => setTimeout(resolve, 2000));  // the slide, and the card at rest
  const frames = await tab.evaluate(() => window.swFrameLog.splice(0));
  const canvasPixels = phone.width * phone.height * phone.deviceScaleFactor ** 2;
  const sliding = frames.filter((frame) => frame.card !== null);
  const places = new Set(sliding.map((frame) => frame.card));
  assert.ok(places.size >= 5, `the card moved as a layer through ${places.size} places`);
  // While the card is a layer, the canvas below gets only what changes on the board (its win
  // cue, early on) and never the whole picture; most frames put nothing at all.
  const put = sliding.map((frame) => frame.puts.reduce((sum, area) => sum + area, 0));
  assert.ok(Math.max(...put) < canvasPixels, `a frame of the slide put the whole canvas`);
  const still = put.filter((pixels) => pixels === 0).length;
  assert.ok(still * 2 >= sliding.length, `${still} of ${sliding.length} frames left the canvas alone`);
  const pictures = await tab.evaluate(() => Module.swOverlayPictures || 0);
  assert.ok(pictures >= 1 && pictures * 4 <= sliding.length,
            `the card's picture was put ${pictures} times in ${sliding.length} frames`);
  // At rest the card is on the canvas: no overlay is shown, and its button takes the tap.
  const shown = await tab.evaluate(() => (Module.swOverlays || []).filter(
    (layer) => layer.style.display !== 'none').length);
  assert.equal(shown, 0);
  await tab.screenshot({ path: path.join(shots, 'win-card-at-rest.png') });
  await chromium.tap(tab, 'btnContinue');
  await chromium.waitFor(tab, 'the next level', (state) => state.scene === 'Game' &&
    state.gameData.cLevel === 2, 20);
  await tab.close();
});

test('no script error on the page', () => {
  assert.deepEqual(pageErrors, []);
});
