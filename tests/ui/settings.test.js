// The settings form: its rows, reading and saving it, the live theme preview, the hotkey field,
// the server test and the phone rows; and pictures of it for review.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { setup, settle, ui, BUILD } = require('./harness');
const { fixture, settingsView, NOW } = require('./fixtures');

const env = setup(test);

// Until the phone's commands exist the program answers this for them.
const NO_PHONE = { phone_status: 'Command phone_status not found' };
const PAIRED = { installed: true, paired: true, running: false };

// The bar shown, then the settings form opened from the tray (bar-show "settings").
async function openForm(over = {}, options = {}) {
  const page = await env.openShown({ fail: { ...NO_PHONE }, ...over }, options);
  await ui.show(page, 'settings');
  await page.waitForSelector('#form');
  return page;
}

const click = (page, act, v) => page.click(`[data-act="${act}"]` + (v === undefined ? '' : `[data-v="${v}"]`));
const cssVar = (page, name) => page.evaluate((n) => getComputedStyle(document.documentElement).getPropertyValue('--' + n).trim(), name);
const msgOf = (page, id) => page.$eval('#' + id, (e) => ({ text: e.textContent, cls: e.className }));
const doneTexts = async (page) => [await ui.text(page, '#body h2'), await ui.text(page, '#body p')];

