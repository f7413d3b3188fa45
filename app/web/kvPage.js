// The page of the web build: the setup (display mode, sound, full screen), the sound
// device (an AudioWorklet that the program feeds through its shared heap) and the start
// of the program on the user's click, which browsers require before they play sound. The
// show runs until Escape; a position bar under it scrubs through the song's positions, and
// its buttons pause and loop as the keys Space and L do (they send those keys, so the
// program sees one input path). The page's address may carry the program's own options after
// '?', as "?--capture=/frame.png&--seconds=20" (the tests use it). A show of the user's own
// (a .glb scene, imported by the program, or a .kv container) and a song (.xm), chosen or
// dropped on the page, are written to the program's file system and played in place of
// the embedded ones (--show, --song).
'use strict';

(function () {
  const setup = document.getElementById('setup');
  const canvas = document.getElementById('canvas');
  const message = document.getElementById('message');
  const modeList = document.getElementById('mode');
  const soundSwitch = document.getElementById('sound');
  const fullScreenSwitch = document.getElementById('fullscreen');
  const startButton = document.getElementById('start');
  const controls = document.getElementById('controls');
  const fileInput = document.getElementById('files');
  const chosenLine = document.getElementById('chosen');
  const bar = document.getElementById('bar');
  const positionBar = document.getElementById('position');
  const where = document.getElementById('where');
  const pauseButton = document.getElementById('pause');
  const loopButton = document.getElementById('loop');
  const rate = 44100;
  // The files chosen so far, by kind ("show", "song"): {name, bytes}.
  const chosen = {};
  let lastError = '';

  function say(text) {
    message.textContent = text;
  }

  // The program's threads share its memory with workers: browsers allow that only to a
  // page served as cross-origin isolated.
  if (!self.crossOriginIsolated || typeof SharedArrayBuffer === 'undefined') {
    say('This page cannot run here: the show runs on threads that share memory, which the browser ' +
        'allows only when the page is served with the headers "Cross-Origin-Opener-Policy: same-origin" ' +
        'and "Cross-Origin-Embedder-Policy: require-corp". Serve it with scripts/web.');
    // Nothing here can be used: only the reason stays.
    controls.hidden = true;
    document.title = 'Quorvex Glimmerdrop: cannot run';
    return;
  }

  // The index of the largest mode ("800x600x32") that fits in the browser's window, so that
  // the show fills it without being cut; the smallest when none fits.
  function largestFitting(modes) {
    let best = 0;
    modes.forEach((mode, index) => {
      const [width, height] = mode.split('x').map(Number);
      if (width <= window.innerWidth && height <= window.innerHeight)
        best = index;
    });
    return best;
  }

  // A file's kind by its name: a show (.glb, .kv), a song (.xm), or null.
  function kindOf(name) {
    const lower = name.toLowerCase();
    if (lower.endsWith('.glb') || lower.endsWith('.kv'))
      return 'show';
    return lower.endsWith('.xm') ? 'song' : null;
  }

  async function take(files) {
    for (const file of files) {
      const kind = kindOf(file.name);
      if (!kind) {
        say(file.name + ' is neither a show (.glb, .kv) nor a song (.xm).');
        continue;
      }
      chosen[kind] = {name: file.name, bytes: new Uint8Array(await file.arrayBuffer())};
    }
    const parts = [];
    if (chosen.show)
      parts.push('show ' + chosen.show.name);
    if (chosen.song)
      parts.push('song ' + chosen.song.name);
    chosenLine.textContent = parts.length ? 'Playing your ' + parts.join(' and ') + '.' : '';
  }

  fileInput.addEventListener('change', () => take(fileInput.files));
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dropping');
    take(event.dataTransfer.files);
  });

  // The chosen files in the program's file system, as the options that name them.
  function fileOptions() {
    const words = [];
    for (const [kind, option] of [['show', '--show'], ['song', '--song']]) {
      if (!chosen[kind])
        continue;
      const path = '/' + kind + '-' + chosen[kind].name.replace(/[^A-Za-z0-9._-]/g, '_');
      Module.FS.writeFile(path, chosen[kind].bytes);
      words.push(option, path);
    }
    return words;
  }

  // The options carried by the address ("?--mode=800x600&--no-sound").
  function addressOptions() {
    const words = [];
    for (const [name, value] of new URLSearchParams(location.search)) {
      if (!name.startsWith('--'))
        continue; // the page's own ("preserve": keep each frame for reading it back)
      words.push(name);
      if (value !== '')
        words.push(value);
    }
    return words;
  }

  // The page's sound device: a context at the song's rate and the worklet node. The
  // program posts its heap and record to the node when it opens the device.
  async function openSound() {
    if (typeof AudioWorkletNode === 'undefined')
      return null;
    const context = new AudioContext({sampleRate: rate, latencyHint: 'playback'});
    await context.audioWorklet.addModule('kvWaveOutWorklet.js');
    const node = new AudioWorkletNode(context, 'kv-wave-out', {numberOfInputs: 0, numberOfOutputs: 1,
                                                               outputChannelCount: [2]});
    node.connect(context.destination);
    await context.resume();
    return {context, node};
  }

  // The bar follows the position heard, except while the user drags it.
  let dragging = false;
  let paused = false, looping = false;
  function followSong() {
    if (bar.hidden)
      return;
    const length = Module.ccall('kvWebSongLength', 'number', [], []);
    const position = Module.ccall('kvWebSongPosition', 'number', [], []);
    const row = Module.ccall('kvWebSongRow', 'number', [], []);
    positionBar.max = String(Math.max(length - 1, 0));
    if (!dragging)
      positionBar.value = String(position);
    where.textContent = 'position ' + position + ' row ' + row;
    requestAnimationFrame(followSong);
  }
  function sendKey(key) {
    document.dispatchEvent(new KeyboardEvent('keydown', {key}));
  }
  // The buttons never take the focus: Space then stays the program's key.
  for (const button of [pauseButton, loopButton])
    button.addEventListener('mousedown', (event) => event.preventDefault());
  pauseButton.addEventListener('click', () => sendKey(' '));
  loopButton.addEventListener('click', () => sendKey('l'));
  document.addEventListener('keydown', (event) => {
    if (event.key === ' ')
      pauseButton.textContent = (paused = !paused) ? 'Play' : 'Pause';
    else if (event.key === 'l' || event.key === 'L')
      loopButton.textContent = (looping = !looping) ? 'Unloop' : 'Loop';
  });
  positionBar.addEventListener('input', () => { dragging = true; });
  positionBar.addEventListener('change', () => {
    dragging = false;
    Module.ccall('kvWebSeek', null, ['number'], [Number(positionBar.value)]);
  });

  const Module = {
    canvas,
    print: (text) => console.log(text),
    printErr: (text) => {
      lastError = text;
      console.error(text);
    },
    kvShowMessage: say,
    kvPreserveFrames: new URLSearchParams(location.search).has('preserve'),
    onRuntimeInitialized() {
      const modes = Module.ccall('kvWebDisplayModes', 'string', [], []).split('\n').filter(Boolean);
      for (const mode of modes) {
        const [width, height] = mode.split('x');
        modeList.add(new Option(width + ' × ' + height, width + 'x' + height));
      }
      modeList.selectedIndex = largestFitting(modes);
      modeList.disabled = startButton.disabled = modes.length === 0;
      say(modes.length ? '' : 'This browser gives the page no WebGL2: the show cannot draw.');
      document.title = 'Quorvex Glimmerdrop: ready';
    },
    kvShowEnded(code) {
      if (document.fullscreenElement)
        document.exitFullscreen();
      if (Module.kvAudio)
        Module.kvAudio.context.close();
      Module.kvAudio = null;
      canvas.hidden = true;
      bar.hidden = true;
      setup.hidden = false;
      startButton.disabled = modeList.disabled = false;
      say(code === 0 ? 'The show has ended: Start shows it again.'
                     : 'The show stopped with an error' + (lastError ? ': ' + lastError : '.'));
      document.title = 'Quorvex Glimmerdrop: ended ' + code;
    },
  };
  window.Module = Module;

  startButton.addEventListener('click', async () => {
    startButton.disabled = true;
    const options = ['--mode', modeList.value];
    // Full screen is granted only within the click itself.
    if (fullScreenSwitch.checked)
      canvas.requestFullscreen().catch(() => {});
    else
      options.push('--window');
    // Sound off still plays: silence, so that the show keeps following the song.
    if (!soundSwitch.checked)
      options.push('--no-sound');
    try {
      Module.kvAudio = await openSound();
    } catch (error) {
      console.error('no sound device: ' + error);
    }
    setup.hidden = true;
    canvas.hidden = false;
    canvas.focus();
    document.title = 'Quorvex Glimmerdrop: running';
    // A show that cannot start (a file refused) ends here, before any frame.
    bar.hidden = false;
    const code = Module.callMain(options.concat(fileOptions(), addressOptions()));
    if (typeof code === 'number' && code !== 0)
      Module.kvShowEnded(code);
    else
      requestAnimationFrame(followSong);
  });

  const script = document.createElement('script');
  script.src = 'glimmerdrop.js';
  script.onerror = () => say('The program (glimmerdrop.js) could not be loaded.');
  document.body.appendChild(script);
})();
