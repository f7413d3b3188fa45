// The web page in headless Chromium: it refuses to start without cross-origin isolation
// (showing no controls), says what it is and offers the largest mode that fits, starts and
// draws the show, plays the song through its worklet at 44.1 k frames a second, follows the
// heard song position through the restart, seeks, pauses and loops by keys and by its
// position bar, ends on Escape and starts again, and draws the same frame as the Linux
// build at the same song time; a .glb and an .xm given to the page play in place of the
// embedded show.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {existsSync, mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join, resolve} from 'node:path';
import {after, before, describe, test} from 'node:test';
import {fileURLToPath} from 'node:url';

import {canvasPixels, decodePng, openBrowser, openPage, sampleRate, sleep, startShow, status,
        waitForStatus} from './kvBrowser.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const linuxProgram = resolve(process.env.KV_LINUX_GLIMMERDROP || join(root, 'build/app/glimmerdrop'));

// The song: position 11 is its last (the fade), after which it restarts at 0, about 53.6 s
// in; the device plays the ring about 2 s after it was rendered.
const lastPosition = 11;
const restartSeconds = 56;

// Mean and largest difference per channel (RGB) of two equally sized RGBA images, and the
// share of pixels where a channel differs by more than 8.
function compare(a, b) {
  assert.equal(a.width, b.width);
  assert.equal(a.height, b.height);
  let sum = 0, largest = 0, far = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    let pixel = 0;
    for (let c = 0; c < 3; ++c) {
      const d = Math.abs(a.data[i + c] - b.data[i + c]);
      sum += d;
      pixel = Math.max(pixel, d);
    }
    largest = Math.max(largest, pixel);
    far += pixel > 8;
  }
  const pixels = a.data.length / 4;
  return {mean: sum / (3 * pixels), largest, farShare: far / pixels};
}

describe('served without cross-origin isolation', () => {
  let session;
  before(async () => { session = await openBrowser({isolated: false}); });
  after(async () => { await session.close(); });

  test('the page says why it cannot run instead of starting', async () => {
    const page = await openPage(session);
    await page.waitForFunction(() => document.title.includes('cannot run'), {timeout: 10000});
    const text = await page.$eval('#message', (element) => element.textContent);
    assert.match(text, /Cross-Origin-Opener-Policy: same-origin/);
    assert.match(text, /Cross-Origin-Embedder-Policy: require-corp/);
    // Controls that cannot work are not shown at all.
    assert.equal(await page.$eval('#start', (button) => button.checkVisibility()), false);
    assert.equal(await page.$eval('#mode', (list) => list.checkVisibility()), false);
  });
});

