// The keyboard and the mouse as a user uses them on the bar: holding the hotkey, typing at once
// after it, zooming.
'use strict';
const { describe, before, after, test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { App, until, sleep, LIMIT } = require('./lib/app');

const xdotool = (...args) => execFileSync('xdotool', args);

describe('input on the bar', () => {
  let app;

  before(async () => {
    app = await App.start({ args: ['--hidden'] });
    await app.attach();
  });

  after(async () => {
    if (app) await app.stop();
  });

  const viewable = () => app.windowInfo().viewable;
  const box = () => app.eval(`document.getElementById('q').value`);

  // The first trial is the first show of a bar started hidden.
  test('keys typed with no delay right after the hotkey all land in the query box, in order', async () => {
    const text = 'abcdefgh';
    for (let trial = 0; trial < 30; trial++) {
      if (viewable()) {
        xdotool('key', 'alt+space');
        await until(async () => !viewable(), LIMIT, 'the bar to hide');
      }
      const shows = (await app.events()).length;
      await app.eval('__rec.keys = []');
      xdotool('key', '--delay', '0', 'alt+space', 'type', '--delay', '0', text);
      await app.waitEvents('bar-show', shows + 1);
      let keys = [];
      await until(async () => {
        keys = (await app.eval('__rec.keys')).filter((e) => e.key.length === 1);
        return keys.length >= text.length;
      }, 5000, `the keys of trial ${trial}`).catch(() => {});
      assert.equal(keys.map((e) => e.key).join(''), text, `trial ${trial}`);
      assert.ok(keys.every((e) => e.target === 'q'), `trial ${trial}: ${JSON.stringify(keys)}`);
      await until(async () => (await box()) === text, 5000, `the box of trial ${trial}`).catch(async (err) => {
        throw new Error(`${err.message}: ${JSON.stringify(await box())}`);
      });
    }
  });

  test('holding the hotkey shows the bar once; letting go and pressing again hides it', async () => {
    if (viewable()) {
      xdotool('key', 'alt+space');
      await until(async () => !viewable(), LIMIT, 'the bar to hide');
    }
    const shows = (await app.events()).length;
    const focus = (await app.eval('__rec.focus')).length;
    xdotool('keydown', 'alt+space');
    try {
      await app.waitEvents('bar-show', shows + 1);
      // The X server repeats a held key after 660 ms, 25 times a second.
      await sleep(1500);
    } finally {
      xdotool('keyup', 'space', 'alt');
    }
    // This press comes after every repeat of the held one: it finds the bar shown and focused.
    xdotool('key', 'alt+space');
    await until(async () => !viewable(), LIMIT, 'the bar to hide');
    assert.equal((await app.events()).length, shows + 1, 'one show for one hold');
    assert.deepEqual((await app.eval('__rec.focus')).slice(focus), [true, false]);
  });

  test('the zoom stays at 1 whatever the user presses', async () => {
    if (!viewable()) xdotool('key', 'alt+space');
    await until(async () => viewable(), LIMIT, 'the bar');
    const w = app.windowInfo();
    xdotool('mousemove', String(w.x + 390), String(w.y + 40));
    const zoom = () => app.eval('[window.devicePixelRatio, window.innerWidth]');
    assert.deepEqual(await zoom(), [1, 780]);
    await app.eval(`(() => { window.__wheels = 0; addEventListener('wheel', () => __wheels++); __rec.keys = []; })()`);
    xdotool('keydown', 'ctrl', 'click', '4', 'click', '4', 'click', '4', 'keyup', 'ctrl');  // wheel up
    xdotool('keydown', 'ctrl', 'click', '5', 'keyup', 'ctrl');  // wheel down
    xdotool('key', 'ctrl+plus', 'ctrl+equal', 'ctrl+KP_Add', 'ctrl+minus', 'ctrl+KP_Subtract', 'ctrl+0');
    // Once the page has seen them all, a zoom they caused would be under way.
    await until(() => app.eval('__wheels === 4 && __rec.keys.filter((k) => k.key.length === 1).length === 6'), 5000,
      'the wheel and the keys in the page');
    for (let i = 0; i < 6; i++) {
      assert.deepEqual(await zoom(), [1, 780]);
      await sleep(50);
    }
  });
});
