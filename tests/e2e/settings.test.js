// The settings form in the program: opened from the tray, the theme switched and saved, the bar
// repainted and settings.json written.
'use strict';
const { describe, before, after, test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { App, BUILD, makeHome, paths, stopAll, until, LIMIT } = require('./lib/app');
const { TrayHost } = require('./lib/tray_host');

describe('the settings form in the program', () => {
  let tray;
  let app;

  before(async () => {
    const home = makeHome();
    fs.mkdirSync(paths(home).config, { recursive: true });
    fs.writeFileSync(path.join(paths(home).config, 'settings.json'), JSON.stringify({ theme: { mode: 'dark' } }));
    tray = await TrayHost.start();
    app = await App.start({ home, args: ['--hidden'] });
    await app.attach();
  });

  after(() => stopAll(app, tray));

  // A real click (through the engine's input pipeline) in the middle of the element.
  async function clickOn(selector) {
    const at = await app.eval(`(() => {
      const e = document.querySelector(${JSON.stringify(selector)});
      e.scrollIntoView({ block: 'center' });
      const r = e.getBoundingClientRect();
      return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
    })()`);
    for (const type of ['mousePressed', 'mouseReleased']) {
      await app.cdp.send('Input.dispatchMouseEvent', { type, ...at, button: 'left', clickCount: 1 });
    }
  }

  const panel = () => app.eval(`getComputedStyle(document.getElementById('bar')).backgroundColor`);
  const settingsFile = () => JSON.parse(fs.readFileSync(path.join(app.paths.config, 'settings.json'), 'utf8'));

  test('from the tray, "Clair" repaints the bar at once and "Enregistrer" stores it', async () => {
    await until(async () => (await panel()) === 'rgb(30, 35, 43)', LIMIT, 'the dark theme at start');
    const item = await tray.item(app.proc.pid);
    await item.click('Paramètres');
    await until(() => app.eval(`!!document.getElementById('form')`), LIMIT, 'the settings form');
    assert.equal(app.windowInfo().viewable, true);
    assert.equal(await app.eval(`document.getElementById('chip').textContent`), 'Paramètres');
    // The phone's commands are not there yet: the form offers the pairing fields.
    assert.equal(await app.eval(`!!document.getElementById('f-paddr')`), true);

    const scheme = () => app.eval(`getComputedStyle(document.getElementById('f-auto')).colorScheme`);
    assert.equal(await scheme(), 'dark', 'the check boxes are drawn dark');
    await clickOn('[data-act="theme-mode"][data-v="light"]');
    await until(async () => (await panel()) === 'rgb(255, 255, 255)', LIMIT, 'the light panel');
    assert.equal(await scheme(), 'light');
    // A blank device name is saved as the name the program gives this machine.
    await app.eval(`document.getElementById('f-dev').value = '  '`);
    assert.equal(settingsFile().theme.mode, 'dark', 'nothing is stored before saving');
    const shot = await app.cdp.send('Page.captureScreenshot', { format: 'png' });
    fs.mkdirSync(path.join(BUILD, 'ui'), { recursive: true });
    fs.writeFileSync(path.join(BUILD, 'ui', 'e2e-settings-light.png'), Buffer.from(shot.data, 'base64'));

    await clickOn('[data-act="save"]');
    await until(() => app.eval(`document.querySelector('#body h2')?.textContent === 'Paramètres enregistrés'`), LIMIT, 'the done view');
    assert.equal(await app.eval(`document.querySelector('#body p').textContent`), 'Mode local');
    assert.deepEqual(settingsFile().theme, { mode: 'light', accent: '#F2A65A', base: 'dark', round: true });
    assert.equal(settingsFile().device_name, process.env.COMPUTERNAME ?? os.hostname());
    assert.equal((await app.invoke('get_settings', {})).ok.settings.theme.mode, 'light');
    assert.equal(await panel(), 'rgb(255, 255, 255)');
    await until(() => !app.windowInfo().viewable, LIMIT, 'the bar to hide after the confirmation');
    assert.deepEqual(await app.eval('__rec.errors'), []);
  });
});
