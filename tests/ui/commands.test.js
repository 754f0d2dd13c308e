// The ">" command list and the calculator line.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { setup, settle, ui } = require('./harness');
const { NOW, settingsView } = require('./fixtures');

const env = setup(test);
const ALL = ['Paramètres', 'Mes notes', 'Nouvelle note', 'Mes rappels', 'Minuteur', 'Afficher l’écran du téléphone',
  'Envoyer le presse-papiers au téléphone',
  'Synchroniser maintenant', 'Réindexer les fichiers', 'Quitter Oskelt'];

const openShown = env.openShown;

test('commands are found by their words; digits are the timer\'s minutes', async () => {
  const page = await openShown();
  const cases = [
    ['>', ALL],
    ['> 10', ALL.map((t) => (t === 'Minuteur' ? 'Minuteur 10 min' : t))],
    ['> min 25', ['Minuteur 25 min']],
    ['>note', ['Mes notes', 'Nouvelle note']],
    ['> param', ['Paramètres']],
    ['> SYNCHRO', ['Synchroniser maintenant']],
    ['> rappels mes', ['Mes rappels']],
    ['> pizza', []],
  ];
  for (const [text, titles] of cases) {
    await page.fill('#q', text);
    assert.deepEqual(await ui.titles(page), titles, text);
  }
  assert.deepEqual(await ui.calls(page, 'search_files'), [], 'commands never search files');
  await page.fill('#q', '>');
  const subs = await page.$$eval('#body .row .ss', (els) => els.map((e) => e.textContent));
  assert.equal(subs[ALL.indexOf('Synchroniser maintenant')], 'Dernière synchro à 10:00');
  assert.equal(subs[ALL.indexOf('Réindexer les fichiers')], '12\u202f345 éléments indexés');
  assert.deepEqual(await page.$$eval('#body .row .hint', (els) => [...new Set(els.map((e) => e.textContent))]), ['Lancer ↵']);
  await page.close();
});

test('a count of 0 or 1 takes its unit in the singular', async () => {
  const rows = [[0, '0 élément indexé'], [1, '1 élément indexé'], [2, '2 éléments indexés']];
  for (const [count, sub] of rows) {
    const page = await openShown({ settingsView: { ...settingsView(), index_count: count } });
    await page.fill('#q', '> 1');
    const subs = await page.$$eval('#body .row .ss', (els) => els.map((e) => e.textContent));
    assert.equal(subs[ALL.indexOf('Réindexer les fichiers')], sub);
    assert.equal(subs[ALL.indexOf('Minuteur')], 'Notification dans 1 minute');
    const words = await page.evaluate(() => ['', 'un', 'un deux'].map((body) => noteInfo({ data: { kind: 'text', body } })));
    assert.deepEqual(words, ['0 mot', '1 mot', '2 mots']);
    await page.close();
  }
});

test('the timer row without minutes asks for them', async () => {
  const page = await openShown();
  await page.keyboard.type('> minuteur');
  await page.keyboard.press('Enter');
  assert.equal(await page.inputValue('#q'), '> minuteur ');
  assert.deepEqual(await ui.titles(page), ['Minuteur']);
  assert.equal(await ui.text(page, '#body .row .ss'), 'Tape par exemple : > minuteur 25');
  await page.keyboard.type('5');
  await page.keyboard.press('Enter');
  await settle(page);
  assert.equal((await ui.calls(page, 'item_put'))[0].data.due_at, NOW + 5 * 60000);
  await page.close();
});

test('sending the clipboard to the phone', async () => {
  const page = await openShown();
  const run = async () => {
    await ui.show(page);
    await page.keyboard.type('> presse');
    await page.keyboard.press('Enter');
    await settle(page);
  };
  await run();
  assert.deepEqual([await ui.text(page, '#body h2'), await ui.text(page, '#body p')], ['Presse-papiers vide', 'Copie d’abord un texte']);
  await page.clock.runFor(1700);
  assert.equal((await ui.calls(page, 'hide_bar')).length, 1);

  const long = 'x'.repeat(60);
  await page.evaluate((t) => { __bridge.clipboard = t; }, long);
  await run();
  assert.deepEqual((await ui.calls(page, 'item_put'))[0].data, { to: 'phone', text: long, from: 'PC Test' });
  assert.equal(await ui.text(page, '#body p'), 'x'.repeat(47) + '… · il arrivera quand l’appli Android sera prête');
  await page.close();
});

