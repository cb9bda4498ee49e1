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

// The longest address served, with its options: far more than the page's
// need (every frame of a run in ?pause= is under 6 KiB); a longer one gets
// 414 and a line that says so. The request's head may be a little longer.
export const longestAddress = 64 * 1024;
const longestHead = longestAddress + 16 * 1024;
// A request not wholly received by then is answered 408 and closed, so a
// client that sends slowly or never finishes holds no connection for long.
export const requestTimeoutMs = 10000;

// Whether a request's Accept-Encoding takes gzip (not with q=0).
function acceptsGzip(header = '') {
  return header.split(',').some((part) => {
    const [coding, ...parameters] = part.trim().toLowerCase().split(';').map((text) => text.trim());
    const q = parameters.find((parameter) => parameter.startsWith('q='));
    return (coding === 'gzip' || coding === '*') && !(q && Number(q.slice(2)) === 0);
  });
}

// The compressed copy made beside a file at build time (page.js.gz), where
// it is a regular file inside the folder no older than the file, or null.
async function gzipBeside(file, status, realRoot) {
  try {
    const gz = await fs.realpath(file + '.gz');
    if (!gz.startsWith(realRoot + path.sep)) return null;
    const gzStatus = await fs.stat(gz);
    return gzStatus.isFile() && gzStatus.mtimeMs >= status.mtimeMs ? { file: gz, status: gzStatus } : null;
  } catch {
    return null;
  }
}

const plainReply = (status, text) => `HTTP/1.1 ${status}\r\ncontent-type: text/plain; charset=utf-8\r\n` +
  `content-length: ${Buffer.byteLength(text + '\n')}\r\nconnection: close\r\n\r\n${text}\n`;

// Resolves to { server, url } once listening; files are read afresh for
// every request, so a rebuild shows at the next reload. `isolated` adds the
// headers that give the page a finer performance.now(), for measuring.
export async function serve(directory, { port = 0, isolated = false } = {}) {
  const root = path.resolve(directory);
  const realRoot = await fs.realpath(root);
  const server = createServer({
    maxHeaderSize: longestHead,
    headersTimeout: requestTimeoutMs,
    requestTimeout: requestTimeoutMs,
    connectionsCheckingInterval: 500,
  }, async (request, response) => {
    const reply = (status, text) => {
      response.writeHead(status, { 'content-type': 'text/plain; charset=utf-8' });
      response.end(text + '\n');
    };
    if (request.url.length > longestAddress)
      return reply(414, `The address is ${request.url.length} bytes long; this server takes up to ${longestAddress}.`);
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
    const gz = await gzipBeside(file, status, realRoot);
    const sent = gz && acceptsGzip(request.headers['accept-encoding']) ? gz : { file, status };
    response.writeHead(200, {
      'content-type': contentTypes[path.extname(file)] || 'application/octet-stream',
      'content-length': sent.status.size,
      'cache-control': 'no-cache',
      // The reply differs by what the browser accepts, for caches between.
      ...(gz ? { vary: 'Accept-Encoding' } : {}),
      ...(sent === gz ? { 'content-encoding': 'gzip' } : {}),
      ...(isolated ? { 'cross-origin-opener-policy': 'same-origin', 'cross-origin-embedder-policy': 'require-corp' } : {}),
    });
    if (request.method === 'HEAD') return response.end();
    createReadStream(sent.file).on('error', () => response.destroy()).pipe(response);
  });
  // A head too long to read, or not received in time: a reply that says
  // so, and the connection closed.
  server.on('clientError', (error, socket) => {
    if (!socket.writable || error.code === 'ECONNRESET') return socket.destroy();
    if (error.code === 'HPE_HEADER_OVERFLOW')
      socket.end(plainReply('431 Request Header Fields Too Large', `The request's head is over ${longestHead} bytes.`));
    else if (error.code === 'ERR_HTTP_REQUEST_TIMEOUT')
      socket.end(plainReply('408 Request Timeout', `The request was not received within ${requestTimeoutMs / 1000} s.`));
    else socket.end(plainReply('400 Bad Request', 'The request could not be read.'));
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
