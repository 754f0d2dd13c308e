// The note page in the program, driven from the keyboard: a note created from the bar opens on
// its page, and what is typed there reaches the store.
'use strict';
const { describe, before, after, test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { App, until } = require('./lib/app');

const xdotool = (...args) => execFileSync('xdotool', args);
const type = (text) => xdotool('type', '--delay', '8', text);
const key = (name) => xdotool('key', name);

describe('the note page in the program', () => {
  let app;

  before(async () => {
    app = await App.start({ args: ['--hidden'] });
    await app.attach();
    await app.showBar();
  });

  after(async () => {
    if (app) await app.stop();
  });

  const list = async (kind) => (await app.invoke('items_list', { kind })).ok;
  const view = () => app.eval('oskeltPage.S.view');
  const focused = () => app.eval('document.activeElement.id');

  test('a checklist created from the bar opens on its page and takes its entries', async () => {
    await until(async () => (await focused()) === 'q', undefined, 'the query box');
    type('> nouvelle note');
    await until(async () => (await app.eval(`document.getElementById('body').textContent`)).includes('Nouvelle note'), undefined, 'the command');
    key('Return');
    await until(async () => (await focused()) === 'c-name', undefined, 'the name field');
    type('Courses');
    key('Return');
    await until(async () => (await view()) === 'note' && (await focused()) === 'n-add', undefined, 'the new note page');
    const [created] = await list('note');
    assert.deepEqual([created.data.title, created.data.kind], ['Courses', 'list']);

    type('pain');
    key('Return');
    const entries = await until(async () => {
      const found = await list('entry');
      return found.length && found;
    }, undefined, 'the stored entry');
    assert.deepEqual([entries[0].data.note, entries[0].data.text, entries[0].data.done], [created.id, 'pain', false]);
    await until(async () => (await app.eval(`document.querySelector('.ck-text') && document.querySelector('.ck-text').textContent`)) === 'pain',
      undefined, 'the entry on the page');
    assert.equal(await focused(), 'n-add', 'the add field keeps the keys');
  });

  test('a text note found by its name saves what is typed into it by itself', async () => {
    const put = await app.invoke('item_put', { kind: 'note', id: null, deleted: false,
      data: { theme: 'Perso', title: 'Journal', kind: 'text', body: 'Premier jet', pinned: false, touched: 1 } });
    assert.ok(put.ok, JSON.stringify(put));
    // The bar hidden and shown again reloads its lists.
    await app.invoke('hide_bar', {});
    await until(() => !app.windowInfo().viewable, undefined, 'the bar to hide');
    await app.showBar();
    await until(async () => (await focused()) === 'q', undefined, 'the query box');
    type('journal');
    await until(async () => (await app.eval(`oskeltPage.S.flat.length && oskeltPage.S.flat[0].title`)) === 'Journal', undefined, 'the note row');
    key('Return');
    await until(async () => (await focused()) === 'n-body', undefined, 'the text area');
    type(' et la suite');
    const stored = await until(async () => {
      const note = (await list('note')).find((n) => n.id === put.ok.id);
      return note.data.body === 'Premier jet et la suite' && note;
    }, undefined, 'the saved body');
    assert.equal(stored.data.title, 'Journal');
    await until(async () => (await app.eval(`document.getElementById('n-saved').textContent`)) === '✓ Enregistré', undefined, 'the indicator');
    assert.deepEqual(await app.eval('__rec.errors'), []);
  });

  test('a long checklist unticked, converted to text and back, then deleted: every entry in the store, in order', async () => {
    const n = 300;
    const entries = Array.from({ length: n }, (_, i) => ({ kind: 'entry', id: 'big-' + i,
      data: { note: 'big', text: 'élément ' + i, created_at: 1000 + i, done: i % 2 === 0 } }));
    const put = await app.invoke('items_put', { items: [{ kind: 'note', id: 'big',
      data: { theme: 'Maison', title: 'Inventaire', kind: 'list', body: '', pinned: false, touched: 1 } }, ...entries] });
    assert.equal(put.ok && put.ok.length, n + 1, JSON.stringify(put).slice(0, 300));
    const ours = async () => (await list('entry')).filter((e) => e.data.note === 'big');
    const note = async () => (await list('note')).find((x) => x.id === 'big');
    const choose = (action) => app.eval(`oskeltPage.loadItems().then(() => {
      const S = oskeltPage.S;
      if (S.view !== 'note' || S.noteId !== 'big') oskeltPage.go('note', { noteId: 'big', pickMode: 'open' });
      document.querySelector('.n-menu [data-menu="${action}"]').click();
    })`);

    await choose('uncheck');
    await until(async () => (await ours()).every((e) => e.data.done === false), undefined, 'every entry unticked');
    await choose('convert');
    const text = await until(async () => {
      const found = await note();
      return found.data.kind === 'text' && (await ours()).length === 0 && found;
    }, undefined, 'the text note');
    const lines = entries.map((e) => '☐ ' + e.data.text);
    assert.equal(text.data.body, lines.join('\n'), 'oldest first');
    await choose('convert');
    const back = await until(async () => {
      const found = await ours();
      return found.length === n && (await note()).data.kind === 'list' && found;
    }, undefined, 'the entries back');
    back.sort((a, b) => a.data.created_at - b.data.created_at);
    assert.deepEqual(back.map((e) => e.data.text), entries.map((e) => e.data.text));

    await choose('delete'); // arms the confirmation
    await choose('delete');
    await until(async () => !(await note()) && (await ours()).length === 0, undefined, 'the note and its entries deleted');
    assert.equal(await view(), 'pick');
    assert.deepEqual(await app.eval('__rec.errors'), []);
  });
});
