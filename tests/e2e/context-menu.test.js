// The context menu in the bar, by mouse and keyboard: none on the panel, and in a text field
// only the editing entries, which act on the field.
'use strict';
const { describe, before, after, test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { App, until, LIMIT } = require('./lib/app');

const xdotool = (...args) => execFileSync('xdotool', args, { encoding: 'utf8' });

describe('context menus in the bar', () => {
  let app;
  before(async () => {
    app = await App.start({ args: ['--hidden'] });
    await app.attach();
    await app.showBar();
  });
  after(async () => {
    if (app) await app.stop();
  });

  // The program's other mapped windows: a menu is one.
  const popups = () => {
    let out = '';
    try {
      out = xdotool('search', '--onlyvisible', '--pid', String(app.proc.pid));
    } catch {}  // xdotool fails when it finds nothing
    const bar = app.windowId();
    return out.trim().split('\n').filter((id) => id && id !== bar);
  };
  const menuOpens = () => until(() => popups().length === 1, LIMIT, 'the edit menu');
  const menuCloses = () => until(() => popups().length === 0, LIMIT, 'the menu to close');
  // A round trip through the shell: a menu asked for before it would be on screen by now.
  const settle = async () => {
    await app.invoke('sync_status', {});
    await app.eval('new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)))');
  };
  const box = () => app.eval(`(() => { const q = document.getElementById('q'); return [q.value, q.selectionStart, q.selectionEnd]; })()`);

  // The centre of an element of the page, on the screen.
  async function screenPoint(selector) {
    const r = await app.eval(`(() => { const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()`);
    const w = app.windowInfo();
    return [Math.round(w.x + r[0]), Math.round(w.y + r[1])];
  }
  async function rightClick(selector) {
    const [x, y] = await screenPoint(selector);
    xdotool('mousemove', String(x), String(y), 'click', '3');
  }

  test('no menu on the panel, by the mouse, the Menu key or Shift+F10', async () => {
    await rightClick('.foot');
    await rightClick('.search-ic');
    await app.eval(`oskeltPage.go('welcome')`);
    await app.eval(`document.querySelector('[data-act="start"]').focus()`);
    xdotool('key', 'shift+F10');
    xdotool('key', 'Menu');
    await settle();
    assert.deepEqual(popups(), []);
    assert.equal(await app.eval('oskeltPage.S.view'), 'welcome', 'the page was not reloaded');
  });

  test('in the query box the editing entries act on its text: cut, paste, undo, select all', async () => {
    await app.eval(`oskeltPage.go('main', { query: '' })`);
    xdotool('type', 'abc');
    await until(async () => (await box())[0] === 'abc', LIMIT, 'the typed text');
    await app.eval(`document.getElementById('q').select()`);

    // Each entry by its underlined letter: Co_uper, C_oller, _Tout sélectionner, _Annuler.
    await rightClick('#q');
    await menuOpens();
    xdotool('key', 'u');
    await until(async () => (await box())[0] === '', LIMIT, 'the text cut');
    await menuCloses();

    xdotool('key', 'Menu');
    await menuOpens();
    xdotool('key', 'o');
    await until(async () => (await box())[0] === 'abc', LIMIT, 'the text pasted');
    await menuCloses();

    xdotool('key', 'shift+F10');
    await menuOpens();
    xdotool('key', 't');
    await until(async () => JSON.stringify(await box()) === '["abc",0,3]', LIMIT, 'all selected');
    await menuCloses();

    xdotool('key', 'Menu');
    await menuOpens();
    xdotool('key', 'a');
    await until(async () => (await box())[0] === '', LIMIT, 'the paste undone');
    await menuCloses();
    assert.equal(await app.eval('oskeltPage.S.view'), 'main');
  });
});
