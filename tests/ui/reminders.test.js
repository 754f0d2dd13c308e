// Reminders and timers: creating them from the bar, the reminders view and "Prochains rappels".
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { setup, settle, ui } = require('./harness');
const { NOW, reminder } = require('./fixtures');

const env = setup(test);
const H = 3600000;

const openShown = env.openShown;
const runTitled = (page, title) => page.evaluate((t) => runRow(S.flat.find((r) => r.title === t)), title);

test('"demain 9h appeler le garage" as a reminder', async () => {
  const page = await openShown();
  await page.keyboard.type('demain 9h appeler le garage');
  assert.equal(await page.$eval('#body .row:has(.tt:text-is("Créer un rappel")) .ss', (e) => e.textContent),
    '« appeler le garage » · demain 9:00');
  await runTitled(page, 'Créer un rappel');
  await settle(page);
  const [put] = await ui.calls(page, 'item_put');
  assert.deepEqual(put, { kind: 'reminder', id: null, deleted: false,
    data: { text: 'appeler le garage', due_at: Date.parse('2025-03-11T09:00+01:00'), done: false } });
  assert.deepEqual(Object.keys(put.data), ['text', 'due_at', 'done']);
  assert.equal(await ui.text(page, '#body h2'), 'Rappel créé pour demain 9:00');
  assert.equal(await ui.text(page, '#body p'), '« appeler le garage »');
  await page.clock.runFor(1700);
  assert.equal((await ui.calls(page, 'hide_bar')).length, 1);
  await page.close();
});

test('"> minuteur 25" starts a timer, listed as such in the reminders view', async () => {
  const page = await openShown();
  await page.keyboard.type('> minuteur 25');
  assert.deepEqual(await ui.titles(page), ['Minuteur 25 min']);
  assert.equal(await ui.text(page, '#body .row .ss'), 'Notification dans 25 minutes');
  await page.keyboard.press('Enter');
  await settle(page);
  const [put] = await ui.calls(page, 'item_put');
  assert.deepEqual(put.data, { text: 'Minuteur de 25 min terminé', due_at: NOW + 25 * 60000, done: false, timer: true });
  assert.deepEqual([await ui.text(page, '#body h2'), await ui.text(page, '#body p')],
    ['Minuteur lancé : 25 min', 'Tu recevras une notification']);
  await page.keyboard.type('> mes rappels');
  await page.keyboard.press('Enter');
  assert.deepEqual([await ui.text(page, '#body .row .ss'), await page.$eval('#body .row .ic .glyph', (e) => e.classList.contains('i-clock'))],
    ["Minuteur · aujourd'hui 10:25", true]);
  await page.close();
});

test('the reminders view lists what is still to come; Enter, click and Delete finish', async () => {
  const page = await openShown({
    items: [
      reminder('late', 'en retard', NOW - H),
      reminder('r2', 'deux', NOW + 2 * H),
      reminder('r1', 'un', NOW + H, { extra: 'gardé' }),
      reminder('old', 'fini', NOW + 3 * H, { done: true }),
    ],
  });
  await page.keyboard.type('> mes rappels');
  await page.keyboard.press('Enter');
  assert.deepEqual([await ui.text(page, '#chip'), await ui.text(page, '#ctx'), await page.getAttribute('#q', 'placeholder')],
    ['Rappels ›', '← RetourTes rappels', '']);
  assert.deepEqual(await ui.groups(page), ['À venir · Entrée ou Suppr pour terminer']);
  assert.deepEqual(await ui.titles(page), ['en retard', 'un', 'deux']);

  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await settle(page);
  assert.deepEqual((await ui.calls(page, 'item_put'))[0],
    { kind: 'reminder', id: 'r1', deleted: false, data: { text: 'un', due_at: NOW + H, done: true, extra: 'gardé' } });
  assert.deepEqual(await ui.titles(page), ['en retard', 'deux']);

  await page.keyboard.type('x'); // typing does nothing here, but Delete now edits the text
  assert.deepEqual(await ui.titles(page), ['en retard', 'deux']);
  await page.keyboard.press('Delete');
  await page.keyboard.press('Backspace');
  await settle(page);
  assert.deepEqual(await ui.titles(page), ['en retard', 'deux']);
  await page.keyboard.press('Delete');
  await settle(page);
  assert.deepEqual(await ui.titles(page), ['deux']);

  await page.click('#body .row');
  await settle(page);
  assert.equal(await ui.text(page, '#body'), 'Aucun rappel à venir.');
  await page.close();
});

