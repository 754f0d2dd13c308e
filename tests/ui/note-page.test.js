// The note page: its menu, the text note's autosave and tools, the checklist, the conversions,
// exporting, deleting, its keys, and the rows that lead into it.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { setup, settle, ui } = require('./harness');
const { NOW, note, entry, settingsView } = require('./fixtures');

const env = setup(test);

const puts = (page) => page.evaluate(() => __bridge.writes());
const status = (page) => ui.text(page, '#status-t');
const menu = (page) => page.$$eval('.n-menu button', (els) => els.map((e) => e.textContent + (e.classList.contains('on') ? '*' : '')));
const rows = (page) => page.$$eval('#n-list > *', (els) => els.map((e) => (e.classList.contains('ck-head')
  ? '[' + e.textContent + ']'
  : e.querySelector('.ck-text, .ck-edit').value ?? e.querySelector('.ck-text').textContent) + (e.classList.contains('on') ? ' ✓' : '')));
const focused = (page) => page.evaluate(() => document.activeElement.id || document.activeElement.className);
const clickMenu = (page, action) => page.click(`.n-menu [data-menu="${action}"]`);
// The updated_at of the page's version of an item: the base its next write names.
const stampOf = (page, id) => page.evaluate((i) => [...S.notes, ...S.entries].find((it) => it.id === i).updated_at, id);

// The bar shown, then the note opened as from the pick view.
async function openNote(over, id, options) {
  const page = await env.openShown(over, options);
  await page.evaluate((noteId) => go('note', { noteId, pickMode: 'open' }), id);
  return page;
}

const groceries = () => [
  note('c', { title: 'Courses', theme: 'Perso' }),
  entry('e1', 'c', 'pain', { created_at: 1 }),
  entry('e2', 'c', 'lait', { created_at: 2, done: true }),
  entry('e3', 'c', 'oeufs', { created_at: 3 }),
];

