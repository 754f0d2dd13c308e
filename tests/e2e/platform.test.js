// Which display the bar uses: X11 whenever one answers, a Wayland session included (Xwayland;
// the user's own QT_QPA_PLATFORM is followed as it stands); with no display at all, a French
// reason and no start.
'use strict';
const { describe, after, test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { App, until, LIMIT } = require('./lib/app');
const { startWeston } = require('./lib/desktop_session');

describe('a Wayland session with X11 beside it', () => {
  let weston;
  after(async () => {
    if (weston) await weston.stop();
  });

  test('the bar is an X11 window, placed as on X11', async () => {
    weston = await startWeston();
    const wayland = { XDG_SESSION_TYPE: 'wayland', WAYLAND_DISPLAY: path.join(weston.runtime, weston.socket), QT_QPA_PLATFORM: undefined };
    const app = await App.start({ env: wayland });
    try {
      await app.attach();
      await app.waitEvents('bar-show', 1);
      const w = await until(() => {
        try {
          return app.windowInfo().viewable && app.windowInfo();
        } catch {
          return false;
        }
      }, LIMIT, 'the bar on the X display');
      assert.deepEqual([w.x, w.y, w.width], [570, 194, 780]);
    } finally {
      await app.stop();
    }
  });
});

describe('no display at all', () => {
  test('the start ends with a French reason that names what is missing', async () => {
    const cases = [
      [{ DISPLAY: undefined, WAYLAND_DISPLAY: undefined },
        'aucun affichage : ni serveur X11 (DISPLAY vide) ni session Wayland (WAYLAND_DISPLAY vide) ; lance Oskelt depuis une session de bureau'],
      [{ DISPLAY: ':97', WAYLAND_DISPLAY: undefined },
        'aucun affichage : le serveur X11 « :97 » ne répond pas, et pas de session Wayland (WAYLAND_DISPLAY vide)'],
      [{ DISPLAY: undefined, WAYLAND_DISPLAY: 'wayland-absent' },
        'aucun affichage : pas de serveur X11 (DISPLAY vide), et la session Wayland « wayland-absent » ne répond pas'],
    ];
    for (const [env, reason] of cases) {
      const app = await App.start({ args: ['--hidden'], env: { ...env, QT_QPA_PLATFORM: undefined, XDG_SESSION_TYPE: undefined } });
      const end = await app.exited;
      assert.equal(end.code, 101, JSON.stringify(env));
      assert.equal(app.stderr, `erreur au lancement de Oskelt : ${reason}\n`, JSON.stringify(env));
    }
  });
});
