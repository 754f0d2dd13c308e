// The layout keeps everything inside the panel, whatever the length of the texts: long words,
// long badges and statuses, many themes. Measured on the boxes Chromium lays out.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { setup, settle, ui } = require('./harness');
const { note, entry, hit } = require('./fixtures');

const env = setup(test);
const WORD = 'Supercalifragilistic'.repeat(12); // 240 letters without a break

// Elements of the panel whose box leaves it sideways, or whose text spills out of a box that
// does not clip it on purpose.
const spills = (page) => page.evaluate(() => {
  const bar = document.getElementById('bar').getBoundingClientRect();
  const out = [];
  for (const el of document.querySelectorAll('#bar *')) {
    const r = el.getBoundingClientRect();
    if (!r.width && !r.height) continue;
    const name = el.tagName.toLowerCase() + (el.id ? '#' + el.id : '') + (el.className && typeof el.className === 'string' ? '.' + el.className.split(' ').join('.') : '');
    if (r.left < bar.left - 0.5 || r.right > bar.right + 0.5) out.push(name + ' leaves the panel');
    else if (getComputedStyle(el).overflowX === 'visible' && el.scrollWidth > el.clientWidth + 1 && el.clientWidth) out.push(name + ' spills its text');
  }
  return out;
});

test('long words, badges and statuses stay inside the panel', async () => {
  const page = await env.openShown({
    items: [note('n', { title: 'Rapport', theme: WORD })],
    hits: { rapport: [hit('rapport.txt', { related: 'Modifié récemment par ' + WORD })] },
  });
  await page.keyboard.type('rapport');
  await settle(page);
  assert.equal(await ui.selected(page), 'rapport.txt');
  assert.deepEqual(await spills(page), [], 'main view with a long badge');
  const hint = await page.$eval('#body .row.sel .hint', (e) => e.getBoundingClientRect().right);
  const row = await page.$eval('#body .row.sel', (e) => e.getBoundingClientRect().right);
  assert.ok(hint <= row, 'the hint stays in its row');

  await page.fill('#q', '> mes notes');
  await page.keyboard.press('Enter');
  assert.deepEqual(await spills(page), [], 'pick view with a long theme as group header');

  await page.evaluate((w) => finish('Ajouté à ' + w, w), WORD);
  assert.deepEqual(await spills(page), [], 'done view with long words');

  // A toast longer than the footer is cut, and leaves the hint some room.
  await page.evaluate((w) => { go('main', { query: '' }); S.status = { state: 'error', message: '', last_ok: 0, pending: 123456789 }; toast(w); }, WORD);
  assert.deepEqual(await spills(page), [], 'footer with a long status');
  assert.ok(await page.$eval('#hints', (e) => e.clientWidth) >= 200, 'the hint keeps some room');
  await page.close();
});

test('a checklist: the sync status is never cut, the long hint gives way; the header as written', async () => {
  const page = await env.openShown({
    items: [note('c', { title: 'Courses' }), entry('e1', 'c', 'pain', { done: true })],
    status: { state: 'error', message: 'hors ligne', last_ok: 0, pending: 3 },
  });
  await page.evaluate(() => go('note', { noteId: 'c', pickMode: 'open' }));
  const cut = (sel) => page.$eval(sel, (e) => e.scrollWidth > e.clientWidth);
  assert.equal(await ui.text(page, '#status-t'), 'Hors ligne · 3 en attente');
  assert.deepEqual([await cut('#status-t'), await cut('#hints')], [false, true]);
  assert.deepEqual(await spills(page), []);
  assert.equal(await page.$eval('.ck-head', (e) => e.innerText), 'Cochés (1)');
  await page.close();
});

test('the create view with many themes scrolls within the window', async () => {
  const themes = Array.from({ length: 80 }, (_, i) => 'Thème numéro ' + i);
  const page = await env.openShown({ items: [...themes.map((t, i) => note('n' + i, { theme: t })), note('w', { theme: WORD })] });
  await page.keyboard.type('> nouvelle note');
  await page.keyboard.press('Enter');
  await page.clock.runFor(20);
  const height = await page.evaluate(() => __bridge.sizes.at(-1).height);
  const panel = await page.$eval('#bar', (e) => Math.ceil(e.getBoundingClientRect().height));
  assert.ok(panel + 20 <= 900, `the panel (${panel} px) fits the tallest window`);
  assert.equal(height, panel + 20);
  assert.deepEqual(await spills(page), []);
  // The button at the end is reached by scrolling the view, and lies then inside the panel.
  const button = await page.evaluate(() => {
    const b = document.querySelector('[data-act="create"]');
    b.scrollIntoView({ block: 'nearest' });
    const r = b.getBoundingClientRect();
    const bar = document.getElementById('bar').getBoundingClientRect();
    return r.top >= bar.top && r.bottom <= bar.bottom;
  });
  assert.equal(button, true);
  await page.close();
});
