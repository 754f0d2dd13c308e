#!/usr/bin/env node
// Redraw time of the bar's page in Chromium with a large store (500 notes, 2,000 checklist
// entries, 200 reminders, 8 file hits on every text; for the note page, a checklist of 2,000
// entries and a long text note besides): for each view, the time from one user action (a
// keystroke, an arrow, a click, a control of the settings form, a tick) to the redrawn and
// laid-out panel. Then the note page's four actions that write every entry of a checklist
// (unticking all, the two conversions, deleting the note) at 5,000 entries, with the time at 50 beside, against the
// real store (native.js). Prints per view the 95th percentile of the actions' best times over the rounds
// beside the goal, the median and 95th percentile of all the times, the page's CPU time per
// action (which the load of the machine does not stretch as it stretches the wall-clock times)
// and the machine's load.
// Not a test: it asserts nothing.
// Usage: node bench/page/run.js [rounds] [bulk]   ("bulk": only the bulk actions; needs tests/ui's node packages and the page bundle
// of the build and its oskelt-harness, found as the page tests find the bundle: under
// ${OSKELT_BUILD:-build})
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { serve, launchBrowser, exposePage } = require('../../tests/ui/harness');
const { makeStore, makeNotePages, makeBulkNote, hits, hitsWithIcons, icons } = require('./store');
const { startCore, serveCore } = require('./native');
const { renderers, cpuMs } = require('./cpu');

const ROUNDS = Number(process.argv[2]) || 5;
const BULK_ONLY = process.argv[3] === 'bulk';
const GOAL_P95_MS = 8;

const TEXTS = ['rapport annuel', 'lait', 'courses bio', 'demain 9h appeler le garage', 'facture 2024', '12*7+3'];
// Every text typed letter by letter, as the query box holds it after each keystroke.
const TYPED = TEXTS.flatMap((t) => Array.from(t, (_, n) => t.slice(0, n + 1)));

