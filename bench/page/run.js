#!/usr/bin/env node
// Keystroke-to-redraw time of the bar's page in Chromium with a large store:
// 500 notes, 2,000 checklist entries and 8 file hits on every text; and the settings form's
// redraw after each of its controls.
// Prints the median and 95th percentile per case. Not a test: it asserts nothing.
// Usage: node bench/page/run.js [rounds]   (needs tests/ui's node packages and the page bundle
// of the build, found as the page tests find it: under ${OSKELT_BUILD:-build})
'use strict';
const { serve, launchBrowser, exposePage } = require('../../tests/ui/harness');
const fs = require('node:fs');
const path = require('node:path');

const ROUNDS = Number(process.argv[2]) || 5;
const { makeStore, hits } = require('./store');

const TEXTS = ['rapport annuel', 'lait', 'courses bio', 'demain 9h appeler le garage', 'facture 2024', '12*7+3'];

// In the page: type each text character by character; time input event -> redraw and layout.
async function measure(page, view) {
  return page.evaluate(({ texts, rounds, view, hits }) => {
    const q = document.getElementById('q');
    const bar = document.getElementById('bar');
    const times = [];
    for (let r = 0; r < rounds; r++) {
      for (const text of texts) {
        for (let n = 1; n <= text.length; n++) {
          const typed = text.slice(0, n);
          if (view === 'main') { S.files = hits; S.filesFor = typed.trim(); }
          const t0 = performance.now();
          q.value = typed;
          q.dispatchEvent(new Event('input'));
          void bar.offsetHeight; // include style and layout of the new list
          times.push(performance.now() - t0);
        }
      }
    }
    return times;
  }, { texts: TEXTS, rounds: ROUNDS, view, hits });
}

// In the page: every control of the settings form that redraws it, timed up to the layout of
// the new form (the theme changes repaint the whole bar as well).
async function measureSettings(page) {
  return page.evaluate((rounds) => {
    const bar = document.getElementById('bar');
    const controls = [['theme-mode', 'custom'], ['swatch', '#F28FAD'], ['theme-base', 'light'], ['theme-round', 'false'],
      ['theme-mode', 'light'], ['server', 'custom'], ['server', 'default'], ['theme-mode', 'dark']];
    const times = [];
    for (let r = 0; r < rounds * 20; r++) {
      for (const [act, v] of controls) {
        const el = document.querySelector(`[data-act="${act}"][data-v="${v}"]`);
        const t0 = performance.now();
        el.click();
        void bar.offsetHeight;
        times.push(performance.now() - t0);
      }
    }
    return times;
  }, ROUNDS);
}

const stats = (xs, unit = 'keystrokes') => {
  const s = [...xs].sort((a, b) => a - b);
  const at = (p) => s[Math.min(s.length - 1, Math.floor(p * s.length))];
  return `median ${at(0.5).toFixed(2)} ms, p95 ${at(0.95).toFixed(2)} ms, max ${s.at(-1).toFixed(2)} ms (${s.length} ${unit})`;
};

(async () => {
  const server = await serve();
  const browser = await launchBrowser();
  const bridge = fs.readFileSync(path.resolve(__dirname, '../../tests/ui/bridge.js'), 'utf8');
  const page = await browser.newPage({ viewport: { width: 780, height: 900 } });
  const settingsView = { settings: { token: 't', hotkey: 'Alt+Space', device_name: 'PC', theme: { mode: 'dark' } }, index_count: 1 };
  await page.addInitScript((cfg) => { window.__bridgeConfig = cfg; },
    { items: makeStore(), settingsView, status: { state: 'ok', message: '', last_ok: 1, pending: 0 }, hold: ['search_files', 'file_icon'] });
  await page.addInitScript({ content: bridge });
  await page.goto('http://127.0.0.1:' + server.address().port + '/index.html');
  await exposePage(page);
  await page.evaluate(() => __bridge.emit('bar-show', 'main'));
  await page.waitForFunction(() => S.notes.length === 500 && S.entries.length === 2000);

  await measure(page, 'main'); // warm-up
  console.log('main view, 8 file hits:', stats(await measure(page, 'main')));
  await page.evaluate(() => go('pick', { pickMode: 'open', filter: '' }));
  console.log('pick view, 500 notes:  ', stats(await measure(page, 'pick')));
  await page.evaluate(() => openSettings());
  await measureSettings(page); // warm-up
  console.log('settings form, per control:', stats(await measureSettings(page), 'redraws'), '(goal: p95 ≤ 8 ms)');
  await browser.close();
  server.close();
})();
