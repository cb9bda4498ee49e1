// The page's static server hands out the regular files inside its folder
// and nothing else: no link out of it, no folder, no path above it.
import assert from 'node:assert/strict';
import { promises as fs } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, test } from 'node:test';

import { serve } from '../../frontends/web/serve.mjs';

const top = await fs.mkdtemp(path.join(os.tmpdir(), 'scroller-serve-'));
const served = path.join(top, 'served');
await fs.mkdir(path.join(served, 'folder'), { recursive: true });
await fs.writeFile(path.join(served, 'index.html'), 'the page\n');
await fs.writeFile(path.join(top, 'secret'), 'outside\n');
await fs.symlink(path.join(top, 'secret'), path.join(served, 'out'));
await fs.symlink('../secret', path.join(served, 'folder', 'up'));
await fs.symlink(top, path.join(served, 'above'));
await fs.symlink('index.html', path.join(served, 'inside'));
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