test('the form\'s rows, in order, with their texts and ids', async () => {
  const page = await openForm();
  assert.equal(await ui.view(page), 'settings');
  assert.equal(await ui.text(page, '#chip'), 'Paramètres');
  assert.equal(await page.$eval('#q', (e) => getComputedStyle(e).visibility), 'hidden');
  assert.match(await ui.text(page, '#hints'), /Échap pour revenir sans enregistrer$/);
  assert.deepEqual(await page.$$eval('#form .sec', (els) => els.map((e) => e.textContent)), ['Serveur', 'Téléphone', 'Barre', 'Apparence']);
  // Every grid cell of the form in order: labels, controls (by id or text), messages.
  const cells = await page.$$eval('#form > .f-part > *', (els) => els.filter((e) => !e.hidden).map((e) => {
    if (e.id) return '#' + e.id;
    if (e.matches('span:empty')) return '';
    const ids = [...e.querySelectorAll('[id]')].map((c) => '#' + c.id);
    return ids.length ? ids.join(' ') + ' ' + e.textContent : e.textContent;
  }));
  assert.deepEqual(cells, [
    'Serveur', 'Serveur utilisé', 'Serveur par défautServeur personnalisé',
    'Jeton d’accès', '#f-token', 'Nom de cet appareil', '#f-dev', '', '#f-test Tester la connexion',
    'Téléphone', '', 'Une seule fois : sur le téléphone, Options pour les développeurs › Débogage sans fil › « Associer l’appareil avec un code d’association ». Recopie l’adresse et le code affichés.',
    'Adresse IP et port', '#f-paddr', 'Code d’association', '#f-pcode #f-pair Associer', '', '#f-pmsg',
    '', '#f-paudio Son du téléphone sur le PC', '', '#f-poff Éteindre l’écran du téléphone pendant la duplication',
    'Barre', 'Raccourci clavier', '#f-hk Clique puis fais la combinaison',
    'Dictée vocale', '#f-dmodel #f-dlang Rapide · modèle base (142 Mo)Précise · modèle small (466 Mo)FrançaisDétection autoEnglish',
    '', 'Le modèle se télécharge une seule fois, à la première dictée. Ensuite tout reste sur ton PC.',
    '', '#f-auto Lancer Oskelt à l’ouverture de session', 'Dossiers en plus à indexer', '#f-extra',
    '', '12\u202f345 fichiers et applis indexés',
    'Apparence', 'Thème', 'Comme le systèmeSombreClairPersonnalisé',
    '#f-msg AnnulerEnregistrer',
  ]);
  const attrs = await page.evaluate(() => Object.fromEntries(['f-url', 'f-token', 'f-dev', 'f-paddr', 'f-pcode', 'f-hk', 'f-extra'].map((id) => {
    const e = document.getElementById(id);
    return [id, [e.type, e.placeholder, e.value, e.readOnly, e.maxLength, e.inputMode]];
  })));
  assert.deepEqual(attrs, {
    'f-url': ['text', 'https://sync.example.org', '', false, -1, ''],
    'f-token': ['password', 'affiché au lancement du serveur', 'tok', false, -1, ''],
    'f-dev': ['text', '', 'PC Test', false, -1, ''],
    'f-paddr': ['text', '192.168.1.42:37155', '', false, -1, ''],
    'f-pcode': ['text', '6 chiffres', '', false, 7, 'numeric'],
    'f-hk': ['text', '', 'Alt+Space', true, -1, ''],
    'f-extra': ['textarea', 'Un chemin par ligne, par exemple ~/Projets', '', false, -1, ''],
  });
  assert.deepEqual(await page.$$eval('#form .btn.on', (els) => els.map((e) => e.textContent)), ['Serveur par défaut', 'Sombre']);
  assert.equal(await page.isHidden('#f-url'), true);
  assert.equal(await page.isHidden('label[for="f-url"]'), true);
  assert.deepEqual(await page.$$eval('#form .f-foot .btn', (els) => els.map((e) => e.className)), ['btn', 'btn primary']);
  // The bar stays on screen without the focus while the form is open.
  await page.evaluate(() => __bridge.focus(false));
  assert.deepEqual(await ui.calls(page, 'hide_bar'), []);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('what the rows show follows the settings, the view and the phone', async () => {
  const view = settingsView({
    server_mode: 'custom', server_url: 'https://moi.example', extra_folders: ['C:\\A', 'D:\\B'], dictation_model: 'small',
    dictation_lang: '', phone_audio: false, phone_screen_off: true,
    theme: { mode: 'custom', accent: '#b79cff', base: 'light', round: false },
  });
  const page = await openForm({
    settingsView: { ...view, autostart: true, indexing: true, hotkey_error: 'Raccourci « Alt+Space » indisponible : déjà pris' },
    fail: {}, answers: { phone_status: PAIRED },
  });
  const state = await page.evaluate(() => ({
    url: [document.getElementById('f-url').hidden, document.getElementById('f-url').value],
    extra: document.getElementById('f-extra').value,
    selects: [document.getElementById('f-dmodel').value, document.getElementById('f-dlang').value],
    checks: ['f-paudio', 'f-poff', 'f-auto'].map((id) => document.getElementById(id).checked),
    on: [...document.querySelectorAll('#form .on')].map((e) => e.textContent || e.getAttribute('aria-label')),
    color: document.getElementById('f-color').value,
  }));
  assert.deepEqual(state, {
    url: [false, 'https://moi.example'], extra: 'C:\\A\nD:\\B', selects: ['small', 'fr'], checks: [false, true, true],
    on: ['Serveur personnalisé', 'Personnalisé', 'Violet', 'Clair', 'Carrés'], color: '#b79cff',
  });
  const text = await ui.text(page, '#form');
  assert.match(text, /Indexation en cours…/);
  assert.match(text, /DuplicationTéléphone associéAfficher l’écranOublier ce téléphone/);
  assert.equal(await page.$('#f-paddr'), null);
  assert.deepEqual(await page.$$eval('#form .sw:not(.pick)', (els) => els.map((e) => e.getAttribute('aria-label'))),
    ['Orange', 'Menthe', 'Rose', 'Violet', 'Rouge', 'Bleu']);
  assert.equal(await page.getAttribute('#form .sw.pick', 'title'), 'Autre couleur');
  assert.deepEqual(await page.$eval('#form .msg.err', (e) => [e.textContent, e.parentElement.matches('.full')]),
    ['Raccourci « Alt+Space » indisponible : déjà pris', true]);
  assert.deepEqual(await page.$$eval('#form .f-part > label', (els) => els.slice(-3).map((e) => e.textContent)), ['Couleur d’accent', 'Fond', 'Coins']);
  await page.close();
});

test('readForm reads every field, trims and fills blanks, and carries the pairing over', async () => {
  const stored = { phone_paired: true, phone_addr: '192.168.1.9:5555', server_mode: 'weird' };
  const page = await openForm({ settingsView: settingsView(stored) });
  const read = (fields) => page.evaluate((fields) => {
    for (const [id, v] of Object.entries(fields)) {
      const el = document.getElementById(id);
      if (el.type === 'checkbox') el.checked = v;
      else el.value = v;
    }
    return readForm();
  }, fields);
  const base = (await read({})).settings;
  assert.equal(base.server_mode, 'default', 'any mode but custom reads as default');
  assert.deepEqual([base.phone_paired, base.phone_addr], [true, '192.168.1.9:5555']);
  const cases = [
    ['blank device name and hotkey', { 'f-dev': '   ', 'f-hk': ' ' }, { device_name: '', hotkey: 'Alt+Space' }],
    ['trimmed texts', { 'f-url': ' https://a.example/ ', 'f-token': '\tabc ', 'f-dev': ' Bureau ', 'f-hk': ' Ctrl+K ' },
      { server_url: 'https://a.example/', token: 'abc', device_name: 'Bureau', hotkey: 'Ctrl+K' }],
    ['extra folders, one per line', { 'f-extra': 'C:\\A\n\n   D:\\B  \r\n' }, { extra_folders: ['C:\\A', 'D:\\B'] }],
    ['lists and boxes', { 'f-dmodel': 'small', 'f-dlang': 'auto', 'f-paudio': false, 'f-poff': true },
      { dictation_model: 'small', dictation_lang: 'auto', phone_audio: false, phone_screen_off: true }],
  ];
  for (const [name, fields, want] of cases) {
    const got = (await read(fields)).settings;
    for (const k of Object.keys(want)) assert.deepEqual(got[k], want[k], name + ': ' + k);
  }
  assert.equal((await read({ 'f-auto': true })).autostart, true);
  // The theme read is a copy of the preview, never the preview itself.
  assert.equal(await page.evaluate(() => readForm().settings.theme !== S.previewTheme), true);
  assert.deepEqual(Object.keys(base), Object.keys(settingsView().settings), 'the record keeps its fields in order');
  await page.close();
});

test('hotkeyFrom turns key presses into hotkey texts', async () => {
  const page = await openForm();
  const cases = [
    [{ key: 'k', code: 'KeyK', ctrlKey: true }, 'Ctrl+K'],
    [{ key: 'K', code: 'KeyK', ctrlKey: true, shiftKey: true }, 'Ctrl+Shift+K'],
    [{ key: ' ', code: 'Space', altKey: true }, 'Alt+Space'],
    [{ key: 'F9', code: 'F9' }, 'F9'],
    [{ key: 'F24', code: 'F24', metaKey: true }, 'Super+F24'],
    [{ key: '&', code: 'Digit1', ctrlKey: true, altKey: true }, 'Ctrl+Alt+1'],
    [{ key: 'q', code: 'KeyA', ctrlKey: true }, 'Ctrl+A'], // the physical key, whatever the layout
    [{ key: 'Enter', code: 'Enter', ctrlKey: true }, 'Ctrl+Enter'],
    [{ key: '1', code: 'Numpad1', altKey: true }, 'Alt+Numpad1'],
    [{ key: '²', code: 'Backquote', ctrlKey: true }, 'Ctrl+Backquote'],
    [{ key: 'Spacebar', code: 'Unidentified', altKey: true }, 'Alt+Space'],
    [{ key: '\u00a0', code: 'Unidentified', altKey: true }, 'Alt+Space'],
    // Lock, language, media and browser keys are named by their code, as the native side reads them.
    [{ key: '.', code: 'NumpadComma', ctrlKey: true }, 'Ctrl+NumpadComma'],
    [{ key: 'HangulMode', code: 'Lang1', ctrlKey: true }, 'Ctrl+Lang1'],
    [{ key: 'Convert', code: 'Convert', altKey: true }, 'Alt+Convert'],
    [{ key: 'CapsLock', code: 'CapsLock', ctrlKey: true }, 'Ctrl+CapsLock'],
    [{ key: 'NumLock', code: 'NumLock', shiftKey: true }, 'Shift+NumLock'],
    [{ key: 'MediaPlayPause', code: 'MediaPlayPause', metaKey: true }, 'Super+MediaPlayPause'],
    [{ key: 'BrowserBack', code: 'BrowserBack', ctrlKey: true }, 'Ctrl+BrowserBack'],
    // Keys the native side cannot grab are not offered.
    [{ key: 'Zenkaku', code: 'Lang5', ctrlKey: true }, null],
    [{ key: 'Unidentified', code: 'BrightnessUp', ctrlKey: true }, null],
    [{ key: 'x', code: 'Unidentified', ctrlKey: true }, null],
    [{ key: 'k', code: 'KeyK' }, null],
    [{ key: 'Enter', code: 'Enter' }, null],
    [{ key: 'Escape', code: 'Escape' }, null],
    [{ key: 'Shift', code: 'ShiftLeft', shiftKey: true }, null],
    [{ key: 'Control', code: 'ControlRight', ctrlKey: true }, null],
    [{ key: 'AltGraph', code: 'AltRight', altKey: true }, null],
    [{ key: 'Meta', code: 'MetaLeft', metaKey: true }, null],
    [{ key: 'OS', code: 'OSLeft' }, null],
    [{ key: 'x', code: '', ctrlKey: true }, null],
  ];
  for (const [event, want] of cases) {
    assert.equal(await page.evaluate((e) => hotkeyFrom(e) ?? null, event), want, JSON.stringify(event));
  }
  await page.close();
});

test('the hotkey field takes a combination and nothing is typed into it', async () => {
  const page = await openForm();
  await page.click('#f-hk');
  const value = () => page.inputValue('#f-hk');
  await page.keyboard.press('Control+Shift+K');
  assert.equal(await value(), 'Ctrl+Shift+K');
  for (const key of ['k', 'Shift', 'Enter']) {
    await page.keyboard.press(key);
    assert.equal(await value(), 'Ctrl+Shift+K', key);
  }
  assert.equal(await page.evaluate(() => document.activeElement.id), 'f-hk');
  await page.keyboard.press('F9');
  assert.equal(await value(), 'F9');
  await page.keyboard.press('Alt+Space');
  assert.equal(await value(), 'Alt+Space');
  assert.deepEqual(await ui.calls(page, 'save_settings'), [], 'the hotkey takes effect only when saved');
  await page.close();
});

// The field never holds the keyboard: Tab and Shift+Tab move on, Escape leaves the form as from
// every other field, also when the field was reached through its label.
test('Tab, Shift+Tab and Escape leave the hotkey field', async () => {
  const page = await openForm();
  const focused = () => page.evaluate(() => document.activeElement.id);
  await page.click('#f-hk');
  await page.keyboard.press('Tab');
  assert.equal(await focused(), 'f-dmodel');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await focused(), 'f-hk');
  await page.keyboard.press('Shift+Tab');
  assert.notEqual(await focused(), 'f-hk');
  assert.equal(await page.inputValue('#f-hk'), 'Alt+Space', 'Tab is no hotkey');
  await page.click('text=Raccourci clavier');
  assert.equal(await focused(), 'f-hk');
  await page.keyboard.press('Escape');
  assert.equal(await ui.view(page), 'main');
  await page.close();
});

test('the theme preview repaints the whole bar at once; leaving unsaved, by any way, brings the stored look back', async () => {
  for (const leave of ['Escape', 'Annuler', 'Control+D']) {
    const page = await openForm();
    assert.equal(await cssVar(page, 'panel'), '#1e232b');
    await click(page, 'theme-mode', 'light');
    assert.equal(await cssVar(page, 'panel'), '#ffffff');
    assert.equal(await page.$eval('#bar', (e) => getComputedStyle(e).backgroundColor), 'rgb(255, 255, 255)');
    await click(page, 'theme-mode', 'custom');
    assert.deepEqual(await page.$$eval('#form .f-part > label', (els) => els.slice(-3).map((e) => e.textContent)), ['Couleur d’accent', 'Fond', 'Coins']);
    await click(page, 'swatch', '#F28FAD');
    assert.equal(await cssVar(page, 'accent'), '#F28FAD');
    assert.equal(await page.$eval('#chip', (e) => getComputedStyle(e).backgroundColor), 'rgb(242, 143, 173)');
    assert.deepEqual(await page.$$eval('#form .sw.on', (els) => els.map((e) => e.getAttribute('aria-label'))), ['Rose']);
    await click(page, 'theme-base', 'light');
    await click(page, 'theme-round', 'false');
    assert.deepEqual([await cssVar(page, 'panel'), await cssVar(page, 'r')], ['#ffffff', '4px']);
    assert.deepEqual(await page.evaluate(() => S.previewTheme), { mode: 'custom', accent: '#F28FAD', base: 'light', round: false });
    assert.deepEqual(await page.evaluate(() => S.savedTheme), { mode: 'dark', accent: '#F2A65A', base: 'dark', round: true });
    // The custom rows go away with another mode, and come back with what was chosen.
    await click(page, 'theme-mode', 'dark');
    assert.equal(await page.$('#f-color'), null);
    await click(page, 'theme-mode', 'custom');
    assert.deepEqual(await page.$$eval('#form .on', (els) => els.slice(-3).map((e) => e.textContent || e.getAttribute('aria-label'))),
      ['Rose', 'Clair', 'Carrés']);

    if (leave === 'Annuler') await page.click('text=Annuler');
    else await page.keyboard.press(leave);
    assert.equal(await ui.view(page), 'main');
    assert.equal(await page.inputValue('#q'), '');
    assert.deepEqual([await cssVar(page, 'panel'), await cssVar(page, 'accent'), await cssVar(page, 'r')], ['#1e232b', '#8AB4FF', '16px']);
    assert.deepEqual(await page.evaluate(() => [S.previewTheme, S.settings.theme]),
      [null, { mode: 'dark', accent: '#F2A65A', base: 'dark', round: true }]);
    assert.deepEqual(await ui.calls(page, 'save_settings'), [], leave);
    // Opening again starts from the stored theme.
    await page.evaluate(() => openSettings());
    assert.deepEqual(await page.$$eval('#form .btn.on', (els) => els.map((e) => e.textContent)), ['Serveur par défaut', 'Sombre']);
    await page.close();
  }
});

test('the colour picker repaints while it moves and marks the chosen colour once confirmed', async () => {
  const page = await openForm({ settingsView: settingsView({ theme: { mode: 'custom', accent: '#F2A65A', base: 'dark', round: true } }) });
  assert.equal(await page.inputValue('#f-color'), '#f2a65a', 'the picker starts at the preview accent');
  const form = await page.$('#form');
  await page.$eval('#f-color', (e) => { e.value = '#5fd3a5'; e.dispatchEvent(new Event('input', { bubbles: true })); });
  assert.equal(await cssVar(page, 'accent'), '#5fd3a5');
  assert.equal(await form.evaluate((e) => e.isConnected), true, 'no redraw while the picker moves');
  assert.deepEqual(await page.$$eval('#form .sw.on', (els) => els.map((e) => e.getAttribute('aria-label'))), ['Orange']);
  await page.$eval('#f-color', (e) => e.dispatchEvent(new Event('change', { bubbles: true })));
  assert.deepEqual(await page.$$eval('#form .sw.on', (els) => els.map((e) => e.getAttribute('aria-label'))), ['Menthe']);
  assert.equal(await page.inputValue('#f-color'), '#5fd3a5');
  await page.close();
});

test('redraws keep what was typed, where the form was scrolled, and the keyboard in the form', async () => {
  const page = await openForm();
  await page.fill('#f-token', 'nouveau-jeton');
  await page.fill('#f-dev', 'Portable');
  await page.click('text=Serveur personnalisé');
  assert.equal(await page.isVisible('#f-url'), true);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'f-url');
  assert.deepEqual([await page.inputValue('#f-token'), await page.inputValue('#f-dev')], ['nouveau-jeton', 'Portable']);
  await page.keyboard.type('https://moi.example');
  await page.click('text=Serveur par défaut');
  assert.equal(await page.isHidden('#f-url'), true);
  assert.equal(await page.evaluate(() => readForm().settings.server_url), 'https://moi.example', 'the address survives a change of mode');
  await page.click('text=Serveur personnalisé');
  assert.equal(await page.inputValue('#f-url'), 'https://moi.example');

  await page.fill('#f-extra', 'C:\\A');
  await page.$eval('#form', (e) => { e.scrollTop = e.scrollHeight; });
  const top = await page.$eval('#form', (e) => e.scrollTop);
  assert.ok(top > 0);
  await click(page, 'theme-mode', 'light');
  assert.equal(await page.$eval('#form', (e) => e.scrollTop), top);
  assert.equal(await page.evaluate(() => document.activeElement.dataset.v), 'light', 'the clicked button keeps the focus');
  assert.equal(await page.inputValue('#f-extra'), 'C:\\A');
  // The pairing fields and a message line are kept through a change elsewhere in the form.
  await page.fill('#f-paddr', '192.168.1.42:37155');
  await page.evaluate(() => formMessage('f-test', 'Connexion réussie', 'ok'));
  await click(page, 'theme-mode', 'custom');
  assert.equal(await page.inputValue('#f-paddr'), '192.168.1.42:37155');
  assert.deepEqual(await msgOf(page, 'f-test'), { text: 'Connexion réussie', cls: 'msg ok' });
  // A redraw by the frame (not by the form) keeps the typed values as well.
  await page.fill('#f-dev', 'Fixe');
  await page.evaluate(() => render());
  assert.deepEqual([await page.inputValue('#f-dev'), await page.inputValue('#f-paddr')], ['Fixe', '192.168.1.42:37155']);
  // The keyboard still reaches the form: Escape leaves it.
  await page.keyboard.press('Escape');
  assert.equal(await ui.view(page), 'main');
  await page.close();
});

