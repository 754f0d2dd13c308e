// Figures: for each word, typed into the shown bar one key every 60 ms, the time from its last
// key (the key event's own time) to the frame after the list was last redrawn (the answer of
// the search for the whole word), median and 95th percentile, each beside its goal; beside
// them, search_files of the word called alone from the page, the bridge's round trip
// (get_settings), both medians, and the floor: the median of a key that only rebuilds the same
// rows, key → frame, in the same page.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { App, until, sleep } = require('../../tests/e2e/lib/app');

const ALL_WORDS = ['photos', 'rapport facture', 'e', 'ra', 'eeee', 'e a i o', 'zzsentinel', 'vacances école'];
// BENCH_WORDS="e,ra": those words only, while looking into them.
const WORDS = process.env.BENCH_WORDS ? process.env.BENCH_WORDS.split(',') : ALL_WORDS;
const ROUNDS = Number(process.env.BENCH_ROUNDS || 15);
const CALLS = 20;
const KEY_EVERY_MS = 60;
const SETTLE_MS = 400; // nothing redrawn for this long: the rows are final
const GOAL_MEDIAN = 16;
const GOAL_P95 = 33;
const HOME = process.env.BENCH_TREE;

// One key pressed and released through the engine's own input (the display's keyboard map
// cannot type every letter: "é" is lost on a bare virtual display). The page sees a keydown
// with its own event time, then the text, as from a keyboard.
async function press(app, key, { code = '', keyCode = 0, text = '', modifiers = 0, commands } = {}) {
  const base = { key, code, windowsVirtualKeyCode: keyCode, modifiers };
  await app.cdp.send('Input.dispatchKeyEvent', { type: text ? 'keyDown' : 'rawKeyDown', text, unmodifiedText: text, ...base,
    ...(commands ? { commands } : {}) });
  await app.cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...base });
}

function pressChar(app, ch) {
  const upper = ch.toUpperCase();
  const plain = /^[A-Z0-9]$/.test(upper);
  return press(app, ch, {
    text: ch,
    code: ch === ' ' ? 'Space' : plain ? (/\d/.test(ch) ? 'Digit' : 'Key') + upper : '',
    keyCode: ch === ' ' ? 32 : plain ? upper.charCodeAt(0) : 0,
  });
}

// Types the text one key every `delay` ms, counted from the first key.
async function typeText(app, text, delay) {
  const start = Date.now();
  let i = 0;
  for (const ch of text) {
    const wait = start + delay * i++ - Date.now();
    if (wait > 0) await sleep(wait);
    await pressChar(app, ch);
  }
}

async function clearBox(app) {
  await press(app, 'a', { code: 'KeyA', keyCode: 65, modifiers: 2, commands: ['selectAll'] });
  await press(app, 'Backspace', { code: 'Backspace', keyCode: 8 });
}

