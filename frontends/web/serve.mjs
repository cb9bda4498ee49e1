// A static web server for the page on 127.0.0.1: what any static host does,
// and nothing more. `node serve.mjs DIR` serves DIR on a free port, prints
// the address and runs until interrupted; tests and the benchmark import
// serve() for a server of their own.
import { createServer } from 'node:http';
import { createReadStream, promises as fs } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.gif': 'image/gif',
};

// Resolves to { server, url } once listening; files are read afresh for
// every request, so a rebuild shows at the next reload. `isolated` adds the
// headers that give the page a finer performance.now(), for measuring.
export async function serve(directory, { port = 0, isolated = false } = {}) {
  const root = path.resolve(directory);
  const realRoot = await fs.realpath(root);
  const server = createServer(async (request, response) => {
    const reply = (status, text) => {
      response.writeHead(status, { 'content-type': 'text/plain; charset=utf-8' });
      response.end(text + '\n');
    };
    if (request.method !== 'GET' && request.method !== 'HEAD') return reply(405, 'only GET and HEAD');
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      return reply(400, 'bad address');
    }
    if (name.endsWith('/')) name += 'index.html';
    // Only regular files whose real path lies inside the folder: a link
    // out of it is not followed.
    let file, status;
    try {
      file = await fs.realpath(path.join(root, name));
      if (!file.startsWith(realRoot + path.sep)) return reply(404, 'not found');
      status = await fs.stat(file);
    } catch {
      return reply(404, 'not found');
    }
    if (!status.isFile()) return reply(404, 'not found');
    response.writeHead(200, {
      'content-type': contentTypes[path.extname(file)] || 'application/octet-stream',
      'content-length': status.size,
      'cache-control': 'no-cache',
      ...(isolated ? { 'cross-origin-opener-policy': 'same-origin', 'cross-origin-embedder-policy': 'require-corp' } : {}),
    });
    if (request.method === 'HEAD') return response.end();
    createReadStream(file).on('error', () => response.destroy()).pipe(response);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      resolve({ server, url: `http://127.0.0.1:${server.address().port}/` });
    });
  });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const directory = process.argv[2];
  if (!directory || process.argv.length > 3) {
    console.error('usage: node serve.mjs DIRECTORY');
    process.exit(2);
  }
  const { url } = await serve(directory);
  console.log(`Serving ${path.resolve(directory)} at ${url}  (Ctrl+C to stop)`);
  process.on('SIGINT', () => process.exit(0));
  process.on('SIGTERM', () => process.exit(0));
}