test('saving: the done view says where things go, and the bar hides', async () => {
  const cases = [
    ['no token', { token: '' }, {}, 'Mode local'],
    ['default server', {}, {}, 'Synchronisation avec le serveur par défaut'],
    ['custom server', { server_mode: 'custom', server_url: 'https://moi.example' }, { 'f-url': ' https://moi.example/ ' },
      'Synchronisation avec https://moi.example/'],
  ];
  for (const [name, stored, fields, sub] of cases) {
    const page = await openForm({ settingsView: settingsView(stored) });
    for (const [id, v] of Object.entries(fields)) await page.fill('#' + id, v);
    await page.click('#f-auto');
    await click(page, 'theme-mode', 'light');
    await click(page, 'save');
    await settle(page);
    const [args] = await ui.calls(page, 'save_settings');
    assert.equal(args.autostart, true, name);
    assert.deepEqual(args.settings.theme, { mode: 'light', accent: '#F2A65A', base: 'dark', round: true }, name);
    assert.deepEqual(await doneTexts(page), ['Paramètres enregistrés', sub], name);
    assert.equal(await cssVar(page, 'panel'), '#ffffff', 'the saved theme stays');
    assert.deepEqual(await page.evaluate(() => [S.previewTheme, S.settings.theme.mode]), [null, 'light']);
    await page.clock.runFor(1700);
    assert.equal((await ui.calls(page, 'hide_bar')).length, 1, name);
    await page.close();
  }
});

