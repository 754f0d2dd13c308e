// Phone mirroring in the running program, driven through the page's bridge: the tools come
// from a release listing on 127.0.0.1 (fake adb and scrcpy), pairing and mirroring succeed,
// and quitting, or a request to end by signal, ends the mirroring window and adb's server. No real adb or scrcpy runs; the addresses are ones
// the fake adb only prints.
'use strict';
const { describe, before, after, test } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');
const { App, BUILD, until, LIMIT } = require('./lib/app');

const ADB_SCENARIO = `case "$*" in
'pair 127.0.0.1:37155 123456') sh -c 'ls -l /proc/$PPID/fd > "$1"' - "$here/adb.fds"; echo 'Successfully paired to 127.0.0.1:37155 [guid=adb-test]' ;;
'devices') printf 'List of devices attached\\n127.0.0.1:5555\\tdevice\\n' ;;
esac
`;
// The mirroring window: runs until it is told to end, and says so.
const SCRCPY_SCENARIO = `trap 'echo terminated > "$here/scrcpy.ended"; exit 0' TERM
sh -c 'ls -l /proc/$PPID/fd > "$1"' - "$here/scrcpy.fds"
env > "$here/scrcpy.env"
echo $$ > "$here/scrcpy.pid"
i=0; while [ $i -lt 1200 ]; do sleep 0.1; i=$((i+1)); done
`;

// The release listing as a process; resolves with it and its first line.
function startReleaseServer(dir) {
  fs.writeFileSync(path.join(dir, 'adb.scenario'), ADB_SCENARIO);
  fs.writeFileSync(path.join(dir, 'scrcpy.scenario'), SCRCPY_SCENARIO);
  const proc = spawn(path.join(BUILD, 'tests/support/oskelt-release-server'),
    ['--adb-scenario', path.join(dir, 'adb.scenario'), '--scrcpy-scenario', path.join(dir, 'scrcpy.scenario')],
    { stdio: ['pipe', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    readline.createInterface({ input: proc.stdout }).once('line', (line) => resolve({ proc, release: line }));
    proc.once('error', reject);
    proc.once('exit', (code) => reject(new Error(`release server ended with ${code}`)));
  });
}

// Gone, or a zombie nobody has reaped yet.
function processGone(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3) === 'Z';
  } catch {
    return true;
  }
}

// The descriptors a fake tool's shell had, as `ls -l /proc/PID/fd` wrote them from a child of
// that shell (a redirection of the shell's own would move its output), without those the shell
// opened itself to read its script and scenario.
function inheritedDescriptors(file, tools) {
  const own = (target) => target.startsWith(tools + '/') && /\/(adb|scrcpy)(\.scenario)?$/.test(target);
  return fs.readFileSync(file, 'utf8').split('\n').map((line) => line.match(/ (\d+) -> (.*)$/))
    .filter((m) => m && !own(m[2])).map((m) => `${m[1]} -> ${m[2]}`);
}

// The ways the program is asked to end; each takes the one way out.
const ENDINGS = [
  ['quitting', (app) => app.invoke('quit_app', {}).catch(() => {})],
  ['SIGTERM', (app) => app.proc.kill('SIGTERM')],
];

for (const [ending, end] of ENDINGS) describe(`phone mirroring, then ${ending}`, () => {
  let server;
  let app;
  let scratch;

  before(async () => {
    scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'oskelt-e2e-phone-'));
    server = await startReleaseServer(scratch);
    app = await App.start({ args: ['--hidden'], env: { OSKELT_SCRCPY_RELEASE: server.release } });
    await app.attach();
  });

  after(async () => {
    if (app) await app.stop();
    if (server) server.proc.stdin.end();
    fs.rmSync(scratch, { recursive: true, force: true });
  });

  test('pairing fetches the tools, pairs and remembers the phone', async () => {
    assert.deepEqual(await app.invoke('phone_status', {}), { ok: { installed: false, paired: false, running: false } });
    assert.deepEqual(await app.invoke('phone_pair', { addr: '127.0.0.1 : 37155', code: '123 456' }),
      { ok: 'Téléphone associé' });
    const labels = (await app.events('phone-progress')).map((e) => e.payload.label);
    assert.deepEqual(labels.filter((l) => !l.startsWith('Téléchargement')),
      ['Recherche de scrcpy…', 'Installation…', 'Association…', 'Connexion…']);
    const settings = JSON.parse(fs.readFileSync(path.join(app.paths.config, 'settings.json'), 'utf8'));
    assert.equal(settings.phone_paired, true);
    assert.equal(settings.phone_addr, '127.0.0.1:5555');
    // adb has its standard streams and none of the program's descriptors (the web engine's
    // channels, the remote-debugging listener), which its server would hold after the end.
    const fds = inheritedDescriptors(path.join(app.paths.data, 'scrcpy', 'adb.fds'), path.join(app.paths.data, 'scrcpy'));
    assert.deepEqual(fds.map((f) => f.split(' ')[0]), ['0', '1', '2'], fds.join('\n'));
  });

  test(`mirroring opens the window, which ${ending} ends`, async () => {
    const tools = path.join(app.paths.data, 'scrcpy');
    assert.deepEqual(await app.invoke('phone_mirror', {}), { ok: 'Écran du téléphone ouvert' });
    assert.deepEqual(await app.invoke('phone_status', {}), { ok: { installed: true, paired: true, running: true } });
    assert.deepEqual(fs.readFileSync(path.join(tools, 'scrcpy.args'), 'utf8').trim().split('\n'),
      ['-s', '127.0.0.1:5555', '--window-title=Téléphone', '--stay-awake', '--video-bit-rate=8M']);
    const pidFile = path.join(tools, 'scrcpy.pid');
    await until(() => fs.existsSync(pidFile) && fs.readFileSync(pidFile, 'utf8').endsWith('\n'), LIMIT, 'the window');
    const pid = Number(fs.readFileSync(pidFile, 'utf8'));
    assert.equal(processGone(pid), false);
    const fds = inheritedDescriptors(path.join(tools, 'scrcpy.fds'), tools);
    assert.deepEqual(fds.map((f) => f.split(' ')[0]), ['0', '1', '2'], fds.join('\n'));
    // What the program told its own Qt stays out of the programs it starts.
    const env = fs.readFileSync(path.join(tools, 'scrcpy.env'), 'utf8');
    assert.equal(/^QT_XCB_GL_INTEGRATION=/m.test(env), 'QT_XCB_GL_INTEGRATION' in process.env);

    end(app);
    assert.deepEqual(await app.exited, { code: 0, signal: null });
    await until(() => fs.existsSync(path.join(tools, 'scrcpy.ended')), LIMIT, 'the window to be told to end');
    await until(() => processGone(pid), LIMIT, 'the window to end');
    const calls = fs.readFileSync(path.join(tools, 'adb.calls'), 'utf8').trim().split('\n');
    assert.equal(calls[calls.length - 1], 'kill-server');
  });
});
