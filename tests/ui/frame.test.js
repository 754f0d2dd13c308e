// The page's frame: views, keys of the query box, footer, window size and native events.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { setup, settle, ui } = require('./harness');
const { NOW, fixture, settingsView, reminder, hit, note } = require('./fixtures');

const env = setup(test);

const openShown = env.openShown;

test('Escape empties the query, then hides the bar', async () => {
  const page = await openShown();
  await page.keyboard.type('abc');
  await page.keyboard.press('Escape');
  assert.equal(await page.inputValue('#q'), '');
  assert.equal(await ui.view(page), 'main');
  assert.equal((await ui.calls(page, 'hide_bar')).length, 0);
  await page.keyboard.press('Escape');
  assert.equal((await ui.calls(page, 'hide_bar')).length, 1);
  await page.close();
});

test('Escape in the pick view in save mode brings the idea back', async () => {
  const page = await openShown();
  await page.keyboard.type('acheter du pain');
  assert.equal(await ui.selected(page), 'Enregistrer dans Notes');
  await page.keyboard.press('Enter');
  assert.equal(await ui.view(page), 'pick');
  assert.equal(await ui.text(page, '#chip'), 'Notes ›');
  assert.equal(await ui.text(page, '#ctx'), '← RetourEnregistrer « acheter du pain » dans…');
  assert.equal(await page.getAttribute('#q', 'placeholder'), 'Choisir une note ou en créer une…');
  await page.keyboard.press('Escape');
  assert.equal(await ui.view(page), 'main');
  assert.equal(await page.inputValue('#q'), 'acheter du pain');
  assert.equal(await page.isHidden('#ctx'), true);
  await page.close();
});

test('bar-show picks the view and reloads items, settings and status', async () => {
  const page = await env.open({ fixture: fixture() });
  await ui.show(page, 'welcome'); // a token is stored
  assert.equal(await ui.view(page), 'main');

  const noToken = await env.open({ fixture: fixture({ settingsView: settingsView({ token: '', hotkey: 'Ctrl+Alt+Space' }) }) });
  await ui.show(noToken, 'welcome');
  assert.equal(await ui.view(noToken), 'welcome');
  assert.match(await ui.text(noToken, '#body'), /Appuie sur Ctrl \+ Alt \+ Espace n’importe où pour ouvrir la barre\./);
  assert.equal(await ui.text(noToken, '#hk'), 'Ctrl + Alt + Espace');
  // Typing on the welcome panel leaves it for the main view and searches at once.
  await noToken.keyboard.type('c');
  assert.equal(await ui.view(noToken), 'main');
  assert.deepEqual(await ui.calls(noToken, 'search_files'), [{ query: 'c' }]);

  const before = (await ui.calls(page, 'items_list')).length;
  await ui.show(page, 'main');
  assert.equal((await ui.calls(page, 'items_list')).length, before + 3);
  await page.close();
  await noToken.close();
});

