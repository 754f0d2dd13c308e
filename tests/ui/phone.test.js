// Phone mirroring in the page: the "Téléphone" group and command, one start at a time with its
// progress in the done view, the failures, and the settings form when no phone is paired.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { setup, settle, ui } = require('./harness');
const { hit } = require('./fixtures');

const env = setup(test);
const TITLE = 'Afficher l’écran du téléphone';
const done = async (page) => [await ui.text(page, '#body h2'), await ui.text(page, '#body p')];

test('the "Téléphone" group answers the phone\'s words from three characters on', async () => {
  const page = await env.openShown({ hits: { phone: [hit('Phone', { kind: 'app', path: 'shell:AppsFolder\\phone' })] } });
  const cases = [
    ['tel', true], ['TÉLÉ', true], ['phone', true], ['écran', true], ['ecran tel', true], ['scr', true],
    ['dupli', true], ['miroir', true], ['te', false], ['telephones', false], ['ecrans', false], ['tel 2', false],
  ];
  for (const [text, shown] of cases) {
    await page.fill('#q', text);
    await settle(page);
    assert.equal((await ui.groups(page)).includes('Téléphone'), shown, text);
  }
  await page.fill('#q', 'phone');
  await settle(page);
  assert.deepEqual((await ui.groups(page)).slice(0, 2), ['Applications', 'Téléphone']);
  const row = await page.$$eval('#body .row', (rows) => rows.map((r) => r.textContent).find((t) => t.includes('Duplication')));
  assert.equal(row, TITLE + 'Duplication sans fil · souris et clavier contrôlent le téléphoneAfficher ↵');
  await page.close();
});

test('the command list offers the phone screen, found by its words', async () => {
  const page = await env.openShown();
  await page.fill('#q', '>');
  const titles = await ui.titles(page);
  assert.equal(titles[titles.indexOf('Minuteur') + 1], TITLE);
  for (const text of ['> miroir', '> écran', '> dupliquer', '> téléphone affi']) {
    await page.fill('#q', text);
    assert.ok((await ui.titles(page)).includes(TITLE), text);
  }
  await page.fill('#q', '> miroir');
  assert.equal(await ui.text(page, '#body .row .ss'), 'Duplication sans fil, contrôle à la souris et au clavier');
  await page.close();
});

test('mirroring starts once, shows its progress, then the bar hides', async () => {
  const page = await env.openShown({ hold: ['phone_mirror'] });
  await page.keyboard.type('> miroir');
  await page.keyboard.press('Enter');
  await settle(page);
  assert.deepEqual(await done(page), ['Connexion au téléphone…', 'Recherche sur le Wi-Fi']);
  await page.evaluate(() => phoneMirror());
  assert.equal((await ui.calls(page, 'phone_mirror')).length, 1, 'a second start while busy does nothing');

  await page.evaluate(() => __bridge.emit('phone-progress', { label: 'Recherche du téléphone sur le Wi-Fi…' }));
  assert.deepEqual(await done(page), ['Connexion au téléphone…', 'Recherche du téléphone sur le Wi-Fi…']);
  await page.clock.runFor(5000);
  assert.equal((await ui.calls(page, 'hide_bar')).length, 0, 'no auto-hide while connecting');

  await page.evaluate(() => __bridge.release(0, 'Écran du téléphone ouvert'));
  await settle(page);
  assert.deepEqual(await done(page),
    ['Écran du téléphone ouvert', 'Souris et clavier contrôlent le téléphone · ferme la fenêtre pour arrêter']);
  assert.equal(await page.evaluate(() => S.phoneBusy), false);
  await page.clock.runFor(1700);
  assert.equal((await ui.calls(page, 'hide_bar')).length, 1);

  // Once done, a label that comes late changes nothing.
  await ui.show(page);
  await page.evaluate(() => __bridge.emit('phone-progress', { label: 'Installation…' }));
  assert.equal(await ui.view(page), 'main');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a failed start stays on screen with its text', async () => {
  const page = await env.openShown({ fail: { phone_mirror: 'Téléphone introuvable : active « Débogage sans fil »' } });
  await page.fill('#q', 'phone');
  await settle(page);
  await page.click('#body .row:has-text("' + TITLE + '")');
  await settle(page);
  assert.deepEqual(await done(page), ['Duplication impossible', 'Téléphone introuvable : active « Débogage sans fil »']);
  await page.clock.runFor(5000);
  assert.equal((await ui.calls(page, 'hide_bar')).length, 0);
  assert.equal(await page.evaluate(() => S.phoneBusy), false);
  await page.close();
});

test('without a paired phone the settings form opens for the pairing', async () => {
  const page = await env.openShown({ fail: { phone_mirror: 'NOT_PAIRED' }, answers: { phone_status: { installed: true, paired: false, running: false } } });
  await page.fill('#q', 'téléphone');
  await settle(page);
  await page.keyboard.press('Enter');
  await settle(page);
  assert.equal(await ui.view(page), 'settings');
  assert.deepEqual(await page.$eval('#f-pmsg', (e) => [e.textContent, e.className]),
    ['Associe d’abord ton téléphone (une seule fois)', 'msg']);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'f-paddr');
  assert.equal(await page.evaluate(() => S.phoneBusy), false);

  // A progress label that comes while the form is open is the form's, not the done view's.
  await page.evaluate(() => __bridge.emit('phone-progress', { label: 'Installation…' }));
  assert.equal(await ui.view(page), 'settings');
  assert.deepEqual(page.errors, []);
  await page.close();
});