test('a blank device name is left out of the save, for the native side to fill', async () => {
  const page = await openForm();
  await page.fill('#f-dev', '  ');
  await click(page, 'save');
  await settle(page);
  const [args] = await ui.calls(page, 'save_settings');
  assert.equal(Object.hasOwn(args.settings, 'device_name'), false);
  assert.equal(args.settings.hotkey, 'Alt+Space', 'the rest is sent as read');
  await page.close();
});

test('a second click on "Enregistrer" while saving sends nothing more', async () => {
  const page = await openForm({ hold: ['save_settings'] });
  await click(page, 'save');
  await click(page, 'save');
  assert.equal((await ui.calls(page, 'save_settings')).length, 1);
  await page.evaluate(() => __bridge.release(0));
  await settle(page);
  assert.deepEqual(await doneTexts(page), ['Paramètres enregistrés', 'Synchronisation avec le serveur par défaut']);
  await page.close();
});

test('a refused save shows its text in red and keeps the form', async () => {
  const texts = [
    'Raccourci « Ctrl+K » indisponible : combinaison déjà prise par un autre programme',
    'Paramètres non enregistrés : Permission non accordée',
  ];
  for (const text of texts) {
    const page = await openForm();
    await page.fill('#f-dev', 'Portable');
    await click(page, 'theme-mode', 'light');
    const loads = (await ui.calls(page, 'get_settings')).length;
    await page.evaluate((t) => { __bridge.fail.save_settings = t; }, text);
    await click(page, 'save');
    await settle(page);
    assert.equal(await ui.view(page), 'settings');
    assert.deepEqual(await msgOf(page, 'f-msg'), { text, cls: 'msg err' });
    assert.equal(await page.inputValue('#f-dev'), 'Portable');
    assert.equal(await cssVar(page, 'panel'), '#ffffff', 'the preview stays');
    assert.equal((await ui.calls(page, 'get_settings')).length, loads, 'nothing is reloaded');
    await page.close();
  }
});

