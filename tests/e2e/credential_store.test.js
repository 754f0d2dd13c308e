// A session whose credential store never answers, answers late or is missing: the program
// keeps running, keeps the token out of settings.json, and tells the user that the token is
// kept for this session only.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { App, makeHome, paths, until } = require('./lib/app');
const { StalledSecrets } = require('./lib/stalled_secrets');

const NOTICE = 'Jeton gardé pour cette session seulement : le trousseau du système ne répond pas (';

const cases = [
  { name: 'never answers', options: {} },
  // Later than the program waits for it: the answer comes to a call that gave up.
  { name: 'answers late', options: { answerAfterMs: 6000 } },
  { name: 'is missing', options: { held: false } },
];

for (const c of cases) {
  test(`a credential store that ${c.name}: the token is kept in memory and the user told`, async () => {
    const secrets = await StalledSecrets.start(c.options);
    const home = makeHome();
    const settingsFile = path.join(paths(home).config, 'settings.json');
    fs.mkdirSync(paths(home).config, { recursive: true });
    fs.writeFileSync(settingsFile, JSON.stringify({ server_mode: 'custom', server_url: 'http://127.0.0.1:9', token: 'jeton-1' }));
    const app = await App.start({ home, args: ['--hidden'], env: { DBUS_SESSION_BUS_ADDRESS: secrets.address } });
    try {
      await app.attach();
      const view = (await app.invoke('get_settings', {})).ok;  // answered once the set-up has ended
      const file = () => JSON.parse(fs.readFileSync(settingsFile, 'utf8'));
      assert.equal(file().token, '');
      assert.equal(view.settings.token, 'jeton-1');
      const status = (await app.invoke('sync_status', {})).ok;
      assert.ok(status.message.startsWith(NOTICE), status.message);

      // A typed token goes the same way; everything else is stored.
      const next = { ...view.settings, token: 'jeton-2', theme: { ...view.settings.theme, mode: 'dark' } };
      const saved = await app.invoke('save_settings', { settings: next, autostart: false });
      assert.ok(String(saved.err).startsWith(NOTICE), String(saved.err));
      assert.equal(file().token, '');
      assert.equal(file().theme.mode, 'dark');
      assert.equal((await app.invoke('get_settings', {})).ok.settings.token, 'jeton-2');
      // The save woke the sync loop: its round's status says the same.
      await until(async () => (await app.events('sync-status')).some((e) => e.payload.message.startsWith(NOTICE)),
        undefined, 'the notice in a sync-status event');

      if (c.options.answerAfterMs) {
        // Every call is answered, after the program gave up on it; a store call made once they
        // are all in shows the earlier jobs have ended, and the program is still there.
        await until(() => secrets.answered === secrets.calls.length, undefined, 'the late answers');
        const asked = secrets.calls.length;
        await until(async () => {
          await app.invoke('save_settings', { settings: { ...next, token: 'jeton-3' }, autostart: false });
          return secrets.calls.length > asked;
        }, undefined, 'a new call to the store');
      }
      assert.deepEqual((await app.invoke('app_version', {})).ok, '0.2.2');
      assert.equal(app.proc.exitCode, null, app.stderr);
      assert.equal(app.proc.signalCode, null, app.stderr);
    } finally {
      await app.stop();
      secrets.stop();
    }
  });
}
