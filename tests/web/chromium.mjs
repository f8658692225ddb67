// What the browser tests share: Debian's chromium started headless, and the game's state read
// from its page.
import assert from 'node:assert/strict';
import { mkdtempSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

// A headless Chromium with a profile of its own (userDir, to remove after).
export async function launchChromium() {
  const userDir = mkdtempSync(path.join(os.tmpdir(), 'strokewise-chromium-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${userDir}`,
    // As a phone's browser does: no sound before the player touches the page.
    '--autoplay-policy=document-user-activation-required'];
  // Chromium's sandbox cannot start as root; everywhere else it stays on.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args,
  });
  return { browser, userDir };
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The game's state, as the script runner's dump has it; null before the game runs.
export async function dump(page) {
  return page.evaluate(() => (window.Module && Module._sw_web_dump && Module.calledRun
    ? JSON.parse(Module.UTF8ToString(Module._sw_web_dump())) : null));
}

export async function waitFor(page, what, check, seconds = 15) {
  const end = Date.now() + seconds * 1000;
  let last = null;
  while (Date.now() < end) {
    last = await dump(page).catch(() => null);  // null while the page (re)loads
    if (last && check(last)) return last;
    await sleep(100);
  }
  assert.fail(`${what} did not happen within ${seconds} s (scene: ${last && last.scene})`);
}

export const named = (state, name) => state.objects.find((object) => object.name === name);

// A canvas point (720 wide, as tall as the screen's shape makes it, y up) in the page, where the
// game says its area lies.
export async function toPage(page, [x, y]) {
  const area = await page.evaluate(() => Module.swView.canvas);
  const scale = area.width / 720;
  return { x: area.left + x * scale, y: area.top + (area.height / scale - y) * scale };
}

// A finger's tap on the named object, as a player makes it.
export async function tap(page, name) {
  const object = named(await dump(page), name);
  assert.ok(object, `no active object ${name}`);
  const point = await toPage(page, object.pos);
  await page.touchscreen.tap(point.x, point.y);
  // The press and release are taken in the next frame.
  await sleep(120);
}
