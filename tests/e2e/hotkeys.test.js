// The hotkey as the settings form writes it: any key the form offers, grabbed by its place on
// the keyboard whatever the layout; and in a Wayland session, through the desktop portal.
'use strict';
const { describe, before, after, test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { App, until, LIMIT } = require('./lib/app');
const { ShortcutsPortal } = require('./lib/shortcuts_portal');

const xdotool = (...args) => execFileSync('xdotool', args);

async function saveHotkey(app, hotkey) {
  const view = (await app.invoke('get_settings', {})).ok;
  return app.invoke('save_settings', { settings: { ...view.settings, hotkey }, autostart: false });
}

describe('hotkeys on X11', () => {
  let app;
  before(async () => {
    app = await App.start({ args: ['--hidden'] });
    await app.attach();
  });
  after(async () => {
    execFileSync('setxkbmap', ['-layout', 'us']);
    if (app) await app.stop();
  });

  test('every kind of key the form writes is grabbed, and pressing it shows the bar', async () => {
    // The key to press, as xdotool names its symbol on a US layout.
    const cases = [
      ['Ctrl+Alt+Enter', 'ctrl+alt+Return'],
      ['Ctrl+Alt+ArrowUp', 'ctrl+alt+Up'],
      ['Ctrl+Alt+Numpad1', 'ctrl+alt+KP_End'],
      ['Ctrl+Alt+NumpadEnter', 'ctrl+alt+KP_Enter'],
      ['Alt+Backquote', 'alt+grave'],
      ['Ctrl+Alt+Quote', 'ctrl+alt+apostrophe'],
      ['Ctrl+Alt+BracketLeft', 'ctrl+alt+bracketleft'],
      ['Ctrl+Alt+PageDown', 'ctrl+alt+Next'],
    ];
    let shown = 0;
    for (const [hotkey, keys] of cases) {
      assert.deepEqual(await saveHotkey(app, hotkey), { ok: null }, hotkey);
      xdotool('key', keys);
      await app.waitEvents('bar-show', ++shown);
      await app.invoke('hide_bar', {});
      await until(() => !app.windowInfo().viewable, 5000, `the bar hidden after ${hotkey}`);
    }
  });

  test('a letter is the key at its place on a US keyboard: on a French layout Ctrl+Q is the key marked A', async () => {
    execFileSync('setxkbmap', ['-layout', 'fr']);
    assert.deepEqual(await saveHotkey(app, 'Ctrl+Alt+Q'), { ok: null });
    const before = (await app.events()).length;
    xdotool('key', 'ctrl+alt+a');
    await app.waitEvents('bar-show', before + 1);
  });
});

describe('hotkeys in a Wayland session', () => {
  const wayland = { XDG_SESSION_TYPE: 'wayland', QT_QPA_PLATFORM: 'xcb' };

  test('the portal binds the hotkey, shows the bar when it is pressed, and binds a new one after a save', async () => {
    const portal = await ShortcutsPortal.start();
    const app = await App.start({ args: ['--hidden'], env: { ...wayland, DBUS_SESSION_BUS_ADDRESS: portal.address } });
    try {
      await app.attach();
      const [first] = await until(() => portal.bindings().length === 1 && portal.bindings(), LIMIT, 'the binding');
      assert.equal(first.id, 'show-bar');
      assert.equal(first.trigger, 'ALT+space');
      assert.match(first.description, /\(Alt\+Space\)$/);
      assert.equal((await app.invoke('get_settings', {})).ok.hotkey_error, null);

      portal.press(first.session);
      assert.equal((await app.waitEvents('bar-show', 1))[0].payload, 'main');

      assert.deepEqual(await saveHotkey(app, 'Ctrl+Shift+Numpad1'), { ok: null });
      const second = await until(() => portal.bindings()[1], LIMIT, 'the second binding');
      assert.equal(second.trigger, 'CTRL+SHIFT+KP_1');
      assert.notEqual(second.session, first.session);
      assert.ok(portal.calls.some((c) => c.member === 'org.freedesktop.portal.Session.Close'), 'the old session is closed');

      // A desktop that refuses the binding: the settings form shows why.
      portal.bindResponse = 1;
      assert.deepEqual(await saveHotkey(app, 'Ctrl+Alt+K'), { ok: null });
      const view = await until(async () => {
        const v = (await app.invoke('get_settings', {})).ok;
        return v.hotkey_error && v;
      }, LIMIT, 'the refusal');
      assert.equal(view.hotkey_error, 'Raccourci « Ctrl+Alt+K » indisponible : raccourci refusé sur le bureau');
    } finally {
      await app.stop();
      portal.stop();
    }
  });

  test('without a portal the hotkey is reported with the way the desktop itself can show the bar', async () => {
    const bus = await ShortcutsPortal.start({ offered: false });
    const app = await App.start({ args: ['--hidden'], env: { ...wayland, DBUS_SESSION_BUS_ADDRESS: bus.address } });
    try {
      await app.attach();
      const view = (await app.invoke('get_settings', {})).ok;
      assert.equal(
        view.hotkey_error,
        'Raccourci « Alt+Space » indisponible : ce bureau n’offre pas de raccourci global ; ' +
          'un raccourci des paramètres du bureau qui lance « oskelt » affiche la barre',
      );
    } finally {
      await app.stop();
      bus.stop();
    }
  });
});
