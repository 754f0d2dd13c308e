// Main view results: groups and their order, file search answers, recents, launch counts,
// actions on the text, icons, and hostile texts.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { setup, settle, ui } = require('./harness');
const { NOW, fixture, note, entry, hit } = require('./fixtures');

const env = setup(test);

const openShown = env.openShown;
const stored = (page, key) => page.evaluate((k) => JSON.parse(localStorage.getItem(k)), key);

test('group order follows the text, the file hits and the first note row', async () => {
  const long = 'rapport_annuel_2024_final';
  const page = await openShown({
    items: [note('n1', { title: 'Mon CV' }), note('n2', { title: 'Demain 9h : appeler le garage' })],
    hits: { cv: [hit('cv.pdf', { idx: [0, 1] })], [long]: [hit(long + '.pdf')], 'le garage': [hit('garage.txt')] },
  });
  const cases = [
    ['cv', ['Fichiers sur ce PC', 'Notes', 'Avec ce texte']],
    ['demain 9h appeler le garage', ['Notes', 'Avec ce texte']],
    ['demain 9h appeler un taxi', ['Avec ce texte']],
    ['le garage', ['Notes', 'Avec ce texte', 'Fichiers sur ce PC']],
    [long, ['Avec ce texte', 'Fichiers sur ce PC']],
    ['2+2', ['Calcul', 'Avec ce texte']],
  ];
  for (const [text, groups] of cases) {
    await page.fill('#q', text);
    await settle(page);
    assert.deepEqual(await ui.groups(page), groups, text);
  }
  await page.fill('#q', 'cv');
  await settle(page);
  assert.equal(await page.$eval('.row .tt', (e) => e.innerHTML), '<mark>cv</mark>.pdf');
  await page.close();
});

