// The web build's sound device: an AudioWorklet processor that plays the player's looping
// ring of 16-bit stereo frames straight from the program's shared heap, and counts the
// bytes it has played in a record there (kvWaveOutWeb.cpp), which is the position the
// player reads to know what is being heard.
'use strict';

// The record's 32-bit words, in order.
const RING = 0;       // heap address of the ring; 0 while nothing plays
const RING_BYTES = 1;
const PLAYED = 2;     // bytes played since the ring was set
const INSIDE = 3;     // 1 while this processor may read the ring
const FRAME_BYTES = 4;

class kvWaveOutProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this.words = null;
    this.samples = null;
    this.port.onmessage = (event) => {
      this.words = new Uint32Array(event.data.memory, event.data.record, 4);
      this.samples = new Int16Array(event.data.memory);
    };
  }

  process(inputs, outputs) {
    const [left, right] = outputs[0];
    const words = this.words;
    if (!words) {
      left.fill(0);
      right.fill(0);
      return true;
    }
    // Set before reading the ring's address and cleared after the last sample: the
    // program stops the ring by clearing the address and waiting for this to clear.
    Atomics.store(words, INSIDE, 1);
    try {
      const ring = Atomics.load(words, RING);
      if (ring === 0) {
        left.fill(0);
        right.fill(0);
        return true;
      }
      const bytes = Atomics.load(words, RING_BYTES);
      let offset = Atomics.load(words, PLAYED) % bytes;
      for (let i = 0; i < left.length; ++i) {
        const sample = (ring + offset) >> 1;
        left[i] = this.samples[sample] / 32768;
        right[i] = this.samples[sample + 1] / 32768;
        offset += FRAME_BYTES;
        if (offset >= bytes)
          offset = 0;
      }
      Atomics.add(words, PLAYED, left.length * FRAME_BYTES);
    } finally {
      Atomics.store(words, INSIDE, 0);
    }
    return true;
  }
}

registerProcessor('kv-wave-out', kvWaveOutProcessor);
