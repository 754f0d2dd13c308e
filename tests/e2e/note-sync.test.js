// A note open on its page while another device changes it through a local sync server: the page
// shows the other device's text and what is typed next does not write over it. The harness is
// the other device: it posts to the server as a second client would.
'use strict';
const { describe, before, after, test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync, spawn } = require('node:child_process');
const path = require('node:path');
const readline = require('node:readline');
const { App, BUILD, until } = require('./lib/app');

const TOKEN = 'jeton-test';

function startServer() {
  const proc = spawn(path.join(BUILD, 'tests/support/oskelt-sync-server'), ['--token', TOKEN], { stdio: ['pipe', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    readline.createInterface({ input: proc.stdout }).once('line', (url) => resolve({ url, stop: () => proc.stdin.end() }));
    proc.on('error', reject);
  });
}

// One round of the other device: sends its items, answers the server's.
async function syncAsOther(url, items) {
  const res = await fetch(url + '/api/sync', {
    method: 'POST',
    headers: { 'content-type': 'application/json', authorization: 'Bearer ' + TOKEN },
    body: JSON.stringify({ cursor: 0, device: 'Tablette', items }),
  });
  assert.equal(res.status, 200);
  return (await res.json()).items;
}

describe('a note open while another device changes it', () => {
  let server;
  let app;

  before(async () => {
    server = await startServer();
    app = await App.start({ args: ['--hidden'] });
    await app.attach();
    const view = (await app.invoke('get_settings', {})).ok;
    const saved = await app.invoke('save_settings', {
      settings: { ...view.settings, server_mode: 'custom', server_url: server.url, token: TOKEN }, autostart: false });
    assert.ok(!saved.err, saved.err);
    await app.showBar();
  });

  after(async () => {
    // The keyring is the whole run's: the token must not reach the programs of later tests.
    if (app) {
      const view = (await app.invoke('get_settings', {})).ok;
      await app.invoke('save_settings', { settings: { ...view.settings, token: '' }, autostart: false });
      await app.stop();
    }
    if (server) server.stop();
  });

  const stored = async (id) => (await app.invoke('items_list', { kind: 'note' })).ok.find((n) => n.id === id);
  const area = () => app.eval(`document.getElementById('n-body').value`);

  test('the other device\u2019s text shows at once and the next key keeps it', async () => {
    const put = await app.invoke('item_put', { kind: 'note', id: null, deleted: false,
      data: { theme: 'Perso', title: 'Partagée', kind: 'text', body: 'base', pinned: false, touched: 1 } });
    await app.invoke('sync_now', {});
    const [mine] = await until(async () => {
      const items = (await syncAsOther(server.url, [])).filter((it) => it.id === put.ok.id);
      return items.length && items;
    }, undefined, 'the note on the server');

    await app.eval(`oskeltPage.loadItems().then(() => oskeltPage.go('note', { noteId: ${JSON.stringify(put.ok.id)}, pickMode: 'open' }))`);
    await until(async () => (await app.eval('document.activeElement.id')) === 'n-body', undefined, 'the text area');

    const other = 'base + paragraphe écrit sur B';
    await syncAsOther(server.url, [{ ...mine, data: { ...mine.data, body: other }, device: 'Tablette', updated_at: mine.updated_at + 1000 }]);
    await app.invoke('sync_now', {});
    await until(async () => (await area()) === other, undefined, 'the other text on the page');
    assert.equal(await app.eval('document.activeElement.id'), 'n-body', 'the text area keeps the keys');

    execFileSync('xdotool', ['type', '--delay', '8', '!']);
    await until(async () => (await stored(put.ok.id)).data.body === 'base!' + other.slice(4), undefined, 'the saved text');
    assert.deepEqual(await app.eval('__rec.errors'), []);
  });
});
