// The run and test commands, as a user types them: the bar starts as that user on that user's
// display, and root (through sudo) is asked for only to install missing packages. The scripts
// run in a copy of the tree whose tools are stand-ins that write down how they were called.
'use strict';
const { describe, after, test } = require('node:test');
const assert = require('node:assert/strict');
const { spawn, spawnSync, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { ROOT, until } = require('./lib/app');

const STANDINS = {
  id: '[ "$1" = -u ] && echo "$FAKE_UID" || echo "uid=$FAKE_UID"',
  'dpkg-query': 'for p in $FAKE_MISSING; do [ "${!#}" = "$p" ] && exit 1; done; printf "install ok installed"',
  'apt-get': 'echo "apt-get $*" >>"$LOG"',
  cmake: 'echo "cmake $*" >>"$LOG"',
  ctest: 'echo "ctest $*" >>"$LOG"',
};
const SUDO = 'echo "sudo $*" >>"$LOG"; exec "$@"';
const REAL = ['bash', 'dirname', 'grep', 'nproc', 'env', 'node', 'npm', 'setsid', 'seq', 'sleep', 'tr', 'mktemp', 'rm', 'cat', 'touch', 'mkdir', 'tee', 'sed', 'awk', 'tail'];
// Without a display: a virtual display and a session bus that note how they end.
const HEADLESS = {
  Xvfb: 'echo 42 >&3; exec 3>&-; trap \'echo "display got INT" >>"$LOG"; exit 1\' INT; trap \'echo "display ended" >>"$LOG"; exit 0\' TERM; while :; do sleep 0.05; done',
  'dbus-run-session': '[ "$1" = -- ] && shift; exec "$@"',
  xdotool: 'exit 0',
  import: 'touch "${!#}"',
};
// The program stays up until it is ended, and notes how.
const RUNNING_PROGRAM = 'echo "program [$*] DISPLAY=$DISPLAY" >>"$LOG"; trap \'echo "program got INT" >>"$LOG"; exit 1\' INT; trap \'echo "program ended" >>"$LOG"; exit 0\' TERM; while :; do sleep 0.05; done';

function writeScript(file, body) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, `#!/bin/bash\n${body}\n`, { mode: 0o755 });
}

const trees = [];
after(() => {
  for (const dir of trees) fs.rmSync(dir, { recursive: true, force: true });
});

// A tree with the real scripts, a stand-in program and tools; `sudo` only when asked for.
function makeTree({ sudo, headless = false }) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'oskelt-scripts-'));
  trees.push(dir);
  fs.mkdirSync(path.join(dir, 'scripts'));
  for (const name of ['run', 'setup', 'test']) fs.copyFileSync(path.join(ROOT, 'scripts', name), path.join(dir, 'scripts', name));
  writeScript(path.join(dir, 'build/app/native/shell/oskelt'), 'echo "program [$*] DISPLAY=$DISPLAY" >>"$LOG"');
  const bin = path.join(dir, 'bin');
  for (const [name, body] of Object.entries(STANDINS)) writeScript(path.join(bin, name), body);
  if (sudo) writeScript(path.join(bin, 'sudo'), SUDO);
  if (headless) {
    for (const [name, body] of Object.entries(HEADLESS)) writeScript(path.join(bin, name), body);
    writeScript(path.join(dir, 'build/app/native/shell/oskelt'), RUNNING_PROGRAM);
  }
  for (const name of REAL) fs.symlinkSync(execFileSync('bash', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim(), path.join(bin, name));
  return { dir, bin };
}

function run(tree, script, { uid = '1000', missing = '', env = {}, args = [] } = {}) {
  const log = path.join(tree.dir, `log-${Math.random().toString(36).slice(2)}`);
  fs.writeFileSync(log, '');
  const r = spawnSync('/bin/bash', [path.join(tree.dir, 'scripts', script), ...args], {
    encoding: 'utf8',
    env: { PATH: tree.bin, HOME: tree.dir, LOG: log, FAKE_UID: uid, FAKE_MISSING: missing, ...env },
  });
  return { code: r.status, stderr: r.stderr, calls: fs.readFileSync(log, 'utf8').trim().split('\n').filter(Boolean) };
}