test('"Tester la connexion" asks the server named in the form and says how it went', async () => {
  const page = await openForm({ settingsView: settingsView({ server_mode: 'custom' }), hold: ['test_server'] });
  await page.fill('#f-url', ' http://127.0.0.1:9/ ');
  await page.fill('#f-token', ' secret ');
  await page.click('text=Tester la connexion');
  assert.deepEqual(await msgOf(page, 'f-test'), { text: 'Test…', cls: 'msg' });
  assert.deepEqual(await ui.calls(page, 'test_server'), [{ mode: 'custom', url: 'http://127.0.0.1:9/', token: 'secret' }]);
  await page.evaluate(() => __bridge.release(0, 'Connexion réussie'));
  await settle(page);
  assert.deepEqual(await msgOf(page, 'f-test'), { text: 'Connexion réussie', cls: 'msg ok' });

  await page.click('text=Serveur par défaut');
  await page.click('text=Tester la connexion');
  await page.evaluate(() => __bridge.held[1].reject('Serveur injoignable : connexion refusée'));
  await settle(page);
  assert.deepEqual(await msgOf(page, 'f-test'), { text: 'Serveur injoignable : connexion refusée', cls: 'msg err' });
  assert.equal((await ui.calls(page, 'test_server'))[1].mode, 'default');
  await page.close();
});

