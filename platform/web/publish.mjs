// Readies the built page for a web host, after every link of the browser build:
//   node publish.mjs APPDIR [--icons DIR] [--assets DIR --late FILE...]
// - copies the icons (drawn by tools/emblem) and the assets fetched after the first screen
//   (--late, paths under the assets folder, kept out of the .data file) beside the page;
// - writes the web app manifest;
// - writes the sizes of the first download into the page, for its progress bar;
// - writes the service worker (sw.js) with every file's SHA-256 and a build id made of them;
// - writes .br and .gz copies of the files that compress, for servers that send them as they are.
// Running it again on a folder (a changed page) makes a new build of it.
import { createHash } from 'node:crypto';
import { copyFileSync, existsSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const here = path.dirname(fileURLToPath(import.meta.url));
const [appDir, ...rest] = process.argv.slice(2);
if (!appDir) {
  console.error('usage: node publish.mjs APPDIR [--icons DIR] [--assets DIR --late FILE...]');
  process.exit(2);
}
const options = { icons: null, assets: null, late: [] };
for (let i = 0; i < rest.length; i += 2) {
  const [name, value] = [rest[i], rest[i + 1]];
  if (value === undefined) throw new Error(`${name} takes a value`);
  if (name === '--icons') options.icons = value;
  else if (name === '--assets') options.assets = value;
  else if (name === '--late') options.late.push(value);
  else throw new Error(`unknown option ${name}`);
}
const at = (name) => path.join(appDir, name);

// The game's palette (scenes/style.h): the top and the foot of its background.
const backgroundTop = '#33457a';
const backgroundBottom = '#121733';

if (options.icons) {
  for (const name of readdirSync(options.icons).filter((file) => file.endsWith('.png'))) {
    copyFileSync(path.join(options.icons, name), at(name));
  }
}
for (const file of options.late) {
  if (!options.assets) throw new Error('--late needs --assets');
  const target = at(path.join('assets', file));
  mkdirSync(path.dirname(target), { recursive: true });
  copyFileSync(path.join(options.assets, file), target);
}

const icons = readdirSync(appDir).filter((name) => /^icon-(maskable-)?\d+\.png$/.test(name)).sort();
const manifest = {
  name: 'Strokewise',
  short_name: 'Strokewise',
  description: 'Draw every figure in one stroke, against the clock.',
  start_url: './strokewise.html',
  scope: './',
  display: 'standalone',
  orientation: 'portrait',
  background_color: backgroundBottom,
  theme_color: backgroundTop,
  icons: icons.map((name) => {
    const size = /(\d+)\.png$/.exec(name)[1];
    return { src: name, sizes: `${size}x${size}`, type: 'image/png', purpose: name.includes('maskable') ? 'maskable' : 'any' };
  }),
};
writeFileSync(at('strokewise.webmanifest'), JSON.stringify(manifest, null, 2) + '\n');

// The first download's sizes, in the page between its markers.
const first = ['strokewise.js', 'strokewise.wasm', 'strokewise.data'];
const sizes = Object.fromEntries(first.map((name) => [name, statSync(at(name)).size]));
const page = readFileSync(at('strokewise.html'), 'utf8');
const stamped = page.replace(/\/\*sizes\*\/.*?\/\*end\*\//, `/*sizes*/${JSON.stringify(sizes)}/*end*/`);
if (stamped === page && !page.includes(`/*sizes*/${JSON.stringify(sizes)}/*end*/`)) {
  throw new Error('strokewise.html has no /*sizes*/ marker');
}
writeFileSync(at('strokewise.html'), stamped);

// Every file a player's browser asks for, with its hash.
const served = ['strokewise.html', ...first, 'strokewise.webmanifest', ...icons,
  ...options.late.map((file) => `assets/${file}`)];
const files = served.map((name) => ({ url: name, sha256: createHash('sha256').update(readFileSync(at(name))).digest('hex') }));
const build = createHash('sha256').update(JSON.stringify(files)).digest('hex').slice(0, 16);
const worker = readFileSync(path.join(here, 'service_worker.js'), 'utf8')
  .replace('@BUILD@', build)
  .replace(/\/\*files\*\/.*?\/\*end\*\//, `/*files*/${JSON.stringify(files)}/*end*/`);
writeFileSync(at('sw.js'), worker);

// Compressed copies where they pay: not of PNG or Ogg files, which are compressed already.
for (const name of [...served, 'sw.js']) {
  for (const ending of ['.br', '.gz']) rmSync(at(name + ending), { force: true });
  if (/\.(png|ogg)$/.test(name)) continue;
  const bytes = readFileSync(at(name));
  const brotli = zlib.brotliCompressSync(bytes, {
    params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
  });
  const gzip = zlib.gzipSync(bytes, { level: 9 });
  if (brotli.length < bytes.length * 0.9) writeFileSync(at(name + '.br'), brotli);
  if (gzip.length < bytes.length * 0.9) writeFileSync(at(name + '.gz'), gzip);
}
console.log(`Build ${build}: ${files.length} files for offline play` +
  (existsSync(at('strokewise.wasm.br')) ? ', compressed copies beside them' : ''));
