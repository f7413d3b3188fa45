// Frames per second of the show in headless Chromium (SwiftShader's software WebGL2) at
// 640x480 and 1280x720, with the browser's frame rate capped by its display clock (as a
// visitor sees it) and uncapped (what a frame costs), and how the main thread's time per
// frame splits between the program (script, wasm) and the rest (the browser compositing
// the canvas, GL command processing).
//   node bench/web/kvPageBench.mjs [SECONDS]   (default 5 s measured per case, after 3 s)
import {openBrowser, openPage, sleep, startShow, status} from '../../tests/web/kvBrowser.mjs';

const seconds = Number(process.argv[2] || 5);
const uncapped = ['--disable-frame-rate-limit', '--disable-gpu-vsync'];

async function measure(session, mode) {
  const page = await openPage(session);
  await startShow(page, {mode, sound: false});
  await sleep(3000);
  const session2 = await page.createCDPSession();
  await session2.send('Performance.enable');
  const metric = async () => Object.fromEntries((await session2.send('Performance.getMetrics')).metrics
                                                  .map((m) => [m.name, m.value]));
  const a = await status(page), ma = await metric();
  await sleep(seconds * 1000);
  const b = await status(page), mb = await metric();
  const frames = b.frames - a.frames;
  const wall = (b.now - a.now) / 1000;
  await page.keyboard.press('Escape');
  await page.close();
  return {
    fps: frames / wall,
    scriptMs: (mb.ScriptDuration - ma.ScriptDuration) * 1000 / frames,
    taskMs: (mb.TaskDuration - ma.TaskDuration) * 1000 / frames,
  };
}

for (const [label, args] of [['display-paced', []], ['uncapped', uncapped]]) {
  const session = await openBrowser({extraArgs: args});
  try {
    for (const mode of ['640x480', '1280x720']) {
      const r = await measure(session, mode);
      console.log(`${label.padEnd(14)} ${mode.padEnd(9)} ${r.fps.toFixed(1).padStart(6)} fps   main thread ` +
                  `${r.taskMs.toFixed(2)} ms/frame, of it script and wasm ${r.scriptMs.toFixed(2)} ms`);
    }
  } finally {
    await session.close();
  }
}
