// The cost of a shown frame in the browser build, kind by kind, side by side with a blank page
// that puts a whole canvas of pixels with putImageData every frame, in the same run. Headless
// Chromium at a phone's 390 x 844 CSS pixels and a pixel ratio of 3, on the largest board (level
// 256): the opening fade, the clock alone, the stroke drawn through the board's answer with the
// mouse, and the win card sliding in. Every animation frame that changed what the page shows
// (put pixels on the canvas, or moved or faded one of the page's overlays) is timed from the
// start of its callback to its end. The game and the blank page take turns, RUNS times.
//
//   node bench/web_frames.mjs [BUILD_DIR] [SECONDS] [RUNS]
//       BUILD_DIR  the folder of strokewise.html (default build/web/app)
//       SECONDS    how long the stroke takes to draw (default 6)
//       RUNS       how many times the game and the blank page are measured (default 5)
//
// Needs tests/web/node_modules (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts)
// and Chromium (/usr/bin/chromium, or $CHROMIUM). The compositor's own work (blending the
// overlays) runs outside the callbacks and is not in these figures, for the game nor for the
// blank page.
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..');
const require = createRequire(path.join(root, 'tests/web/package.json'));
const puppeteer = require('puppeteer-core');
const { serve } = await import(path.join(root, 'tests/web/serve.mjs'));

const buildDir = path.resolve(process.argv[2] || path.join(root, 'build/web/app'));
const strokeSeconds = Number(process.argv[3] || 6);
const runs = Math.max(1, Number(process.argv[4] || 5));
const level = 256;
const viewport = { width: 390, height: 844, deviceScaleFactor: 3 };

// Times every animation frame callback, and keeps those that changed what the page shows: put
// pixels on a canvas, or changed an overlay (the game counts those in Module.swOverlayChanges).
// Each frame notes whether a card's picture was an overlay at its start or end.
function timeFrames() {
  window.swFrames = [];
  const put = CanvasRenderingContext2D.prototype.putImageData;
  let putting = false;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    putting = true;
    return put.apply(this, args);
  };
  const cardShown = () => (window.Module && Module.swOverlays || []).some(
    (layer) => layer.className === 'area' && layer.style.display !== 'none');
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((time) => {
    putting = false;
    const changes = window.Module ? Module.swOverlayChanges || 0 : 0;
    const cardBefore = cardShown();
    const start = performance.now();
    try {
      callback(time);
    } finally {
      const ms = performance.now() - start;
      const changed = putting || (window.Module ? Module.swOverlayChanges || 0 : 0) !== changes;
      if (changed) window.swFrames.push({ ms, card: cardBefore || cardShown() });
    }
  });
}

function percentile(values, share) {
  const sorted = [...values].sort((a, b) => a - b);
  if (sorted.length === 0) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))];
}

function line(name, values, reference) {
  if (values.length === 0) return `${name.padEnd(40)}     0 (none shown)`;
  const f = (v) => v.toFixed(2).padStart(6);
  const p90 = percentile(values, 0.9);
  const times = reference ? `${(p90 / reference).toFixed(2).padStart(6)}x` : '';
  return `${name.padEnd(40)} ${String(values.length).padStart(5)} ${f(percentile(values, 0.5))} ` +
         `${f(p90)} ${f(values.length ? Math.max(...values) : NaN)} ${times}`;
}

// Canvas units (720 wide, as tall as the screen's shape makes it, y up) to CSS pixels, where the
// game says its area lies on the page.
function toPage(area, point) {
  const scale = area.width / 720;
  return { x: area.left + point.x * scale, y: area.top + (area.height / scale - point.y) * scale };
}

function findObject(node, name) {
  if (!node || typeof node !== 'object') return null;
  if (node.name === name) return node;
  for (const value of Object.values(node)) {
    const found = Array.isArray(value) ? value.map((v) => findObject(v, name)).find(Boolean)
                                       : findObject(value, name);
    if (found) return found;
  }
  return null;
}

const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
              '--mute-audio'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const server = await serve(buildDir);
const address = `http://127.0.0.1:${server.address().port}`;
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args,
});
const levels = JSON.parse(readFileSync(path.join(root, 'assets/levels.json'), 'utf8'));
const answer = levels[level - 1][2];