test('only the newest search answer is shown, and only under its own text', async () => {
  const page = await openShown({ hits: { a: [hit('a-old.txt')], ab: [hit('ab.txt')], abc: [hit('abc.txt')] }, hold: ['search_files'] });
  await page.keyboard.type('ab');
  await page.evaluate(() => __bridge.release(0)); // the answer for "a" comes late
  await settle(page);
  assert.equal(await page.evaluate(() => S.filesFor), null);
  assert.ok(!(await ui.groups(page)).includes('Fichiers sur ce PC'));
  await page.evaluate(() => __bridge.release(1));
  await settle(page);
  assert.deepEqual(await page.$$eval('.row .tt', (els) => els.map((e) => e.textContent).filter((t) => t.endsWith('.txt'))), ['ab.txt']);
  await page.keyboard.type('c');
  await page.clock.runFor(17); // no answer within the frame: the page's own rows
  assert.ok(!(await ui.groups(page)).includes('Fichiers sur ce PC'), 'hits of "ab" never show under "abc"');
  await page.evaluate(() => __bridge.held[2].reject('Index indisponible'));
  await settle(page);
  assert.ok(!(await ui.groups(page)).includes('Fichiers sur ce PC'));
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a key asks no shrink of the window while its search is on its way, nor the same height twice', async () => {
  const many = (word) => ['1', '2', '3', '4', '5', '6'].map((n) => hit(word + n + '.txt'));
  const page = await openShown({ hits: { r: many('r'), ra: many('ra') }, hold: ['search_files'] });
  const heights = async () => (await page.evaluate(() => __bridge.sizes.splice(0))).map((s) => s.height);
  const answer = async (i) => {
    await page.evaluate((n) => __bridge.release(n), i);
    await settle(page);
    await page.clock.runFor(20);
  };
  await page.keyboard.type('r');
  await answer(0);
  const tall = (await heights()).at(-1);
  assert.ok(tall > 0);
  await page.keyboard.type('a'); // redrawn at once without the file rows of "r"
  await page.clock.runFor(20);
  assert.equal((await ui.titles(page)).filter((t) => t.endsWith('.txt')).length, 0);
  assert.deepEqual(await heights(), [], 'no shrink before the answer');
  await answer(1);
  assert.deepEqual(await heights(), [], 'the same height is not asked again');
  assert.equal((await ui.titles(page)).filter((t) => t.endsWith('.txt')).length, 6);

  await page.keyboard.type('z');
  await page.evaluate(() => __bridge.held[2].reject('Index indisponible'));
  await settle(page);
  await page.clock.runFor(20);
  const [short] = await heights();
  assert.ok(short < tall, 'a failed search lets the window shrink');
  assert.equal(short, await page.$eval('#bar', (e) => Math.ceil(e.getBoundingClientRect().height)) + 20);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a key that grows the list waits one frame for its search: an answer within it resizes the window once', async () => {
  const many = (word) => ['1', '2', '3', '4', '5', '6'].map((n) => hit(word + n + '.txt'));
  const page = await openShown({ hits: { e: many('e'), a: many('a') }, hold: ['search_files'] });
  const heights = async () => (await page.evaluate(() => __bridge.sizes.splice(0))).map((s) => s.height);
  const panel = () => page.$eval('#bar', (e) => Math.ceil(e.getBoundingClientRect().height) + 20);
  await heights();
  await page.keyboard.type('e'); // from the empty view: the actions at once, the files with the answer
  await page.clock.runFor(17);
  assert.deepEqual(await heights(), [], 'the first frame keeps the height');
  await page.evaluate(() => __bridge.release(0));
  await settle(page);
  await page.clock.runFor(17);
  assert.deepEqual(await heights(), [await panel()], 'one resize, to the rows of the answer');

  // An answer that takes longer: the page's own rows after a frame, and the window grows to
  // them one frame later.
  await page.fill('#q', '');
  await page.clock.runFor(17);
  await heights();
  await page.keyboard.type('a');
  await page.clock.runFor(17);
  assert.deepEqual(await heights(), []);
  await page.clock.runFor(34);
  const grown = await heights();
  assert.deepEqual(grown, [await panel()]);
  await page.evaluate(() => __bridge.release(1));
  await settle(page);
  await page.clock.runFor(17);
  const [answered] = await heights();
  assert.ok(answered > grown[0]);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// How often the list was written since the last call.
const bodyWrites = (page) => page.evaluate(() => {
  if (window.__writes === undefined) {
    window.__writes = 0;
    // Written anew or patched; a real icon put in place of a drawn one is not a redraw.
    const iconOnly = (r) => (r.target.nodeType === 1 ? r.target : r.target.parentElement).closest('#body .ic');
    new MutationObserver((records) => { if (!records.every(iconOnly)) __writes++; }).observe(document.getElementById('body'),
      { childList: true, subtree: true, characterData: true, attributes: true });
  }
  // The observer's records arrive as a microtask: read after them.
  return Promise.resolve().then(() => {
    const n = window.__writes;
    window.__writes = 0;
    return n;
  });
});

test('a key whose search answers within a frame writes the list once, with the answer', async () => {
  const page = await openShown({ hits: { e: [hit('e1.txt')], ea: [hit('ea1.txt')] }, hold: ['search_files'] });
  await bodyWrites(page);
  await page.keyboard.type('e');
  assert.equal(await bodyWrites(page), 0, 'nothing written before the answer');
  await page.evaluate(() => __bridge.release(0));
  await settle(page);
  assert.equal(await bodyWrites(page), 1);
  assert.ok((await ui.titles(page)).includes('e1.txt'));
  // Late: the page's own rows at the end of the frame (no file row of "e" under "ea"), then the answer's.
  await page.keyboard.type('a');
  await page.clock.runFor(17);
  assert.equal(await bodyWrites(page), 1);
  assert.ok(!(await ui.titles(page)).some((t) => t.endsWith('.txt')));
  await page.evaluate(() => __bridge.release(1));
  await settle(page);
  assert.equal(await bodyWrites(page), 1);
  assert.ok((await ui.titles(page)).includes('ea1.txt'));
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a character key asks its search before the box takes the character, one request per key', async () => {
  const page = await openShown({ hits: { c: [hit('c.txt')], cv: [hit('cv.pdf')], x: [hit('x.txt')] }, hold: ['search_files'] });
  const asked = () => page.evaluate(() => __bridge.held.map((h) => h.args.query));
  await page.evaluate(() => addEventListener('keydown', () => {
    window.__atKey = { value: document.getElementById('q').value, asked: __bridge.held.map((h) => h.args.query) };
  }));
  await page.keyboard.type('c');
  assert.deepEqual(await page.evaluate(() => __atKey), { value: '', asked: ['c'] });
  await page.keyboard.type('v');
  await page.keyboard.press('ArrowLeft'); // not a character: nothing asked
  assert.deepEqual(await asked(), ['c', 'cv']);
  await page.evaluate(() => __bridge.release(1));
  await settle(page);
  assert.ok((await ui.titles(page)).includes('cv.pdf'), 'the answer asked at the key is drawn');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('x'); // the selection is replaced
  assert.deepEqual((await asked()).slice(2), ['x']);
  await page.evaluate(() => __bridge.release(2));
  await settle(page);
  assert.ok((await ui.titles(page)).includes('x.txt'));
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the arrows and Enter right after a key act on the rows of the text typed', async () => {
  const page = await openShown({ hits: { cv: [hit('cv.pdf')] }, hold: ['search_files'] });
  await page.keyboard.type('c');
  await page.keyboard.press('ArrowDown'); // within the frame, before any answer
  assert.equal(await page.evaluate(() => S.sel), 1);
  assert.ok(!(await ui.groups(page)).includes('Récents'), 'the rows of "c", not those of the empty box');
  await page.keyboard.type('v');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => S.query), 'cv');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a list drawn again keeps the parts that did not change, and holds what a list drawn anew holds', async () => {
  const long = 'Documents › ' + 'Projets › '.repeat(30);
  const many = Array.from({ length: 30 }, (_, n) => hit('p' + n + '.txt'));
  const page = await openShown({
    hits: {
      ph: [hit('photo.png', { idx: [0, 1], location: long }), hit('phare.txt', { related: 'Voir aussi' })],
      pho: [hit('photo.png', { idx: [0, 1, 2], location: long }), hit('photo.txt')],
      phot: [hit('photo.png', { idx: [0, 1, 2, 3], location: long })],
      photo: [hit('photocopie.txt'), hit('photo.png', { idx: [0, 1, 2, 3, 4], location: long })],
      p: many, pa: many,
    },
    icons: { '/home/u/photo.png': 'data:image/png;base64,iVBORw0KGgo=' },
  });
  // The body's markup as a list drawn anew from the same state would be.
  const fresh = () => page.evaluate(() => {
    const made = document.createElement('template');
    made.innerHTML = currentView().html();
    return made.innerHTML;
  });
  const drawn = () => page.$eval('#body', (e) => e.innerHTML);
  await page.keyboard.type('ph');
  await settle(page);
  await page.evaluate(() => { window.__sub = document.querySelector('#body .row .ss'); });
  await page.keyboard.type('ot');
  await settle(page);
  assert.ok(await page.evaluate((text) => __sub.isConnected && __sub.textContent.startsWith(text), long), 'the long second line is the same element');
  assert.equal(await page.$eval('#body .row .tt', (e) => e.innerHTML), '<mark>phot</mark>o.png');
  // A row another row pushes down, or that moves up as rows above it go, keeps its elements too.
  await page.keyboard.type('o');
  await settle(page);
  assert.ok(await page.evaluate(() => __sub.isConnected && document.querySelectorAll('#body .row .ss')[1] === __sub), 'pushed down');
  assert.equal(await drawn(), await fresh());
  await page.keyboard.press('Backspace');
  await settle(page);
  assert.ok(await page.evaluate(() => __sub.isConnected && document.querySelector('#body .row .ss') === __sub), 'moved up');
  for (const text of ['pho', 'phot', 'ph', 'phar', '', 'ph']) {
    await page.fill('#q', text);
    await settle(page);
    assert.equal(await drawn(), await fresh(), text);
  }

  await page.fill('#q', 'p');
  await settle(page);
  await page.$eval('#list', (e) => { e.scrollTop = 300; });
  await page.keyboard.type('a');
  await settle(page);
  assert.equal(await page.$eval('#list', (e) => e.scrollTop), 0, 'a scrolled list is drawn anew, at its top');
  assert.equal(await drawn(), await fresh());
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('recents: one entry per thing, newest first, at most five; unreadable storage reads as empty', async () => {
  const files = ['a', 'b', 'c', 'd', 'e', 'f'].map((n) => hit(n + '.png', { location: 'Images' }));
  const hits = Object.fromEntries(files.map((f) => [f.name, [f]]));
  const page = await openShown({ hits }, { storage: { recents: '{not json', appCounts: '[1, 2]' } });
  assert.deepEqual(await ui.groups(page), []);
  const open = async (name) => {
    await ui.show(page);
    await page.keyboard.type(name);
    await page.keyboard.press('Enter');
  };
  await open('a.png');
  await open('b.png');
  await open('a.png');
  assert.deepEqual((await stored(page, 'recents')).map((e) => e.name), ['a.png', 'b.png']);
  assert.deepEqual(Object.keys((await stored(page, 'recents'))[0]),
    ['ts', 'type', 'key', 'path', 'name', 'location', 'kind']);
  for (const n of ['c', 'd', 'e', 'f']) await open(n + '.png');
  assert.deepEqual((await stored(page, 'recents')).map((e) => e.name), ['f.png', 'e.png', 'd.png', 'c.png', 'a.png']);
  await ui.show(page);
  assert.deepEqual(await ui.groups(page), ['Récents']);
  assert.equal(await ui.text(page, '.row .ss'), 'Images');
  await page.keyboard.press('Enter');
  assert.deepEqual((await ui.calls(page, 'open_path')).at(-1), { path: '/home/u/f.png' });
  assert.equal((await ui.calls(page, 'hide_bar')).length, 8);
  await page.close();
});

test('a recent note that was deleted does nothing', async () => {
  const recent = JSON.stringify([{ ts: 1, type: 'note', key: 'gone', name: 'Perso › Vieille' }]);
  const page = await openShown({}, { storage: { recents: recent } });
  assert.deepEqual(await ui.titles(page), ['Perso › Vieille']);
  await page.keyboard.press('Enter');
  assert.equal(await ui.view(page), 'main');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('applications rank by score plus launches, the bonus capped at five launches', async () => {
  const a = hit('Éditeur', { kind: 'app', path: 'app:a', score: 60 });
  const b = hit('Édition', { kind: 'app', path: 'app:b', score: 40 });
  const page = await openShown({ hits: { ed: [a, b] } }, { storage: { appCounts: JSON.stringify({ 'app:b': 9 }) } });
  await page.keyboard.type('ed');
  assert.deepEqual(await ui.titles(page).then((t) => t.slice(0, 2)), ['Édition', 'Éditeur']);
  assert.equal(await ui.text(page, '.row .ss'), 'Application · lancée 9 fois');
  await page.evaluate(() => { __bridge.hits.edi = [{ ...__bridge.hits.ed[0], score: 71 }, __bridge.hits.ed[1]]; });
  await page.keyboard.type('i');
  assert.deepEqual(await ui.titles(page).then((t) => t.slice(0, 2)), ['Éditeur', 'Édition']);
  await page.keyboard.press('Enter');
  assert.deepEqual(await stored(page, 'appCounts'), { 'app:b': 9, 'app:a': 1 });
  assert.equal((await stored(page, 'recents'))[0].location, 'Application');
  await page.close();
});

test('at most four applications are listed', async () => {
  const apps = [1, 2, 3, 4, 5].map((i) => hit('App' + i, { kind: 'app', path: 'app:' + i, score: 90 - i }));
  const page = await openShown({ hits: { app: apps } });
  await page.keyboard.type('app');
  assert.deepEqual((await ui.titles(page)).slice(0, 5), ['App1', 'App2', 'App3', 'App4', 'Enregistrer dans Notes']);
  await page.close();
});

test('note rows: titles without limit, then bodies and entries while fewer than six', async () => {
  const many = [1, 2, 3, 4, 5, 6, 7].map((i) => note('m' + i, { title: 'Lait ' + i }));
  const page = await openShown({
    items: [
      ...many,
      note('j', { title: 'Journal', kind: 'text', body: 'intro\n## Lait d’avoine\nfin' }),
      note('c', { title: 'Courses', theme: 'Perso', pinned: true }),
      entry('e1', 'c', 'lait'),
    ],
  });
  await page.keyboard.type('lait');
  assert.equal((await ui.titles(page)).filter((t) => t.startsWith('Lait ')).length, 7);
  assert.ok(!(await ui.titles(page)).includes('Lait d’avoine'));

  await page.evaluate(() => { __bridge.items = __bridge.items.filter((it) => !it.id.startsWith('m')); });
  await ui.show(page);
  await page.keyboard.type('lait');
  const rows = await page.$$eval('#body .row', (els) => els.map((e) => [e.querySelector('.tt').textContent, e.querySelector('.ss')?.textContent]));
  assert.deepEqual(rows.slice(0, 2), [['Lait d’avoine', 'Dans Général › Journal'], ['lait', 'Dans Perso › Courses']]);
  assert.deepEqual(await ui.groups(page), ['Notes', 'Avec ce texte']);

  await page.fill('#q', 'perso');
  await settle(page);
  const pinned = '#body .row:has(.badge)';
  assert.deepEqual(await page.$eval(pinned, (e) => [e.querySelector('.tt').textContent, e.querySelector('.ss').textContent,
    e.querySelector('.badge').textContent]), ['Courses', 'Perso · Liste · 0/1 cochés', 'Épinglée']);
  await page.click(pinned);
  assert.deepEqual(await page.evaluate(() => [S.view, S.noteId, S.pickMode]), ['note', 'c', 'open']);
  assert.deepEqual((await stored(page, 'recents'))[0], { ts: NOW, type: 'note', key: 'c', name: 'Perso › Courses' });
  await page.close();
});

test('actions on the text: phone message, shared clipboard, link and web search', async () => {
  const page = await openShown();
  const run = async (text, title) => {
    await ui.show(page);
    await page.fill('#q', text);
    await settle(page);
    const i = (await ui.titles(page)).indexOf(title);
    assert.ok(i >= 0, title + ' for ' + text);
    await page.evaluate((i) => runRow(S.flat[i]), i);
    await settle(page);
  };
  await run('rappeler Paul', 'Envoyer sur le téléphone');
  assert.deepEqual((await ui.calls(page, 'item_put')).at(-1),
    { kind: 'message', id: null, data: { to: 'phone', text: 'rappeler Paul', from: 'PC Test' }, deleted: false });
  assert.equal(await ui.text(page, '#body h2'), 'Envoyé vers le téléphone');
  assert.equal(await ui.text(page, '#body p'), '« rappeler Paul » · il arrivera quand l’appli Android sera prête');

  await run('code 4512', 'Copier dans le presse-papiers partagé');
  assert.deepEqual((await ui.calls(page, 'copy_text')).at(-1), { text: 'code 4512' });
  assert.deepEqual((await ui.calls(page, 'item_put')).at(-1),
    { kind: 'clip', id: 'latest', data: { text: 'code 4512', from: 'PC Test' }, deleted: false });
  assert.equal(await ui.text(page, '#body h2'), 'Copié dans le presse-papiers partagé');

  const urls = [
    ['WWW.exemple.fr/a?b=1', 'Ouvrir le lien', 'https://WWW.exemple.fr/a?b=1'],
    ['http://intra', 'Ouvrir le lien', 'http://intra'],
    ['https://a.fr b', 'Rechercher sur le web', 'https://duckduckgo.com/?q=https%3A%2F%2Fa.fr%20b'],
    ["café & co (l'ami)!", 'Rechercher sur le web', "https://duckduckgo.com/?q=caf%C3%A9%20%26%20co%20(l'ami)!"],
  ];
  for (const [text, title, url] of urls) {
    await run(text, title);
    assert.deepEqual((await ui.calls(page, 'open_url')).at(-1), { url }, text);
  }
  assert.equal((await ui.calls(page, 'hide_bar')).length, urls.length);

  // A refused command inside a row leaves the view as it was, silently.
  await page.evaluate(() => { __bridge.fail.copy_text = 'presse-papiers occupé'; });
  await run('texte', 'Copier dans le presse-papiers partagé');
  assert.equal(await ui.view(page), 'main');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a failed opening says so and stays open', async () => {
  const page = await openShown({ hits: { doc: [hit('doc.txt')] }, fail: { open_path: 'Fichier introuvable' } });
  await page.keyboard.type('doc');
  await page.keyboard.press('Enter');
  assert.deepEqual([await ui.text(page, '#body h2'), await ui.text(page, '#body p')], ['Impossible d’ouvrir', 'Fichier introuvable']);
  assert.equal(await stored(page, 'recents'), null);
  await page.close();
});

test('real icons are fetched once per path and only pictures are shown', async () => {
  const png = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
  const hits = { pic: [hit('a.png'), hit('b.png'), hit('c.png')] };
  const icons = { '/home/u/a.png': png, '/home/u/b.png': 'javascript:alert(1)' };
  const page = await openShown({ hits, icons, fail: {} });
  await page.keyboard.type('pic');
  await settle(page);
  const shown = () => page.$$eval('#body .ic', (els) => els.map((e) => (e.querySelector('img') ? 'img' : e.querySelector('.glyph') ? 'svg' : '?')));
  assert.deepEqual((await shown()).slice(0, 3), ['img', 'svg', 'svg']);
  await page.keyboard.press('ArrowDown'); // redraws: the cached picture is drawn at once
  assert.deepEqual((await shown()).slice(0, 3), ['img', 'svg', 'svg']);
  assert.deepEqual((await ui.calls(page, 'file_icon')).map((a) => a.path), ['/home/u/a.png', '/home/u/b.png', '/home/u/c.png']);
  await page.close();

  const failing = await openShown({ hits, fail: { file_icon: 'échec' } });
  await failing.keyboard.type('pic');
  await settle(failing);
  await failing.keyboard.press('ArrowDown');
  await settle(failing);
  assert.equal((await ui.calls(failing, 'file_icon')).length, 3, 'a failed path is never asked again');
  await failing.close();
});

test('markup in notes, file hits, settings and native texts is shown as text', async () => {
  const evil = '<img src=x onerror="window.__pwned=1">';
  const page = await openShown({
    items: [note('n1', { title: 'note ' + evil, theme: evil }), entry('e1', 'n1', 'entrée ' + evil)],
    hits: { note: [hit('note ' + evil, { location: evil, related: evil, kind: 'app', path: evil })] },
    settingsView: { ...fixture().settingsView, settings: { ...fixture().settingsView.settings, hotkey: evil, device_name: evil } },
    fail: { launch_app: evil },
  });
  await page.keyboard.type('note');
  await settle(page);
  const body = await ui.text(page, '#body');
  assert.ok(body.includes('note ' + evil) && body.includes(evil + ' · Liste · 0/1 cochés'), body);
  await page.keyboard.press('Enter');
  assert.equal(await ui.text(page, '#body p'), evil);
  await ui.show(page, 'main');
  await page.keyboard.type('> ');
  await page.evaluate(() => go('pick', { pickMode: 'save', idea: '<b>gras</b>', filter: '' }));
  assert.match(await ui.text(page, '#ctx'), /« <b>gras<\/b> »/);
  assert.equal(await page.$$eval('#bar img', (els) => els.length), 0);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a list drawn in a window not yet grown to it leaves the panel in place; a kept selection is scrolled to', async () => {
  const many = Array.from({ length: 30 }, (_, i) => note('m' + i, { title: 'Lait ' + i }));
  const page = await openShown({ items: many });
  await page.setViewportSize({ width: 780, height: 120 }); // the window of the empty main view, before it grows
  await page.keyboard.type('lait');
  assert.equal(await ui.selected(page), (await ui.titles(page))[0]);
  assert.equal(await page.evaluate(() => document.scrollingElement.scrollTop), 0, 'the panel does not move up');
  await page.setViewportSize({ width: 780, height: 600 });
  await page.keyboard.press('ArrowUp'); // the last row, at the end of the list
  await page.evaluate(() => __bridge.emit('items-changed', null));
  await page.waitForFunction(() => S.flat.length === 35 && document.querySelector('#body .row.sel'));
  assert.equal(await ui.selected(page), 'Rechercher sur le web');
  const inView = await page.$eval('#body .row.sel', (row) => {
    const r = row.getBoundingClientRect();
    const l = document.getElementById('list').getBoundingClientRect();
    return r.top >= l.top && r.bottom <= l.bottom;
  });
  assert.equal(inView, true, 'the redrawn list shows the selected row');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a long list draws its first rows, the rest as it scrolls; the arrows reach every row', async () => {
  const many = Array.from({ length: 60 }, (_, i) => note('m' + i, { title: 'Lait ' + i }));
  const page = await openShown({ items: many });
  await page.keyboard.type('lait');
  const drawn = () => page.$$eval('#body .row', (els) => els.length);
  assert.equal(await page.evaluate(() => S.flat.length), 65, 'all 60 notes and the 5 actions are listed');
  const first = await drawn();
  assert.ok(first >= 8 && first < 65, `${first} rows drawn at first`);
  // Arrow up from the first row wraps to the last one, drawn and scrolled into view.
  await page.keyboard.press('ArrowUp');
  assert.equal(await ui.selected(page), 'Rechercher sur le web');
  assert.equal(await drawn(), 65);
  const inView = await page.$eval('#body .row.sel', (row) => {
    const r = row.getBoundingClientRect();
    const l = document.getElementById('list').getBoundingClientRect();
    return r.top >= l.top && r.bottom <= l.bottom;
  });
  assert.equal(inView, true);
  assert.equal(await page.evaluate(() => document.querySelectorAll('#body .row.sel').length), 1);

  // Scrolling down draws the next rows until all are there.
  await page.fill('#q', 'lait ');
  assert.ok((await drawn()) < 65);
  await page.waitForFunction(() => {
    const list = document.getElementById('list');
    list.scrollTop = list.scrollHeight; // each scroll near the end draws more
    return list.querySelectorAll('.row').length === 65;
  }, null, { polling: 20 });
  const numbers = await page.$$eval('#body .row', (els) => els.map((e) => Number(e.dataset.i)));
  assert.deepEqual(numbers, Array.from({ length: 65 }, (_, i) => i), 'every row once, in order');
  await page.close();
});
