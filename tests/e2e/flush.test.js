// What was typed into a note a moment before the program ends or the bar hides is stored: the
// shell asks the page to write what waits before it goes.
'use strict';
const { describe, before, after, test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { App, makeHome, until } = require('./lib/app');
const { TrayHost } = require('./lib/tray_host');

const type = (text) => execFileSync('xdotool', ['type', '--delay', '8', text]);
// Not awaited: the page may be gone before its answer comes back.
const quitApp = (app, after = '') => {
  app.eval(`oskelt.invoke('quit_app', {}); ${after} 0`).catch(() => {});
};

describe('pending writes when the program ends', () => {
  let tray;
  before(async () => {
    tray = await TrayHost.start();
  });
  after(() => tray && tray.stop());

  // Opens a text note on its page and types into it; returns once the page holds the text and
  // its save still waits.
  async function typeIntoNote(app, text) {
    const put = await app.invoke('item_put', { kind: 'note', id: null, deleted: false,
      data: { theme: 'Perso', title: 'Brouillon', kind: 'text', body: 'Début', pinned: false, touched: 1 } });
    assert.ok(put.ok, JSON.stringify(put));
    await app.eval(`oskeltPage.loadItems().then(() => oskeltPage.go('note', { noteId: ${JSON.stringify(put.ok.id)}, pickMode: 'open' }))`);
    await until(async () => (await app.eval('document.activeElement.id')) === 'n-body', undefined, 'the text area');
    type(text);
    await until(async () => (await app.eval(`document.getElementById('n-body').value`)) === 'Début' + text, undefined, 'the typed text');
    return put.ok.id;
  }

  async function storedBody(home, id) {
    const again = await App.start({ home, args: ['--hidden'] });
    try {
      await again.connect();
      await until(() => again.eval('!!window.oskeltPage'), undefined, 'the page');
      const notes = await until(async () => (await again.invoke('items_list', { kind: 'note' })).ok, undefined, 'the notes');
      return notes.find((n) => n.id === id).data.body;
    } finally {
      await again.stop();
    }
  }

  const WAYS = [
    ['quit_app', (app) => quitApp(app)],
    ['the tray\u2019s "Quitter Oskelt"', async (app) => (await tray.item(app.proc.pid)).click('Quitter Oskelt')],
    ['SIGTERM (a session logout)', (app) => app.proc.kill('SIGTERM')],
    ['SIGHUP', (app) => app.proc.kill('SIGHUP')],
    ['the hotkey hiding the bar, then quit_app', async (app) => {
      execFileSync('xdotool', ['key', 'alt+space']);
      await until(() => !app.windowInfo().viewable, undefined, 'the bar to hide');
      quitApp(app);
    }],
  ];

  for (const [how, end] of WAYS) {
    test(`a key typed right before ${how} is stored`, async () => {
      const home = makeHome();
      const app = await App.start({ home, args: ['--hidden'] });
      let id;
      try {
        await app.attach();
        await app.showBar();
        id = await typeIntoNote(app, ' et la fin');
        await end(app);
        assert.deepEqual(await app.exited, { code: 0, signal: null });
      } finally {
        await app.stop();
      }
      assert.equal(await storedBody(home, id), 'Début et la fin');
    });
  }

  test('a page that never answers does not hold the exit', async () => {
    const app = await App.start({ args: ['--hidden'] });
    try {
      await app.attach();
      // The page hangs right after asking to quit: it never answers "flush-pending".
      quitApp(app, 'setTimeout(() => { for (;;); }, 0);');
      assert.deepEqual(await app.exited, { code: 0, signal: null });
    } finally {
      await app.stop();
    }
  });
});