// The views measured. `open` shows the view and `step` does its i-th user action (awaited when it
// returns a promise), after the untimed `prepare` if there is one; all run in the page (the page's
// functions and S are globals there) and get `data`. `steps` actions are timed per round. A row
// with a `noGoal` text is there for information, and says why it has no goal.
// A new view adds its line here.
const typeInto = (i, d) => {
  const q = document.getElementById('q');
  q.value = d.typed[i % d.typed.length];
  if (d.hits) { S.files = d.hits; S.filesFor = q.value.trim(); } // the search has answered
  q.dispatchEvent(new Event('input'));
};
const TYPED_IN_TEXT = 140;
// The note page's notes join the store when the first of its rows opens (the views above are
// measured with the store as it was).
const pages = makeNotePages(2000);
async function openNotePage(d) {
  if (!S.notes.some((n) => n.id === 'big-list')) {
    __bridge.items.push(...d.pages);
    await loadItems();
  }
  go('note', { noteId: d.id, pickMode: 'open' });
}
// A character typed into a field of the note page, as the engine delivers it; the add field
// starts empty at each word.
const typeReady = (i, d) => { if (d.clear && i % d.text.length === 0) document.getElementById(d.field).value = ''; };
const typeChar = (i, d) => {
  const field = document.getElementById(d.field);
  const ch = d.text[i % d.text.length];
  field.dispatchEvent(new KeyboardEvent('keydown', { key: ch, bubbles: true }));
  field.setRangeText(ch, field.selectionStart, field.selectionEnd, 'end');
  field.dispatchEvent(new Event('input', { bubbles: true }));
};
const VIEWS = [
  { name: 'main', action: 'typing, 8 file hits', open: () => go('main', { query: '' }), step: typeInto,
    data: { typed: TYPED, hits }, steps: TYPED.length },
  { name: 'main', action: 'typing, 8 hits with icons', open: () => go('main', { query: '' }), step: typeInto,
    data: { typed: TYPED, hits: hitsWithIcons }, steps: TYPED.length },
  { name: 'pick', action: 'typing the filter, 500 notes', open: () => go('pick', { pickMode: 'open', filter: '' }),
    step: typeInto, data: { typed: TYPED }, steps: TYPED.length },
  { name: 'create', action: 'choosing a theme or a type', open: () => openCreate(''),
    step: (i) => {
      const choices = document.querySelectorAll('[data-act="theme"], [data-act="kind"]');
      choices[i % choices.length].click();
    }, steps: 60 },
  { name: 'reminders', action: 'arrow down, 200 reminders', open: () => go('reminders'),
    step: () => document.getElementById('q').dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowDown', bubbles: true })),
    steps: 60 },
  // Every control of the form that redraws it (the theme changes repaint the whole bar as well).
  { name: 'settings', action: 'each control of the form', open: () => openSettings(),
    step: (i) => {
      const controls = [['theme-mode', 'custom'], ['swatch', '#F28FAD'], ['theme-base', 'light'], ['theme-round', 'false'],
        ['theme-mode', 'light'], ['server', 'custom'], ['server', 'default'], ['theme-mode', 'dark']];
      const [act, v] = controls[i % controls.length];
      document.querySelector(`[data-act="${act}"][data-v="${v}"]`).click();
    }, steps: 160 },
  { name: 'note', action: 'redraw, 10-entry checklist', open: openNotePage, data: { id: 'small-list', pages },
    step: () => render(), steps: 40 },
  // A whole redraw is what a menu action draws.
  { name: 'note', action: 'redraw, 2,000 entries', open: openNotePage, data: { id: 'big-list', pages },
    step: () => render(), steps: 40 },
  // An entry ticked elsewhere, as a reload brings it: new lists, then the list's update (what
  // ticking, adding or deleting an entry draws).
  { name: 'note', action: 'entry update, 2,000 entries', open: openNotePage, data: { id: 'big-list', pages },
    prepare: (i) => {
      const e = entriesOf('big-list')[i % 7];
      S.entries = S.entries.map((x) => (x === e ? { ...e, data: { ...e.data, done: !e.data.done }, updated_at: e.updated_at + 1 } : x));
    },
    step: () => redrawList(), steps: 40 },
  { name: 'note', action: 'tick, 2,000 entries', open: openNotePage, data: { id: 'big-list', pages },
    step: async (i) => {
      document.querySelectorAll('#n-list .box')[i % 7].click();
      await inOrder(() => {}); // the tick's write, reload and update are done
    }, steps: 40, noGoal: 'its write and the reload through the test bridge, then the update above' },
  { name: 'note', action: 'reload alone, 2,000 entries', open: openNotePage, data: { id: 'big-list', pages },
    step: () => loadItems(), steps: 40, noGoal: 'the lists read again through the test bridge' },
  { name: 'note', action: 'typing, the add field', open: openNotePage, data: { id: 'big-list', pages, field: 'n-add', text: 'pain', clear: true },
    prepare: typeReady, step: typeChar, steps: 160 },
  { name: 'note', action: 'typing, 150-line text', open: openNotePage, data: { id: 'big-text', pages, field: 'n-body', text: ' encore' },
    prepare: typeReady, step: typeChar, steps: TYPED_IN_TEXT },
];

// In the page: the view's actions one after the other, each timed up to the laid-out panel.
async function timeSteps({ prepare, step, steps, data }) {
  const fn = (source) => (0, eval)('(' + source + ')');
  const ready = prepare ? fn(prepare) : () => {};
  const act = fn(step);
  const bar = document.getElementById('bar');
  const times = [];
  for (let i = 0; i < steps; i++) {
    ready(i, data);
    const t0 = performance.now();
    const done = act(i, data);
    if (done) await done;
    void bar.offsetHeight;
    times.push(performance.now() - t0);
  }
  return times;
}

async function measure(page, pids, view, rounds) {
  await page.evaluate(view.open, view.data || {});
  const args = { prepare: view.prepare && view.prepare.toString(), step: view.step.toString(),
    steps: view.steps * rounds, data: view.data || {} };
  const cpu0 = cpuMs(pids);
  const times = await page.evaluate(timeSteps, args);
  return { times, cpuPerStep: (cpuMs(pids) - cpu0) / times.length };
}

const ms = (x) => x.toFixed(2).padStart(6) + ' ms';
const sorted = (x) => [...x].sort((a, b) => a - b);
const at = (s, p) => s[Math.min(s.length - 1, Math.floor(p * s.length))];

