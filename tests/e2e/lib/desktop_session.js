// The desktop programs a user may run beside the bar, started on the suite's display for one
// test: a window manager (openbox, with its stock configuration), a compositing manager
// (xcompmgr) and a Wayland compositor (weston, without any screen).
'use strict';
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { until } = require('./app');

function started(command, args, env = process.env) {
  const proc = spawn(command, args, { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  proc.stderr.on('data', (d) => (stderr += d));
  const exited = new Promise((resolve) => proc.once('exit', resolve));
  return {
    proc,
    stderr: () => stderr,
    running: () => proc.exitCode === null && proc.signalCode === null,
    async stop() {
      if (proc.exitCode === null && proc.signalCode === null) proc.kill('SIGTERM');
      await exited;
    },
  };
}

// Openbox binds Alt+Space (its window menu) when it starts; it runs the startup command once
// its own set-up, key grabs included, is done.
async function startOpenbox() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'oskelt-openbox-'));
  const ready = path.join(dir, 'ready');
  const wm = started('openbox', ['--sm-disable', '--startup', `touch ${ready}`]);
  await until(() => fs.existsSync(ready) || !wm.running(), 20000, 'openbox');
  if (!wm.running()) throw new Error(`openbox ended: ${wm.stderr()}`);
  return {
    async stop() {
      await wm.stop();
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

const startXcompmgr = () => started('xcompmgr', []);

// A headless weston; its socket name is WAYLAND_DISPLAY for the clients that should reach it.
async function startWeston() {
  const runtime = fs.mkdtempSync(path.join(os.tmpdir(), 'oskelt-weston-'));
  fs.chmodSync(runtime, 0o700);
  const socket = 'wayland-oskelt';
  const env = { ...process.env, XDG_RUNTIME_DIR: runtime };
  delete env.DISPLAY;
  const weston = started('weston', ['--backend=headless-backend.so', `--socket=${socket}`, '--idle-time=0'], env);
  await until(() => fs.existsSync(path.join(runtime, socket)) || !weston.running(), 20000, 'weston');
  if (!weston.running()) throw new Error(`weston ended: ${weston.stderr()}`);
  return {
    runtime,
    socket,
    async stop() {
      await weston.stop();
      fs.rmSync(runtime, { recursive: true, force: true });
    },
  };
}

// The colour the X server shows at a point of the screen, as six hexadecimal digits.
function screenPixel(x, y) {
  const out = execFileSync('import', ['-window', 'root', '-crop', `1x1+${x}+${y}`, '-depth', '8', 'txt:-'], { encoding: 'utf8' });
  return out.match(/#([0-9A-F]{6})/i)[1].toLowerCase();
}

module.exports = { startOpenbox, startXcompmgr, startWeston, screenPixel };
