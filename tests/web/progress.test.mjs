// Progress that follows a signed-in player, in real headless Chromium against the real
// leaderboard service on the address of the shipped settings: a fresh browser profile signed in
// as the same player shows the levels and stars won in another one, and a win made while the
// service is away reaches its board once it is back.
//
//   STROKEWISE_WEB_DIR      the folder of strokewise.html (default build/web/app)
//   STROKEWISE_LEADERBOARD  the service program (default: the first built under build/)
//   STROKEWISE_SHOTS        where the screenshots go (default build/web/shots)
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import * as chromium from './chromium.mjs';
import { named, sleep } from './chromium.mjs';
import { serve } from './serve.mjs';

const source = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const webDir = process.env.STROKEWISE_WEB_DIR || path.join(source, 'build/web/app');
const shots = process.env.STROKEWISE_SHOTS || path.join(source, 'build/web/shots');
const levels = JSON.parse(readFileSync(path.join(source, 'assets/levels.json'), 'utf8'));
const phone = { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const servicePort = 8765;  // the shipped settings' serverURL
const answer = (levelIndex) => levels[levelIndex][2].map((node) => `node_${node}`);

let pages;
let base;
let dataDir;
let tokenCheck;

function serviceProgram() {
  const candidates = [process.env.STROKEWISE_LEADERBOARD,
    ...['ci', 'dev', 'release'].map((preset) =>
      path.join(source, `build/${preset}/tools/leaderboard-server/strokewise-leaderboard`))];
  return candidates.find((file) => file && existsSync(file));
}

// The social network's token check the service asks: the stand-in makes a new token at each
// login, all of them the shipped profile's ("100001").
function startTokenCheck() {
  const server = createServer((request, response) => {
    request.resume();
    request.on('end', () => {
      response.writeHead(200, { 'Content-Type': 'application/json' });
      response.end('{"id":"100001"}');
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The service on the shipped port over `database`; null when it does not start (port taken).
function startService(program, database, origin) {
  const child = spawn(program, ['--port', String(servicePort), '--db', database,
    '--allow-origin', origin, '--verify-url', `http://127.0.0.1:${tokenCheck.address().port}/verify`],
  { stdio: ['ignore', 'pipe', 'ignore'] });
  return new Promise((resolve) => {
    child.stdout.once('data', (line) => resolve(String(line).startsWith('listening on') ? child : null));
    child.once('exit', () => resolve(null));
  });
}

function stopService(child) {
  return new Promise((resolve) => {
    child.once('exit', resolve);
    child.kill('SIGTERM');
  });
}

// One browser profile of its own: a new install of the game.
async function openProfile() {
  const { browser, userDir } = await chromium.launchChromium();
  const page = await browser.newPage();
  await page.setViewport(phone);
  const profile = {
    page,
    close: async () => {
      await browser.close();
      rmSync(userDir, { recursive: true, force: true });
    },
    dump: () => chromium.dump(page),
    waitFor: (what, check, seconds) => chromium.waitFor(page, what, check, seconds),
    tap: (name) => chromium.tap(page, name),
  };
  pages.push(profile);
  return profile;
}

async function mainMenu(profile) {
  const shown = await profile.waitFor('the main menu', (state) => state.scene === 'MainMenu' && named(state, 'btnShare'), 20);
  await profile.waitFor('the saved progress', (state) => state.frame > shown.frame + 2);
  await sleep(1200);  // the fade in
}

async function signIn(profile) {
  await profile.tap('btnShare');
  await profile.waitFor('the sign-in sheet', (state) => named(state, 'btnSocialSignIn'));
  await profile.tap('btnSocialSignIn');
}

// From the level menu, the level its Continue opens (the newest open one), won.
async function winNewestLevel(profile, levelIndex) {
  await profile.tap('btnContinue');
  await profile.waitFor(`level ${levelIndex + 1}`, (state) => state.scene === 'Game' && named(state, 'node_1') && !state.gameData.isWin);
  await sleep(1500);
  for (const node of answer(levelIndex)) await profile.tap(node);
  await profile.waitFor('the win', (state) => state.gameData.isWin);
}

before(async () => {
  mkdirSync(shots, { recursive: true });
  pages = [];
  dataDir = mkdtempSync(path.join(os.tmpdir(), 'strokewise-web-board-'));
  tokenCheck = await startTokenCheck();
});

after(async () => {
  for (const profile of pages) await profile.close().catch(() => {});
  tokenCheck?.close();
  if (dataDir) rmSync(dataDir, { recursive: true, force: true });
});

test('a fresh browser profile signed in as the same player shows its progress, and offline wins reach the board', async (t) => {
  assert.ok(existsSync(path.join(webDir, 'strokewise.html')), `no browser build in ${webDir}`);
  const program = serviceProgram();
  if (!program) {
    t.skip('no leaderboard service built');
    return;
  }
  const files = await serve(webDir);
  try {
    base = `http://127.0.0.1:${files.address().port}/strokewise.html`;
    const database = path.join(dataDir, 'board.sqlite3');
    let service = await startService(program, database, new URL(base).origin);
    if (!service) {
      t.skip(`port ${servicePort} is taken`);
      return;
    }

    // The first install: signed in, level 1 won.
    const first = await openProfile();
    await first.page.goto(base);
    await mainMenu(first);
    await signIn(first);
    await first.waitFor('the registration', (state) => state.online.playerID > 0);
    await first.tap('btnStart');
    await first.waitFor('level selection', (state) => state.scene === 'LevelMenu' && named(state, 'btnContinue'));
    await sleep(1500);
    await winNewestLevel(first, 0);
    const won = await first.waitFor('the win sent', (state) => state.online.pendingScores === 0 && state.gameData.levelPassed === 1);
    const stars = won.gameData.lvStar[0];
    assert.ok(stars >= 1, `stars: ${stars}`);
    await first.close();

    // A fresh profile: nothing saved, the same player.
    const fresh = await openProfile();
    await fresh.page.goto(base);
    await mainMenu(fresh);
    assert.equal((await fresh.dump()).gameData.levelPassed, 0);
    const asked = Date.now();
    await signIn(fresh);
    const merged = await fresh.waitFor('the earlier progress', (state) => state.gameData.levelPassed === 1 && state.gameData.lvStar[0] === stars, 5);
    console.log(`# a fresh profile took up the earlier progress ${Date.now() - asked} ms after the sign-in tap`);
    assert.equal(merged.online.playerID, won.online.playerID, 'the same player');
    await sleep(1500);  // the sign-in note goes
    await fresh.tap('btnStart');
    await fresh.waitFor('level selection', (state) => state.scene === 'LevelMenu' && named(state, 'btnContinue'));
    await sleep(1500);
    await fresh.page.screenshot({ path: path.join(shots, 'fresh-profile-levels.png') });

    // The service goes away; level 2 is won meanwhile and waits in the saved data.
    await stopService(service);
    await winNewestLevel(fresh, 1);
    await fresh.waitFor('the win kept', (state) => state.online.pendingScores === 1, 10);
    const stored = await fresh.page.evaluate(() => JSON.parse(window.localStorage.getItem('strokewise.prefs')));
    assert.match(stored.s['LeaderboardManager::pendingScores'], /^\[\[1,\d+,\d\]\]$/);

    // Back: the next start sends it, once.
    service = await startService(program, database, new URL(base).origin);
    assert.ok(service, 'the service starts again');
    try {
      await fresh.page.reload();
      await fresh.waitFor('the kept win sent', (state) => state.online?.pendingScores === 0, 15);
      const board = await fetch(`http://127.0.0.1:${servicePort}/levels/get_leaderboard`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
        body: 'gameID=strokewise&level=1&limit=10',
      }).then((reply) => reply.json());
      assert.equal(board.length, 1, JSON.stringify(board));
      assert.equal(board[0].p, String(won.online.playerID));
    } finally {
      await stopService(service);
    }
  } finally {
    files.close();
  }
});