// Each action is done once per round: its best time over the rounds is what it costs the page
// itself, without the other programs of a busy machine that preempt it in some rounds. The p95
// of these best times is set beside the goal; the p95 of all the times is shown with it.
function bestPerAction(times, steps) {
  const best = times.slice(0, steps);
  times.forEach((t, i) => { best[i % steps] = Math.min(best[i % steps], t); });
  return best;
}

// Prints the view's line (`beside` after its goal); returns the p95 set beside the goal.
function report(view, { times, cpuPerStep }, beside = '') {
  const all = sorted(times);
  const p95 = at(sorted(bestPerAction(times, view.steps)), 0.95);
  const goalMs = view.goalMs || GOAL_P95_MS;
  const goal = view.noGoal ? `no goal: ${view.noGoal}` : `goal ≤ ${goalMs} ms: ${(p95 / goalMs).toFixed(2)}×`;
  console.log(`${view.name.padEnd(10)} ${view.action.padEnd(29)} p95 ${ms(p95)}  (${goal})${beside}  all times: median ${ms(at(all, 0.5))}  p95 ${ms(at(all, 0.95))}` +
    `  max ${ms(all.at(-1))}` + (cpuPerStep === undefined ? '' : `  page CPU ${ms(cpuPerStep)} per action`) + `  (${all.length} actions)`);
  return p95;
}

// The reference for typing in the note: the browser's own cost of a keystroke in a text area of
// the same text, width and font on an empty page.
const BARE = { name: 'note', action: 'bare text area, same text', steps: TYPED_IN_TEXT,
  noGoal: 'the engine alone, on an empty page, for the line above' };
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
  }, { body, width, font, count: ROUNDS * BARE.steps });
  await page.close();
  return { times };
}

// The note page's actions that write every entry of a checklist, on a page whose store commands
// go to the program's core: each run starts a core of its own holding the note and its entries
// (written untimed, as the page writes items), and is timed from the click on the menu entry to
// its writes, the reload and the redraw done. The other commands answer from the test bridge.
const BULK_GOAL_MS = 500;
const BULK_SIZES = [5000, 50];
const BULK = [
  { action: 'Tout décocher', menu: 'uncheck', start: 'uncheck' },
  { action: 'convert to text', menu: 'convert', start: 'to-text' },
  { action: 'convert to checklist', menu: 'convert', start: 'to-list' },
  { action: 'Supprimer la note', menu: 'delete', start: 'delete' },
];
const STORE_COMMANDS = ['items_list', 'item_put', 'items_put'];

async function openCorePage(browser, url, settingsView, status) {
  const page = await browser.newPage({ viewport: { width: 780, height: 900 } });
  const forward = (event, payload) => {
    if (event === 'sync-status') page.evaluate(([e, p]) => __bridge.emit(e, p), [event, payload]).catch(() => {});
  };
  let core = startCore(forward);
  const endpoint = await serveCore(() => core);
  await page.addInitScript((cfg) => { window.__bridgeConfig = cfg; }, { settingsView, status });
  await page.addInitScript({ path: path.resolve(__dirname, '../../tests/ui/fake-bridge.js') });
  await page.addInitScript(({ commands, base }) => {
    const fake = window.oskelt.invoke;
    window.oskelt.invoke = (cmd, args) => (commands.includes(cmd)
      // A Blob goes up in a fraction of the time a string of the same size takes.
      ? fetch(base + cmd, { method: 'POST', body: new Blob([JSON.stringify(args ?? {})]) })
        .then((r) => r.text().then((text) => (r.ok ? JSON.parse(text) : Promise.reject(text))))
      : fake(cmd, args));
  }, { commands: STORE_COMMANDS, base: endpoint.url });
  await page.goto(url);
  await exposePage(page);
  await page.evaluate(() => __bridge.emit('bar-show', 'main'));
  // The core answers in order: once this load is answered, so are the ones the showing made.
  await page.evaluate(() => loadItems());
  return {
    async run(n, op, round) {
      await core.stop();
      core = startCore(forward);
      const id = `bulk-${n}-${op.start}-${round}`;
      const items = makeBulkNote(id, n, op.start);
      await Promise.all(items.map((it) => core.call('item_put', { kind: it.kind, id: it.id, data: it.data })));
      return page.evaluate(bulkTimed, { id, n, menu: op.menu, start: op.start });
    },
    async close() {
      await page.close();
      await endpoint.close();
      await core.stop();
    },
  };
}