describe('the run and test commands', () => {
  test('run, with a display and every package there: the bar starts as the user on that display, no root asked', () => {
    const tree = makeTree({ sudo: true });
    const r = run(tree, 'run', { env: { DISPLAY: ':7' }, args: ['--hidden'] });
    assert.equal(r.code, 0, r.stderr);
    assert.ok(!r.calls.some((c) => c.startsWith('sudo') || c.startsWith('apt-get')), r.calls.join('\n'));
    assert.equal(r.calls.at(-1), 'program [--hidden] DISPLAY=:7');
  });

  test('run, with a package missing: sudo installs it, then the bar starts as the user', () => {
    const tree = makeTree({ sudo: true });
    const r = run(tree, 'run', { missing: 'xdotool', env: { DISPLAY: ':7' } });
    assert.equal(r.code, 0, r.stderr);
    const install = r.calls.find((c) => c.startsWith('sudo') && c.includes(' install '));
    assert.match(install, /^sudo env DEBIAN_FRONTEND=noninteractive apt-get .* install .*xdotool$/);
    assert.ok(r.calls.includes(install.replace(/^sudo env DEBIAN_FRONTEND=noninteractive /, '')), 'apt-get ran under sudo');
    assert.equal(r.calls.at(-1), 'program [] DISPLAY=:7');
    assert.ok(!r.calls.some((c) => c.startsWith('sudo cmake') || c.startsWith('sudo ') && c.includes('oskelt')));
  });

  test('run, with a package missing and no sudo: it says what to install as root, and stops', () => {
    const tree = makeTree({ sudo: false });
    const r = run(tree, 'run', { missing: 'xdotool', env: { DISPLAY: ':7' } });
    assert.equal(r.code, 1);
    assert.match(r.stderr, /no sudo/);
    assert.match(r.stderr, /apt-get install --no-install-recommends xdotool/);
    assert.deepEqual(r.calls, []);
  });

  test('run without any display: Ctrl+C ends the program first, then the virtual display, and says how to reach the bar', async () => {
    const tree = makeTree({ sudo: false, headless: true });
    const log = path.join(tree.dir, 'log-headless');
    fs.writeFileSync(log, '');
    // A process group of its own, as a terminal gives the command it runs.
    const child = spawn('/bin/bash', [path.join(tree.dir, 'scripts', 'run')], {
      detached: true,
      env: { PATH: tree.bin, HOME: tree.dir, LOG: log, FAKE_UID: '1000', FAKE_MISSING: '' },
    });
    let out = '';
    child.stdout.on('data', (d) => (out += d));
    child.stderr.on('data', (d) => (out += d));
    const ended = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
    await until(() => out.includes('Ctrl+C pour arrêter.'), 30000, 'the run command to be ready');
    assert.match(out, /Pour ouvrir la barre : DISPLAY=:42 xdotool key alt\+space\n/);
    process.kill(-child.pid, 'SIGINT');
    assert.equal(await ended, 0, out);
    const calls = fs.readFileSync(log, 'utf8').trim().split('\n').filter((c) => !c.startsWith('cmake'));
    assert.deepEqual(calls, ['program [] DISPLAY=:42', 'program ended', 'display ended']);
  });

  test('run through sudo: refused, since the bar would start as root without the display', () => {
    const tree = makeTree({ sudo: true });
    const r = run(tree, 'run', { uid: '0', env: { SUDO_USER: 'marie' } });
    assert.equal(r.code, 1);
    assert.match(r.stderr, /without sudo: bash scripts\/run/);
    assert.deepEqual(r.calls, []);
  });

  test('test, as the user or as root (CI): builds and tests, root asked only for a missing package', () => {
    const tree = makeTree({ sudo: true });
    for (const [uid, missing] of [['1000', ''], ['0', ''], ['1000', 'xvfb']]) {
      const r = run(tree, 'test', { uid, missing });
      assert.equal(r.code, 0, r.stderr);
      const sudo = r.calls.filter((c) => c.startsWith('sudo'));
      if (missing) assert.ok(sudo.length > 0 && sudo.every((c) => c.includes('apt-get')), r.calls.join('\n'));
      else assert.deepEqual(sudo, []);
      assert.ok(r.calls.some((c) => c.startsWith('ctest')), r.calls.join('\n'));
    }
  });
});
