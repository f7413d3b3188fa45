// The web test server: only regular files inside its root, links resolved, streamed.
import {mkdtemp, mkdir, rm, symlink, writeFile} from 'node:fs/promises';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';
import {request} from 'node:http';

import {startServer} from '../../scripts/kv-web-server.mjs';

let work, server;

before(async () => {
  work = await mkdtemp(join(tmpdir(), 'kv-web-server-'));
  const root = join(work, 'root');
  await mkdir(join(root, 'sub'), {recursive: true});
  await writeFile(join(root, 'index.html'), '<p>page</p>');
  await writeFile(join(root, 'sub', 'big.bin'), Buffer.alloc(3 << 20, 7));
  await writeFile(join(work, 'secret.txt'), 'outside');
  await symlink(join(work, 'secret.txt'), join(root, 'out-link.txt'));
  await symlink(work, join(root, 'out-dir'));
  await symlink(join(root, 'index.html'), join(root, 'in-link.html'));
  server = await startServer({root});
});

after(async () => {
  await server.close();
  await rm(work, {recursive: true, force: true});
});

// The status and body of a GET of the raw path (no URL normalisation by the client).
function get(path) {
  return new Promise((resolve, reject) => {
    const url = new URL(server.url);
    request({host: url.hostname, port: url.port, path}, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks)}));
    }).on('error', reject).end();
  });
}

test('serves the files inside the root, a link that stays inside included', async () => {
  for (const [path, body] of [['/', '<p>page</p>'], ['/index.html', '<p>page</p>'], ['/in-link.html', '<p>page</p>']]) {
    const got = await get(path);
    assert.equal(got.status, 200, path);
    assert.equal(got.body.toString(), body, path);
    assert.equal(got.headers['cross-origin-opener-policy'], 'same-origin');
  }
});

test('refuses what lies outside the root, by links or by dots, and what is not a regular file', async () => {
  for (const path of ['/out-link.txt', '/out-dir/secret.txt', '/../secret.txt', '/%2e%2e/secret.txt', '/sub', '/nothing'])
    assert.equal((await get(path)).status, 404, path);
  assert.equal((await get('/%E0%A4%A')).status, 400);
});

test('streams a large file whole, with its length', async () => {
  const got = await get('/sub/big.bin');
  assert.equal(got.status, 200);
  assert.equal(Number(got.headers['content-length']), 3 << 20);
  assert.equal(got.body.length, 3 << 20);
  assert.ok(got.body.every((byte) => byte === 7));
});
