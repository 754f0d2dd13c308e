// A hotkey the desktop already holds (openbox binds Alt+Space to its window menu): the bar says
// so wherever it would tell the user to press it, and leads to the hotkey field; another hotkey
// works under the same window manager as it does anywhere.
'use strict';
const { describe, before, after, test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { App, stopAll, until, LIMIT } = require('./lib/app');
const { startOpenbox } = require('./lib/desktop_session');
const { ShortcutsPortal } = require('./lib/shortcuts_portal');

const xdotool = (...args) => execFileSync('xdotool', args);
const TAKEN = 'Raccourci « Alt+Space » indisponible : combinaison déjà prise par un autre programme';

// What the page shows of the hotkey: the top row's label and the view's body.
const shown = (app) => app.eval(`(() => {
  const hk = document.getElementById('hk');
  return { view: oskeltPage.S.view, label: hk.textContent, off: hk.classList.contains('off'), title: hk.title,
           body: document.getElementById('body').innerText, hints: document.getElementById('hints').innerText,
           focus: document.activeElement.id };
})()`);

// The bar shown, then the welcome as the start's own "bar-show" brings it (which may reach the
// page before the test's recorder does).
async function showWelcome(app) {
  await app.showBar();
  await app.eval(`oskeltPage.onBarShow('welcome')`);
  return until(async () => {
    const now = await shown(app);
    return now.view === 'welcome' && now;
  }, LIMIT, 'the welcome');
}

const settingsOnHotkey = (app) =>
  until(async () => {
    const s = await shown(app);
    return s.view === 'settings' && s.focus === 'f-hk' && s;
  }, LIMIT, 'the settings form on the hotkey field');

describe('the default hotkey taken by openbox', () => {
  let wm;
  let app;
  before(async () => {
    wm = await startOpenbox();
    app = await App.start({ args: ['--hidden'] });
    await app.attach();
  });
  after(() => stopAll(app, wm));

  test('the welcome says it is unavailable and why; Enter opens the settings on the hotkey field', async () => {
    assert.equal((await app.invoke('get_settings', {})).ok.hotkey_error, TAKEN);
    const s = await showWelcome(app);
    assert.match(s.body, /Le raccourci Alt \+ Espace est indisponible : combinaison déjà prise par un autre programme\./);
    assert.doesNotMatch(s.body, /Appuie sur Alt \+ Espace/);
    assert.match(s.body, /Choisir un autre raccourci/);
    assert.match(s.hints, /Entrée choisir un autre raccourci/);
    assert.deepEqual([s.label, s.off, s.title], ['Alt + Espace', true, TAKEN]);

    xdotool('key', 'Return');
    await settingsOnHotkey(app);
  });

  test('the button does the same, and a second start shows the fault in the main view', async () => {
    await app.invoke('hide_bar', {});
    await until(() => !app.windowInfo().viewable, LIMIT, 'the bar hidden');
    await app.showBar();
    let s = await until(async () => {
      const now = await shown(app);
      return now.view === 'main' && now;
    }, LIMIT, 'the main view');
    assert.match(s.body, /Raccourci clavier\s+Alt \+ Espace ne fonctionne pas\s+combinaison déjà prise par un autre programme/i);
    assert.equal(s.off, true);
    // The fault is the list's last row: the arrows reach it, Enter opens the form there.
    xdotool('key', 'Up', 'Return');
    await settingsOnHotkey(app);

    await app.eval(`oskeltPage.go('welcome')`);
    await app.eval(`document.querySelector('[data-act="hotkey-settings"]').click()`);
    s = await settingsOnHotkey(app);
    assert.equal(s.off, true);
  });

  test('another hotkey works under openbox, and the bar no longer speaks of a fault', async () => {
    const view = (await app.invoke('get_settings', {})).ok;
    assert.deepEqual(await app.invoke('save_settings', { settings: { ...view.settings, hotkey: 'Ctrl+Alt+K' }, autostart: false }), { ok: null });
    await app.invoke('hide_bar', {});
    await until(() => !app.windowInfo().viewable, LIMIT, 'the bar hidden');
    const before = (await app.events()).length;
    xdotool('key', 'ctrl+alt+k');
    await app.waitEvents('bar-show', before + 1);
    const s = await until(async () => {
      const now = await shown(app);
      return now.view === 'main' && now;
    }, LIMIT, 'the main view');
    assert.deepEqual([s.label, s.off, s.title], ['Ctrl + Alt + K', false, '']);
    assert.doesNotMatch(s.body, /Raccourci clavier|ne fonctionne pas/i);
    await app.eval(`oskeltPage.go('welcome')`);
    assert.match((await shown(app)).body, /Appuie sur Ctrl \+ Alt \+ K n’importe où pour ouvrir la barre/);
  });
});

describe('a Wayland session without the portal', () => {
  test('the welcome says why the hotkey is unavailable', async () => {
    const bus = await ShortcutsPortal.start({ offered: false });
    const env = { XDG_SESSION_TYPE: 'wayland', QT_QPA_PLATFORM: 'xcb', DBUS_SESSION_BUS_ADDRESS: bus.address };
    const app = await App.start({ args: ['--hidden'], env });
    try {
      await app.attach();
      const s = await showWelcome(app);
      assert.match(s.body, /Le raccourci Alt \+ Espace est indisponible : ce bureau n’offre pas de raccourci global/);
      assert.equal(s.off, true);
    } finally {
      await app.stop();
      bus.stop();
    }
  });
});
