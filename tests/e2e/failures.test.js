// Starts that cannot go on end with the reason on standard error.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { App, PROGRAM, makeHome, paths } = require('./lib/app');

test('a database file that is not a database ends the start with "base locale : "', async () => {
  const home = makeHome();
  const { data, config } = paths(home);
  fs.mkdirSync(data, { recursive: true });
  fs.writeFileSync(path.join(data, 'oskelt-local.db'), 'ceci n\'est pas une base de données, mais du texte.'.repeat(100));
  const app = await App.start({ home, args: ['--hidden'] });
  const { code } = await app.exited;
  assert.notEqual(code, 0);
  assert.match(app.stderr, /^base locale : /m);
  assert.equal(fs.existsSync(path.join(config, 'settings.json')), false, 'nothing is written after the failure');
});

test('without a display the application cannot be built: exit code 101', async () => {
  const app = await App.start({ env: { DISPLAY: '', WAYLAND_DISPLAY: '', QT_QPA_PLATFORM: 'xcb' } });
  assert.deepEqual(await app.exited, { code: 101, signal: null });
  assert.match(app.stderr, /erreur au lancement de Oskelt/);
});

test('a runtime folder others can enter ends the start with what is wrong with it', async () => {
  const home = makeHome();
  const run = path.join(home, 'run');
  fs.chmodSync(run, 0o755);
  const app = await App.start({ home, args: ['--hidden'] });
  assert.deepEqual(await app.exited, { code: 101, signal: null });
  assert.match(app.stderr, new RegExp(`dossier d'exécution ${run} : d'autres utilisateurs peuvent y accéder`));
});

test('a runtime folder reached through a symbolic link is judged by the folder it leads to', async () => {
  const home = makeHome();
  const link = path.join(home, 'run-link');
  fs.symlinkSync(path.join(home, 'run'), link);
  const app = await App.start({ home, args: ['--hidden'], env: { XDG_RUNTIME_DIR: link } });
  try {
    await app.connect();
    const second = await App.start({ home, args: ['--hidden'], env: { XDG_RUNTIME_DIR: link } });
    assert.deepEqual(await second.exited, { code: 0, signal: null }, second.stderr);
  } finally {
    await app.stop();
  }
});

test('a runtime folder the program cannot write in ends the start at once with the reason', () => {
  const home = makeHome();
  const run = path.join(home, 'run');
  fs.chmodSync(run, 0o500);
  // Root, without the capability that lets it write anywhere, meets the folder as any user.
  const caps = '-dac_override,-dac_read_search';
  const [command, ...args] = process.getuid() === 0
    ? ['setpriv', '--bounding-set', caps, '--inh-caps', caps, '--', PROGRAM, '--hidden'] : [PROGRAM, '--hidden'];
  const out = spawnSync(command, args, {
    env: { ...process.env, HOME: home, XDG_RUNTIME_DIR: run, XDG_CONFIG_HOME: path.join(home, '.config'),
      XDG_DATA_HOME: path.join(home, '.local', 'share') },
    encoding: 'utf8',
    timeout: 60000,
  });
  assert.equal(out.status, 101, out.stderr);
  assert.match(out.stderr, new RegExp(`dossier d'exécution ${run} : Permission denied`));
});