// One run of the game: each kind of frame's times, in ms.
async function game() {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  await page.evaluateOnNewDocument(timeFrames);
  await page.goto(`${address}/strokewise.html?level=${level}`);
  await page.waitForFunction(() => typeof Module !== 'undefined' && Module._sw_web_dump &&
                                   window.swFrames.length > 0, { timeout: 60000 });
  await new Promise((resolve) => setTimeout(resolve, 1500));
  const dump = JSON.parse(await page.evaluate(() => Module.UTF8ToString(Module._sw_web_dump())));
  const area = await page.evaluate(() => Module.swView.canvas);
  const points = answer.map((node) => {
    const dot = findObject(dump, `node_${node}`);
    if (!dot || !dot.pos) throw new Error(`no dot node_${node} in the dump`);
    return toPage(area, { x: dot.pos[0], y: dot.pos[1] });
  });
  const take = () => page.evaluate(() => window.swFrames.splice(0));
  const opening = await take();
  // The clock alone, a few ticks.
  await new Promise((resolve) => setTimeout(resolve, 3200));
  const ticks = await take();
  // The stroke through the whole answer.
  await page.mouse.move(points[0].x, points[0].y);
  await page.mouse.down();
  const stepsPerBar = Math.max(2, Math.round((strokeSeconds * 60) / points.length));
  for (const point of points.slice(1)) {
    await page.mouse.move(point.x, point.y, { steps: stepsPerBar });
  }
  const stroke = await take();
  await page.mouse.up();
  await new Promise((resolve) => setTimeout(resolve, 2500));
  const win = await take();
  const won = JSON.stringify(JSON.parse(
    await page.evaluate(() => Module.UTF8ToString(Module._sw_web_dump())))).includes('"isWin":true');
  await page.close();
  const ms = (frames) => frames.map((frame) => frame.ms);
  return {
    won,
    opening: ms(opening),
    ticks: ms(ticks),
    stroke: ms(stroke),
    arrival: ms(win.filter((frame) => frame.card)),
    winOther: ms(win.filter((frame) => !frame.card)),
  };
}

// One run of the blank page: a whole canvas of pixels put every frame.
async function blank() {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  await page.setContent(`<html><body style="margin:0;overflow:hidden">
    <canvas id="c" style="display:block;width:100vw;height:100vh"></canvas></body></html>`);
  const times = await page.evaluate(async (count) => {
    const canvas = document.getElementById('c');
    canvas.width = Math.round(innerWidth * devicePixelRatio);
    canvas.height = Math.round(innerHeight * devicePixelRatio);
    const context = canvas.getContext('2d', { alpha: false });
    const image = new ImageData(canvas.width, canvas.height);
    const spent = [];
    await new Promise((resolve) => {
      const frame = () => {
        image.data[(spent.length * 4) % image.data.length] = spent.length & 255;
        const start = performance.now();
        context.putImageData(image, 0, 0);
        spent.push(performance.now() - start);
        if (spent.length < count) requestAnimationFrame(frame); else resolve();
      };
      requestAnimationFrame(frame);
    });
    return spent;
  }, 240);
  await page.close();
  return times;
}

try {
  const all = { opening: [], ticks: [], stroke: [], arrival: [], winOther: [], blank: [] };
  let wins = 0;
  const perRun = [];
  for (let run = 1; run <= runs; ++run) {
    const result = await game();
    const reference = await blank();
    wins += result.won ? 1 : 0;
    for (const kind of ['opening', 'ticks', 'stroke', 'arrival', 'winOther']) {
      all[kind].push(...result[kind]);
    }
    all.blank.push(...reference);
    const shown = [...result.ticks, ...result.stroke, ...result.arrival, ...result.winOther];
    perRun.push(`run ${run}: all after the first p90 ${percentile(shown, 0.9).toFixed(2)} ms, ` +
                `win card p90 ${percentile(result.arrival, 0.9).toFixed(2)} ms, ` +
                `blank p90 ${percentile(reference, 0.9).toFixed(2)} ms`);
  }
  const reference = percentile(all.blank, 0.9);
  console.log(`Shown frames at ${viewport.width} x ${viewport.height} x ` +
              `${viewport.deviceScaleFactor}, level ${level}, ${runs} runs, in ms ` +
              `(the stroke won the level in ${wins} of ${runs}); the last column is p90 against ` +
              `the blank page's:`);
  console.log(`${'frames'.padEnd(40)} count    p50    p90    max  p90/blank`);
  console.log(line('game: opening (first frame, fade)', all.opening, reference));
  console.log(line('game: clock ticks', all.ticks, reference));
  console.log(line('game: drawing the stroke', all.stroke, reference));
  console.log(line('game: the win card sliding in', all.arrival, reference));
  console.log(line('game: the win, before and after the card', all.winOther, reference));
  console.log(line('game: all after the first', [...all.ticks, ...all.stroke, ...all.arrival,
                                                  ...all.winOther], reference));
  console.log(line('blank page: full-canvas putImageData', all.blank, reference));
  for (const text of perRun) console.log(text);
} finally {
  await browser.close();
  server.close();
}
