// Notes: saving the typed text into a note, the pick view and the create view.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { setup, settle, ui } = require('./harness');
const { NOW, note, entry } = require('./fixtures');

const env = setup(test);

const openShown = env.openShown;
const puts = (page) => ui.calls(page, 'item_put');
const clickRow = (page, title) => page.click(`#body .row:has(.tt:text-is("${title}"))`);

async function saveIdea(page, idea, noteTitle) {
  await page.keyboard.type(idea);
  await page.keyboard.press('Enter'); // "Enregistrer dans Notes" is first for a text with blanks
  assert.equal(await ui.view(page), 'pick');
  await clickRow(page, noteTitle);
  await settle(page);
}

test('saving an idea into a text note appends a line after the trimmed body', async () => {
  const page = await openShown({ items: [note('j', { title: 'Journal', kind: 'text', body: 'ligne 1\n\n  \n', extra: 7 })] });
  const base = await page.evaluate(() => S.notes[0].updated_at);
  await saveIdea(page, 'nouvelle idée', 'Journal');
  const [put] = await puts(page);
  assert.deepEqual(put, {
    kind: 'note', id: 'j', deleted: false, base,
    data: { theme: 'Général', title: 'Journal', kind: 'text', body: 'ligne 1\nnouvelle idée', pinned: false, touched: NOW, extra: 7 },
  });
  assert.equal(await ui.text(page, '#body h2'), 'Ajouté à Général › Journal');
  assert.equal(await ui.text(page, '#body p'), '« nouvelle idée » · Synchronisé sur tes appareils');
  const recents = await page.evaluate(() => JSON.parse(localStorage.getItem('recents')));
  assert.deepEqual(recents, [{ ts: NOW, type: 'note', key: 'j', name: 'Général › Journal' }]);
  await page.close();
});

test('saving an idea into a checklist adds the newest entry and touches the note', async () => {
  const page = await openShown({
    items: [note('c', { title: 'Courses', theme: 'Perso' }), note('other', { title: 'Autre' }), entry('e1', 'c', 'pain', { created_at: 5 })],
  });
  await saveIdea(page, 'acheter du lait', 'Courses');
  const [e, n] = await puts(page);
  assert.deepEqual(e, { kind: 'entry', id: null, deleted: false, data: { note: 'c', text: 'acheter du lait', created_at: NOW, done: false } });
  assert.deepEqual([n.kind, n.id, n.data.touched], ['note', 'c', NOW]);
  const state = await page.evaluate(() => [S.notes[0].id, entriesOf('c').map((x) => x.data.text), noteInfo(S.notes[0]), noteText(S.notes[0])]);
  assert.deepEqual(state, ['c', ['acheter du lait', 'pain'], '0/2 cochés', 'Courses\n\n☐ pain\n☐ acheter du lait']);
  await page.close();
});

test('the pick view groups notes: pinned first, themes in order, "Créer" last', async () => {
  const page = await openShown({
    items: [
      note('b', { title: 'Budget', theme: 'Perso' }),
      note('a', { title: 'Agenda', theme: 'Boulot', kind: 'text', body: 'trois mots ici' }),
      note('p', { title: 'Épingle', theme: 'Perso', pinned: true }),
      note('z', { title: 'Zoo' }),
      entry('e1', 'b', 'loyer', { done: true }), entry('e2', 'b', 'eau'), entry('e3', 'b', 'gaz'),
    ],
  });
  await page.keyboard.type('> mes notes');
  await page.keyboard.press('Enter');
  assert.equal(await ui.text(page, '#ctx'), '← RetourTes notes, par thème');
  assert.deepEqual(await ui.groups(page), ['Épinglées', 'Boulot', 'Général', 'Perso', 'Créer']);
  assert.deepEqual(await ui.titles(page), ['Épingle', 'Agenda', 'Zoo', 'Budget', 'Nouvelle note…']);
  const subs = await page.$$eval('#body .row .ss', (els) => els.map((e) => e.textContent));
  assert.deepEqual(subs.slice(1, 4), ['Boulot · Texte · 3 mots', 'Général · Liste · 0/0 cochés', 'Perso · Liste · 1/3 cochés']);

  await page.keyboard.type('xyz');
  assert.deepEqual(await ui.groups(page), ['Créer']);
  assert.deepEqual(await ui.titles(page), ['Créer la note « xyz »']);
  await page.close();
});

