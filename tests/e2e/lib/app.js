// Starts the real program in a throw-away home and drives its page through Qt WebEngine's
// remote-debugging port. The suite runs inside Xvfb and a private D-Bus session (./run).
'use strict';
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { Cdp } = require('./cdp');

const ROOT = path.resolve(__dirname, '../../..');
// The build under test: build/, or the sanitizer build that scripts/test names.
const BUILD = path.resolve(process.env.OSKELT_BUILD || path.join(ROOT, 'build'));
const PROGRAM = path.join(BUILD, 'app/native/shell/oskelt');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Waits are limits, not delays: generous enough for a loaded 2-core machine, free when things
// go well. A sanitizer build runs several times slower: the limits grow with it.
function slowdown() {
  let cache = '';
  try {
    cache = fs.readFileSync(path.join(BUILD, 'CMakeCache.txt'), 'utf8');
  } catch {}
  if (/^OSKELT_TSAN:BOOL=ON$/m.test(cache)) return 6;
  if (/^OSKELT_ASAN:BOOL=ON$/m.test(cache)) return 2;
  return 1;
}
const LIMIT = 30000;
const SLOWDOWN = slowdown();

// Polls until the check answers something truthy, at most `limit` ms.
async function until(check, limit = LIMIT, what = 'condition') {
  const end = Date.now() + limit * SLOWDOWN;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(25);
  }
}

// The process and every process below it, parents before their children.
function descendants(pid) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch {}
  }
  const out = [pid];
  for (let i = 0; i < out.length; i++) out.push(...(children.get(out[i]) || []));
  return out;
}

function makeHome() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'oskelt-e2e-'));
  fs.mkdirSync(path.join(home, 'run'), { mode: 0o700 });
  return home;
}

const paths = (home) => ({
  config: path.join(home, '.config', 'app.oskelt.bar'),
  data: path.join(home, '.local', 'share', 'app.oskelt.bar'),
  autostart: path.join(home, '.config', 'autostart', 'app.oskelt.bar.desktop'),
});

function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
    srv.on('error', reject);
  });
}

function getJson(url) {
  return new Promise((resolve) => {
    const req = http.get(url, (res) => {
      let body = '';
      res.on('data', (c) => (body += c));
      res.on('end', () => {
        try {
          resolve(JSON.parse(body));
        } catch {
          resolve(null);
        }
      });
    });
    req.on('error', () => resolve(null));
    req.setTimeout(1000, () => req.destroy());
  });
}

function envFor(home, port) {
  const env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_DATA_HOME: path.join(home, '.local', 'share'),
    XDG_RUNTIME_DIR: path.join(home, 'run'),
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
  };
  if (process.getuid() === 0) env.QTWEBENGINE_CHROMIUM_FLAGS = '--no-sandbox';
  return env;
}

// Records, in the page, the events and focus changes it receives from the native side. It is
// installed before the document's scripts and listens once they have run, as the page does.
const RECORDED = ['bar-show', 'sync-status', 'items-changed', 'phone-progress', 'dictation-level'];
const RECORDER = `
// Events the first document saw before the reload come along in window.name.
window.__rec = { events: window.name.startsWith('__rec:') ? JSON.parse(window.name.slice(6)) : [], focus: [], keys: [], errors: [] };
window.name = '';
document.addEventListener('keydown', (e) => __rec.keys.push({ key: e.key, target: e.target.id }), true);
// Errors of the page's own files, the engine's own reports about the page included (such as
// "ResizeObserver loop limit exceeded", which names index.html); opaque "Script error." events
// of injected scripts are left out.
window.addEventListener('error', (e) => {
  if (String(e.filename).startsWith('oskelt://bar/'))
    __rec.errors.push(e.message + ' at ' + e.filename + ':' + e.lineno);
});
window.addEventListener('unhandledrejection', (e) => __rec.errors.push(String(e.reason)));
document.addEventListener('DOMContentLoaded', () => {
  for (const name of ${JSON.stringify(RECORDED)})
    oskelt.listen(name, (e) => __rec.events.push({ event: e.event, payload: e.payload, at: Date.now() }));
  oskelt.currentWindow().onFocusChanged((e) => __rec.focus.push(e.payload));
});`;

// The first sanitizer report in the program's output, if any. ThreadSanitizer reports and goes
// on, so does a Qt WebEngine new-delete-type-mismatch under AddressSanitizer: any other of those
// ends the program with code 1.
function sanitizerReport(stderr, code) {
  const mismatch = code === 1 ? '' : '(?!new-delete-type-mismatch)';
  const m = new RegExp(`WARNING: ThreadSanitizer|ERROR: (Address|Leak)Sanitizer: ${mismatch}|runtime error:`).exec(stderr);
  return m ? stderr.slice(Math.max(0, m.index - 200), m.index + 4000) : '';
}

