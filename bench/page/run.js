#!/usr/bin/env node
// Keystroke-to-redraw time of the bar's page in Chromium with a large store:
// 500 notes, 2,000 checklist entries and 8 file hits on every text; the settings form's
// redraw after each of its controls; and the note page of a checklist of 2,000 entries and of a
// long text note.
// Prints the median and 95th percentile per case. Not a test: it asserts nothing.
// Usage: node bench/page/run.js [rounds]   (needs tests/ui's node packages and the page bundle
// of the build, found as the page tests find it: under ${OSKELT_BUILD:-build})
'use strict';
const { serve, launchBrowser, exposePage } = require('../../tests/ui/harness');
const fs = require('node:fs');
const path = require('node:path');

const ROUNDS = Number(process.argv[2]) || 5;
const { makeStore, makeNotePages, hits } = require('./store');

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

const p95 = (xs) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(0.95 * xs.length))];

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

// The note page: a whole redraw (what a menu action draws), the list's update after an entry
// changed (what ticking, adding or deleting an entry draws), a whole tick (its write, the reload
// of the lists through the test bridge and the update; the reload alone is printed beside it),
// typing into the add field, and typing into a text note's text area.
async function measureNotePage(page, browser) {
  await page.evaluate((items) => {
    __bridge.items.push(...items);
    return loadItems();
  }, makeNotePages(2000));
  const goal = '(goal: p95 ≤ 8 ms)';
  const run = (how) => page.evaluate(async ({ how, rounds }) => {
    const bar = document.getElementById('bar');
    const times = [];
    const type = (field, text) => {
      for (const ch of text) {
        const t0 = performance.now();
        field.dispatchEvent(new KeyboardEvent('keydown', { key: ch, bubbles: true }));
        field.setRangeText(ch, field.selectionStart, field.selectionEnd, 'end');
        field.dispatchEvent(new Event('input', { bubbles: true }));
        void bar.offsetHeight;
        times.push(performance.now() - t0);
      }
    };
    for (let r = 0; r < rounds * 40; r++) {
      const t0 = performance.now();
      if (how === 'redraw') {
        render();
      } else if (how === 'update') {
        // An entry ticked elsewhere, as a reload brings it: new lists, then the list's update.
        const e = entriesOf('big-list')[r % 7];
        S.entries = S.entries.map((x) => (x === e ? { ...e, data: { ...e.data, done: !e.data.done }, updated_at: e.updated_at + 1 } : x));
        const t1 = performance.now();
        redrawList();
        void bar.offsetHeight;
        times.push(performance.now() - t1);
        continue;
      } else if (how === 'tick') {
        document.querySelectorAll('#n-list .box')[r % 7].click();
        await inOrder(() => {}); // the tick's writes, reload and update are done
      } else if (how === 'reload') {
        await loadItems();
      } else if (how === 'add') {
        const field = document.getElementById('n-add');
        field.value = '';
        type(field, 'pain');
        continue;
      } else {
        type(document.getElementById('n-body'), ' encore');
        continue;
      }
      void bar.offsetHeight;
      times.push(performance.now() - t0);
    }
    return times;
  }, { how, rounds: ROUNDS });
  await page.evaluate(() => go('note', { noteId: 'small-list', pickMode: 'open' }));
  await run('redraw'); // warm-up
  const small = await run('redraw');
  await page.evaluate(() => go('note', { noteId: 'big-list', pickMode: 'open' }));
  const big = await run('redraw');
  const ratio = (p95(big) / p95(small)).toFixed(2) + '× the p95 of a 10-entry checklist';
  console.log('note page, 2,000 entries, redraw:    ', stats(big, 'redraws'), goal, ratio);
  console.log('note page, 2,000 entries, update:    ', stats(await run('update'), 'updates'), goal);
  const ticks = await run('tick');
  const reload = (p95(await run('reload'))).toFixed(2);
  // No goal of its own: most of it is the reload through the test bridge; its redraw is the update.
  console.log('note page, 2,000 entries, tick:      ', stats(ticks, 'ticks'), '(write, reload and update; the reload alone: p95 ' + reload + ' ms)');
  console.log('note page, 2,000 entries, add field: ', stats(await run('add')), goal);
  await page.evaluate(() => go('note', { noteId: 'big-text', pickMode: 'open' }));
  const typing = await run('text');
  const bare = await bareTextarea(browser, await page.evaluate(() => {
    const area = document.getElementById('n-body');
    return { body: area.value, width: area.offsetWidth, font: getComputedStyle(area).font };
  }));
  console.log('note page, 150-line text, typing:    ', stats(typing), goal,
    (p95(typing) / p95(bare)).toFixed(2) + '× the p95 of a bare text area holding the same text');
}

// The reference for typing: the browser's own cost of a keystroke in a text area of the same
// text, width and font on an empty page.
async function bareTextarea(browser, { body, width, font }) {
  const page = await browser.newPage();
  await page.setContent('<textarea spellcheck="true" style="height:520px;padding:14px 16px"></textarea>');
  const times = await page.evaluate(({ body, width, font, count }) => {
    const field = document.querySelector('textarea');
    Object.assign(field.style, { width: width + 'px', font });
    field.value = body;
    field.focus();
    field.setSelectionRange(body.length, body.length);
    const out = [];
    for (let i = 0; i < count; i++) {
      const t0 = performance.now();
      field.setRangeText('a', field.selectionStart, field.selectionEnd, 'end');
      field.dispatchEvent(new Event('input', { bubbles: true }));
      void document.body.offsetHeight;
      out.push(performance.now() - t0);
    }
    return out;
  }, { body, width, font, count: ROUNDS * 280 });
  await page.close();
  return times;
}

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
  await measureNotePage(page, browser);
  await browser.close();
  server.close();
})();
