// A reminder that falls due in the program reaches the desktop's notification server under the
// program's icon and desktop entry, its plain text escaped for a server that reads markup.
'use strict';
const { describe, before, after, test } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { App, BUILD, until } = require('./lib/app');

describe('notifications from the program', () => {
  let server;
  let app;
  const out = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'oskelt-notify-')), 'notifications.jsonl');

  before(async () => {
    const recorder = path.join(BUILD, 'tests/support/oskelt-notify-recorder');
    server = spawn(recorder, ['--out', out, '--caps', 'body,body-markup'], { stdio: ['ignore', 'pipe', 'inherit'] });
    await new Promise((resolve, reject) => {
      server.stdout.on('data', (d) => { if (String(d).includes('ready')) resolve(); });
      server.on('exit', (code) => reject(new Error('the notification server ended with ' + code)));
    });
    app = await App.start({ args: ['--hidden'] });
    await app.attach();
  });

  after(async () => {
    if (app) await app.stop();
    if (server) server.kill('SIGTERM');
  });

  const shown = () => (fs.existsSync(out) ? fs.readFileSync(out, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l)) : []);

  test('a due reminder is shown as the program\'s, its text not read as markup', async () => {
    const put = await app.invoke('item_put', { kind: 'reminder', data: { text: 'payer <b>EDF</b> & GDF', due_at: Date.now() - 1000, done: false } });
    assert.ok(put.ok, JSON.stringify(put));
    const [note] = await until(() => shown().length && shown(), undefined, 'the notification');
    assert.deepEqual({ app: note.app, icon: note.icon, hints: note.hints, body: note.body }, {
      app: 'Oskelt', icon: 'app.oskelt.bar', hints: { 'desktop-entry': 'app.oskelt.bar' },
      body: 'payer &lt;b&gt;EDF&lt;/b&gt; &amp; GDF',
    });
  });
});
