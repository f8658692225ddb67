// A small static file server for the browser build, on 127.0.0.1 only.
//   node serve.mjs DIR [PORT]   serves DIR (the folder of strokewise.html) until stopped
// A file with a compressed copy beside it (NAME.br, NAME.gz, made by the build) is sent as that
// copy to a browser that accepts it. Every reply carries an ETag, so a browser asks again cheaply.
import { createReadStream, promises as fs } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.ogg': 'audio/ogg',
};
const encodings = [['br', '.br'], ['gzip', '.gz']];

// The encodings a request's Accept-Encoding allows (q=0 refuses one).
function accepted(header) {
  const allowed = new Set();
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) allowed.add(name);
  }
  return allowed;
}

async function fileStat(file) {
  try {
    const stat = await fs.stat(file);
    return stat.isFile() ? stat : null;
  } catch {
    return null;
  }
}

// Answers the server once it listens; port 0 picks a free one (server.address().port).
// server.setRoot(DIR) serves another folder from then on (a new build, in the tests);
// server.offline = true drops every request, as a network that is gone.
export function serve(root, port = 0) {
  let base = path.resolve(root);
  const server = createServer(async (request, response) => {
    // The network gone (server.offline, in the tests): the connection drops unanswered.
    if (server.offline) {
      request.socket.destroy();
      return;
    }
    try {
      const url = new URL(request.url, 'http://127.0.0.1');
      let name = decodeURIComponent(url.pathname);
      if (name.endsWith('/')) name += 'strokewise.html';
      const file = path.resolve(base, '.' + name);
      // Nothing outside the served folder, however the path is spelt.
      if (file !== base && !file.startsWith(base + path.sep)) throw new Error('outside');
      const stat = await fileStat(file);
      if (!stat) throw new Error('not a file');
      let sent = file;
      let sentStat = stat;
      let encoding = null;
      const allowed = accepted(request.headers['accept-encoding']);
      for (const [coding, ending] of encodings) {
        const copy = allowed.has(coding) ? await fileStat(file + ending) : null;
        // A copy older than its file is of another build.
        if (copy && copy.mtimeMs >= stat.mtimeMs) {
          [sent, sentStat, encoding] = [file + ending, copy, coding];
          break;
        }
      }
      const tag = `"${sentStat.size.toString(16)}-${Math.floor(sentStat.mtimeMs).toString(16)}${encoding ? '-' + encoding : ''}"`;
      const headers = {
        'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-cache',
        ETag: tag,
        Vary: 'Accept-Encoding',
      };
      if (encoding) headers['Content-Encoding'] = encoding;
      if (request.headers['if-none-match'] === tag) {
        response.writeHead(304, headers);
        response.end();
        return;
      }
      headers['Content-Length'] = sentStat.size;
      response.writeHead(200, headers);
      if (request.method === 'HEAD') {
        response.end();
        return;
      }
      createReadStream(sent).pipe(response);
    } catch {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found\n');
    }
  });
  server.setRoot = (dir) => {
    base = path.resolve(dir);
  };
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [root, port] = process.argv.slice(2);
  if (!root) {
    console.error('usage: node serve.mjs DIR [PORT]');
    process.exit(2);
  }
  const server = await serve(root, Number(port || 8080));
  console.log(`Strokewise: http://127.0.0.1:${server.address().port}/strokewise.html (Ctrl+C stops)`);
}