test('"Créer la note « Perso / Courses »" creates Courses in the theme Perso', async () => {
  const page = await openShown({ items: [note('v', { title: 'Valise', theme: 'Voyage' })] });
  await page.keyboard.type('> mes notes');
  await page.keyboard.press('Enter');
  await page.keyboard.type('Perso / Courses');
  assert.deepEqual(await ui.titles(page), ['Créer la note « Perso / Courses »']);
  await page.keyboard.press('Enter');
  assert.equal(await ui.view(page), 'create');
  await page.clock.runFor(40);
  const focus = () => { const a = document.activeElement; return [a.id, a.selectionStart, a.selectionEnd]; };
  assert.deepEqual(await page.evaluate(focus), ['c-name', 0, 7], 'the name is focused and selected');
  assert.equal(await page.inputValue('#c-name'), 'Courses');
  assert.deepEqual(await page.$$eval('[data-act="theme"]', (els) => els.map((e) => e.textContent + (e.classList.contains('on') ? '*' : ''))),
    ['Projets', 'Perso*', 'Boulot', 'Voyage']);
  await page.click('[data-kind="text"]');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'c-name');
  await page.keyboard.press('Enter');
  await settle(page);
  const [put] = await puts(page);
  assert.deepEqual(put.data, { theme: 'Perso', title: 'Courses', kind: 'text', body: '', pinned: false, touched: NOW + 40 });
  assert.deepEqual(await page.evaluate(() => [S.view, S.noteId, S.pickMode]), ['note', 'id-1', 'open']);
  // Back from the new note leads to the pick view.
  await page.keyboard.press('Escape');
  assert.equal(await ui.view(page), 'pick');
  await page.close();
});

test('creating with an empty name gives "Sans titre"; the theme and type choices carry over', async () => {
  const page = await openShown();
  const create = async () => {
    await ui.show(page);
    await page.keyboard.type('> nouvelle note');
    await page.keyboard.press('Enter');
    assert.equal(await ui.view(page), 'create');
  };
  await create();
  await page.click('[data-act="create"]');
  await settle(page);
  assert.deepEqual((await puts(page))[0].data, { theme: 'Général', title: 'Sans titre', kind: 'list', body: '', pinned: false, touched: NOW });

  await create();
  await page.fill('#c-name', 'Idées');
  await page.click('[data-theme="Boulot"]');
  await page.click('[data-kind="text"]');
  assert.equal(await page.inputValue('#c-name'), 'Idées', 'choosing keeps the typed name');
  await page.click('[data-act="create"]');
  await settle(page);
  await create();
  assert.equal(await page.$eval('[data-act="theme"].on', (e) => e.textContent), 'Boulot');
  assert.equal(await page.$eval('.kind.on', (e) => e.dataset.kind), 'text');
  await page.fill('#c-theme', 'Voyage');
  await page.press('#c-theme', 'Enter');
  await settle(page);
  assert.deepEqual((await puts(page)).map((p) => p.data.theme + ' ' + p.data.kind), ['Général list', 'Boulot text', 'Voyage text']);
  await page.close();
});

test('creating from the save mode adds the waiting idea to the new note', async () => {
  const page = await openShown();
  await page.keyboard.type('prendre des piles');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter'); // the only row: "Nouvelle note…"
  assert.equal(await ui.text(page, '.c-idea'), '« prendre des piles » sera ajouté dedans.');
  await page.fill('#c-name', 'Bricolage');
  await page.press('#c-name', 'Enter');
  await settle(page);
  const [n, e] = await puts(page);
  assert.equal(n.data.title, 'Bricolage');
  assert.deepEqual(e.data, { note: 'id-1', text: 'prendre des piles', created_at: NOW, done: false });
  assert.equal(await page.evaluate(() => S.idea), '');
  await page.close();
});

test('a refused note creation leaves the create view open', async () => {
  const page = await openShown({ fail: { item_put: 'base locale : disque plein' } });
  await page.keyboard.type('> nouvelle note');
  await page.keyboard.press('Enter');
  await page.fill('#c-name', 'Essai');
  await page.press('#c-name', 'Enter');
  await settle(page);
  assert.equal(await ui.view(page), 'create');
  assert.equal(await page.inputValue('#c-name'), 'Essai');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('splitLabel', async () => {
  const page = await openShown();
  const cases = [
    ['Perso / Courses', { theme: 'Perso', title: 'Courses' }],
    ['Perso › Courses › Bio', { theme: 'Perso', title: 'Courses / Bio' }],
    ['a>b', { theme: 'a', title: 'b' }],
    [' / Courses', { theme: '', title: '/ Courses' }],
    ['Courses /', { theme: '', title: 'Courses /' }],
    ['  Courses  ', { theme: '', title: 'Courses' }],
  ];
  for (const [label, want] of cases) assert.deepEqual(await page.evaluate((l) => splitLabel(l), label), want, label);
  await page.close();
});

test('what is typed in the create view survives clicks on a type or a theme', async () => {
  const page = await openShown();
  await page.keyboard.type('> nouvelle note');
  await page.keyboard.press('Enter');
  await page.fill('#c-name', 'Valise');
  await page.fill('#c-theme', 'Voyage');
  await page.click('[data-kind="text"]');
  await page.click('[data-theme="Perso"]');
  assert.deepEqual([await page.inputValue('#c-name'), await page.inputValue('#c-theme')], ['Valise', 'Voyage']);
  await page.press('#c-name', 'Enter');
  await settle(page);
  assert.deepEqual((await puts(page))[0].data, { theme: 'Voyage', title: 'Valise', kind: 'text', body: '', pinned: false, touched: NOW });
  // Opening the view again starts with an empty new theme.
  await ui.show(page);
  await page.keyboard.type('> nouvelle note');
  await page.keyboard.press('Enter');
  assert.equal(await page.inputValue('#c-theme'), '');
  await page.close();
});