// In the page: the action's run, and whether the store now holds what it should.
async function bulkTimed({ id, n, menu, start }) {
  await loadItems();
  go('note', { noteId: id, pickMode: 'open' });
  // Deleting takes two clicks: the first, untimed, arms the confirmation.
  if (menu === 'delete') document.querySelector('.n-menu [data-menu="delete"]').click();
  const bar = document.getElementById('bar');
  void bar.offsetHeight;
  const t0 = performance.now();
  document.querySelector(`.n-menu [data-menu="${menu}"]`).click();
  await inOrder(() => {});
  void bar.offsetHeight;
  const ms = performance.now() - t0;
  const entries = entriesOf(id);
  const note = noteById(id);
  const kind = note && note.data.kind;
  const done = start === 'uncheck' ? entries.length === n && entries.every((e) => !e.data.done)
    : start === 'to-text' ? kind === 'text' && entries.length === 0
      : start === 'delete' ? !note && entries.length === 0
        : kind === 'list' && entries.length === n;
  return { ms, done };
}

async function measureBulk(corePage) {
  for (const op of BULK) {
    const figures = [];
    for (const n of BULK_SIZES) {
      await corePage.run(n, op, 'warm-up');
      const runs = [];
      for (let r = 0; r < ROUNDS; r++) runs.push(await corePage.run(n, op, r));
      figures.push({ n, times: runs.map((x) => x.ms), failed: runs.filter((x) => !x.done).length });
    }
    const [at5000, at50] = figures;
    const failed = at5000.failed + at50.failed;
    report({ name: 'note', action: `${op.action}, ${at5000.n.toLocaleString('en')}`, steps: 1, goalMs: BULK_GOAL_MS },
      { times: at5000.times },
      `  at ${at50.n} entries ${ms(Math.min(...at50.times))}` + (failed ? `  (${failed} runs did not finish their writes)` : ''));
  }
}

const load = () => os.loadavg().map((x) => x.toFixed(1)).join(' / ');

(async () => {
  console.log(`machine: ${os.cpus().length} cores, load ${load()} (1 / 5 / 15 min) at the start`);
  const server = await serve();
  const browser = await launchBrowser();
  const bridge = fs.readFileSync(path.resolve(__dirname, '../../tests/ui/fake-bridge.js'), 'utf8');
  const page = await browser.newPage({ viewport: { width: 780, height: 900 } });
  const settingsView = { settings: { token: 't', hotkey: 'Alt+Space', device_name: 'PC', theme: { mode: 'dark' } }, index_count: 1 };
  await page.addInitScript((cfg) => { window.__bridgeConfig = cfg; },
    { items: makeStore(), settingsView, status: { state: 'ok', message: '', last_ok: 1, pending: 0 }, icons, hold: ['search_files'] });
  await page.addInitScript({ content: bridge });
  const url = 'http://127.0.0.1:' + server.address().port + '/index.html';
  await page.goto(url);
  await exposePage(page);
  await page.evaluate(() => __bridge.emit('bar-show', 'main'));
  await page.waitForFunction(() => S.notes.length === 500 && S.entries.length === 2000 && S.reminders.length === 200);
  const pids = renderers(process.pid);

  if (!BULK_ONLY) {
    const p95s = new Map();
    for (const view of VIEWS) {
      await measure(page, pids, view, 1); // warm-up
      p95s.set(view.data && view.data.field, report(view, await measure(page, pids, view, ROUNDS)));
    }
    const typing = p95s.get('n-body'); // the page is still on that text note
    const bare = report(BARE, await bareTextarea(browser, await page.evaluate(() => {
      const area = document.getElementById('n-body');
      return { body: area.value, width: area.offsetWidth, font: getComputedStyle(area).font };
    })));
    console.log(`typing in the text note costs ${(typing / bare).toFixed(2)}× the bare text area`);
  }
  const corePage = await openCorePage(browser, url, settingsView, { state: 'local', message: '', last_ok: 0, pending: 0 });
  await measureBulk(corePage);
  await corePage.close();
  console.log(`load ${load()} at the end`);
  await browser.close();
  server.close();
})();
