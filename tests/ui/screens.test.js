// Pictures of the main view with sample data, for review (written under the build folder's ui/).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { setup, BUILD } = require('./harness');
const { fixture, settingsView, note, entry, hit } = require('./fixtures');

const env = setup(test);
const NOW = Date.parse('2025-03-10T10:00:00+01:00');
const OUT = path.join(BUILD, 'ui');

const sample = (mode) => fixture({
  settingsView: settingsView({ theme: { mode, accent: '#F2A65A', base: mode, round: true } }),
  status: { state: 'ok', message: '', last_ok: 1, pending: 2 },
  items: [
    note('n1', { title: 'Rapport trimestriel', theme: 'Boulot', kind: 'text', body: 'Chiffres du rapport et plan', pinned: true }),
    note('n2', { title: 'Courses', theme: 'Perso' }), entry('e1', 'n2', 'rapporter les bouteilles'),
  ],
  hits: {
    rapport: [
      hit('Rapport annuel 2024.docx', { idx: [0, 1, 2, 3, 4, 5, 6], location: 'Documents › Travail', mtime: NOW / 1000 - 7200, related: 'récent' }),
      hit('rapports', { kind: 'folder', idx: [0, 1, 2, 3, 4, 5, 6], location: 'Bureau', mtime: NOW / 1000 - 3 * 86400 }),
      hit('rapport-graphique.png', { idx: [0, 1, 2, 3, 4, 5, 6], location: 'Images', mtime: NOW / 1000 - 60 }),
    ],
  },
});

for (const mode of ['dark', 'light']) {
  test(`main view picture, ${mode}`, async () => {
    const page = await env.open({ fixture: sample(mode), now: NOW, colorScheme: mode });
    await page.evaluate(() => __bridge.emit('bar-show', 'main'));
    await page.keyboard.type('rapport');
    await page.clock.runFor(20);
    const size = await page.evaluate(() => __bridge.sizes.at(-1));
    assert.equal(size.width, 780);
    await page.setViewportSize({ width: size.width, height: size.height });
    // The panel fits the requested window exactly: its bottom margin is the 10 px left.
    const bottom = await page.$eval('#bar', (e) => e.getBoundingClientRect().bottom);
    assert.ok(Math.abs(size.height - bottom - 10) < 1, `${size.height} vs ${bottom}`);
    fs.mkdirSync(OUT, { recursive: true });
    await page.screenshot({ path: path.join(OUT, `main-${mode}.png`), omitBackground: true });
    await page.close();
  });
}
