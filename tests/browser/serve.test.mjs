// The page's static server hands out the regular files inside its folder
// and nothing else: no link out of it, no folder, no path above it. It
// sends the gzip made beside a file to a browser that takes it, says why it
// refuses an address too long, and closes a request that never finishes.
import assert from 'node:assert/strict';
import { promises as fs } from 'node:fs';
import { connect } from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, test } from 'node:test';
import { gzipSync } from 'node:zlib';

import { longestAddress, requestTimeoutMs, serve } from '../../frontends/web/serve.mjs';

const top = await fs.mkdtemp(path.join(os.tmpdir(), 'scroller-serve-'));
const served = path.join(top, 'served');
await fs.mkdir(path.join(served, 'folder'), { recursive: true });
await fs.writeFile(path.join(served, 'index.html'), 'the page\n');
await fs.writeFile(path.join(top, 'secret'), 'outside\n');
await fs.symlink(path.join(top, 'secret'), path.join(served, 'out'));
await fs.symlink('../secret', path.join(served, 'folder', 'up'));
await fs.symlink(top, path.join(served, 'above'));
await fs.symlink('index.html', path.join(served, 'inside'));
const script = 'const page = "the page\'s script";\n'.repeat(200);
await fs.writeFile(path.join(served, 'page.js'), script);
await fs.writeFile(path.join(served, 'page.js.gz'), gzipSync(script));
// A gzip older than its file is not its file any more.
await fs.writeFile(path.join(served, 'stale.js.gz'), gzipSync('old\n'));
await fs.utimes(path.join(served, 'stale.js.gz'), 1000, 1000);
await fs.writeFile(path.join(served, 'stale.js'), 'new\n');
await fs.symlink(path.join(top, 'secret.gz'), path.join(served, 'index.html.gz'));
await fs.writeFile(path.join(top, 'secret.gz'), gzipSync('outside\n'));
const { server, url } = await serve(served);
after(async () => {
  await new Promise((resolve) => server.close(resolve));
  await fs.rm(top, { recursive: true, force: true });
});

test('only regular files whose real path is inside the folder', async (t) => {
  for (const [address, status, body] of [
    ['', 200, 'the page\n'],
    ['index.html', 200, 'the page\n'],
    ['inside', 200, 'the page\n'],        // a link to a file in the folder
    ['out', 404],                          // a link to a file outside it
    ['folder/up', 404],                    // the same, relative
    ['above/secret', 404],                 // through a link to a folder above
    ['folder', 404],                       // a folder
    ['%2e%2e/secret', 404],                // a path above the folder
    ['missing', 404],
  ]) {
    await t.test(address || '/', async () => {
      const response = await fetch(url + address);
      assert.equal(response.status, status);
      const text = await response.text();
      if (body) assert.equal(text, body);
      assert.doesNotMatch(text, /outside/);
    });
  }
});

// A raw request: what the server answers, and whether it closed the
// connection, within `wait` ms.
function rawRequest(parts, { every = 0, wait = 5000 } = {}) {
  const { port } = new URL(url);
  return new Promise((resolve) => {
    const socket = connect(port, '127.0.0.1');
    socket.setEncoding('latin1');
    let answer = '', timer;
    const started = Date.now();
    socket.on('data', (data) => { answer += data; });
    socket.on('close', () => {
      clearTimeout(timer);
      resolve({ answer, closed: true, after: Date.now() - started });
    });
    socket.on('error', () => {});
    timer = setTimeout(() => {
      socket.destroy();
      resolve({ answer, closed: false, after: Date.now() - started });
    }, wait);
    const queue = [...parts];
    const next = () => {
      if (!queue.length || socket.destroyed) return;
      socket.write(queue.shift());
      if (every) setTimeout(next, every);
      else next();
    };
    socket.on('connect', next);
  });
}

test('gzip where the browser takes it, with Content-Encoding and Vary', async (t) => {
  for (const [name, file, acceptEncoding, encoding, vary, body] of [
    ['gzip taken', 'page.js', 'gzip, deflate, br', 'gzip', true, script],
    ['gzip among others, with a weight', 'page.js', 'br;q=1.0, gzip;q=0.5', 'gzip', true, script],
    ['anything taken', 'page.js', '*', 'gzip', true, script],
    ['gzip refused by q=0', 'page.js', 'gzip;q=0, br', null, true, script],
    ['nothing said', 'page.js', null, null, true, script],
    ['no gzip beside', 'index.html', 'gzip', null, false, 'the page\n'], // its .gz is a link out
    ['a gzip older than its file', 'stale.js', 'gzip', null, false, 'new\n'],
  ]) {
    await t.test(name, async () => {
      const headers = acceptEncoding === null ? {} : { 'accept-encoding': acceptEncoding };
      // Node's fetch takes gzip and inflates it; the raw bytes are read here.
      const response = await rawRequest([`GET /${file} HTTP/1.1\r\nhost: x\r\nconnection: close\r\n` +
        Object.entries(headers).map(([key, value]) => `${key}: ${value}\r\n`).join('') + '\r\n']);
      const [head] = response.answer.split('\r\n\r\n');
      assert.match(head, /^HTTP\/1.1 200/);
      const header = (key) => head.match(new RegExp('^' + key + ': (.*)$', 'mi'))?.[1] ?? null;
      assert.equal(header('content-encoding'), encoding);
      assert.equal(header('vary'), vary ? 'Accept-Encoding' : null);
      const sent = Buffer.from(response.answer.slice(head.length + 4), 'latin1');
      assert.equal(Number(header('content-length')), sent.length);
      const { gunzipSync } = await import('node:zlib');
      assert.equal((encoding ? gunzipSync(sent) : sent).toString(), body);
    });
  }
});

test('a long address is served, a longer one gets 414 and a head too long 431, each with a line that says why', async (t) => {
  for (const [name, length, status, said] of [
    ['16 KiB, past Node\'s own limit', 20000, 200, /the page/],
    ['just within the limit', longestAddress, 200, /the page/],
    ['just past it', longestAddress + 1, 414, /The address is \d+ bytes long; this server takes up to \d+/],
    ['far past it', 4 * longestAddress, 431, /head is over \d+ bytes/],
  ]) {
    await t.test(name, async () => {
      const address = '/?pause=' + '1,'.repeat(length).slice(0, length - '/?pause='.length);
      assert.equal(address.length, length);
      const response = await rawRequest([`GET ${address} HTTP/1.1\r\nhost: x\r\nconnection: close\r\n\r\n`]);
      assert.match(response.answer, new RegExp('^HTTP/1.1 ' + status + ' '));
      assert.match(response.answer.split('\r\n\r\n')[1], said);
    });
  }
});

test('a request that never finishes is answered 408 and closed after the bound', async (t) => {
  for (const [name, parts, every] of [
    ['a head that stops', ['GET / HTTP/1.1\r\nhost: x\r\n'], 0],
    // A byte a second is never idle, but never done.
    ['a head sent a byte a second', [...'GET / HTTP/1.1\r\nhost: x\r\nx-slow: ' + 'a'.repeat(40)], 1000],
  ]) {
    await t.test(name, async () => {
      const response = await rawRequest(parts, { every, wait: requestTimeoutMs + 5000 });
      assert.ok(response.closed, 'closed');
      assert.ok(response.after >= requestTimeoutMs - 100 && response.after < requestTimeoutMs + 2500,
                `closed after ${response.after} ms`);
      assert.match(response.answer, /^HTTP\/1.1 408 /);
    });
  }
});
