// The bar under a real compositing manager that starts after the bar was first shown: the
// window's margin becomes see-through, as at a start under one, and stays so through hiding and
// showing; it turns opaque again when the compositor goes.
'use strict';
const { describe, after, test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { App, makeHome, paths, until, LIMIT } = require('./lib/app');
const { screenPixel, startXcompmgr } = require('./lib/desktop_session');

const ROOT_GREY = '808080';
// The root's grey shows through the margin, give or take the panel's faint shadow there.
const seeThrough = (hex) => [0, 2, 4].every((i) => Math.abs(parseInt(hex.slice(i, i + 2), 16) - 0x80) <= 0x10);

// The bar's top-left corner (in its margin) and the middle of its panel.
function barPixels(app) {
  const w = app.windowInfo();
  return { corner: screenPixel(w.x + 1, w.y + 1), panel: screenPixel(w.x + Math.floor(w.width / 2), w.y + 40) };
}

describe('a compositor that comes after the bar was shown', () => {
  let app;
  let compositor;
  after(async () => {
    if (compositor) await compositor.stop();
    if (app) await app.stop();
    execFileSync('xsetroot', ['-solid', 'black']);
  });

  test('the margin turns see-through and stays so; opaque again once the compositor ends', async () => {
    execFileSync('xsetroot', ['-solid', '#' + ROOT_GREY]);
    const home = makeHome();
    fs.mkdirSync(paths(home).config, { recursive: true });
    fs.writeFileSync(path.join(paths(home).config, 'settings.json'), JSON.stringify({ theme: { mode: 'dark' } }));
    app = await App.start({ home, args: ['--hidden'] });
    await app.attach();
    await app.showBar();
    await until(() => !seeThrough(barPixels(app).corner), LIMIT, 'the opaque panel without a compositor');

    compositor = startXcompmgr();
    await until(async () => !(await app.eval(`document.documentElement.classList.contains('opaque')`)), LIMIT, 'the page to learn of the compositor');
    await until(() => seeThrough(barPixels(app).corner), LIMIT, 'the see-through corner');
    assert.ok(!seeThrough(barPixels(app).panel), 'the panel itself is drawn');

    await app.invoke('hide_bar', {});
    await until(() => !app.windowInfo().viewable, LIMIT, 'the bar hidden');
    await app.showBar();
    await until(() => seeThrough(barPixels(app).corner), LIMIT, 'the see-through corner after showing again');

    await compositor.stop();
    compositor = null;
    await until(async () => await app.eval(`document.documentElement.classList.contains('opaque')`), LIMIT, 'the page to learn the compositor is gone');
    await until(() => !seeThrough(barPixels(app).corner), LIMIT, 'the opaque corner again');
    assert.deepEqual(await app.eval('__rec.errors'), []);
  });
});
