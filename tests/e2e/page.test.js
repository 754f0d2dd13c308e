// The page in the program's own web engine (older than the browser of the page tests): the
// query answers with indexed files, the calculator and the commands, and no script fails.
'use strict';
const { describe, before, after, test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { App, makeHome, until } = require('./lib/app');

describe('the page in the program', () => {
  let app;

  before(async () => {
    const home = makeHome();
    fs.mkdirSync(path.join(home, 'Documents', 'Travail'), { recursive: true });
    fs.writeFileSync(path.join(home, 'Documents', 'Travail', 'Rapport annuel.txt'), 'x');
    app = await App.start({ home });
    await app.attach();
    await app.waitEvents('bar-show', 1);
    await until(async () => (await app.invoke('get_settings', {})).ok.index_count > 0, undefined, 'the index');
  });

  after(async () => {
    if (app) await app.stop();
  });

  // Types a query as the query box's input event delivers it, and returns the list's text.
  async function query(text, expected) {
    await app.eval(`(() => { const q = document.getElementById('q'); q.focus(); q.value = ${JSON.stringify(text)};
      q.dispatchEvent(new Event('input', { bubbles: true })); })()`);
    let body = '';
    try {
      return await until(async () => {
        body = await app.eval(`document.getElementById('body').textContent`);
        return body.includes(expected) && body;
      }, undefined, `"${expected}" for ${text}`);
    } catch (err) {
      throw new Error(`${err.message}; the list shows: ${body}; errors: ${JSON.stringify(await app.eval('__rec.errors'))}`);
    }
  }

  test('queries answer with their groups and no script error', async () => {
    const files = await query('rapport', 'Rapport annuel.txt');
    assert.match(files, /Fichiers sur ce PC/);
    assert.match(files, /Avec ce texte/);
    await query('3*(4+5)', '27');
    await query('> ', 'Commandes');
    await query('demain 9h appeler le garage', 'Créer un rappel');
    assert.deepEqual(await app.eval('__rec.errors'), []);
  });
});
