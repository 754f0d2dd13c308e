// File icons in the program on a desktop that names itself nowhere (a plain window manager, a
// remote session): the page's bridge still gets the icons of a text file, a PDF and a folder,
// from the themes installed on the system.
'use strict';
const { describe, before, after, test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { App, makeHome, until } = require('./lib/app');

// The PNG's size, from its header.
function pngSize(dataUrl) {
  const png = Buffer.from(dataUrl.slice('data:image/png;base64,'.length), 'base64');
  assert.equal(png.subarray(1, 4).toString(), 'PNG');
  return { width: png.readUInt32BE(16), height: png.readUInt32BE(20) };
}

describe('icons without a named desktop', () => {
  let app;
  let home;

  before(async () => {
    home = makeHome();
    const docs = path.join(home, 'Documents');
    fs.mkdirSync(path.join(docs, 'Dossier'), { recursive: true });
    fs.writeFileSync(path.join(docs, 'notes.txt'), 'des notes\n');
    fs.writeFileSync(path.join(docs, 'rapport.pdf'), '%PDF-1.4\n%\u00e2\u00e3\n');
    // Unset, whatever the machine running the tests has.
    const env = {};
    for (const name of ['XDG_CURRENT_DESKTOP', 'XDG_SESSION_DESKTOP', 'DESKTOP_SESSION', 'KDE_FULL_SESSION',
      'GNOME_DESKTOP_SESSION_ID', 'QT_QPA_PLATFORMTHEME', 'XDG_DATA_DIRS']) env[name] = undefined;
    app = await App.start({ home, env });
    await app.attach();
  });

  after(async () => {
    if (app) await app.stop();
  });

  test('a text file, a PDF and a folder get their icons', async () => {
    const docs = path.join(home, 'Documents');
    for (const name of ['notes.txt', 'rapport.pdf', 'Dossier']) {
      const answer = await app.invoke('file_icon', { path: path.join(docs, name) });
      assert.equal(typeof answer.ok, 'string', `${name}: ${JSON.stringify(answer)}`);
      assert.ok(answer.ok.startsWith('data:image/png;base64,'), name);
      const png = pngSize(answer.ok);
      assert.ok(png.width >= 64 && png.height >= 64, `${name}: ${png.width}x${png.height}`);
    }
    // A path that does not exist keeps the page's own symbol.
    assert.deepEqual(await app.invoke('file_icon', { path: path.join(docs, 'absent.txt') }), { ok: null });
  });

  test('a file found by typing shows its icon in its row', async () => {
    await until(async () => {
      const hits = await app.invoke('search_files', { query: 'notes' });
      return Array.isArray(hits.ok) && hits.ok.some((h) => h.name === 'notes.txt');
    }, 20000, 'notes.txt in the index');
    await app.showBar();
    await app.eval(`(() => { const q = document.getElementById('q'); q.value = 'notes.txt'; q.dispatchEvent(new Event('input')); })()`);
    await until(() => app.eval(`[...document.querySelectorAll('#body .ic.img img')].some((i) => i.complete && i.naturalWidth >= 16)`),
      20000, 'the icon drawn in the row');
  });
});