test('pairing the phone, then forgetting it', async () => {
  const page = await openForm({ fail: {}, answers: { phone_status: { installed: false, paired: false, running: false } }, hold: ['phone_pair'] });
  await page.fill('#f-paddr', ' 192.168.1.42:37155 ');
  await page.fill('#f-pcode', '123456');
  await page.click('#f-pair');
  assert.deepEqual(await msgOf(page, 'f-pmsg'), { text: 'Association…', cls: 'msg' });
  assert.equal(await page.isDisabled('#f-pair'), true);
  assert.deepEqual(await ui.calls(page, 'phone_pair'), [{ addr: '192.168.1.42:37155', code: '123456' }]);
  await page.evaluate(() => __bridge.emit('phone-progress', { label: 'Téléchargement des outils… 40 %' }));
  assert.deepEqual(await msgOf(page, 'f-pmsg'), { text: 'Téléchargement des outils… 40 %', cls: 'msg' });

  await page.evaluate((paired) => { __bridge.answers.phone_status = paired; __bridge.release(0, 'Téléphone associé'); }, PAIRED);
  await settle(page);
  assert.match(await ui.text(page, '#form'), /DuplicationTéléphone associéAfficher l’écranOublier ce téléphone/);
  assert.deepEqual(await msgOf(page, 'f-pmsg'),
    { text: 'Téléphone associé. Tape « téléphone » dans la barre pour l’afficher.', cls: 'msg ok' });
  assert.equal(await page.$('#f-paddr'), null);

  // A failed forget changes nothing on screen.
  const form = await page.$('#form');
  await page.evaluate(() => { __bridge.fail.phone_forget = 'adb indisponible'; });
  await page.click('text=Oublier ce téléphone');
  await settle(page);
  assert.equal(await form.evaluate((e) => e.isConnected), true);
  assert.deepEqual(await msgOf(page, 'f-pmsg'),
    { text: 'Téléphone associé. Tape « téléphone » dans la barre pour l’afficher.', cls: 'msg ok' });

  await page.evaluate(() => { delete __bridge.fail.phone_forget; __bridge.answers.phone_status = { installed: true, paired: false, running: false }; });
  await page.fill('#f-dev', 'Portable');
  await page.click('text=Oublier ce téléphone');
  await settle(page);
  assert.equal((await ui.calls(page, 'phone_forget')).length, 2);
  assert.equal(await page.isVisible('#f-paddr'), true);
  assert.equal(await page.inputValue('#f-dev'), 'Portable');
  await page.close();
});