class App {
  // Starts the program (the build's, unless another is named); `args` after the program path.
  static async start({ home = makeHome(), args = [], env = {}, program = PROGRAM } = {}) {
    const port = await freePort();
    const app = new App(home, port);
    app.program = program;
    app.startedAt = Date.now();
    app.proc = spawn(program, args, { env: { ...envFor(home, port), ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
    app.stderr = '';
    app.proc.stderr.on('data', (d) => (app.stderr += d));
    app.proc.stdout.on('data', () => {});
    app.exited = new Promise((resolve) => app.proc.on('exit', (code, signal) => resolve({ code, signal })));
    return app;
  }

  constructor(home, port) {
    this.home = home;
    this.port = port;
    this.paths = paths(home);
    this.program = PROGRAM;
  }

  // Connects to the bar's page as it is, without loading it again.
  async connect() {
    const target = await until(async () => {
      const list = await getJson(`http://127.0.0.1:${this.port}/json`);
      return list && list.find((t) => t.type === 'page' && t.url.startsWith('oskelt://bar/'));
    }, LIMIT, 'the page target').catch((e) => {
      // What the program said tells a start that failed from one that is only slow.
      const p = this.proc;
      const state = !p ? '' : p.exitCode === null && p.signalCode === null ? ' (the program still runs)'
        : ` (the program ended with ${p.exitCode ?? p.signalCode})`;
      throw new Error(`${e.message}${state}${this.stderr ? ': ' + this.stderr.slice(-2000) : ''}`);
    });
    this.cdp = await Cdp.connect(target.webSocketDebuggerUrl);
    return this;
  }

  // Connects to the bar's page, installs the recorder and reloads the page so that the
  // recorder sees every event from the start (the shell holds events until a page is ready).
  async attach() {
    await this.connect();
    // An event that reaches the first document before the reload (the welcome, on a loaded
    // machine) is kept for the recorder of the next one.
    await this.cdp.eval(`(() => {
      const keep = (e) => {
        const list = window.name.startsWith('__rec:') ? JSON.parse(window.name.slice(6)) : [];
        list.push({ event: e.event, payload: e.payload, at: e.early ? null : Date.now() });
        window.name = '__rec:' + JSON.stringify(list);
      };
      const listen = () => { for (const name of ${JSON.stringify(RECORDED)}) oskelt.listen(name, keep); };
      if (window.oskelt) listen(); else addEventListener('DOMContentLoaded', listen);
      // A welcome drawn before the test could connect is kept too, its time unknown.
      if (document.querySelector('#body .welcome')) keep({ event: 'bar-show', payload: 'welcome', early: true });
    })()`);
    await this.cdp.send('Page.enable');
    await this.cdp.send('Runtime.enable');
    await this.cdp.send('Page.addScriptToEvaluateOnNewDocument', { source: RECORDER });
    const loaded = new Promise((r) => this.cdp.on('Page.loadEventFired', r));
    await this.cdp.send('Page.reload');
    await loaded;
    await until(() => this.cdp.eval('!!(window.__rec && window.oskelt)'), LIMIT, 'the recorder');
    return this;
  }

  eval(expression) {
    return this.cdp.eval(expression);
  }

  // The page's invoke: { ok: value } or { err: text }.
  invoke(cmd, args) {
    return this.eval(`oskelt.invoke(${JSON.stringify(cmd)}, ${JSON.stringify(args)})
      .then((ok) => ({ ok }), (err) => ({ err }))`);
  }

  events(name = 'bar-show') {
    return this.eval(`__rec.events.filter((e) => e.event === ${JSON.stringify(name)})`);
  }

  // Waits until `count` events of that name have come.
  waitEvents(name, count, limit = LIMIT) {
    return until(async () => {
      const list = await this.events(name);
      return list.length >= count && list;
    }, limit, `${count} "${name}" event(s)`);
  }

  // Shows the bar by a second start, which the running one answers by showing itself in the
  // main view, focused. (The welcome of a first start may come before attach's reload.)
  async showBar() {
    const shown = (await this.events()).length;
    const focus = (await this.eval('__rec.focus')).length;
    const second = await App.start({ home: this.home, args: ['--hidden'], program: this.program });
    const end = await second.exited;
    if (end.code !== 0) throw new Error(`the second start ended with ${JSON.stringify(end)}: ${second.stderr}`);
    await this.waitEvents('bar-show', shown + 1);
    await until(async () => (await this.eval('__rec.focus')).slice(focus).includes(true), LIMIT, 'the focus');
  }

  // The bar window's X11 id, found by its class.
  windowId() {
    const out = execFileSync('xdotool', ['search', '--all', '--pid', String(this.proc.pid), '--class', 'oskelt'], {
      encoding: 'utf8',
    }).trim().split('\n');
    for (const id of out) {
      const info = execFileSync('xwininfo', ['-id', id], { encoding: 'utf8' });
      if (/Width: 780/.test(info) || /Map State: IsViewable/.test(info)) return id;
    }
    return out[0];
  }

  windowInfo() {
    const info = execFileSync('xwininfo', ['-id', this.windowId()], { encoding: 'utf8' });
    const num = (re) => Number(info.match(re)[1]);
    return {
      x: num(/Absolute upper-left X:\s+(-?\d+)/),
      y: num(/Absolute upper-left Y:\s+(-?\d+)/),
      width: num(/Width:\s+(\d+)/),
      height: num(/Height:\s+(\d+)/),
      viewable: /Map State: IsViewable/.test(info),
    };
  }

  async stop() {
    if (this.cdp) this.cdp.close();
    if (this.proc.exitCode === null && this.proc.signalCode === null) {
      this.proc.kill('SIGTERM');
      const t = setTimeout(() => this.proc.kill('SIGKILL'), 5000 * SLOWDOWN);
      const { code } = await this.exited;
      clearTimeout(t);
      this.exitCode = code;
    }
    const report = sanitizerReport(this.stderr, this.exitCode ?? this.proc.exitCode);
    if (report) throw new Error(`Sanitizer report from the program:\n${report}`);
  }
}

// Stops each part that was started, in turn and every one even when one fails, then throws the
// first failure: a program's sanitizer report must not leave the others running, which would
// keep the test file from ever ending.
async function stopAll(...parts) {
  let failure = null;
  for (const part of parts) {
    if (!part) continue;
    try {
      await part.stop();
    } catch (e) {
      failure ??= e;
    }
  }
  if (failure) throw failure;
}

module.exports = { App, stopAll, descendants, makeHome, paths, until, sleep, LIMIT, PROGRAM, ROOT, BUILD };
