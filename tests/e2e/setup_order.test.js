// The page's calls made while the set-up step still waits on the credential store get their
// real answers once it has ended, never "not found".
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { App, until, LIMIT } = require('./lib/app');
const { StalledSecrets } = require('./lib/stalled_secrets');

test('calls of the page wait for the set-up step, which waits on a credential store that never answers', async () => {
  const secrets = await StalledSecrets.start();
  const app = await App.start({ args: ['--hidden'], env: { DBUS_SESSION_BUS_ADDRESS: secrets.address } });
  try {
    await app.connect();  // the page as it first loaded, its start-up under way
    await until(() => app.eval(`typeof window.oskelt === 'object'`), LIMIT, 'the bridge in the page');
    const settingsFile = path.join(app.paths.config, 'settings.json');
    // settings.json is written right after the token is read: not there yet, set-up still waits.
    const duringSetup = !fs.existsSync(settingsFile);
    const view = await app.invoke('get_settings', {});
    assert.ok(duringSetup, 'the call was made while the set-up step waited');
    assert.ok(secrets.calls.length > 0, 'the credential store was asked');
    assert.equal(view.err, undefined);
    assert.equal(view.ok.settings.hotkey, 'Alt+Space');
    // The page's own start-up got its answers too and drew the main view.
    await until(() => app.eval(`document.getElementById('body').children.length > 0`), LIMIT, 'the page drawn');
  } finally {
    await app.stop();
    secrets.stop();
  }
});