describe('the show in the page', () => {
  let session;
  before(async () => { session = await openBrowser(); });
  after(async () => { await session.close(); });

  test('the setup says what this is and offers the largest mode that fits the window', async () => {
    const page = await openPage(session, {width: 1100, height: 700});
    await page.waitForFunction(() => document.title.endsWith(': ready'), {timeout: 30000});
    assert.match(await page.$eval('#about', (element) => element.textContent), /Escape ends it/);
    const sizes = await page.$$eval('#mode option', (options) => options.map((option) => option.value));
    const fitting = sizes.filter((size) => {
      const [width, height] = size.split('x').map(Number);
      return width <= 1100 && height <= 700;
    });
    assert.ok(fitting.length > 0 && fitting.length < sizes.length, `modes ${sizes}`);
    assert.equal(await page.$eval('#mode', (list) => list.value), fitting[fitting.length - 1]);
  });

  test('it starts, draws frames, plays at 44.1 kHz and ends on Escape', {timeout: 60000}, async () => {
    const page = await openPage(session, {query: '?preserve'});
    await startShow(page, {mode: '640x480'});
    const first = await waitForStatus(page, (s) => s.frames >= 30 && s.soundBytes > 0, {timeout: 20000});
    assert.equal(first.sampleRate, sampleRate);
    await sleep(3000);
    const second = await status(page);
    const seconds = (second.now - first.now) / 1000;
    const framesPerSecond = (second.soundBytes - first.soundBytes) / 4 / seconds;
    assert.ok(Math.abs(framesPerSecond - sampleRate) < sampleRate * 0.02,
              `the worklet took ${framesPerSecond.toFixed(0)} frames/s`);
    assert.ok(second.frames - first.frames > 10 * seconds, `${second.frames - first.frames} frames in ${seconds} s`);

    // The frame shows the scene: most of it is the lit background, not black.
    const frame = await canvasPixels(page);
    assert.deepEqual([frame.width, frame.height], [640, 480]);
    let lit = 0;
    for (let i = 0; i < frame.data.length; i += 4)
      lit += frame.data[i] + frame.data[i + 1] + frame.data[i + 2] > 30;
    assert.ok(lit > frame.width * frame.height / 2, `${lit} lit pixels`);

    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.title.endsWith(': ended 0'), {timeout: 10000});

    // Start shows it again, without a reload.
    await page.select('#mode', '800x600');
    await page.click('#start');
    await page.waitForFunction(() => document.title.endsWith(': running'), {timeout: 20000});
    const again = await waitForStatus(page, (s) => s.frames >= 30, {timeout: 20000});
    assert.ok(again.position <= 1, `the second show began at position ${again.position}`);
    const secondFrame = await canvasPixels(page);
    assert.deepEqual([secondFrame.width, secondFrame.height], [800, 600]);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.title.endsWith(': ended 0'), {timeout: 10000});
    assert.deepEqual(page.log.filter((line) => line.startsWith('page error')), []);
  });

  test('a dropped .glb and .xm play in place of the embedded show', {timeout: 60000}, async () => {
    const page = await openPage(session, {query: '?preserve'});
    await page.waitForFunction(() => document.title.endsWith(': ready'), {timeout: 30000});
    const input = await page.$('#files');
    await input.uploadFile('/usr/share/assimp/models/glTF2/BoxTextured-glTF-Binary/BoxTextured.glb',
                           join(dirname(dirname(linuxProgram)), 'assets/song.xm'));
    await page.waitForFunction(() => document.getElementById('chosen').textContent.includes('song.xm'));
    await startShow(page, {mode: '640x480', sound: false});
    await waitForStatus(page, (s) => s.frames >= 10, {timeout: 20000});
    // The imported box in the middle of a black picture: lit, but far less than the show.
    const frame = await canvasPixels(page);
    let lit = 0, centre = 0;
    for (let y = 0; y < frame.height; ++y)
      for (let x = 0; x < frame.width; ++x) {
        const i = 4 * (y * frame.width + x);
        const on = frame.data[i] + frame.data[i + 1] + frame.data[i + 2] > 30;
        lit += on;
        centre += on && Math.abs(x - frame.width / 2) < 80 && Math.abs(y - frame.height / 2) < 80;
      }
    assert.ok(lit > 1000 && lit < frame.width * frame.height / 4, `${lit} lit pixels`);
    assert.ok(centre > lit / 2, `${centre} of ${lit} lit pixels in the middle`);
    assert.deepEqual(page.log.filter((line) => line.startsWith('page error')), []);
  });

  test('the heard position advances and the show restarts with the song', {timeout: 120000}, async () => {
    const page = await openPage(session);
    await startShow(page, {mode: '640x480', sound: false});
    // Position 1 is heard from about 6 s on.
    await waitForStatus(page, (s) => s.position === 1, {timeout: 20000});
    const last = await waitForStatus(page, (s) => s.position === lastPosition, {timeout: restartSeconds * 1000});
    await waitForStatus(page, (s) => s.position === 0, {timeout: 15000, every: 50});
    assert.ok(last.animationFrame > 1000, `animation frame ${last.animationFrame} before the cut`);
    // The next frame drawn after the position has jumped starts the animation again.
    await waitForStatus(page, (s) => s.animationFrame < 60, {timeout: 2000, every: 20});
  });

  test('the keys and the position bar seek, pause and loop the song', {timeout: 60000}, async () => {
    const page = await openPage(session);
    await startShow(page, {mode: '640x480', sound: false});
    await waitForStatus(page, (s) => s.frames >= 10, {timeout: 20000});
    await page.keyboard.press('PageDown'); // four positions on
    await waitForStatus(page, (s) => s.position === 4, {timeout: 5000, every: 50});
    // The bar, as a drag ends on position 9.
    await page.evaluate(() => {
      const bar = document.getElementById('position');
      bar.value = '9';
      bar.dispatchEvent(new Event('change'));
    });
    const seeked = await waitForStatus(page, (s) => s.position === 9, {timeout: 5000, every: 50});
    // The timeline follows: the clock stands where a play from the start has it (position 9
    // begins about 28 s in, 30 frames a second), not where a few seconds of showing left it.
    assert.ok(seeked.animationFrame > 600, `animation frame ${seeked.animationFrame} after the seek`);
    await page.click('#pause');
    await sleep(500);
    const paused = await status(page);
    await sleep(1000);
    const still = await status(page);
    assert.equal(still.animationFrame, paused.animationFrame, 'the picture holds while paused');
    assert.equal(await page.evaluate(() => document.getElementById('pause').textContent), 'Play');
    await page.click('#loop');
    assert.equal(await page.evaluate(() => document.getElementById('loop').textContent), 'Unloop');
    assert.deepEqual(page.log.filter((line) => line.startsWith('page error')), []);
  });

  test('a frame at a fixed song time matches the Linux capture', {timeout: 120000}, async (t) => {
    if (!existsSync(linuxProgram)) {
      t.skip(`no Linux build at ${linuxProgram}`);
      return;
    }
    const folder = mkdtempSync(join(tmpdir(), 'kv-web-frame-'));
    try {
      const options = ['--seconds', '15', '--fps', '30', '--mode', '640x480'];
      execFileSync(linuxProgram, ['--capture', join(folder, 'linux.png'), ...options],
                   {timeout: 60000, stdio: 'ignore'});
      const page = await openPage(session, {query: '?--capture=/frame.png&--seconds=15&--fps=30'});
      await startShow(page, {mode: '640x480'});
      await page.waitForFunction(() => document.title.includes(': ended'), {timeout: 90000});
      assert.equal(await page.title(), 'Quorvex Glimmerdrop: ended 0');
      const web = await page.evaluate(() => Array.from(Module.FS.readFile('/frame.png')));
      const difference = compare(await decodePng(page, web),
                                 await decodePng(page, readFileSync(join(folder, 'linux.png'))));
      t.diagnostic(`mean difference ${difference.mean.toFixed(3)}, largest ${difference.largest}, ` +
                   `${(100 * difference.farShare).toFixed(2)} % of pixels by more than 8`);
      // SwiftShader and llvmpipe round many pixels one step apart (measured: mean 0.47 to
      // 0.81 at 5, 15 and 30 s) and a few edge pixels far apart (0.10 to 0.17 % by more than 8).
      assert.ok(difference.mean < 1.5, `mean difference ${difference.mean}`);
      assert.ok(difference.farShare < 0.01, `${difference.farShare} of the pixels differ by more than 8`);
    } finally {
      rmSync(folder, {recursive: true, force: true});
    }
  });
});