test('the welcome panel\'s buttons are reached with Tab and run with Enter', async () => {
  const page = await env.open({ fixture: fixture({ settingsView: settingsView({ token: '' }) }) });
  await ui.show(page, 'welcome');
  const focused = () => page.evaluate(() => document.activeElement.id || document.activeElement.textContent);
  assert.equal(await focused(), 'q');
  const stops = [];
  for (let i = 0; i < 3; i++) {
    await page.keyboard.press('Tab');
    stops.push(await focused());
  }
  assert.deepEqual(stops, ['Ouvrir les paramètres', 'Commencer', 'q']);
  await page.keyboard.press('Shift+Tab');
  assert.equal(await focused(), 'Commencer');
  await page.keyboard.press('Enter');
  assert.equal(await ui.view(page), 'main');

  await ui.show(page, 'welcome');
  await page.keyboard.press('Enter'); // in the query box Enter runs nothing
  assert.equal(await ui.view(page), 'welcome');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  await settle(page);
  assert.equal(await ui.view(page), 'settings');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('keys typed while bar-show reloads are kept, the old query is not', async () => {
  const page = await openShown();
  await page.keyboard.type('ancien');
  await page.evaluate(() => { __bridge.focus(false); __bridge.hold.add('items_list'); }); // hidden with text in the box
  await page.evaluate(() => __bridge.emit('bar-show', 'main'));
  await page.keyboard.type('cv');
  await page.evaluate(() => { for (let i = 0; i < __bridge.held.length; i++) __bridge.release(i); });
  await settle(page);
  await page.waitForFunction(() => document.getElementById('q').value === 'cv');
  assert.equal(await ui.view(page), 'main');
  assert.deepEqual((await ui.calls(page, 'search_files')).at(-1), { query: 'cv' });

  // With nothing typed the box is emptied as before.
  await page.evaluate(() => { __bridge.hold.clear(); __bridge.focus(false); });
  await ui.show(page, 'main');
  assert.equal(await page.inputValue('#q'), '');
  await page.close();
});

test('keys that reach the box before the first bar-show of a hidden start are kept', async () => {
  // The native side focuses the box as it shows the bar: keys typed at once may come first.
  const page = await env.open({ fixture: fixture(), now: NOW });
  await page.focus('#q');
  await page.keyboard.type('abc');
  await ui.show(page, 'main');
  await page.waitForFunction(() => document.getElementById('q').value === 'abc');
  assert.deepEqual((await ui.calls(page, 'search_files')).at(-1), { query: 'abc' });
  await page.close();
});

test('a failed load ends bar-show without changing the view', async () => {
  const page = await openShown();
  await page.keyboard.type('abc');
  await page.evaluate(() => { __bridge.fail.items_list = 'base locale : verrouillée'; });
  await ui.show(page, 'main');
  assert.equal(await page.inputValue('#q'), 'abc');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('an unreadable store is shown in the footer, and the items read before stay', async () => {
  const fault = 'Base locale illisible : database disk image is malformed';
  const page = await openShown({ items: [note('n1', { title: 'Courses' })] });
  const status = () => page.$eval('#status', (e) => [e.className, e.querySelector('#status-t').textContent, e.title]);
  await page.keyboard.type('> mes notes');
  await page.keyboard.press('Enter');
  assert.deepEqual(await ui.titles(page), ['Courses', 'Nouvelle note…']);
  await page.evaluate((t) => { __bridge.fail.items_list = t; }, fault);
  await page.evaluate(() => __bridge.emit('items-changed', null));
  await settle(page);
  assert.deepEqual(await status(), ['status error', fault, fault]);
  await ui.show(page, 'main');
  assert.deepEqual(await status(), ['status error', fault, fault], 'bar-show says it again');
  assert.deepEqual(await page.evaluate(() => S.notes.map((n) => n.data.title)), ['Courses']);
  assert.deepEqual(await ui.titles(page), ['Courses', 'Nouvelle note…'], 'the view on screen stays');
  await page.evaluate(() => __bridge.emit('sync-status', { state: 'ok', message: '', last_ok: 2, pending: 0 }));
  assert.equal((await status())[1], fault, 'a sync status does not hide the fault');
  // Readable again: the footer shows the sync status once more.
  await page.evaluate(() => { delete __bridge.fail.items_list; __bridge.emit('items-changed', null); });
  await settle(page);
  assert.deepEqual(await status(), ['status ok', 'Synchronisé', '']);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('arrows wrap around the rows', async () => {
  const items = [1, 2, 3].map((i) => reminder('r' + i, 'rappel ' + i, NOW + i * 3600000));
  const page = await openShown({ items });
  await page.keyboard.type('> mes rappels');
  await page.keyboard.press('Enter');
  assert.deepEqual(await ui.titles(page), ['rappel 1', 'rappel 2', 'rappel 3']);
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  assert.equal(await ui.selected(page), 'rappel 3');
  await page.keyboard.press('ArrowDown');
  assert.equal(await ui.selected(page), 'rappel 1');
  await page.keyboard.press('ArrowUp');
  assert.equal(await ui.selected(page), 'rappel 3');
  await page.close();
});

test('the done view hides by itself after 1.6 s, at once on Enter, never once typing started', async () => {
  const page = await openShown();
  const copy = async () => {
    await page.fill('#q', 'texte');
    await page.evaluate(() => runRow(S.flat.find((r) => r.title.startsWith('Copier'))));
    await settle(page);
    assert.equal(await ui.view(page), 'done');
  };
  await copy();
  await page.clock.runFor(1590);
  assert.equal((await ui.calls(page, 'hide_bar')).length, 0);
  await page.clock.runFor(20);
  assert.equal((await ui.calls(page, 'hide_bar')).length, 1);

  await copy();
  await page.keyboard.press('Enter');
  assert.equal((await ui.calls(page, 'hide_bar')).length, 2);

  await copy();
  await page.keyboard.type('x');
  assert.equal(await ui.view(page), 'main');
  await page.clock.runFor(3000);
  assert.equal((await ui.calls(page, 'hide_bar')).length, 2);
  await page.close();
});

test('a failure shown in the done view stays open', async () => {
  const app = hit('Tableur', { kind: 'app', path: 'shell:AppsFolder\\calc' });
  const page = await openShown({ hits: { tab: [app] }, fail: { launch_app: 'Échec du lancement : <b>accès refusé</b>' } });
  await page.keyboard.type('tab');
  await page.keyboard.press('Enter');
  assert.equal(await ui.view(page), 'done');
  assert.equal(await ui.text(page, '#body h2'), 'Impossible de lancer Tableur');
  assert.equal(await ui.text(page, '#body p'), 'Échec du lancement : <b>accès refusé</b>');
  await page.clock.runFor(5000);
  assert.equal((await ui.calls(page, 'hide_bar')).length, 0);
  await page.close();
});

test('Ctrl+Enter reveals files and folders, launches applications', async () => {
  const folder = hit('Factures', { kind: 'folder' });
  const app = hit('Facturier', { kind: 'app', path: 'shell:AppsFolder\\fact' });
  const page = await openShown({ hits: { fact: [folder, app] } });
  await page.keyboard.type('fact');
  assert.deepEqual(await ui.groups(page), ['Applications', 'Fichiers sur ce PC', 'Avec ce texte']);
  assert.match(await ui.text(page, '#hints'), /Entrée lancer l’appli/);
  await page.keyboard.press('Control+Enter');
  assert.deepEqual(await ui.calls(page, 'launch_app'), [{ path: app.path }]);

  await ui.show(page);
  await page.keyboard.type('fact');
  await page.keyboard.press('ArrowDown');
  assert.match(await ui.text(page, '#hints'), /Entrée ouvrir · Ctrl\+Entrée dossier/);
  await page.keyboard.press('Control+Enter');
  assert.deepEqual(await ui.calls(page, 'reveal_path'), [{ path: folder.path }]);
  assert.equal((await ui.calls(page, 'hide_bar')).length, 2);
  assert.equal((await ui.calls(page, 'open_path')).length, 0);

  // A refused reveal leaves the bar open.
  await page.evaluate(() => { __bridge.fail.reveal_path = 'introuvable'; });
  await page.keyboard.press('Control+Enter');
  assert.equal((await ui.calls(page, 'hide_bar')).length, 2);
  await page.close();
});

test('footer status texts', async () => {
  const page = await openShown({ fail: { sync_status: 'pas encore' } });
  await page.focus('#q');
  await page.keyboard.type('a');
  const status = () => page.$eval('#status', (e) => [e.className, e.querySelector('#status-t').textContent, e.title]);
  assert.deepEqual(await status(), ['status', 'Démarrage…', '']);
  const cases = [
    [{ state: 'ok', message: 'À jour', last_ok: 1, pending: 3 }, ['status ok', 'Synchronisé · 3 en attente', 'À jour']],
    [{ state: 'ok', message: '', last_ok: 1, pending: 0 }, ['status ok', 'Synchronisé', '']],
    [{ state: 'error', message: 'Serveur injoignable : <img src=x onerror=alert(1)>', last_ok: 0, pending: 0 },
      ['status error', 'Hors ligne', 'Serveur injoignable : <img src=x onerror=alert(1)>']],
    [{ state: 'error', message: '', last_ok: 0, pending: 2 }, ['status error', 'Hors ligne · 2 en attente', '']],
    [{ state: 'local', message: 'Pas de serveur', last_ok: 0, pending: 4 }, ['status local', 'Local uniquement', 'Pas de serveur']],
    [{ state: '', message: '', last_ok: 0, pending: 0 }, ['status', 'Synchronisation…', '']],
  ];
  for (const [payload, want] of cases) {
    await page.evaluate((p) => __bridge.emit('sync-status', p), payload);
    assert.deepEqual(await status(), want, JSON.stringify(payload));
  }
  assert.equal(await page.$$eval('img', (els) => els.length), 0);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('toast confirms in the footer, then the status comes back', async () => {
  const page = await openShown();
  await page.evaluate(() => toast('Note renommée'));
  assert.equal(await ui.text(page, '#status-t'), '✓ Note renommée');
  assert.equal(await page.getAttribute('#status', 'class'), 'status ok');
  await page.clock.runFor(2300);
  assert.equal(await ui.text(page, '#status-t'), 'Synchronisé');
  await page.close();
});

test('the window follows the panel: 780 wide, panel height + 20, at most 900, once per frame', async () => {
  const page = await openShown();
  await page.clock.runFor(20);
  const panel = () => page.$eval('#bar', (e) => Math.ceil(e.getBoundingClientRect().height));
  const sizes = () => page.evaluate(() => __bridge.sizes);
  let last = (await sizes()).at(-1);
  assert.deepEqual(last, { width: 780, height: (await panel()) + 20, logical: true });

  await page.evaluate(() => __bridge.sizes.splice(0));
  await page.keyboard.type('dans 10 min'); // many redraws before the next frame
  await page.clock.runFor(20);
  assert.equal((await sizes()).length, 1);
  assert.deepEqual((await sizes())[0], { width: 780, height: (await panel()) + 20, logical: true });

  await page.evaluate(() => { document.getElementById('body').style.height = '2000px'; fit(); });
  await page.clock.runFor(20);
  assert.deepEqual((await sizes()).at(-1), { width: 780, height: 900, logical: true });
  await page.close();
});

test('losing the focus hides the bar, except in the settings view', async () => {
  const page = await openShown();
  await page.evaluate(() => __bridge.focus(true));
  assert.equal((await ui.calls(page, 'hide_bar')).length, 0);
  await page.evaluate(() => __bridge.focus(false));
  assert.equal((await ui.calls(page, 'hide_bar')).length, 1);
  await page.evaluate(() => { S.view = 'settings'; __bridge.focus(false); });
  assert.equal((await ui.calls(page, 'hide_bar')).length, 1);
  await page.close();
});

test('items-changed reloads and redraws, but never under a field being typed in', async () => {
  const page = await openShown();
  await page.evaluate((due) => {
    __bridge.items.push({ kind: 'reminder', id: 'r1', data: { text: 'dentiste', due_at: due, done: false }, updated_at: 5, deleted: false });
    __bridge.emit('items-changed', null);
  }, NOW + 3600000);
  await settle(page);
  assert.deepEqual(await ui.groups(page), ['Prochains rappels']);

  await page.keyboard.type('> nouvelle note');
  await page.keyboard.press('Enter');
  await page.clock.runFor(40);
  await page.keyboard.type('Courses');
  await page.evaluate(() => __bridge.emit('items-changed', null));
  await settle(page);
  assert.equal(await page.inputValue('#c-name'), 'Courses');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'c-name');
  await page.close();
});

test('the example buttons fill the query and search', async () => {
  const page = await openShown();
  await page.click('[data-tip="1250*12"]');
  assert.equal(await page.inputValue('#q'), '1250*12');
  assert.equal((await ui.titles(page))[0], '= 15000');
  await ui.show(page);
  await page.click('[data-tip="> "]');
  assert.equal(await page.inputValue('#q'), '> ');
  assert.deepEqual(await ui.groups(page), ['Commandes']);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'q');
  await page.close();
});

test('the keys keep working after a click, a redraw or Tab', async () => {
  const items = [1, 2, 3].map((i) => reminder('r' + i, 'rappel ' + i, NOW + i * 3600000));
  const page = await openShown({ items });
  const focused = () => page.evaluate(() => {
    const a = document.activeElement;
    return a.id || (a.dataset.theme ? 'theme ' + a.dataset.theme : a.dataset.act);
  });
  // Tab stays on the query box: the rows answer the arrows, Enter runs the selected one.
  await page.keyboard.type('> mes');
  await page.keyboard.press('Tab');
  assert.equal(await focused(), 'q');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  assert.equal(await ui.view(page), 'reminders');

  // A click on a row finishes it; the arrows, Escape and a second Escape still answer.
  await page.click('#body .row');
  await settle(page);
  assert.deepEqual(await ui.titles(page), ['rappel 2', 'rappel 3']);
  assert.equal(await focused(), 'q');
  await page.keyboard.press('ArrowDown');
  assert.equal(await ui.selected(page), 'rappel 3', 'the row redrawn under the resting mouse does not take the selection');
  const [x, y] = await page.$eval('#body .row', (e) => { const r = e.getBoundingClientRect(); return [r.x + 30, r.y + 10]; });
  await page.mouse.move(x, y);
  assert.equal(await ui.selected(page), 'rappel 2', 'moving the mouse selects');
  await page.keyboard.press('Escape');
  assert.equal(await ui.view(page), 'main');
  await page.keyboard.press('Escape');
  assert.equal((await ui.calls(page, 'hide_bar')).length, 1);

  // A click outside any field leaves the keys where they were.
  await ui.show(page);
  await page.click('.foot');
  await page.keyboard.type('abc');
  assert.equal(await page.inputValue('#q'), 'abc');
  await page.evaluate(() => document.activeElement.blur()); // keys that reach no field go to the box
  await page.keyboard.type('d');
  assert.equal(await page.inputValue('#q'), 'abcd');
  await page.keyboard.press('Escape');
  assert.equal(await page.inputValue('#q'), '');

  // In the create view a click on a theme leaves the keys in the name field. Tab goes round the
  // view's controls; one chosen from the keyboard keeps the keys, and Escape on it goes back.
  await page.fill('#q', '> nouvelle note');
  await page.keyboard.press('Enter');
  await page.clock.runFor(40);
  await page.click('[data-theme="Perso"]');
  assert.equal(await focused(), 'c-name');
  await page.keyboard.press('Tab');
  assert.equal(await focused(), 'theme Projets');
  await page.keyboard.press('Enter');
  assert.deepEqual([await page.evaluate(() => S.newTheme), await focused()], ['Projets', 'theme Projets']);
  await page.keyboard.press('Shift+Tab');
  assert.equal(await focused(), 'c-name');
  for (const expected of ['back', 'q', 'create']) {
    await page.keyboard.press('Shift+Tab');
    assert.equal(await focused(), expected, 'Tab goes round within the panel');
  }
  await page.keyboard.press('Escape');
  assert.equal(await ui.view(page), 'pick');
  assert.equal(await focused(), 'q');
  await page.close();
});