test('"Prochains rappels" shows the two earliest upcoming ones and opens the reminders view', async () => {
  const page = await openShown({
    items: [
      reminder('late', 'en retard', NOW - H),
      reminder('c', 'trois', NOW + 30 * H),
      reminder('a', 'un', NOW + H),
      reminder('b', 'deux', NOW + 2 * H, { timer: true }),
    ],
  });
  assert.deepEqual(await ui.groups(page), ['Prochains rappels']);
  assert.deepEqual(await page.$$eval('#body .row', (els) => els.map((e) => e.querySelector('.tt').textContent + ' | ' + e.querySelector('.ss').textContent)),
    ["un | Rappel · aujourd'hui 11:00", "deux | Rappel · aujourd'hui 12:00"]);
  await page.keyboard.press('Enter');
  assert.equal(await ui.view(page), 'reminders');
  await page.close();
});

test('a refused write creates nothing and leaves the view', async () => {
  const page = await openShown({ fail: { item_put: 'base locale : disque plein' } });
  await page.keyboard.type('demain 9h appeler le garage');
  await runTitled(page, 'Créer un rappel');
  await settle(page);
  assert.equal(await ui.view(page), 'main');
  assert.equal(await page.inputValue('#q'), 'demain 9h appeler le garage');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a row that writes runs once until it has answered, and again after', async () => {
  const page = await openShown({ hold: ['item_put'] });
  const answerAll = () => page.evaluate(() => { while (__bridge.held.length) __bridge.held.shift().resolve(null); });
  // A double Enter on "Créer un rappel" writes one reminder.
  await page.keyboard.type('demain 9h appeler le garage');
  await page.keyboard.press('ArrowDown');
  assert.equal(await ui.selected(page), 'Créer un rappel');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  assert.equal((await ui.calls(page, 'item_put')).length, 1);
  // A double click on the timer row starts one timer.
  await ui.show(page);
  await page.keyboard.type('> minuteur 5');
  await page.dblclick('#body .row');
  assert.equal((await ui.calls(page, 'item_put')).length, 2);
  // Once answered (here refused), the row runs again.
  await page.evaluate(() => { while (__bridge.held.length) __bridge.held.shift().reject('base locale : disque plein'); });
  await settle(page);
  await page.keyboard.press('Enter');
  assert.equal((await ui.calls(page, 'item_put')).length, 3);
  await answerAll();
  await settle(page);
  assert.equal(await ui.text(page, '#body h2'), 'Minuteur lancé : 5 min');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a due time beyond what a date holds gives no reminder or timer row', async () => {
  const page = await openShown();
  await page.keyboard.type('dans 99999999999 heures x');
  assert.ok(!(await ui.titles(page)).includes('Créer un rappel'));
  assert.equal(await page.evaluate(() => parseWhen('dans 99999999999 heures x').due), null);
  await page.fill('#q', '> min 99999999999999999999');
  assert.deepEqual(await ui.titles(page), []);
  // Long delays that a date still holds keep their rows.
  await page.fill('#q', 'dans 2000000000 heures x');
  assert.equal(await page.evaluate(() => parseWhen('dans 2000000000 heures x').due), NOW + 2e9 * 3600000);
  assert.ok((await ui.titles(page)).includes('Créer un rappel'));
  await page.fill('#q', '> min 99999999999');
  assert.deepEqual(await ui.titles(page), ['Minuteur 99999999999 min']);
  assert.doesNotMatch(await ui.text(page, '#body'), /NaN|undefined/);
  await page.close();
});

test('a stored due time no calendar can show reads as invalid; the row stays and finishes', async () => {
  const page = await openShown({
    items: [
      reminder('far', 'lointain', 1e20),
      reminder('past', 'ancien', -1e17, { timer: true }),
      reminder('huge', 'énorme', 6e24),
      reminder('ok', 'normal', NOW + H),
    ],
  });
  await page.keyboard.type('> mes rappels');
  await page.keyboard.press('Enter');
  const rows = await page.$$eval('#body .row', (els) => els.map((e) => e.querySelector('.ss').textContent));
  assert.deepEqual(rows, ['Minuteur · date invalide', "aujourd'hui 11:00", 'date invalide', 'date invalide']);
  await page.keyboard.press('Delete');
  await settle(page);
  assert.deepEqual((await ui.calls(page, 'item_put'))[0].data, { text: 'ancien', due_at: -1e17, done: true, timer: true });
  assert.deepEqual(page.errors, []);
  await page.close();
});