test('a refused pairing says why and lets the user try again', async () => {
  const cases = [
    ['phone_pair', 'Code d’association refusé'],
    ['phone_status', 'Command phone_status not found'],
  ];
  for (const [cmd, text] of cases) {
    const page = await openForm({ fail: {}, answers: { phone_pair: 'Téléphone associé' } });
    await page.evaluate(([c, t]) => { __bridge.fail[c] = t; }, [cmd, text]);
    await page.fill('#f-paddr', '192.168.1.42:37155');
    await page.click('#f-pair');
    await settle(page);
    assert.deepEqual(await msgOf(page, 'f-pmsg'), { text, cls: 'msg err' }, cmd);
    assert.equal(await page.isDisabled('#f-pair'), false, cmd);
    assert.equal(await page.inputValue('#f-paddr'), '192.168.1.42:37155');
    await page.close();
  }
});

test('"Afficher l’écran" saves the form first, then starts the mirroring', async () => {
  for (const saveFails of [false, true]) {
    const page = await openForm({ fail: saveFails ? { save_settings: 'disque plein' } : {}, answers: { phone_status: PAIRED, phone_mirror: 'Écran du téléphone ouvert' } });
    await page.click('#f-poff');
    await click(page, 'theme-mode', 'light');
    await page.click('text=Afficher l’écran');
    await settle(page);
    const [args] = await ui.calls(page, 'save_settings');
    assert.equal(args.settings.phone_screen_off, true);
    assert.equal((await ui.calls(page, 'phone_mirror')).length, 1, 'failures of the save do not stop the mirroring');
    assert.equal(await page.evaluate(() => S.previewTheme), null);
    assert.deepEqual(await doneTexts(page), ['Écran du téléphone ouvert', 'Souris et clavier contrôlent le téléphone · ferme la fenêtre pour arrêter']);
    await page.close();
  }
});

