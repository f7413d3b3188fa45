// The Direct3D 9 layer's own tests (tests/d3d9) on WebGL2: the web build makes them a
// program for the browser, since they need a device, and this runs it in headless Chromium
// and reports each failing case.
import assert from 'node:assert/strict';
import {existsSync} from 'node:fs';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import {buildFolder, openBrowser} from './kvBrowser.mjs';

const program = 'tests/d3d9/d3d9_tests.js';
// Cases whose expectation WebGL2 does not meet, with the reason:
const notOnWeb = [
  'kvD3D9Device.CreatedOnOneThreadDrawnOnAnother', // a WebGL context belongs to its canvas's thread
  'kvD3D9Texture.AddressModesWrapClampMirrorAndBorder', // WebGL2 has no border clamp; the layer clamps to the edge
];

let session;
before(async () => { session = await openBrowser({root: buildFolder}); });
after(async () => { await session.close(); });

test('the layer draws by Direct3D 9\'s formulas on WebGL2', {timeout: 240000}, async (t) => {
  if (!existsSync(join(buildFolder, program))) {
    t.skip(`not built: ${program}`);
    return;
  }
  const page = await session.browser.newPage();
  const filter = encodeURIComponent('-' + notOnWeb.join(':'));
  await page.goto(`${session.url}tests/web/kvTestPage.html?program=/${program}&filter=${filter}`,
                  {waitUntil: 'load', timeout: 20000});
  await page.waitForFunction(() => document.title.startsWith('exit '), {timeout: 220000, polling: 500});
  const output = await page.evaluate(() => window.kvOutput);
  const summary = output.filter((line) => /^\[  (PASSED|FAILED) {2}\]/.test(line));
  t.diagnostic(summary.join('\n'));
  const failed = output.filter((line) => line.startsWith('[  FAILED  ]') && !line.includes('listed below'));
  assert.deepEqual(failed, [], output.filter((line) => /Failure|Expected|Which is|actual/.test(line)).join('\n'));
  assert.equal(await page.title(), 'exit 0');
});
