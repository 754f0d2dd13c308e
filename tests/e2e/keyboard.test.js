// The keyboard as a user uses it on the bar: holding the hotkey, typing at once after it.
'use strict';
const { describe, before, after, test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { App, until, sleep } = require('./lib/app');

const xdotool = (...args) => execFileSync('xdotool', args);

describe('the keyboard on the bar', () => {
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

  test('holding the hotkey shows the bar once; letting go and pressing again hides it', async () => {
    xdotool('keydown', 'alt+space');
    try {
      await app.waitEvents('bar-show', 1);
      // The X server repeats a held key after 660 ms, 25 times a second.
      await sleep(1500);
    } finally {
      xdotool('keyup', 'space', 'alt');
    }
    // This press comes after every repeat of the held one: it finds the bar shown and focused.
    xdotool('key', 'alt+space');
    await until(async () => !viewable(), 5000, 'the bar to hide');
    assert.equal((await app.events()).length, 1, 'one show for one hold');
    assert.deepEqual(await app.eval('__rec.focus'), [true, false]);
  });

  test('keys typed with no delay right after the hotkey all land in the query box, in order', async () => {
    const text = 'abcdefgh';
    // As after any earlier show, the page has put the keyboard focus into its query box.
    if ((await app.events()).length === 0) xdotool('key', 'alt+space');
    await until(() => app.eval(`document.activeElement.id === 'q'`), 5000, 'the query box focused by the page');
    for (let trial = 0; trial < 30; trial++) {
      if (viewable()) {
        xdotool('key', 'alt+space');
        await until(async () => !viewable(), 5000, 'the bar to hide');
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
      await until(async () => (await box()) === text, 5000, `the box of trial ${trial}`);
    }
  });
});