function percentile(values, p) {
  const sorted = [...values].sort((x, y) => x - y);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

// In the page: the time of every key and, for every redraw of the body (written anew or its rows
// patched; a real icon put in place of a drawn one does not count), the frame after it;
// for BENCH_TRACE, when the box's text changed and when the body was written.
const PROBE = `(() => {
  window.__typing = { keys: [], drawn: [], inputs: [], written: [] };
  document.addEventListener('keydown', (e) => __typing.keys.push(e.timeStamp), true);
  document.addEventListener('input', () => __typing.inputs.push(performance.now()), true);
  const iconOnly = (r) => (r.target.nodeType === 1 ? r.target : r.target.parentElement).closest('#body .ic');
  new MutationObserver((records) => {
    if (records.every(iconOnly)) return;
    __typing.written.push(performance.now());
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => __typing.drawn.push(performance.now());
      channel.port2.postMessage(0);
    });
  }).observe(document.getElementById('body'), { childList: true, subtree: true, characterData: true, attributes: true });
})()`;

// The median time of calls made from the page, in ms.
function pageCallMs(app, cmd, args) {
  return app.eval(`(async () => {
    const times = [];
    for (let i = 0; i < ${CALLS}; i++) {
      const start = performance.now();
      await oskelt.invoke(${JSON.stringify(cmd)}, ${JSON.stringify(args)});
      times.push(performance.now() - start);
    }
    times.sort((a, b) => a - b);
    return times[Math.floor(times.length / 2)];
  })()`);
}

// Types the word into an empty box; answers last key → rows drawn, once nothing moved for a while.
async function typeOnce(app, word) {
  await clearBox(app);
  await until(() => app.eval(`document.getElementById('q').value === ''`), 5000, 'an empty box');
  await sleep(300);
  await app.eval('__typing.keys = []; __typing.drawn = []; __typing.inputs = []; __typing.written = []');
  await typeText(app, word, KEY_EVERY_MS);
  await sleep(SETTLE_MS); // no question to the page while the answer is on its way
  const settled = await until(async () => {
    const s = await app.eval(`({ value: document.getElementById('q').value, keys: __typing.keys, drawn: __typing.drawn,
      inputs: __typing.inputs, written: __typing.written,
      now: performance.now() })`);
    const last = s.drawn[s.drawn.length - 1];
    return s.value === word && s.keys.length >= [...word].length &&
      last > s.keys[s.keys.length - 1] && s.now - last > SETTLE_MS && s;
  }, 10000, `the rows for "${word}"`);
  const lastKey = settled.keys[settled.keys.length - 1];
  const after = settled.drawn.filter((t) => t > lastKey);
  if (process.env.BENCH_TRACE) {
    const since = (list) => list.filter((t) => t > lastKey).map((t) => '+' + (t - lastKey).toFixed(1)).join(', ');
    console.log(`  ${JSON.stringify(word)}: after the last key, text changed at ${since(settled.inputs)}, body written at ` +
      `${since(settled.written)}, redraws drawn at ${since(after)} ms`);
  }
  return settled.drawn[settled.drawn.length - 1] - lastKey;
}

// The engine's floor for the same change: a key caught before the page sees it rebuilds the
// body with the markup the word's rows have, then the same frame probe; no search, no bridge.
async function floorMs(app) {
  await app.eval(`(() => {
    const body = document.getElementById('body');
    window.__floor = (e) => {
      e.preventDefault();
      e.stopImmediatePropagation();
      __typing.keys.push(e.timeStamp);
      body.innerHTML = body.innerHTML;
    };
    addEventListener('keydown', __floor, true);
  })()`);
  const times = [];
  try {
    for (let r = 0; r < ROUNDS; r++) {
      await sleep(KEY_EVERY_MS);
      await app.eval('__typing.keys = []; __typing.drawn = []');
      await press(app, 'F13', { code: 'F13', keyCode: 124 });
      const s = await until(async () => {
        const t = await app.eval('({ keys: __typing.keys, drawn: __typing.drawn })');
        return t.keys.length && t.drawn.length && t;
      }, 10000, 'the floor frame');
      times.push(s.drawn[0] - s.keys[0]);
    }
  } finally {
    await app.eval(`removeEventListener('keydown', __floor, true)`);
  }
  return percentile(times, 50);
}

(async () => {
  for (const sub of ['.config', '.local', 'run']) fs.rmSync(path.join(HOME, sub), { recursive: true, force: true });
  fs.mkdirSync(path.join(HOME, 'run'), { mode: 0o700 });
  const app = await App.start({ home: HOME, args: ['--hidden'] });
  try {
    await app.attach();
    // The first build done: the count stops growing.
    let count = -1;
    await until(async () => {
      const view = await app.invoke('get_settings', {});
      const now = view.ok ? view.ok.index_count : 0;
      const stable = now > 0 && now === count && !view.ok.indexing;
      count = now;
      if (!stable) await sleep(500);
      return stable;
    }, 300000, 'the index');
    console.log(`index: ${count} entries (${HOME})`);
    await app.showBar();
    await app.eval(PROBE);
    const roundTrip = await pageCallMs(app, 'get_settings', {});
    console.log(`goal per word: median <= ${GOAL_MEDIAN} ms, p95 <= ${GOAL_P95} ms, ${ROUNDS} rounds, one key every ${KEY_EVERY_MS} ms through the engine's input; floor: the same rows rebuilt by a key`);
    console.log('word               last key → rows drawn: median    p95   goal | search_files alone | get_settings | floor');
    let allMet = true;
    for (const word of WORDS) {
      await typeOnce(app, word);  // warms what the word touches
      const times = [];
      for (let r = 0; r < ROUNDS; r++) times.push(await typeOnce(app, word));
      const alone = await pageCallMs(app, 'search_files', { query: word });
      const floor = await floorMs(app);
      const median = percentile(times, 50), p95 = percentile(times, 95);
      const met = median <= GOAL_MEDIAN && p95 <= GOAL_P95;
      allMet &&= met;
      console.log(`${JSON.stringify(word).padEnd(18)} ${median.toFixed(1).padStart(28)} ${p95.toFixed(1).padStart(6)}   ` +
        `${met ? 'met' : 'NOT MET'} | ${alone.toFixed(1).padStart(15)} ms | ${roundTrip.toFixed(1).padStart(9)} ms | ${floor.toFixed(1)} ms`);
    }
    console.log(`goals ${allMet ? 'met' : 'NOT all met'}`);
  } finally {
    await app.stop();
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