test('the ways into the form: the tray, the welcome panel and the "Paramètres" command', async () => {
  const page = await env.openShown({ settingsView: settingsView({ token: '' }), fail: { ...NO_PHONE } });
  await ui.show(page, 'welcome');
  assert.deepEqual(await page.$$eval('#body .actions .btn', (els) => els.map((e) => [e.textContent, e.className])),
    [['Ouvrir les paramètres', 'btn primary'], ['Commencer', 'btn']]);
  await page.click('text=Ouvrir les paramètres');
  await page.waitForSelector('#form');
  assert.equal(await ui.view(page), 'settings');
  // Keys work at once: the form has the focus, not the hidden query box.
  assert.equal(await page.evaluate(() => document.activeElement.id), 'form');
  await page.keyboard.press('Escape');
  assert.equal(await ui.view(page), 'main');

  await page.keyboard.type('> param');
  assert.deepEqual(await ui.titles(page), ['Paramètres']);
  assert.equal(await ui.text(page, '#body .row .ss'), 'Serveur, raccourci, apparence, dossiers indexés');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#form');
  const loads = (await ui.calls(page, 'get_settings')).length;

  // The tray's entry opens a fresh form even over one with unsaved values.
  await page.fill('#f-dev', 'pas enregistré');
  await ui.show(page, 'settings');
  assert.equal((await ui.calls(page, 'get_settings')).length, loads + 2, 'bar-show loads, then the form loads again');
  assert.equal(await page.inputValue('#f-dev'), 'PC Test');
  assert.equal((await ui.calls(page, 'phone_status')).length, 3);
  // Escape after a click beside the form's fields leaves it as well.
  await page.click('#status');
  await page.keyboard.press('Escape');
  assert.equal(await ui.view(page), 'main');
  assert.deepEqual(page.errors, []);
  await page.close();
});

for (const mode of ['dark', 'light']) {
  test(`settings form picture, ${mode}`, async () => {
    const view = settingsView({ theme: { mode, accent: '#F2A65A', base: mode, round: true }, extra_folders: ['/home/u/Projets'] });
    const page = await openForm({ settingsView: view, status: { state: 'ok', message: '', last_ok: 1, pending: 0 } }, { colorScheme: mode, now: NOW });
    await page.clock.runFor(20);
    const size = await page.evaluate(() => __bridge.sizes.at(-1));
    assert.equal(size.width, 780);
    assert.ok(size.height <= 900);
    await page.setViewportSize({ width: size.width, height: size.height });
    fs.mkdirSync(path.join(BUILD, 'ui'), { recursive: true });
    await page.screenshot({ path: path.join(BUILD, 'ui', `settings-${mode}.png`), omitBackground: true });
    // The end of the form with the custom rows, on the same background.
    await click(page, 'theme-mode', 'custom');
    await page.$eval('#form', (e) => { e.scrollTop = e.scrollHeight; });
    await page.clock.runFor(20);
    await page.screenshot({ path: path.join(BUILD, 'ui', `settings-${mode}-end.png`), omitBackground: true });
    await page.close();
  });
}
