// The cost of a drawn frame in the browser build, side by side with a blank page that puts a
// whole canvas of pixels with putImageData every frame. Headless Chromium at a phone's 390 x 844
// CSS pixels and a pixel ratio of 3, on the largest board (level 256): the stroke is drawn through
// the board's answer with the mouse while the clock runs, and every animation frame that put
// pixels on the canvas is timed from the start of its callback to its end.
//
//   node bench/web_frames.mjs [BUILD_DIR] [SECONDS]
//       BUILD_DIR  the folder of strokewise.html (default build/web/app)
//       SECONDS    how long the stroke takes to draw (default 6)
//
// Needs tests/web/node_modules (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts)
// and Chromium (/usr/bin/chromium, or $CHROMIUM).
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
const level = 256;
const viewport = { width: 390, height: 844, deviceScaleFactor: 3 };

// Times every animation frame callback, and marks those that put pixels on a canvas.
function timeFrames() {
  window.swFrames = [];
  const put = CanvasRenderingContext2D.prototype.putImageData;
  let putting = false;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    putting = true;
    return put.apply(this, args);
  };
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((time) => {
    putting = false;
    const start = performance.now();
    try {
      callback(time);
    } finally {
      if (putting) window.swFrames.push(performance.now() - start);
    }
  });
}

function percentile(values, share) {
  const sorted = [...values].sort((a, b) => a - b);
  if (sorted.length === 0) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))];
}

function line(name, values) {
  const f = (v) => v.toFixed(2).padStart(6);
  return `${name.padEnd(44)} ${String(values.length).padStart(5)} ${f(percentile(values, 0.5))} ` +
         `${f(percentile(values, 0.9))} ${f(Math.max(...values))}`;
}

// Canvas units (720 x 1280, y up) to CSS pixels of a canvas that fills the page, fitted whole.
function toPage(point) {
  const scale = Math.min(viewport.width / 720, viewport.height / 1280);
  const left = (viewport.width - 720 * scale) / 2;
  const top = (viewport.height - 1280 * scale) / 2;
  return { x: left + point.x * scale, y: top + (1280 - point.y) * scale };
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
try {
  // The game.
  const page = await browser.newPage();
  await page.setViewport(viewport);
  await page.evaluateOnNewDocument(timeFrames);
  await page.goto(`${address}/strokewise.html?level=${level}`);
  await page.waitForFunction(() => typeof Module !== 'undefined' && Module._sw_web_dump &&
                                   window.swFrames.length > 0, { timeout: 60000 });
  await new Promise((resolve) => setTimeout(resolve, 1500));
  const dump = JSON.parse(await page.evaluate(() => Module.UTF8ToString(Module._sw_web_dump())));
  const levels = JSON.parse(readFileSync(path.join(root, 'assets/levels.json'), 'utf8'));
  const answer = levels[level - 1][2];
  const points = answer.map((node) => {
    const dot = findObject(dump, `node_${node}`);
    if (!dot || !dot.pos) throw new Error(`no dot node_${node} in the dump`);
    return toPage({ x: dot.pos[0], y: dot.pos[1] });
  });
  const firstFrames = await page.evaluate(() => window.swFrames.splice(0));
  // The clock alone, a few ticks.
  await new Promise((resolve) => setTimeout(resolve, 3200));
  const ticks = await page.evaluate(() => window.swFrames.splice(0));
  // The stroke through the whole answer.
  await page.mouse.move(points[0].x, points[0].y);
  await page.mouse.down();
  const stepsPerBar = Math.max(2, Math.round((strokeSeconds * 60) / points.length));
  for (const point of points.slice(1)) {
    await page.mouse.move(point.x, point.y, { steps: stepsPerBar });
  }
  const stroke = await page.evaluate(() => window.swFrames.splice(0));
  await page.mouse.up();
  await new Promise((resolve) => setTimeout(resolve, 1500));
  const win = await page.evaluate(() => window.swFrames.splice(0));
  const won = JSON.stringify(JSON.parse(
    await page.evaluate(() => Module.UTF8ToString(Module._sw_web_dump())))).includes('"isWin":true');
  await page.close();

  // The blank page: a whole canvas of pixels put every frame.
  const blank = await browser.newPage();
  await blank.setViewport(viewport);
  await blank.setContent(`<html><body style="margin:0;overflow:hidden">
    <canvas id="c" style="display:block;width:100vw;height:100vh"></canvas></body></html>`);
  const blankFrames = await blank.evaluate(async (count) => {
    const canvas = document.getElementById('c');
    canvas.width = Math.round(innerWidth * devicePixelRatio);
    canvas.height = Math.round(innerHeight * devicePixelRatio);
    const context = canvas.getContext('2d', { alpha: false });
    const image = new ImageData(canvas.width, canvas.height);
    const times = [];
    await new Promise((resolve) => {
      const frame = () => {
        image.data[(times.length * 4) % image.data.length] = times.length & 255;
        const start = performance.now();
        context.putImageData(image, 0, 0);
        times.push(performance.now() - start);
        if (times.length < count) requestAnimationFrame(frame); else resolve();
      };
      requestAnimationFrame(frame);
    });
    return times;
  }, 240);

  console.log(`Drawn frames at ${viewport.width} x ${viewport.height} x ${viewport.deviceScaleFactor}, ` +
              `level ${level}, in ms (${won ? 'the stroke won the level' : 'the stroke did not win'}):`);
  console.log(`${'frames'.padEnd(44)} count    p50    p90    max`);
  console.log(line('game: first frames', firstFrames));
  console.log(line('game: clock ticks', ticks));
  console.log(line('game: drawing the stroke', stroke));
  console.log(line('game: the win panel arriving', win));
  console.log(line('game: all after the first', [...ticks, ...stroke, ...win]));
  console.log(line('blank page: full-canvas putImageData', blankFrames));
} finally {
  await browser.close();
  server.close();
}