test('a checklist: head, menu, entries newest first with the ticked ones under "Cochés (n)"', async () => {
  const page = await openNote({ items: [...groceries(), note('t', { title: 'Journal', kind: 'text', body: 'un deux trois', pinned: true })] }, 'c');
  assert.deepEqual(await page.$$eval('.n-meta > *', (els) => els.map((e) => e.textContent)), ['Perso', 'Liste à cocher', '1/3 cochés']);
  assert.equal(await ui.text(page, '.n-title'), 'Courses');
  assert.deepEqual(await menu(page), ['← Toutes les notes', 'Modifier les éléments', 'Renommer', 'Changer de thème', 'Tout décocher',
    'Convertir en texte', 'Épingler en haut', 'Copier toute la note', 'Envoyer au téléphone', 'Exporter en .txt', 'Supprimer la note']);
  assert.deepEqual(await rows(page), ['oeufs', 'pain', '[Cochés (1)]', 'lait ✓']);
  assert.deepEqual(await page.$$eval('.box', (els) => els.map((e) => e.getAttribute('aria-label'))), ['Cocher', 'Cocher', 'Décocher']);
  assert.equal(await focused(page), 'n-add', 'the add field takes the keys');
  assert.match(await ui.text(page, '#hints'), /Entrée ajoute un élément/);

  // A text note: no checklist entries in its menu; pinned shows in the head.
  await page.evaluate(() => go('note', { noteId: 't', pickMode: 'open' }));
  assert.deepEqual(await page.$$eval('.n-meta > *', (els) => els.map((e) => e.textContent)), ['Général', 'Texte libre', '3 mots', '· Épinglée']);
  assert.deepEqual(await menu(page), ['← Toutes les notes', 'Renommer', 'Changer de thème', 'Convertir en liste', 'Désépingler',
    'Copier toute la note', 'Envoyer au téléphone', 'Exporter en .txt', 'Supprimer la note']);
  assert.equal(await focused(page), 'n-body');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('an entry shows when it was made and on which device; an empty list says so', async () => {
  const made = NOW - 3600000;
  const items = [note('c'), { ...entry('e1', 'c', 'pain', { created_at: made }), device: 'Portable' }, entry('e2', 'c', 'sel', { created_at: undefined }), note('vide')];
  const page = await openNote({ items }, 'c');
  assert.deepEqual(await page.$$eval('.ck-date', (els) => els.map((e) => e.textContent)), ['aujourd’hui 9:00 · Portable'.replace('’', "'"), 'jeu. 1/01 1:00']);
  await page.evaluate(() => go('note', { noteId: 'vide', pickMode: 'open' }));
  assert.equal(await ui.text(page, '.n-empty'), 'Liste vide : ajoute ton premier élément au-dessus.');
  await page.close();
});

test('adding, ticking and unticking entries', async () => {
  const page = await openNote({ items: groceries() }, 'c');
  await page.keyboard.type('  beurre  ');
  await page.keyboard.press('Enter');
  await settle(page);
  const [added, touched] = await puts(page);
  assert.deepEqual(added.data, { note: 'c', text: 'beurre', created_at: NOW, done: false });
  assert.deepEqual([touched.kind, touched.id, touched.data.touched], ['note', 'c', NOW]);
  assert.deepEqual(await rows(page), ['beurre', 'oeufs', 'pain', '[Cochés (1)]', 'lait ✓']);
  assert.equal(await page.inputValue('#n-add'), '', 'the field comes back empty');
  assert.equal(await focused(page), 'n-add');
  await page.keyboard.press('Enter'); // empty: nothing
  await page.keyboard.type('   ');
  await page.keyboard.press('Enter');
  await settle(page);
  assert.equal((await puts(page)).length, 2);

  const e1 = await stampOf(page, 'e1');
  await page.click('.ck-row:has(.ck-text:text-is("pain")) .box');
  await settle(page);
  assert.deepEqual((await puts(page)).at(-1), { kind: 'entry', id: 'e1', deleted: false, data: { note: 'c', text: 'pain', created_at: 1, done: true }, base: e1 });
  assert.deepEqual(await rows(page), ['beurre', 'oeufs', '[Cochés (2)]', 'lait ✓', 'pain ✓']);
  assert.equal(await ui.text(page, '#n-info'), '2/4 cochés');
  assert.equal(await focused(page), 'n-add', 'the keys go back to the add field after a click');

  await clickMenu(page, 'uncheck');
  await settle(page);
  assert.deepEqual((await puts(page)).slice(-2).map((p) => [p.id, p.data.done]), [['e2', false], ['e1', false]]);
  assert.equal(await status(page), '✓ Tout est décoché');
  assert.deepEqual(await rows(page), ['beurre', 'oeufs', 'lait', 'pain']);
  await page.close();
});

test('edit mode: texts change when the field is left, a blank text keeps the old one, entries go', async () => {
  const page = await openNote({ items: groceries() }, 'c');
  await clickMenu(page, 'edit');
  assert.deepEqual(await menu(page).then((m) => m.filter((x) => x.endsWith('*'))), ['Modifier les éléments*']);
  assert.match(await ui.text(page, '#hints'), /^V2\.3Modifie les éléments, la corbeille supprime/);
  const field = (text) => `.ck-edit[data-entry="${text}"]`;
  await page.fill(field('e3'), '  six oeufs ');
  await page.press(field('e3'), 'Enter'); // leaves the field, which saves it
  await settle(page);
  assert.deepEqual((await puts(page)).map((p) => [p.id, p.data.text]), [['e3', 'six oeufs']]);
  assert.equal(await focused(page), 'n-add');

  await page.fill(field('e1'), '   ');
  await page.click('.n-title'); // leaving the field
  await settle(page);
  assert.equal((await puts(page)).length, 1, 'a blank text is not written');
  assert.equal(await page.inputValue(field('e1')), 'pain');

  const e2 = await stampOf(page, 'e2');
  await page.click('.ck-row:has([data-entry="e2"]) [aria-label="Supprimer"]');
  await settle(page);
  assert.deepEqual((await puts(page)).at(-1), { kind: 'entry', id: 'e2', deleted: true, data: { note: 'c', text: 'lait', created_at: 2, done: true }, base: e2 });
  assert.deepEqual(await page.$$eval('.ck-edit', (els) => els.map((e) => e.value)), ['six oeufs', 'pain']);

  await page.click('text=Terminer la modification');
  assert.deepEqual(await rows(page), ['six oeufs', 'pain']);
  await page.close();
});

test('edit mode: a long entry wraps inside the panel, grows as it is typed in, and its keys stay those of a one-line field', async () => {
  const long = 'acheter du pain complet aux graines chez le boulanger du coin avant midi '.repeat(3).trim();
  const word = 'Unmotsansespace'.repeat(12);
  const items = [note('c'), entry('e1', 'c', 'pain', { created_at: 1 }), entry('e2', 'c', long, { created_at: 2 }),
    entry('e3', 'c', word, { created_at: 3 })];
  const page = await openNote({ items }, 'c');
  await clickMenu(page, 'edit');
  const field = (id) => `.ck-edit[data-entry="${id}"]`;
  // Each field's height, whether its whole text shows, and whether it stays inside the list.
  const boxes = () => page.$$eval('.ck-edit', (els) => {
    const list = document.querySelector('#n-list').getBoundingClientRect();
    return Object.fromEntries(els.map((e) => {
      const r = e.getBoundingClientRect();
      return [e.dataset.entry, { height: r.height, whole: e.scrollHeight <= e.clientHeight, inside: r.left >= list.left && r.right <= list.right }];
    }));
  });
  const row = (await boxes()).e1.height; // a short entry: one row
  const lines = async () => {
    const b = await boxes();
    for (const [id, box] of Object.entries(b)) assert.ok(box.whole && box.inside, `${id}: ${JSON.stringify(box)}`);
    return Object.fromEntries(Object.entries(b).map(([id, box]) => [id, box.height / row]));
  };
  const drawn = await lines();
  assert.ok(drawn.e2 > 1.5 && drawn.e3 > 1.5, JSON.stringify(drawn));
  assert.ok(row < 40, `one row is ${row} px`);

  // Enter, with or without Shift, leaves the field, which saves it: no line break.
  await page.click(field('e2'));
  await page.keyboard.press('Control+End');
  await page.keyboard.type(' bio');
  await page.keyboard.press('Shift+Enter');
  await settle(page);
  assert.deepEqual((await puts(page)).map((p) => [p.id, p.data.text]), [['e2', long + ' bio']]);
  assert.equal(await focused(page), 'n-add');

  // Tab selects the whole text as in an input; a pasted text with line breaks becomes one line,
  // caret after it, and the field grows with it.
  await page.focus('.ck-row:has([data-entry="e1"]) .box');
  await page.keyboard.press('Tab');
  assert.deepEqual(await page.$eval(field('e1'), (e) => [e.selectionStart, e.selectionEnd]), [0, 4]);
  await page.keyboard.press('End');
  await page.keyboard.insertText(' de campagne\ncoupé\r\nen tranches fines, à garder pour le dîner de dimanche soir avec les amis');
  await page.keyboard.type('!');
  const typed = 'pain de campagne coupé en tranches fines, à garder pour le dîner de dimanche soir avec les amis!';
  assert.equal(await page.inputValue(field('e1')), typed);
  assert.ok((await lines()).e1 > 1.5, 'the field grew with its text');
  await page.keyboard.press('Enter');
  await settle(page);
  assert.deepEqual((await puts(page)).at(-1).data.text, typed);

  // Rows drawn anew (a whole redraw, one ticked entry) are sized as well.
  await page.evaluate(() => render());
  await page.click('.ck-row:has([data-entry="e3"]) .box');
  await settle(page);
  const again = await lines();
  assert.ok(again.e1 > 1.5 && again.e2 > 1.5 && again.e3 > 1.5, JSON.stringify(again));
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('converting a text into a checklist and back', async () => {
  const body = '## Courses\n\n  ☑ pain\n- lait\n-x\n•sel\n☐\n###';
  const page = await openNote({ items: [note('t', { title: 'Liste', kind: 'text', body })] }, 't');
  await page.keyboard.type('\n* beurre'); // not saved yet: the conversion takes it
  await clickMenu(page, 'convert');
  await settle(page);
  await page.clock.runFor(500);
  await settle(page);
  const written = await puts(page);
  // One entry per line holding more than its marker, the first line the oldest.
  assert.deepEqual(written.slice(0, -1).map((p) => p.data), [
    { note: 't', text: 'Courses', done: false, created_at: NOW - 6 },
    { note: 't', text: 'pain', done: true, created_at: NOW - 5 },
    { note: 't', text: 'lait', done: false, created_at: NOW - 4 },
    { note: 't', text: '-x', done: false, created_at: NOW - 3 },
    { note: 't', text: 'sel', done: false, created_at: NOW - 2 },
    { note: 't', text: 'beurre', done: false, created_at: NOW - 1 },
  ]);
  assert.deepEqual(written.at(-1).data, { theme: 'Général', title: 'Liste', kind: 'list', body: '', pinned: false, touched: NOW },
    'the note is the last write: no body save comes after');
  assert.equal(await status(page), '✓ Convertie en liste à cocher');
  assert.deepEqual(await rows(page), ['beurre', 'sel', '-x', 'lait', 'Courses', '[Cochés (1)]', 'pain ✓']);
  assert.equal(await focused(page), 'n-add');

  await clickMenu(page, 'convert');
  await settle(page);
  const back = (await puts(page)).slice(written.length);
  // The note first, with every line; then the entries go.
  assert.deepEqual(back[0].data, { body: '☐ Courses\n☑ pain\n☐ lait\n☐ -x\n☐ sel\n☐ beurre', kind: 'text', pinned: false, theme: 'Général', title: 'Liste', touched: NOW + 500 });
  assert.deepEqual(back.slice(1).map((p) => p.deleted), [true, true, true, true, true, true]);
  assert.equal(await status(page), '✓ Convertie en texte libre');
  assert.equal(await page.inputValue('#n-body'), '☐ Courses\n☑ pain\n☐ lait\n☐ -x\n☐ sel\n☐ beurre');
  assert.equal(await page.evaluate(() => noteText(noteById('t'))), 'Liste\n\n☐ Courses\n☑ pain\n☐ lait\n☐ -x\n☐ sel\n☐ beurre');
  await page.close();
});

test('a refused conversion to text leaves the checklist as it was; converting again gives each entry once', async () => {
  const page = await openNote({ items: groceries(), fail: { items_put: 'base locale : disque plein' } }, 'c');
  const stored = () => page.evaluate(() => __bridge.items.filter((it) => !it.deleted).map((it) => [it.id, it.data.kind ?? it.data.text]));
  await clickMenu(page, 'convert');
  await settle(page);
  assert.deepEqual(await stored(), [['c', 'list'], ['e1', 'pain'], ['e2', 'lait'], ['e3', 'oeufs']]);
  assert.deepEqual(await ui.calls(page, 'item_put'), [], 'the note is written in the batch alone');
  assert.deepEqual(await rows(page), ['oeufs', 'pain', '[Cochés (1)]', 'lait ✓']);
  assert.equal(await page.$eval('.n-menu [data-menu="convert"]', (el) => el.textContent), 'Convertir en texte');
  assert.notEqual(await status(page), '✓ Convertie en texte libre');

  await page.evaluate(() => { delete __bridge.fail.items_put; });
  await clickMenu(page, 'convert');
  await settle(page);
  assert.deepEqual(await stored(), [['c', 'text']]);
  assert.equal(await page.inputValue('#n-body'), '☐ pain\n☑ lait\n☐ oeufs');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('unticking all and converting say so while their writes are under way; a refused batch ends the action', async () => {
  const page = await openNote({ items: [...groceries(), note('t', { kind: 'text', body: 'pain\n- lait' })], hold: ['items_put'] }, 'c');
  const entry = (action) => page.$eval(`.n-menu [data-menu="${action}"]`, (el) => [el.textContent, el.disabled]);
  await clickMenu(page, 'uncheck');
  await settle(page);
  assert.deepEqual(await entry('uncheck'), ['… décochage', true]);
  assert.deepEqual(await entry('convert'), ['Convertir en texte', false]);
  await page.evaluate(() => __bridge.release(0));
  await settle(page);
  assert.deepEqual(await entry('uncheck'), ['Tout décocher', false]);
  assert.equal(await status(page), '✓ Tout est décoché');

  // The entries refused: the note is not written after them and keeps its text.
  await page.evaluate(() => go('note', { noteId: 't', pickMode: 'open' }));
  await clickMenu(page, 'convert');
  await settle(page);
  assert.deepEqual(await entry('convert'), ['… conversion', true]);
  await page.evaluate(() => { __bridge.fail.items_put = 'base locale : disque plein'; __bridge.release(1); });
  await settle(page);
  assert.deepEqual(await entry('convert'), ['Convertir en liste', false]);
  assert.deepEqual(await ui.calls(page, 'item_put'), [], 'no write after the refused one');
  assert.equal(await page.inputValue('#n-body'), 'pain\n- lait');
  assert.notEqual(await status(page), '✓ Convertie en liste à cocher');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a text note saves itself 500 ms after the last key; the tools insert at the caret', async () => {
  const page = await openNote({ items: [note('t', { title: 'Journal', kind: 'text', body: 'Bonjour' })] }, 't');
  const saved = () => ui.text(page, '#n-saved');
  assert.equal(await saved(), '✓ Enregistré');
  await page.keyboard.type(' à');
  await page.clock.runFor(400);
  await page.keyboard.type(' tous');
  assert.equal(await saved(), '… enregistrement');
  await page.clock.runFor(450);
  assert.deepEqual(await puts(page), [], 'not before 500 ms after the last key');
  await page.clock.runFor(50);
  await settle(page);
  const [put] = await puts(page);
  assert.deepEqual(put.data, { theme: 'Général', title: 'Journal', kind: 'text', body: 'Bonjour à tous', pinned: false, touched: NOW + 900 });
  assert.equal(await saved(), '✓ Enregistré');
  assert.equal(await ui.text(page, '#n-info'), '3 mots');
  assert.deepEqual(await ui.calls(page, 'items_list').then((c) => c.length), 6, 'no reload after a body save');

  // The caret after "Bonjour": each tool inserts there and puts the caret after its text.
  await page.evaluate(() => document.getElementById('n-body').setSelectionRange(7, 7));
  await page.click('[data-tool="date"]');
  await page.click('[data-tool="title"]');
  await page.keyboard.type('Titre');
  await page.click('[data-tool="bullet"]');
  await page.click('[data-tool="box"]');
  assert.equal(await page.inputValue('#n-body'), 'Bonjour 10/03/2025 \n## Titre\n• \n☐  à tous');
  assert.equal(await focused(page), 'n-body');
  await page.clock.runFor(500);
  await settle(page);
  assert.equal((await puts(page)).at(-1).data.body, 'Bonjour 10/03/2025 \n## Titre\n• \n☐  à tous');
  await page.close();
});

test('a tool inserts after the selected text, keeps it, and Ctrl+Z takes the insertion back', async () => {
  const body = 'Courses\nAcheter du pain et du lait\nFin';
  const page = await openNote({ items: [note('t', { kind: 'text', body })] }, 't');
  const end = body.indexOf('\nFin');
  const selection = () => page.evaluate(() => { const a = document.getElementById('n-body'); return [a.selectionStart, a.selectionEnd]; });
  for (const [tool, text] of [['title', '\n## '], ['bullet', '\n• '], ['box', '\n☐ '], ['date', ' 10/03/2025 ']]) {
    await page.evaluate((start) => document.getElementById('n-body').setSelectionRange(start, start + 26), body.indexOf('Acheter'));
    await page.click(`[data-tool="${tool}"]`);
    assert.equal(await page.inputValue('#n-body'), body.slice(0, end) + text + body.slice(end), tool);
    assert.deepEqual(await selection(), [end + text.length, end + text.length], tool + ': the caret after the insertion');
    assert.equal(await focused(page), 'n-body');
    await page.keyboard.press('Control+z');
    assert.equal(await page.inputValue('#n-body'), body, tool + ': undone');
  }
  await page.clock.runFor(500);
  await settle(page);
  assert.equal((await puts(page)).at(-1).data.body, body, 'the text saved is the one undone to');
  await page.close();
});

test('a pending body save survives a redraw and leaving the page; a refused one keeps its text', async () => {
  const items = [note('t', { title: 'Journal', kind: 'text', body: 'a' }), note('u', { title: 'Autre', kind: 'text', body: '' })];
  const page = await openNote({ items }, 't');
  await page.keyboard.type('bc');
  await clickMenu(page, 'pin'); // a redraw while the save waits
  await settle(page);
  assert.equal(await page.inputValue('#n-body'), 'abc');
  assert.equal(await ui.text(page, '#n-saved'), '… enregistrement');
  await page.keyboard.press('Escape');
  assert.equal(await ui.view(page), 'pick');
  await page.clock.runFor(500);
  await settle(page);
  const written = await puts(page);
  assert.deepEqual(written.map((p) => [p.data.pinned, p.data.body]), [[true, 'a'], [true, 'abc']], 'the pin is kept and the text saved');

  await page.evaluate(() => { __bridge.fail.item_put = 'base locale : disque plein'; go('note', { noteId: 'u', pickMode: 'open' }); });
  await page.keyboard.type('perdu ?');
  await page.clock.runFor(500);
  await settle(page);
  await page.evaluate(() => render());
  assert.equal(await ui.text(page, '#n-saved'), '… enregistrement');
  assert.equal(await page.inputValue('#n-body'), 'perdu ?');
  await page.close();
});

test('"items-changed" while typing in the text area does not redraw; with an empty add field it does', async () => {
  const page = await openNote({ items: [note('t', { kind: 'text', body: '' }), ...groceries()] }, 't');
  await page.keyboard.type('en cours');
  await page.evaluate(() => {
    __bridge.items.find((it) => it.id === 't').data.body = 'venu d’ailleurs';
    __bridge.emit('items-changed');
  });
  await settle(page);
  assert.equal(await page.inputValue('#n-body'), 'en cours');

  await page.evaluate(() => go('note', { noteId: 'c', pickMode: 'open' }));
  await page.evaluate(() => {
    __bridge.items.push({ kind: 'entry', id: 'e9', data: { note: 'c', text: 'du téléphone', created_at: 9, done: false }, updated_at: 9, deleted: false });
    __bridge.emit('items-changed');
  });
  await settle(page);
  assert.deepEqual((await rows(page))[0], 'du téléphone');
  assert.equal(await focused(page), 'n-add');
  await page.close();
});

test('rename and move', async () => {
  const page = await openNote({ items: [...groceries(), note('v', { title: 'Valise', theme: 'Voyage' })] }, 'c');
  await clickMenu(page, 'rename');
  const selection = await page.evaluate(() => { const a = document.activeElement; return [a.id, a.selectionStart, a.selectionEnd]; });
  assert.deepEqual(selection, ['n-title', 0, 7], 'the title field is focused with its text selected');
  await page.keyboard.type('  Marché ');
  await page.keyboard.press('Enter');
  await settle(page);
  assert.deepEqual((await puts(page)).map((p) => p.data.title), ['Marché']);
  assert.equal(await status(page), '✓ Note renommée');
  assert.equal(await ui.text(page, '.n-title'), 'Marché');
  await clickMenu(page, 'rename');
  await page.fill('#n-title', '   ');
  await page.click('[data-act="note-rename"]');
  await settle(page);
  assert.equal((await puts(page)).at(-1).data.title, 'Sans titre');

  await clickMenu(page, 'move');
  assert.equal(await ui.text(page, '.n-move > div'), 'Déplacer vers le thème…');
  assert.deepEqual(await page.$$eval('.n-themes .btn', (els) => els.map((e) => e.textContent + (e.classList.contains('on') ? '*' : ''))),
    ['Projets', 'Perso*', 'Boulot', 'Voyage']);
  assert.equal(await focused(page), 'n-theme');
  await page.keyboard.press('Enter'); // blank: nothing
  await page.click('[data-act="note-theme"][data-theme="Boulot"]');
  await settle(page);
  assert.equal((await puts(page)).at(-1).data.theme, 'Boulot');
  assert.equal(await status(page), '✓ Déplacée dans Boulot');
  assert.equal(await page.$('.n-move'), null, 'the mode is left');
  await clickMenu(page, 'move');
  await page.keyboard.type(' Jardin ');
  await page.keyboard.press('Enter');
  await settle(page);
  assert.deepEqual((await puts(page)).map((p) => p.data.theme), ['Perso', 'Perso', 'Boulot', 'Jardin']);
  await page.close();
});

test('long titles, themes and many themes stay inside the panel and the window', async () => {
  const long = 'Unmotsansespace'.repeat(12);
  const items = [note('t', { title: long, theme: long, kind: 'text', body: 'a' })];
  for (let i = 0; i < 60; i++) items.push(note('n' + i, { theme: 'Thème ' + i }));
  const page = await openNote({ items }, 't');
  await clickMenu(page, 'move');
  await page.clock.runFor(20);
  const size = await page.evaluate(() => __bridge.sizes.at(-1));
  const bar = await page.$eval('#bar', (e) => e.getBoundingClientRect().height);
  assert.ok(size.height <= 900 && Math.abs(size.height - Math.ceil(bar) - 20) < 1, `${size.height} for a panel of ${bar}`);
  const inside = await page.$$eval('.n-title, .n-meta .pill, .n-themes .btn', (els) => {
    const main = document.querySelector('.n-main').getBoundingClientRect();
    return els.every((e) => e.getBoundingClientRect().right <= main.right + 0.5);
  });
  assert.ok(inside, 'nothing sticks out of the main area');
  await page.close();
});

test('Escape leaves a sub-mode first, then goes back to the pick view; typing in the query box searches and disarms the delete', async () => {
  const page = await openNote({ items: groceries() }, 'c');
  await clickMenu(page, 'rename');
  await page.keyboard.type('abandonné');
  await page.keyboard.press('Escape');
  assert.deepEqual(await page.evaluate(() => [S.view, S.noteMode]), ['note', '']);
  assert.equal(await ui.text(page, '.n-title'), 'Courses');
  assert.equal(await focused(page), 'n-add');
  await page.keyboard.press('Escape');
  assert.deepEqual(await page.evaluate(() => [S.view, S.pickMode, S.filter]), ['pick', 'open', '']);

  await page.evaluate(() => go('note', { noteId: 'c', pickMode: 'open' }));
  await clickMenu(page, 'delete');
  await page.click('#q');
  await page.keyboard.type('lait');
  assert.deepEqual(await page.evaluate(() => [S.view, S.query, S.confirmDelete]), ['main', 'lait', false], 'leaving disarms the delete');
  await page.close();
});

test('dictating on the page: Enter stops the recording, Escape cancels it, the text goes into the page’s field', async () => {
  const items = [...groceries(), note('t', { kind: 'text', body: 'Bonjour' })];
  const page = await openNote({ items, hold: ['dictation_stop'] }, 'c');
  const answerStop = async (text) => {
    await page.evaluate((t) => __bridge.release(__bridge.held.length - 1, t), text);
    await settle(page);
  };
  await page.keyboard.press('Control+d');
  await settle(page);
  await page.keyboard.press('Enter'); // in the add field: stops the recording, adds nothing
  assert.equal((await ui.calls(page, 'dictation_stop')).length, 1);
  await answerStop('du beurre');
  assert.deepEqual(await puts(page), []);
  assert.equal(await page.inputValue('#n-add'), 'du beurre');
  await page.keyboard.press('Enter');
  await settle(page);
  assert.equal((await puts(page))[0].data.text, 'du beurre');

  await page.evaluate(() => go('note', { noteId: 't', pickMode: 'open' }));
  await page.keyboard.press('Control+d');
  await settle(page);
  await page.keyboard.press('Escape'); // cancels, and stays on the page
  assert.equal((await ui.calls(page, 'dictation_cancel')).length, 1);
  assert.deepEqual(await page.evaluate(() => [S.view, S.noteId]), ['note', 't']);
  await page.keyboard.press('Control+d');
  await settle(page);
  await page.evaluate(() => __bridge.emit('dictation-autostop'));
  await answerStop('à tous');
  assert.equal(await page.inputValue('#n-body'), 'Bonjour à tous');
  assert.equal(await ui.text(page, '#n-saved'), '… enregistrement');
  await page.clock.runFor(500);
  await settle(page);
  assert.equal((await puts(page)).at(-1).data.body, 'Bonjour à tous');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('pin, copy, send to the phone and export', async () => {
  const page = await openNote({ items: groceries(), answers: { export_note: '/home/u/Documents/Oskelt/Courses.txt' } }, 'c');
  await clickMenu(page, 'pin');
  await settle(page);
  assert.equal(await status(page), '✓ Épinglée en haut des résultats');
  assert.equal(await page.$eval('[data-menu="pin"]', (e) => e.textContent), 'Désépingler');
  await clickMenu(page, 'pin');
  await settle(page);
  assert.equal(await status(page), '✓ Note désépinglée');

  const text = 'Courses\n\n☐ pain\n☑ lait\n☐ oeufs';
  await clickMenu(page, 'copy');
  await settle(page);
  assert.deepEqual(await ui.calls(page, 'copy_text'), [{ text }]);
  assert.equal(await status(page), '✓ Note copiée');
  await clickMenu(page, 'phone');
  await settle(page);
  assert.deepEqual((await puts(page)).at(-1), { kind: 'message', id: null, deleted: false, data: { to: 'phone', text, from: 'PC Test' } });
  assert.equal(await status(page), '✓ Envoyée vers le téléphone');
  await clickMenu(page, 'export');
  await settle(page);
  assert.deepEqual(await ui.calls(page, 'export_note'), [{ title: 'Courses', content: text }]);
  assert.deepEqual(await ui.calls(page, 'reveal_path'), [{ path: '/home/u/Documents/Oskelt/Courses.txt' }]);
  assert.equal(await status(page), '✓ Exportée dans Documents › Oskelt');
  assert.equal(await focused(page), 'n-add');

  // Written but not shown (no file manager registered): a success, all in French.
  await page.evaluate(() => {
    __bridge.fail.reveal_path = 'No application is registered as handling this file';
    __bridge.fail.copy_text = 'presse-papiers indisponible';
  });
  await clickMenu(page, 'export');
  await settle(page);
  assert.equal(await status(page), '✓ Exportée dans Documents › Oskelt · impossible d’afficher le dossier');
  assert.equal((await ui.calls(page, 'export_note')).length, 2);
  assert.equal(await page.$eval('#status', (e) => e.className), 'status ok');
  await page.clock.runFor(2200);
  await clickMenu(page, 'copy');
  await settle(page);
  assert.equal(await status(page), 'Synchronisé', 'a failed copy shows no toast');
  await page.close();
});

test('an export of an untitled note is named "Note"', async () => {
  const page = await openNote({ items: [note('t', { title: '', kind: 'text', body: 'x' })], fail: { export_note: 'Permission non accordée' } }, 't');
  assert.equal(await ui.text(page, '.n-title'), 'Sans titre');
  await clickMenu(page, 'export');
  await settle(page);
  assert.deepEqual(await ui.calls(page, 'export_note'), [{ title: 'Note', content: 'Sans titre\n\nx' }]);
  assert.equal(await status(page), 'Export impossible : Permission non accordée');
  await page.close();
});

test('deleting needs two clicks on the same entry; deleting cleans the recents and opens the pick view', async () => {
  const recents = JSON.stringify([{ ts: 1, type: 'note', key: 'c', name: 'Perso › Courses' }, { ts: 0, type: 'note', key: 'x', name: 'Autre' }]);
  const page = await openNote({ items: [...groceries(), note('x', { title: 'Autre' })] }, 'c', { storage: { recents } });
  await clickMenu(page, 'delete');
  assert.equal(await page.$eval('[data-menu="delete"]', (e) => e.textContent), 'Confirmer la suppression');
  await clickMenu(page, 'rename'); // disarms
  assert.equal(await page.$eval('[data-menu="delete"]', (e) => e.textContent), 'Supprimer la note');
  await page.keyboard.press('Escape');
  await clickMenu(page, 'delete');
  assert.deepEqual(await puts(page), []);
  const stamps = await page.evaluate(() => Object.fromEntries([...S.notes, ...S.entries].map((it) => [it.id, it.updated_at])));
  await page.evaluate(() => __bridge.hold.add('items_put'));
  await clickMenu(page, 'delete');
  await settle(page);
  assert.deepEqual(await page.$eval('.n-menu [data-menu="delete"]', (el) => [el.textContent, el.disabled]), ['… suppression', true]);
  await page.evaluate(() => __bridge.release(0));
  await settle(page);
  // One batch, all or none, each item from the version the page showed.
  assert.deepEqual(await ui.calls(page, 'item_put'), []);
  assert.deepEqual((await puts(page)).map((p) => [p.kind, p.id, p.deleted, p.base]),
    [['entry', 'e3', true, stamps.e3], ['entry', 'e2', true, stamps.e2], ['entry', 'e1', true, stamps.e1], ['note', 'c', true, stamps.c]]);
  assert.deepEqual((await puts(page)).at(-1).data, { theme: 'Perso', title: 'Courses', kind: 'list', body: '', pinned: false, touched: 0 });
  assert.deepEqual(await page.evaluate(() => [S.view, S.pickMode, S.filter]), ['pick', 'open', '']);
  assert.equal(await status(page), '✓ Note supprimée');
  assert.deepEqual(await page.evaluate(() => recents().map((e) => e.key)), ['x']);
  assert.deepEqual(await ui.titles(page), ['Autre', 'Nouvelle note…']);
  await page.close();
});

// Another device's write under the open page: `change` edits the harness's store as a sync round
// would (each item it changed gets a newer stamp), then "items-changed" comes. With `held`, the
// reload it leads to waits (releaseHeld answers it): the page still holds the versions it drew.
async function fromElsewhere(page, change, arg, held) {
  await page.evaluate(([source, a, hold]) => {
    if (hold) __bridge.hold.add('items_list');
    const store = __bridge.items;
    const before = new Map(store.map((it) => [it, JSON.stringify(it)]));
    new Function('store', 'arg', source)(store, a);
    let stamp = Math.max(...store.map((it) => it.updated_at));
    for (const it of store) if (before.get(it) !== JSON.stringify(it)) it.updated_at = ++stamp;
    __bridge.emit('items-changed');
  }, [change, arg, held]);
  await settle(page);
}
const releaseHeld = (page) => page.evaluate(() => {
  __bridge.hold.delete('items_list');
  __bridge.held.forEach((_, i) => __bridge.release(i));
}).then(() => settle(page));
const caret = (page) => page.evaluate(() => [document.activeElement.id, document.activeElement.selectionStart]);

test('a text note changed elsewhere with nothing typed since the last save shows the stored text at once, caret kept', async () => {
  for (const [before, at, after, kept] of [['base', 2, 'base + paragraphe écrit sur B', 2], ['base longue', 11, 'b', 1]]) {
    const page = await openNote({ items: [note('t', { kind: 'text', body: before })] }, 't');
    await page.evaluate((n) => document.getElementById('n-body').setSelectionRange(n, n), at);
    await fromElsewhere(page, "store.find((it) => it.id === 't').data.body = arg", after);
    assert.equal(await page.inputValue('#n-body'), after);
    assert.deepEqual(await caret(page), ['n-body', kept]);
    await page.keyboard.type('!');
    await page.clock.runFor(500);
    await settle(page);
    assert.deepEqual((await puts(page)).map((p) => [p.id, p.data.body]), [['t', after.slice(0, kept) + '!' + after.slice(kept)]]);
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});

test('a text note changed elsewhere under a pending save keeps both texts and says so', async () => {
  const page = await openNote({ items: [note('t', { title: 'Journal', theme: 'Perso', kind: 'text', body: 'base' })] }, 't');
  await page.keyboard.type('!');
  await fromElsewhere(page, "store.find((it) => it.id === 't').data.body = 'base + paragraphe écrit sur B'");
  assert.equal(await page.inputValue('#n-body'), 'base!', 'the typed text stays in the field');
  await page.clock.runFor(500);
  await settle(page);
  const [copy, mine] = await puts(page);
  assert.deepEqual([copy.id, copy.data.title, copy.data.theme, copy.data.body], [null, 'Journal (autre appareil)', 'Perso', 'base + paragraphe écrit sur B']);
  assert.deepEqual([mine.id, mine.data.title, mine.data.body], ['t', 'Journal', 'base!']);
  assert.equal(await ui.text(page, '#n-elsewhere'), 'Modifiée sur un autre appareil : sa version est gardée dans « Journal (autre appareil) »');
  assert.equal(await ui.text(page, '#n-saved'), '✓ Enregistré');
  // Typing on writes the note alone: both versions are already kept.
  await page.keyboard.type('?');
  await page.clock.runFor(500);
  await settle(page);
  assert.deepEqual((await puts(page)).slice(2).map((p) => [p.id, p.data.body]), [['t', 'base!?']]);
  await page.close();
});

test('a text note deleted elsewhere under a pending save goes on in a new note; without one the page says it is gone', async () => {
  const page = await openNote({ items: [note('t', { title: 'Journal', kind: 'text', body: 'x' })] }, 't');
  await page.keyboard.type('y');
  await fromElsewhere(page, "store.find((it) => it.id === 't').deleted = true");
  assert.equal(await page.inputValue('#n-body'), 'xy');
  await page.keyboard.type('z'); // typed on into the deleted note
  await page.clock.runFor(500);
  await settle(page);
  const [kept] = await puts(page);
  assert.deepEqual([kept.id, kept.data.title, kept.data.kind, kept.data.body], [null, 'Journal', 'text', 'xyz']);
  const moved = await page.evaluate(() => S.noteId);
  assert.notEqual(moved, 't');
  assert.equal(await ui.text(page, '#n-elsewhere'), 'Supprimée sur un autre appareil : ton texte est gardé dans cette note');
  assert.deepEqual(await caret(page), ['n-body', 3]);
  await page.keyboard.type('!');
  await page.clock.runFor(500);
  await settle(page);
  assert.deepEqual((await puts(page)).slice(1).map((p) => [p.id, p.data.body]), [[moved, 'xyz!']]);

  // Nothing pending: the page says the note is gone, and its menu does nothing.
  await fromElsewhere(page, 'store.find((it) => it.id === arg).deleted = true', moved);
  assert.equal(await ui.text(page, '#body'), 'Cette note n’existe plus.');
  await page.evaluate(() => noteMenuAction('pin'));
  await settle(page);
  assert.equal((await puts(page)).length, 2);
  await page.keyboard.press('Escape');
  assert.equal(await ui.view(page), 'pick');
  await page.close();
});

test('an entry being edited while another device changes or deletes it keeps both texts', async () => {
  const field = (id) => `.ck-edit[data-entry="${id}"]`;
  const cases = [
    { what: 'changed', change: "store.find((it) => it.id === 'e3').data.text = 'oeufs bio'", typed: 'six oeufs',
      puts: [[null, 'oeufs bio', 'c'], ['e3', 'six oeufs', 'c']], rows: ['six oeufs', 'oeufs bio'],
      toast: '✓ Élément modifié sur un autre appareil : les deux versions sont gardées' },
    { what: 'deleted', change: "store.find((it) => it.id === 'e3').deleted = true", typed: 'six oeufs',
      puts: [[null, 'six oeufs', 'c']], rows: ['six oeufs'], toast: '✓ Élément supprimé sur un autre appareil : ton texte est gardé' },
    { what: 'note deleted', change: "for (const it of store) it.deleted = true", typed: 'six oeufs',
      puts: [[null, undefined, undefined], [null, 'six oeufs', 'new']], rows: ['six oeufs'], toast: '✓ Élément supprimé sur un autre appareil : ton texte est gardé' },
  ];
  for (const c of cases) {
    const page = await openNote({ items: groceries() }, 'c');
    await clickMenu(page, 'edit');
    await page.fill(field('e3'), c.typed);
    await fromElsewhere(page, c.change);
    assert.equal(await page.inputValue(field('e3')), c.typed, c.what + ': no redraw under the field');
    await page.press(field('e3'), 'Enter');
    await settle(page);
    const written = await puts(page);
    const newNote = written[0].kind === 'note' ? written[0] : null;
    assert.deepEqual(written.map((p) => [p.id, p.data.text, p.data.note === 'c' ? 'c' : p.data.note && 'new']), c.puts, c.what);
    if (newNote) {
      assert.deepEqual([newNote.data.title, newNote.data.kind], ['Courses', 'list']);
      assert.notEqual(await page.evaluate(() => S.noteId), 'c', 'the page follows the new note');
    }
    const shown = await page.$$eval('.ck-edit', (els) => els.map((e) => e.value));
    for (const text of c.rows) assert.ok(shown.includes(text), c.what + ': ' + text + ' in ' + shown);
    assert.equal(await status(page), c.toast);
    await page.close();
  }

  // Nothing typed in the focused field: the other device's text shows at once.
  const page = await openNote({ items: groceries() }, 'c');
  await clickMenu(page, 'edit');
  await page.focus(field('e1'));
  await fromElsewhere(page, "store.find((it) => it.id === 'e1').data.text = 'pain complet'");
  assert.equal(await page.inputValue(field('e1')), 'pain complet');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.entry), 'e1');
  await page.close();
});

// The store decides: each of the page's writes names the version it was made from, and a newer
// one, there before the page has read it, is answered instead of being written over.
test('another device\'s edit stored before the page has read it is kept by every write of the page', async () => {
  const live = (page) => page.evaluate(() => __bridge.items.filter((it) => !it.deleted)
    .map((it) => [it.id === 'c' || it.id.startsWith('e') || it.id === 't' ? it.id : 'new', it.data.title ?? it.data.text, it.data.body ?? it.data.done]));
  const text = () => [note('t', { title: 'Journal', kind: 'text', body: 'base' })];
  const cases = [
    { what: 'the text body', items: text(), id: 't', change: "store[0].data.body = 'base R1'",
      act: async (page) => { await page.keyboard.type(' k1'); }, after: async (page) => { await page.clock.runFor(500); },
      store: [['t', 'Journal', 'base k1'], ['new', 'Journal (autre appareil)', 'base R1']] },
    { what: 'an entry\'s edit', change: "store.find((it) => it.id === 'e3').data.text = 'oeufs bio'",
      act: async (page) => { await clickMenu(page, 'edit'); await page.fill('.ck-edit[data-entry="e3"]', 'six oeufs'); },
      after: (page) => page.press('.ck-edit[data-entry="e3"]', 'Enter'),
      store: [['c', 'c', ''], ['e1', 'pain', false], ['e2', 'lait', true], ['e3', 'six oeufs', false], ['new', 'oeufs bio', false]] },
    { what: 'a tick', change: "store.find((it) => it.id === 'e1').data.text = 'pain complet'",
      after: (page) => page.click('.ck-row:has(.ck-text:text-is("pain")) .box'),
      store: [['c', 'c', ''], ['e1', 'pain complet', true], ['e2', 'lait', true], ['e3', 'oeufs', false]] },
    { what: 'a rename', change: "store[0].data.body = 'notes'",
      act: (page) => clickMenu(page, 'rename'), after: async (page) => { await page.fill('#n-title', 'Liste'); await page.press('#n-title', 'Enter'); },
      store: [['c', 'Liste', 'notes'], ['e1', 'pain', false], ['e2', 'lait', true], ['e3', 'oeufs', false]] },
    { what: 'unticking all', change: "store.find((it) => it.id === 'e2').data.text = 'lait entier'",
      after: (page) => clickMenu(page, 'uncheck'),
      store: [['c', 'c', ''], ['e1', 'pain', false], ['e2', 'lait entier', false], ['e3', 'oeufs', false]] },
    { what: 'converting to text', change: "store.find((it) => it.id === 'e1').data.text = 'pain complet'",
      after: (page) => clickMenu(page, 'convert'), store: [['c', 'c', '☐ pain complet\n☑ lait\n☐ oeufs']] },
    { what: 'deleting the note', change: "store.find((it) => it.id === 'e1').data.text = 'pain complet'",
      act: (page) => clickMenu(page, 'delete'), after: (page) => clickMenu(page, 'delete'),
      store: [['c', 'c', ''], ['e1', 'pain complet', false], ['e2', 'lait', true], ['e3', 'oeufs', false]],
      toast: '✓ Modifiée sur un autre appareil : rien n’est supprimé' },
  ];
  for (const c of cases) {
    const items = c.items || [note('c', { body: '' }), entry('e1', 'c', 'pain', { created_at: 1 }), entry('e2', 'c', 'lait', { created_at: 2, done: true }),
      entry('e3', 'c', 'oeufs', { created_at: 3 })];
    const page = await openNote({ items }, c.id || 'c');
    if (c.act) await c.act(page);
    await fromElsewhere(page, c.change, null, true);
    await c.after(page);
    await settle(page);
    await releaseHeld(page);
    assert.deepEqual((await live(page)).sort(), c.store.sort(), c.what);
    if (c.toast) assert.equal(await status(page), c.toast, c.what);
    assert.deepEqual(page.errors, [], c.what);
    await page.close();
  }
});

test('"flush-pending" writes what waits at once and answers flush_done after the writes; hiding starts them and does not wait', async () => {
  const page = await openNote({ items: [note('t', { kind: 'text', body: '' }), ...groceries()], hold: ['item_put'] }, 't');
  const done = () => ui.calls(page, 'flush_done').then((c) => c.length);
  await page.evaluate(() => __bridge.emit('flush-pending', null));
  await settle(page);
  assert.equal(await done(), 1, 'answered with nothing pending');

  await page.keyboard.type('vite');
  await page.evaluate(() => __bridge.emit('flush-pending', null));
  await settle(page);
  assert.deepEqual((await puts(page)).map((p) => p.data.body), ['vite'], 'written without waiting 500 ms');
  assert.equal(await done(), 1, 'not before the write is answered');
  await page.evaluate(() => __bridge.release(0));
  await settle(page);
  assert.equal(await done(), 2);
  await page.clock.runFor(600);
  assert.equal((await puts(page)).length, 1, 'the autosave does not run again');

  // A failing write is answered too; an entry being edited is written.
  await page.evaluate(() => { __bridge.hold.clear(); __bridge.fail.item_put = 'base locale : disque plein'; go('note', { noteId: 'c', pickMode: 'open' }); });
  await clickMenu(page, 'edit');
  await page.fill('.ck-edit[data-entry="e1"]', 'pain de mie');
  await page.evaluate(() => __bridge.emit('flush-pending', null));
  await settle(page);
  assert.deepEqual((await puts(page)).at(-1).data.text, 'pain de mie');
  assert.equal(await done(), 3);

  // The page's own hide, on a lost focus or Escape: the pending body is sent and the bar goes
  // while its answer is held; the write still completes.
  await page.evaluate(() => { delete __bridge.fail.item_put; __bridge.hold.add('item_put'); go('note', { noteId: 't', pickMode: 'open' }); });
  await page.keyboard.type(' encore');
  await page.evaluate(() => __bridge.focus(false));
  await settle(page);
  assert.equal((await puts(page)).at(-1).data.body, 'vite encore');
  assert.equal((await ui.calls(page, 'hide_bar')).length, 1, 'hidden without waiting for the write');
  await page.evaluate(() => __bridge.release(__bridge.held.length - 1));
  await settle(page);
  assert.equal(await ui.text(page, '#n-saved'), '✓ Enregistré');

  await page.evaluate(() => { __bridge.focus(true); go('note', { noteId: 't', pickMode: 'open' }); });
  await page.keyboard.type(' fin');
  await page.evaluate(() => { go('main', { query: '' }); document.getElementById('q').focus(); });
  await page.keyboard.press('Escape');
  await settle(page);
  assert.equal((await puts(page)).at(-1).data.body, 'vite encore fin');
  assert.equal((await ui.calls(page, 'hide_bar')).length, 2);
  await page.close();
});

test('the rows that open a note: search, pick view, recents', async () => {
  const recents = JSON.stringify([{ ts: 1, type: 'note', key: 'c', name: 'Perso › Courses' }]);
  const page = await env.openShown({ items: groceries() }, { storage: { recents } });
  await page.keyboard.type('courses');
  await page.keyboard.press('Enter');
  assert.deepEqual(await page.evaluate(() => [S.view, S.noteId, S.pickMode]), ['note', 'c', 'open']);
  assert.equal(await focused(page), 'n-add');
  await page.keyboard.press('Escape');
  assert.equal(await ui.view(page), 'pick');
  await page.keyboard.press('Enter'); // the pick view's first row
  assert.deepEqual(await page.evaluate(() => [S.view, S.noteId]), ['note', 'c']);

  // From the recents, the mode stays as it was: back from a save-mode start leads to the main view.
  await page.evaluate(() => { S.pickMode = 'save'; go('main', { query: '' }); });
  await page.keyboard.press('Enter');
  assert.deepEqual(await page.evaluate(() => [S.view, S.noteId, S.pickMode]), ['note', 'c', 'save']);
  await page.keyboard.press('Escape');
  assert.equal(await ui.view(page), 'main');
  await page.close();
});

test('a long checklist is drawn a part at a time; a redraw keeps what was drawn and the scroll', async () => {
  const items = [note('big')];
  for (let i = 0; i < 300; i++) items.push(entry('b' + i, 'big', 'élément ' + i, { created_at: i }));
  const page = await openNote({ items }, 'big');
  const drawn = () => page.$$eval('#n-list .ck-row', (els) => els.length);
  const first = await drawn();
  assert.ok(first < 100, `${first} rows drawn at first`);
  await page.$eval('#n-list', (e) => { e.scrollTop = e.scrollHeight; });
  await page.waitForFunction((n) => document.querySelectorAll('#n-list .ck-row').length > n, first);
  const more = await drawn();
  const top = await page.$eval('#n-list', (e) => e.scrollTop);
  await page.$eval('#n-list .ck-row', (e) => { e.dataset.mark = 'kept'; });
  await page.$eval('#n-list .ck-row:last-child .box', (e) => e.click()); // a click that does not scroll
  await settle(page);
  assert.equal((await puts(page)).at(-1).data.done, true);
  assert.ok(await drawn() >= more);
  assert.equal(await page.$eval('#n-list', (e) => e.scrollTop), top);
  assert.equal(await page.$eval('#n-list .ck-row', (e) => e.dataset.mark), 'kept', 'the rows that did not change are not drawn anew');
  assert.equal(await focused(page), 'n-add');

  // A whole redraw (a menu action) draws as many rows as were there, at the same scroll.
  await page.$eval('#n-list', (e) => { e.scrollTop = 500; });
  await clickMenu(page, 'edit');
  assert.ok(await page.$$eval('#n-list .ck-edit', (els) => els.length) >= more);
  assert.equal(await page.$eval('#n-list', (e) => e.scrollTop), 500);
  await page.close();
});

test('the create view: Escape goes back from any of its buttons too', async () => {
  const page = await env.openShown();
  await page.evaluate(() => openCreate(''));
  await page.focus('[data-kind="text"]');
  await page.keyboard.press('Escape');
  assert.deepEqual(await page.evaluate(() => [S.view, S.filter]), ['pick', '']);
  await page.close();
});

// Pictures of a checklist's page and of a text note's page, for review (build/ui/note-*.png).
for (const mode of ['dark', 'light']) {
  test(`note page pictures, ${mode}`, async () => {
    const items = [
      note('c', { title: 'Courses de la semaine', theme: 'Perso', pinned: true }),
      entry('e1', 'c', 'pain complet', { created_at: NOW - 86400000 }),
      { ...entry('e2', 'c', 'lait d’avoine', { created_at: NOW - 3600000, done: true }), device: 'Téléphone' },
      entry('e3', 'c', 'six oeufs et du beurre demi-sel pour les crêpes de dimanche', { created_at: NOW - 600000 }),
      entry('e4', 'c', 'café', { created_at: NOW - 120000, done: true }),
      note('t', { title: 'Idées de vacances', theme: 'Projets', kind: 'text',
        body: '## Été\n• Bretagne, une semaine en juillet\n• vélo le long du canal\n☐ réserver le gîte\n\nDemander à Léa pour les dates.' }),
    ];
    const page = await openNote({ items, settingsView: settingsView({ theme: { mode, accent: '#F2A65A', base: mode, round: true } }) },
      'c', { colorScheme: mode });
    await ui.picture(page, `note-list-${mode}`);
    await page.evaluate(() => go('note', { noteId: 't', pickMode: 'open' }));
    await page.keyboard.type('\nÀ voir : ');
    await page.click('[data-tool="date"]');
    const size = await ui.picture(page, `note-text-${mode}`);
    assert.equal(size.width, 780);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}
