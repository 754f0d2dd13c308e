// The program on a desktop: installed into a prefix as a desktop program, drawn right on a
// display without a compositor, and quiet on standard error at start.
'use strict';
const { describe, after, test } = require('node:test');
const assert = require('node:assert/strict');
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');
const { App, BUILD, ROOT, makeHome, paths, until, LIMIT } = require('./lib/app');
const { screenPixel } = require('./lib/desktop_session');

// What the screen shows at the bar's corners and at the middle of its top margin.
function barPixels(app) {
  const w = app.windowInfo();
  return {
    topLeft: screenPixel(w.x + 1, w.y + 1),
    topMiddle: screenPixel(w.x + Math.floor(w.width / 2), w.y + 2),
    bottomRight: screenPixel(w.x + w.width - 2, w.y + w.height - 2),
  };
}

// A process that owns the compositing manager's selection until it is stopped.
async function startCompositor() {
  const proc = spawn(path.join(BUILD, 'tests/support/oskelt-compositor-standin'), [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = readline.createInterface({ input: proc.stdout });
  const [line] = await Promise.race([
    new Promise((resolve) => lines.once('line', (l) => resolve([l]))),
    new Promise((resolve) => proc.once('exit', (code) => resolve([`exit ${code}`]))),
  ]);
  assert.equal(line, 'ready');
  const exited = new Promise((resolve) => proc.once('exit', resolve));
  return {
    async stop() {
      proc.stdin.end();
      await exited;
    },
  };
}

// The theme's panel and footer colours, as six hexadecimal digits.
const colour = (app, name) =>
  app.eval(`getComputedStyle(document.documentElement).getPropertyValue('--${name}').trim().slice(1).toLowerCase()`);
const opaque = (app) => app.eval(`document.documentElement.classList.contains('opaque')`);

describe('the bar without a compositor', () => {
  let app;
  let compositor;
  after(async () => {
    if (compositor) await compositor.stop();
    if (app) await app.stop();
  });

  test('the panel is square and opaque to the window edges, and follows a compositor that starts and stops', async () => {
    // The dark theme: its panel is nothing like what a see-through pixel shows here.
    const home = makeHome();
    fs.mkdirSync(paths(home).config, { recursive: true });
    fs.writeFileSync(path.join(paths(home).config, 'settings.json'),
      JSON.stringify({ theme: { mode: 'dark', accent: '#F2A65A', base: 'dark', round: true } }));
    app = await App.start({ home, args: ['--hidden'] });
    await app.attach();  // a document made after the start carries the class too, once it is parsed
    await until(() => opaque(app), LIMIT, 'the class on the new document');
    await app.showBar();
    const size = app.windowInfo();
    const PANEL = await colour(app, 'panel');
    const SUB = await colour(app, 'sub');
    assert.notEqual(PANEL, SUB);
    await until(() => {
      const p = barPixels(app);
      return p.topLeft === PANEL && p.topMiddle === PANEL && p.bottomRight === SUB;
    }, LIMIT, 'the panel to reach the window edges');

    compositor = await startCompositor();
    await until(async () => !(await opaque(app)), LIMIT, 'the page to learn of the compositor');
    // Nothing composites here: the see-through corner shows something other than the panel.
    await until(() => {
      const p = barPixels(app);
      return p.topLeft !== PANEL && p.topMiddle !== PANEL;
    }, LIMIT, 'the see-through margin');

    await compositor.stop();
    compositor = null;
    await until(async () => await opaque(app), LIMIT, 'the page to learn the compositor is gone');
    await until(() => barPixels(app).topLeft === PANEL, LIMIT, 'the opaque corner again');
    const now = app.windowInfo();
    assert.deepEqual([now.x, now.y, now.width, now.height], [size.x, size.y, size.width, size.height]);
    assert.deepEqual(await app.eval('__rec.errors'), []);
  });

  test('a start under a compositor keeps the page see-through around its rounded panel', async () => {
    compositor = await startCompositor();
    const second = await App.start({ args: ['--hidden'] });
    try {
      await second.attach();
      assert.equal(await opaque(second), false);
    } finally {
      await second.stop();
    }
  });
});

describe('a quiet start', () => {
  test('the web engine prints no GL report; the program still reports its own failures', async () => {
    const app = await App.start({ args: ['--hidden'] });
    try {
      await app.attach();
      assert.doesNotMatch(app.stderr, /GL Type|Init Parameters|Surface Profile|OpenGL|graphics backend/);
      // The bar is composed in software: no GL driver (and its shader compiler) is loaded.
      const maps = fs.readFileSync(`/proc/${app.proc.pid}/maps`, 'utf8');
      assert.doesNotMatch(maps, /libGLX_mesa|_dri\.so|libLLVM/);
    } finally {
      await app.stop();
    }
    // A data folder that is no folder: the set-up's own line, saying why, still reaches
    // standard error.
    const home = makeHome();
    fs.mkdirSync(path.dirname(paths(home).data), { recursive: true });
    fs.writeFileSync(paths(home).data, 'pas un dossier');
    const failing = await App.start({ home, args: ['--hidden'] });
    await failing.exited;
    assert.match(failing.stderr, /^dossier de données .*app\.oskelt\.bar : ce n'est pas un dossier$/m);
    assert.doesNotMatch(failing.stderr, /GL Type|Init Parameters/);
  });
});

describe('installed into a prefix', () => {
  const prefix = fs.mkdtempSync(path.join(os.tmpdir(), 'oskelt-prefix '));
  after(() => fs.rmSync(prefix, { recursive: true, force: true }));

  test('the program, a valid menu entry and the icon; the installed program starts and follows its autostart entry', async () => {
    // The README's own command, into the test's prefix.
    const readme = fs.readFileSync(path.join(ROOT, 'README.md'), 'utf8');
    const [, command] = readme.match(/^ {4}(cmake --install build .*)$/m);
    const args = command.split(' ').slice(1).map((a) => (a === 'build' ? BUILD : a === '~/.local' ? prefix : a));
    execFileSync('cmake', args, { encoding: 'utf8' });
    const installed = [];
    const walk = (dir) => {
      for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
        const p = path.join(dir, e.name);
        if (e.isDirectory()) walk(p);
        else installed.push(path.relative(prefix, p));
      }
    };
    walk(prefix);
    const sizes = [16, 24, 32, 48, 64, 128, 256];
    assert.deepEqual(installed.sort(), [
      'bin/oskelt',
      'share/applications/app.oskelt.bar.desktop',
      ...sizes.map((s) => `share/icons/hicolor/${s}x${s}/apps/app.oskelt.bar.png`),
    ].sort());
    for (const s of sizes) {
      const png = fs.readFileSync(path.join(prefix, `share/icons/hicolor/${s}x${s}/apps/app.oskelt.bar.png`));
      assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [s, s]);
    }

    // Stripped: the build's debugging information stays in the build tree.
    const sections = execFileSync('readelf', ['-S', '-W', path.join(prefix, 'bin/oskelt')], { encoding: 'utf8' });
    assert.doesNotMatch(sections, /\.debug_|\.symtab/);

    const entryFile = path.join(prefix, 'share/applications/app.oskelt.bar.desktop');
    assert.equal(execFileSync('desktop-file-validate', [entryFile], { encoding: 'utf8' }), '');
    const entry = fs.readFileSync(entryFile, 'utf8');
    const program = path.join(prefix, 'bin/oskelt');
    assert.ok(entry.includes(`\nExec="${program}"\n`), entry);
    for (const line of ['Name=Oskelt', 'Icon=app.oskelt.bar', 'Categories=Utility;', 'StartupNotify=true',
      'StartupWMClass=Oskelt'])
      assert.ok(entry.split('\n').includes(line), `${line} in\n${entry}`);
    assert.match(entry, /\nComment=Barre de commande au clavier/);

    // Autostart was switched on from a build tree that has moved since.
    const home = makeHome();
    const autostart = paths(home).autostart;
    fs.mkdirSync(path.dirname(autostart), { recursive: true });
    fs.writeFileSync(autostart, '[Desktop Entry]\nType=Application\nName=Oskelt\nExec="/home/marie/ancien/build/oskelt" "--hidden"\n');
    const app = await App.start({ home, args: ['--hidden'], program });
    try {
      await app.attach();
      assert.equal((await app.invoke('get_settings', {})).ok.autostart, true);
      assert.ok(fs.readFileSync(autostart, 'utf8').includes(`\nExec="${program}" "--hidden"\n`));
      await app.showBar();
      // The menu entry's window class is the window's: one name, the product's.
      const wmClass = execFileSync('xprop', ['-id', app.windowId(), 'WM_CLASS'], { encoding: 'utf8' });
      assert.match(wmClass, /WM_CLASS\(STRING\) = "oskelt", "Oskelt"\n/);
    } finally {
      await app.stop();
    }
  });
});
