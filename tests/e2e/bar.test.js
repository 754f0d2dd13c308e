// The running program, as a user meets it: first start, welcome, hotkey, tray, second start,
// the page's bridge, and a second program whose hotkey the first one holds.
'use strict';
const { describe, before, after, test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync, spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');
const { App, BUILD, ROOT, stopAll, until, sleep, LIMIT } = require('./lib/app');
const { TrayHost } = require('./lib/tray_host');

const xdotool = (...args) => execFileSync('xdotool', args);
const xprop = (id, ...props) => execFileSync('xprop', ['-id', id, ...props], { encoding: 'utf8' });

// Reads the startup notification messages sent to the root window, as a launcher does.
async function startupListener() {
  const proc = spawn(path.join(BUILD, 'tests/support/oskelt-startup-listener'), [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = [];
  readline.createInterface({ input: proc.stdout }).on('line', (line) => lines.push(line));
  const exited = new Promise((resolve) => proc.once('exit', (code, signal) => resolve({ code, signal })));
  await until(() => lines[0] === 'ready', LIMIT, 'the startup listener');
  // Ends with 0 once its input closes (a sanitizer build's leak report would make it 23).
  const stop = async () => {
    proc.stdin.end();
    assert.deepEqual(await exited, { code: 0, signal: null }, 'the startup listener\'s exit');
  };
  return { messages: () => lines.slice(1), stop };
}

function defaultSettings() {
  return {
    server_mode: 'default', server_url: '', token: '', device_name: process.env.COMPUTERNAME || os.hostname(),
    hotkey: 'Alt+Space', theme: { mode: 'system', accent: '#F2A65A', base: 'dark', round: true }, extra_folders: [],
    dictation_model: 'base', dictation_lang: 'fr', phone_paired: false, phone_addr: '', phone_audio: true,
    phone_screen_off: false,
  };
}

describe('the bar program', () => {
  let tray;
  let a;  // the first program, started as on a fresh account
  let b;  // another user session's program (another home), started hidden

  before(async () => {
    tray = await TrayHost.start();
    a = await App.start();
    await a.attach();
  });

  after(() => stopAll(a, b, tray));

  test('first start creates the data folder, the database and settings.json', async () => {
    await until(() => fs.existsSync(path.join(a.paths.config, 'settings.json')), LIMIT, 'settings.json');
    const text = fs.readFileSync(path.join(a.paths.config, 'settings.json'), 'utf8');
    assert.equal(text, JSON.stringify(defaultSettings(), null, 2));
    const db = fs.readFileSync(path.join(a.paths.data, 'oskelt-local.db'));
    assert.equal(db.subarray(0, 16).toString('latin1'), 'SQLite format 3\0');
    assert.deepEqual(await a.invoke('items_list', { kind: 'note' }), { ok: [] });
  });

  test('the welcome reaches the page 0.7 s after start, with the bar placed and focused', async () => {
    const [welcome] = await a.waitEvents('bar-show', 1);
    assert.equal(welcome.payload, 'welcome');
    // On a loaded machine the welcome may be drawn before the test connects: then only its
    // view is known, not its time.
    if (welcome.at !== null) assert.ok(welcome.at - a.startedAt >= 700, `welcome ${welcome.at - a.startedAt} ms after start`);
    const w = a.windowInfo();
    // 1920 × 1080 at scale 1: centred for 780 px, 18 % of the height down.
    assert.deepEqual([w.x, w.y, w.width, w.viewable], [570, 194, 780, true]);
    await until(() => a.eval('__rec.focus.includes(true) || document.hasFocus()'), LIMIT, 'the focus');
  });

  test('the window is above the others, without frame or taskbar entry, not resizable', () => {
    const props = xprop(a.windowId(), '_NET_WM_STATE', '_MOTIF_WM_HINTS', 'WM_NORMAL_HINTS', 'WM_CLASS', 'WM_NAME');
    assert.match(props, /_NET_WM_STATE\(ATOM\) = .*_NET_WM_STATE_ABOVE/);
    assert.match(props, /_NET_WM_STATE\(ATOM\) = .*_NET_WM_STATE_SKIP_TASKBAR/);
    assert.match(props, /_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = 0x2, 0x\w+, 0x0,/);  // decorations: none
    const [, height] = props.match(/minimum size: 780 by (\d+)/);  // the page sets its height
    assert.match(props, new RegExp(`maximum size: 780 by ${height}\n`));
    assert.match(props, /WM_NAME\(\w+\) = "Oskelt"/);
  });

  test('the page files are served byte for byte from the executable', async () => {
    const { frameTree } = await a.cdp.send('Page.getResourceTree');
    const frameId = frameTree.frame.id;
    // app.js is the bundle of the page's modules that the build made.
    const files = { 'index.html': path.join(ROOT, 'app/ui/index.html'), 'app.js': path.join(BUILD, 'app/ui/app.js'),
      'style.css': path.join(ROOT, 'app/ui/style.css') };
    for (const [name, file] of Object.entries(files)) {
      const { content, base64Encoded } = await a.cdp.send('Page.getResourceContent', { frameId, url: `oskelt://bar/${name}` });
      const served = base64Encoded ? Buffer.from(content, 'base64') : Buffer.from(content, 'utf8');
      assert.ok(served.equals(fs.readFileSync(file)), name);
    }
    const types = await a.eval(`performance.getEntriesByType('resource').map((e) => e.name)`);
    assert.ok(types.every((u) => u.startsWith('oskelt://bar/')), types.join());
  });

  test('commands answer through the bridge; unknown names and bad arguments get the dispatcher texts', async () => {
    assert.deepEqual(await a.invoke('app_version', {}), { ok: '0.2.2' });
    assert.deepEqual(await a.invoke('Get_settings', {}), { err: 'Command Get_settings not found' });
    assert.deepEqual(await a.invoke('items_list', { kind: 5 }), {
      err: 'invalid args `kind` for command `items_list`: invalid type: integer `5`, expected a string',
    });
    const view = (await a.invoke('get_settings', {})).ok;
    assert.deepEqual(Object.keys(view), ['settings', 'autostart', 'hotkey_error', 'index_count', 'indexing']);
    assert.deepEqual(view.settings, defaultSettings());
    assert.equal(view.autostart, false);
    assert.equal(view.hotkey_error, null);
    const size = await a.eval(`oskelt.currentWindow().setSize(new oskelt.LogicalSize(780, 300)).then(() => 'ok')`);
    assert.equal(size, 'ok');
    await until(() => a.windowInfo().height === 300, LIMIT, 'the new height');
  });

  test('the hotkey hides the focused bar, shows it again, and no keystroke is lost', async () => {
    const before = (await a.events()).length;
    xdotool('key', 'alt+space');
    await until(() => !a.windowInfo().viewable, LIMIT, 'the bar to hide');
    assert.equal((await a.events()).length, before, 'hiding sends no bar-show');

    await a.eval(`(() => { __rec.keys = []; document.getElementById('q').focus(); })()`);
    xdotool('mousemove', '1500', '900');
    xdotool('key', '--delay', '0', 'alt+space', 'type', '--delay', '0', 'bonjour');
    const shown = await a.waitEvents('bar-show', before + 1);
    assert.equal(shown[before].payload, 'main');
    const w = a.windowInfo();
    assert.deepEqual([w.x, w.y, w.viewable], [570, 194, true]);
    // Every key reaches the query box, in order, and stays there once the page's "bar-show"
    // handler has reloaded its lists.
    const keys = await until(async () => {
      const k = (await a.eval('__rec.keys')).filter((e) => e.key.length === 1);
      return k.length >= 7 && k;
    }, LIMIT, 'the typed keys');
    assert.equal(keys.map((e) => e.key).join(''), 'bonjour');
    assert.ok(keys.every((e) => e.target === 'q'), JSON.stringify(keys));
    assert.deepEqual((await a.eval('__rec.focus')).slice(-2), [false, true]);
    const box = () => a.eval(`document.getElementById('q').value`);
    await until(async () => (await box()) === 'bonjour', LIMIT, 'the typed text in the box');
    await new Promise((r) => setTimeout(r, 800));
    assert.equal(await box(), 'bonjour');
  });

  test('a second start shows the running bar in the main view and ends', async () => {
    xdotool('key', 'alt+space');
    await until(() => !a.windowInfo().viewable, LIMIT, 'the bar to hide');
    const count = (await a.events()).length;
    const second = await App.start({ home: a.home, args: ['--hidden'] });
    assert.deepEqual(await second.exited, { code: 0, signal: null });
    const events = await a.waitEvents('bar-show', count + 1);
    assert.equal(events[count].payload, 'main');
    assert.equal(a.windowInfo().viewable, true);
  });

  test('a second start from the menu entry completes its startup notification as the bar shows', async () => {
    const listener = await startupListener();
    try {
      xdotool('key', 'alt+space');
      await until(() => !a.windowInfo().viewable, LIMIT, 'the bar to hide');
      const id = 'menu/oskelt-4242-test_TIME12345';
      const second = await App.start({ home: a.home, env: { DESKTOP_STARTUP_ID: id } });
      assert.deepEqual(await second.exited, { code: 0, signal: null });
      await until(() => listener.messages().length, LIMIT, 'the startup message');
      assert.deepEqual(listener.messages(), [`remove: ID=${id}`]);
      assert.equal(a.windowInfo().viewable, true);
    } finally {
      await listener.stop();
    }
  });

  test('showing the bar again and again leaves its window states as they were', async () => {
    const states = () => xprop(a.windowId(), '_NET_WM_STATE').trim().split(' = ')[1].split(', ');
    const first = states();
    for (let i = 0; i < 3; i++) {
      xdotool('key', 'alt+space');
      await until(() => !a.windowInfo().viewable, LIMIT, 'the bar to hide');
      xdotool('key', 'alt+space');
      await until(() => a.windowInfo().viewable, LIMIT, 'the bar to show');
    }
    assert.deepEqual(states(), first);
    assert.equal(new Set(first).size, first.length, first.join());
  });

  test('a second start with a command line too long to hand over still shows the bar', async () => {
    xdotool('key', 'alt+space');
    await until(() => !a.windowInfo().viewable, LIMIT, 'the bar to hide');
    const count = (await a.events()).length;
    const second = await App.start({ home: a.home, args: ['--hidden', 'x'.repeat(70 * 1024), 'y'] });
    assert.deepEqual(await second.exited, { code: 0, signal: null });
    const events = await a.waitEvents('bar-show', count + 1);
    assert.equal(events[count].payload, 'main');
  });

  test('arguments the bridge cannot carry or read reject the call, and nothing is stored', async () => {
    const outcome = (expr) => a.eval(`(() => {
      let p;
      try { p = ${expr}; } catch (e) { return 'threw ' + e; }
      return p instanceof Promise ? p.then((ok) => ({ ok }), (err) => ({ err })) : 'not a promise';
    })()`);
    const notes = (await a.invoke('items_list', { kind: 'note' })).ok.length;
    const lone = await outcome(`oskelt.invoke('item_put', { kind: 'note', data: 'a\\ud800b' })`);
    assert.match(String(lone.err), /^unreadable args for command `item_put`: /);
    for (const expr of [
      `(() => { let v = []; for (let i = 0; i < 20000; i++) v = [v]; return oskelt.invoke('item_put', { kind: 'note', data: v }); })()`,
      `oskelt.invoke('item_put', { kind: 'note', data: 1n })`,
      `(() => { const c = {}; c.c = c; return oskelt.invoke('item_put', { kind: 'note', data: c }); })()`,
    ]) {
      const r = await outcome(expr);
      assert.match(String(r.err), /^unreadable args for command `item_put`: /, `${expr}: ${JSON.stringify(r)}`);
    }
    assert.equal((await a.invoke('items_list', { kind: 'note' })).ok.length, notes);
  });

  test('started hidden beside another session: no welcome, and the held hotkey is reported', async () => {
    b = await App.start({ args: ['--hidden'] });
    await b.attach();
    await sleep(1500);
    assert.deepEqual(await b.events(), []);
    assert.equal(b.windowInfo().viewable, false);
    const view = (await b.invoke('get_settings', {})).ok;
    assert.equal(view.hotkey_error, 'Raccourci « Alt+Space » indisponible : combinaison déjà prise par un autre programme');
  });

  test('save_settings: a free hotkey works at once, a held one is rolled back, autostart is switched', async () => {
    const view = (await b.invoke('get_settings', {})).ok;
    const settings = { ...view.settings, hotkey: 'Ctrl+Alt+K' };
    assert.deepEqual(await b.invoke('save_settings', { settings, autostart: true }), { ok: null });
    assert.equal((await b.invoke('get_settings', {})).ok.hotkey_error, null);
    const entry = fs.readFileSync(b.paths.autostart, 'utf8');
    assert.match(entry, new RegExp(`\nExec="${b.program.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}" "--hidden"\n`));
    xdotool('key', 'ctrl+alt+k');
    assert.equal((await b.waitEvents('bar-show', 1))[0].payload, 'main');

    const held = { ...settings, hotkey: 'Alt+Space', device_name: 'renommé' };
    assert.deepEqual(await b.invoke('save_settings', { settings: held, autostart: false }), {
      err: 'Raccourci « Alt+Space » indisponible : combinaison déjà prise par un autre programme',
    });
    const after = (await b.invoke('get_settings', {})).ok;
    assert.equal(after.settings.hotkey, 'Ctrl+Alt+K');
    assert.equal(after.settings.device_name, 'renommé');
    assert.equal(after.autostart, true, 'a failed save leaves autostart alone');
    xdotool('key', 'ctrl+alt+k');  // the old hotkey is registered again: the focused bar hides
    await until(() => !b.windowInfo().viewable, LIMIT, 'the bar to hide');

    assert.deepEqual(await b.invoke('save_settings', { settings: after.settings, autostart: false }), { ok: null });
    assert.equal(fs.existsSync(b.paths.autostart), false);
    assert.deepEqual(await b.invoke('save_settings', { settings: after.settings }), {
      err: 'invalid args `autostart` for command `save_settings`: command save_settings missing required key autostart',
    });
  });

  test('a call leaves for the native side within the task that makes it, not after it', async () => {
    // A search asked before a redraw must run beside that redraw.
    const left = await a.eval(`(() => {
      const transport = qt.webChannelTransport;
      const send = transport.send;
      let sent = 0;
      transport.send = function (message) { sent++; return send.call(this, message); };
      const answer = oskelt.invoke('app_version', {});
      const now = sent;
      transport.send = send;
      return answer.then((version) => ({ now, version }));
    })()`);
    assert.deepEqual(left, { now: 1, version: '0.2.2' });
  });

  test('a call without the invoke key is refused before the dispatcher', async () => {
    // A second channel takes over the page's transport, so this runs last on this page.
    const answer = await b.eval(`new Promise((resolve) => new QWebChannel(qt.webChannelTransport, (ch) => {
      ch.objects.bridge.answered.connect((id, ok, text) => resolve({ id, ok, text }));
      ch.objects.bridge.invoke('not-the-key', 41, 'quit_app', '{}', false);
    }))`);
    assert.deepEqual(answer, { id: 41, ok: false, text: 'invalid invoke key' });
    await sleep(300);
    assert.equal(b.proc.exitCode, null, 'the refused quit_app did not run');
  });

  test('quit_app ends the program with exit code 0', async () => {
    const c = await App.start({ home: b.home, args: ['--hidden'] });  // b's page channel is spent
    assert.deepEqual(await c.exited, { code: 0, signal: null });
    await b.stop();
    b = await App.start({ home: b.home, args: ['--hidden'] });
    await b.attach();
    b.invoke('quit_app', {}).catch(() => {});
    assert.deepEqual(await b.exited, { code: 0, signal: null });
  });

  test('the tray icon: tooltip and menu, a click opens the bar, "Quitter Oskelt" ends with 0', async () => {
    const item = await tray.item(a.proc.pid);
    assert.equal(await item.property('Id'), 'Oskelt');
    assert.equal((await item.property('ToolTip'))[2], 'Oskelt');
    assert.equal(await item.property('Title'), 'Oskelt');
    assert.deepEqual((await item.entries()).map((e) => (e.separator ? '-' : e.label)),
      ['Ouvrir la barre', 'Paramètres', '-', 'Quitter Oskelt']);
    const count = (await a.events()).length;
    await item.activate();
    await item.click('Paramètres');
    await item.click('Ouvrir la barre');
    const events = await a.waitEvents('bar-show', count + 3);
    assert.deepEqual(events.slice(count).map((e) => e.payload), ['main', 'settings', 'main']);
    await item.click('Quitter Oskelt');
    assert.deepEqual(await a.exited, { code: 0, signal: null });
  });
});
