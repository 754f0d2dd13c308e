// Dictation in the page: the microphone button and Ctrl+D, the recording's signs and level
// meter, the stop by the native side, Enter or 90 s, and the text put in at the caret.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { setup, settle, ui } = require('./harness');

const env = setup(test);

// The bar with dictation_stop held back until the test answers it.
const openDictating = (over = {}) => env.openShown({ hold: ['dictation_stop'], ...over });
const emit = (page, event, payload) => page.evaluate(([e, p]) => __bridge.emit(e, p), [event, payload]);
const answerStop = async (page, text) => {
  await page.evaluate((t) => __bridge.release(__bridge.held.findIndex((c) => c.cmd === 'dictation_stop'), t), text);
  await settle(page);
};
const signs = (page) => page.evaluate(() => ({
  state: dictationState(),
  mic: document.getElementById('mic').className,
  label: document.getElementById('mic').getAttribute('aria-label'),
  wave: !document.getElementById('wave').hidden,
  placeholder: document.getElementById('q').placeholder,
  hints: document.getElementById('hints').textContent,
}));

test('Ctrl+D records, Enter transcribes, and the text joins the typed word with one blank', async () => {
  const page = await openDictating();
  await page.keyboard.type('rappeler');
  await page.keyboard.press('Control+d');
  await settle(page);
  assert.equal((await ui.calls(page, 'dictation_start')).length, 1);
  assert.deepEqual(await signs(page), {
    state: 'rec', mic: 'mic on', label: 'Arrêter et transcrire', wave: true,
    placeholder: 'Je t’écoute… (ça s’arrête tout seul quand tu te tais)',
    hints: 'V2.3Parle · clic sur le micro ou Entrée pour terminer · Échap annuler',
  });
  await page.keyboard.press('Enter');
  assert.deepEqual(await signs(page), {
    state: 'busy', mic: 'mic busy', label: 'Dicter au lieu d’écrire', wave: false,
    placeholder: 'Transcription…', hints: 'V2.3Transcription en cours…',
  });
  await emit(page, 'dictation-progress', { percent: 100, label: 'Chargement du modèle…' });
  assert.equal(await page.getAttribute('#q', 'placeholder'), 'Chargement du modèle…');
  assert.equal(await ui.text(page, '#hints'), 'V2.3Chargement du modèle…');
  await page.keyboard.press('Enter'); // nothing while transcribing
  assert.equal((await ui.calls(page, 'dictation_stop')).length, 1);

  const searchesBefore = (await ui.calls(page, 'search_files')).length;
  await answerStop(page, 'le garage');
  assert.equal(await page.inputValue('#q'), 'rappeler le garage');
  assert.equal(await page.evaluate(() => [q.selectionStart, document.activeElement === q]).then(String), '18,true');
  assert.deepEqual((await ui.calls(page, 'search_files')).slice(searchesBefore), [{ query: 'rappeler le garage' }]);
  assert.equal((await signs(page)).state, 'idle');
  assert.equal(await page.getAttribute('#q', 'placeholder'), 'Une idée, un fichier, une appli, une commande…');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('Blanks: none in an empty field or after white space, text goes in at the caret', async () => {
  for (const [typed, caret, said, expected] of [
    ['', 0, 'bonjour', 'bonjour'],
    ['note ', 5, 'demain', 'note demain'],
    ['acheter lait', 7, 'du pain et', 'acheter du pain et lait'],
  ]) {
    const page = await openDictating();
    await page.keyboard.type(typed);
    await page.evaluate((c) => q.setSelectionRange(c, c), caret);
    await page.click('#mic');
    await settle(page);
    assert.equal(await page.evaluate(() => document.activeElement === q), true, 'the button keeps the caret');
    await page.click('#mic');
    await answerStop(page, said);
    assert.equal(await page.inputValue('#q'), expected);
    await page.close();
  }
});

test('The native side stops it: autostop, and an empty text inserts nothing', async () => {
  const page = await openDictating();
  await page.keyboard.type('x');
  await page.keyboard.press('Control+D');
  await settle(page);
  await emit(page, 'dictation-autostop', null);
  await emit(page, 'dictation-autostop', null); // only one stop
  assert.equal((await ui.calls(page, 'dictation_stop')).length, 1);
  await answerStop(page, '');
  assert.equal(await page.inputValue('#q'), 'x');
  assert.equal(await ui.view(page), 'main');
  await page.close();
});

test('Ninety seconds of recording stop by themselves', async () => {
  const page = await openDictating();
  await page.keyboard.press('Control+d');
  await settle(page);
  await page.clock.runFor(89900);
  assert.equal((await ui.calls(page, 'dictation_stop')).length, 0);
  await page.clock.runFor(200);
  assert.equal((await ui.calls(page, 'dictation_stop')).length, 1);
  await page.close();
});

test('Escape cancels while recording and while transcribing; a late text still arrives', async () => {
  const page = await openDictating();
  await page.keyboard.type('abc');
  await page.keyboard.press('Control+d');
  await settle(page);
  await page.keyboard.press('Escape');
  assert.equal((await ui.calls(page, 'dictation_cancel')).length, 1);
  assert.equal((await signs(page)).state, 'idle');
  assert.equal(await page.inputValue('#q'), 'abc', 'Escape did not also empty the query');

  await page.keyboard.press('Control+d');
  await settle(page);
  await page.keyboard.press('Enter');
  await page.keyboard.press('Escape');
  assert.equal((await signs(page)).state, 'idle');
  assert.equal((await ui.calls(page, 'dictation_cancel')).length, 1, 'nothing left to cancel natively');
  await answerStop(page, 'def');
  assert.equal(await page.inputValue('#q'), 'abc def');
  await page.close();
});

test('A new recording keeps its state when an older transcription answers', async () => {
  const page = await openDictating();
  await page.keyboard.press('Control+d');
  await settle(page);
  await page.keyboard.press('Enter');
  await page.keyboard.press('Escape');
  await page.keyboard.press('Control+d');
  await settle(page);
  await answerStop(page, 'ancien');
  assert.equal((await signs(page)).state, 'rec');
  assert.equal(await page.inputValue('#q'), 'ancien');
  await page.close();
});

test('Losing the focus does not hide the bar while dictating; hiding cancels', async () => {
  const page = await openDictating();
  await page.keyboard.press('Control+d');
  await settle(page);
  await page.evaluate(() => __bridge.focus(false));
  assert.equal((await ui.calls(page, 'hide_bar')).length, 0);
  await page.keyboard.press('Enter');
  await page.evaluate(() => __bridge.focus(false));
  assert.equal((await ui.calls(page, 'hide_bar')).length, 0);
  await answerStop(page, 'fin');
  await page.evaluate(() => __bridge.focus(false));
  assert.equal((await ui.calls(page, 'hide_bar')).length, 1);

  await page.keyboard.press('Control+d');
  await settle(page);
  await page.evaluate(() => hide());
  assert.equal((await ui.calls(page, 'dictation_cancel')).length, 1);
  assert.equal((await signs(page)).state, 'idle');
  await page.close();
});

test('Failures open the done view without hiding', async () => {
  const page = await env.openShown({ fail: { dictation_start: 'Aucun micro trouvé' } });
  await page.keyboard.press('Control+d');
  await settle(page);
  assert.equal(await ui.view(page), 'done');
  assert.match(await ui.text(page, '#body'), /Micro indisponibleAucun micro trouvé/);
  assert.equal((await signs(page)).state, 'idle');
  await page.clock.runFor(3000);
  assert.equal((await ui.calls(page, 'hide_bar')).length, 0);
  await page.close();

  const stop = await env.openShown({ fail: { dictation_stop: 'Pas d\'enregistrement en cours' } });
  await stop.keyboard.press('Control+d');
  await settle(stop);
  await stop.keyboard.press('Enter');
  await settle(stop);
  assert.equal(await ui.view(stop), 'done');
  assert.match(await ui.text(stop, '#body'), /Dictée impossiblePas d'enregistrement en cours/);
  assert.equal((await signs(stop)).state, 'idle');
  await stop.close();
});

test('From the settings, reminders, done or welcome view it dictates into the main query box', async () => {
  for (const view of ['settings', 'reminders', 'done', 'welcome']) {
    const page = await openDictating();
    await page.evaluate((v) => go(v), view);
    await page.keyboard.press('Control+d');
    await settle(page);
    assert.equal(await ui.view(page), 'main', view);
    assert.equal(await page.evaluate(() => document.activeElement === q), true);
    await page.keyboard.press('Enter');
    await answerStop(page, 'texte');
    assert.equal(await page.inputValue('#q'), 'texte');
    await page.close();
  }
});

test('The create view dictates into its name field and keeps its panel', async () => {
  const page = await openDictating();
  await page.evaluate(() => openCreate('Courses'));
  await page.clock.runFor(40);
  await page.keyboard.press('End');
  await page.keyboard.press('Control+d');
  await settle(page);
  await page.keyboard.press('Enter');
  await answerStop(page, 'de la semaine');
  assert.equal(await ui.view(page), 'create');
  assert.equal(await page.inputValue('#c-name'), 'Courses de la semaine');
  assert.equal(await page.getAttribute('#q', 'placeholder'), 'Chercher une autre note, un fichier…');
  assert.equal(await ui.text(page, '#hints'), 'V2.3');
  await page.close();
});

test('Level bars stay between 0.15 and 1 whatever the level', async () => {
  const page = await openDictating();
  await page.keyboard.press('Control+d');
  await settle(page);
  for (const level of [0, null, 0.5, 7]) {
    await emit(page, 'dictation-level', level);
    const scales = await page.$$eval('#wave i', (bars) => bars.map((b) => Number(/scaleY\(([^)]+)\)/.exec(b.style.transform)[1])));
    assert.equal(scales.length, 4);
    for (const s of scales) assert.ok(s >= 0.15 && s <= 1, level + ': ' + s);
    if (level === 7) assert.equal(scales[1], 1, 'a level above 1 counts as 1 (the full bar)');
  }
  await page.close();
});

test('Pressing the microphone while transcribing does nothing', async () => {
  const page = await openDictating();
  await page.click('#mic');
  await settle(page);
  await page.click('#mic');
  await page.click('#mic');
  await settle(page);
  assert.equal((await ui.calls(page, 'dictation_stop')).length, 1);
  assert.equal((await ui.calls(page, 'dictation_start')).length, 1);
  await page.close();
});
