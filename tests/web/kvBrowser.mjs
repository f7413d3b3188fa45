// What the browser tests and the benchmark share: the page's server, one headless Chromium
// (SwiftShader's WebGL2, sound without a gesture) and the steps of running the show.
// Every wait has a timeout, so a page that stops answering fails its test instead of
// hanging it.
//   KV_WEB_BUILD   the web build (default build-web): its page in app/, puppeteer-core in
//                  node_modules/
import {createRequire} from 'node:module';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';

import {startServer} from '../../scripts/kv-web-server.mjs';

const repository = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const buildFolder = resolve(process.env.KV_WEB_BUILD || join(repository, 'build-web'));
export const appFolder = join(buildFolder, 'app');
const modules = join(buildFolder, 'node_modules');
const puppeteer = createRequire(join(modules, 'index.js'))('puppeteer-core');

export const sampleRate = 44100;

// A browser and a server of `root` (default: the page) for a group of tests; close() ends
// both.
export async function openBrowser({root = appFolder, isolated = true, extraArgs = []} = {}) {
  const server = await startServer({root, isolated});
  const browser = await puppeteer.launch({
    executablePath: process.env.KV_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    protocolTimeout: 60000,
    args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--autoplay-policy=no-user-gesture-required',
           ...extraArgs],
  });
  return {
    url: server.url,
    browser,
    async close() {
      await browser.close();
      await server.close();
    },
  };
}

// A page at the show's setup, its console and errors collected in page.log.
export async function openPage(session, {query = '', width = 1280, height = 800} = {}) {
  const page = await session.browser.newPage();
  page.log = [];
  page.on('console', (message) => page.log.push(message.text()));
  page.on('pageerror', (error) => page.log.push('page error: ' + error.message));
  await page.setViewport({width, height});
  // The pixels of a drawable (canvas, image) through a 2D copy: RGBA rows, top first.
  await page.evaluateOnNewDocument(() => {
    window.kvPixelsOf = (source, width, height) => {
      const copy = document.createElement('canvas');
      copy.width = width;
      copy.height = height;
      const context = copy.getContext('2d');
      context.drawImage(source, 0, 0);
      return {width, height, data: Array.from(context.getImageData(0, 0, width, height).data)};
    };
  });
  await page.goto(session.url + query, {waitUntil: 'load', timeout: 20000});
  return page;
}

// Waits for the setup to offer its modes, chooses one and presses Start.
export async function startShow(page, {mode = '640x480', sound = true} = {}) {
  await page.waitForFunction(() => document.title.endsWith(': ready'), {timeout: 30000});
  await page.select('#mode', mode);
  if (!sound)
    await page.click('#sound');
  await page.click('#start');
  await page.waitForFunction(() => document.title.endsWith(': running'), {timeout: 20000});
}

// The show's state through the program's exports, and the page's sound device.
export function status(page) {
  return page.evaluate(() => {
    const ask = (name) => Module.ccall(name, 'number', [], []);
    const audio = Module.kvAudio;
    return {
      frames: ask('kvWebFrameCount'),
      position: ask('kvWebSongPosition'),
      animationFrame: ask('kvWebAnimationFrame'),
      soundBytes: ask('kvWebSoundBytesPlayed') >>> 0,
      sampleRate: audio ? audio.context.sampleRate : 0,
      audioTime: audio ? audio.context.currentTime : 0,
      now: performance.now(),
      title: document.title,
    };
  });
}

export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// Polls test(status) every `every` ms until it is true; the last status, or throws after
// `timeout` ms with the last status in the message.
export async function waitForStatus(page, test, {timeout, every = 100}) {
  const end = Date.now() + timeout;
  let last = null;
  while (Date.now() < end) {
    last = await status(page);
    if (test(last))
      return last;
    await sleep(every);
  }
  throw new Error('timed out; last status ' + JSON.stringify(last));
}

// The canvas's pixels (RGBA rows, top first). The page keeps each frame for reading back
// when opened with ?preserve.
export function canvasPixels(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    return window.kvPixelsOf(canvas, canvas.width, canvas.height);
  });
}

// Decodes PNG bytes with the browser's own decoder, as canvasPixels gives them.
export function decodePng(page, bytes) {
  return page.evaluate(async (base64) => {
    const binary = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const image = await createImageBitmap(new Blob([binary], {type: 'image/png'}),
                                          {colorSpaceConversion: 'none', premultiplyAlpha: 'none'});
    return window.kvPixelsOf(image, image.width, image.height);
  }, Buffer.from(bytes).toString('base64'));
}