test('sync, re-index and quit', async () => {
  const page = await openShown();
  const run = async (words) => {
    await ui.show(page);
    await page.keyboard.type('> ' + words);
    await page.keyboard.press('Enter');
    await settle(page);
  };
  await run('synchro');
  assert.equal((await ui.calls(page, 'sync_now')).length, 1);
  assert.deepEqual([await ui.text(page, '#body h2'), await ui.text(page, '#body p')], ['Synchronisation lancée', 'Synchronisé sur tes appareils']);
  await run('réindexer');
  assert.deepEqual([await ui.text(page, '#body h2'), await ui.text(page, '#body p')], ['Réindexation lancée', 'Prend quelques secondes en arrière-plan']);
  await run('quitter');
  assert.equal((await ui.calls(page, 'quit_app')).length, 1);

  await page.evaluate(() => { __bridge.fail.sync_now = 'déjà en cours'; });
  await run('synchro');
  assert.equal(await ui.view(page), 'main');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the calculator reads a grammar and shows French numbers', async () => {
  const page = await openShown();
  const deep = '('.repeat(50000) + '1' + ')'.repeat(50000) + '+1';
  const cases = [
    ['1250*12', '= 15000'], ['2,5x4', '= 10'], ['2 × 3', '= 6'], ['10/3', '= 3,333333'], ['2^0,5', '= 1,414214'],
    ['0,1+0,2', '= 0,3'], ['7 % 3', '= 1'], ['7.5 % 2', '= 1,5'], ['-7 % 3', '= -1'], ['2^3^2', '= 512'],
    ['2^-2', '= 0,25'], ['(-2)^2', '= 4'], ['-(2^2)', '= -4'], ['1+ +2', '= 3'], ['--2*1', '= 2'], ['.5+1,', '= 1,5'],
    ['1/3*3', '= 1'], ['-0*1', '= 0'], ['0,0000004+0', '= 0'], ['10^21', '= 1e+21'], ['2^70', '= 1,1805916207174113e+21'],
    ['9^300*9^20', '= ' + String(9 ** 300 * 9 ** 20).replace('.', ',')], ['(((1)))+1', '= 2'],
    // refused: no row
    ['12', null], ['3x', null], ['1/0', null], ['0/0', null], ['5 % 0', null], ['2^1024', null],
    ['-2^2', null], ['2^-2^2', null], ['2(3)', null], ['(1)(2)', null], ['()+1', null], ['(1+2', null],
    ['1+2)', null], ['1.2.3+1', null], ['.+1', null], ['1 2+3', null], ['3X2', null], ['1e3+1', null],
    ['2**3', null], ['+', null],
  ];
  for (const [text, title] of cases) {
    assert.equal(await page.evaluate((t) => calcRow(t)?.title ?? null, text), title, text);
  }
  assert.equal(await page.evaluate((t) => calcRow(t), deep), null, 'nesting deeper than the stack is refused');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the calculator row copies its result', async () => {
  const page = await openShown();
  await page.keyboard.type('2x');
  assert.ok(!(await ui.groups(page)).includes('Calcul'));
  await page.keyboard.type('4,5');
  assert.deepEqual(await ui.groups(page), ['Calcul', 'Avec ce texte']);
  assert.equal(await ui.text(page, '#body .row .ss'), '2x4,5 · Entrée pour copier le résultat');
  await page.keyboard.press('Enter');
  await settle(page);
  assert.deepEqual(await ui.calls(page, 'copy_text'), [{ text: '9' }]);
  assert.deepEqual([await ui.text(page, '#body h2'), await ui.text(page, '#body p')], ['Résultat copié : 9', '']);
  await page.close();
});
