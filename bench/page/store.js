// The large store the page benchmark works against (deterministic).
'use strict';
const zlib = require('node:zlib');

const WORDS = ('rapport facture courses lait pain projet réunion budget vacances école garage voiture ' +
  'médecin anniversaire cadeau livre film musique sport jardin cuisine recette café thé banque impôts ' +
  'assurance loyer électricité internet téléphone travail client devis planning idée note liste').split(' ');

function makeStore() {
  let seed = 42;
  const rand = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };
  const words = (n) => Array.from({ length: n }, () => WORDS[rand(WORDS.length)]).join(' ');
  const items = [];
  const themes = ['Perso', 'Boulot', 'Projets', 'Maison', 'Santé'];
  for (let i = 0; i < 500; i++) {
    const text = i % 2 === 0;
    items.push({ kind: 'note', id: 'n' + i, updated_at: 10000 - i, deleted: false, data: {
      theme: themes[i % 5], title: words(2 + rand(3)), kind: text ? 'text' : 'list',
      body: text ? Array.from({ length: 6 }, () => words(10)).join('\n') : '', pinned: i % 50 === 0, touched: i } });
  }
  for (let i = 0; i < 2000; i++) {
    items.push({ kind: 'entry', id: 'e' + i, updated_at: 5000 - i, deleted: false,
      data: { note: 'n' + (2 * rand(250) + 1), text: words(3 + rand(4)), created_at: i, done: rand(3) === 0 } });
  }
  const now = Date.now();
  for (let i = 0; i < 200; i++) {
    items.push({ kind: 'reminder', id: 'r' + i, updated_at: 3000 - i, deleted: false,
      data: { text: words(3 + rand(4)), due_at: now + (1 + rand(20000)) * 60000, done: false, ...(i % 10 === 0 ? { timer: true } : {}) } });
  }
  return items;
}

// For the note page: a checklist of n entries (a third of them ticked), a small one of 10 as the
// reference, and a long text note (150 lines).
function makeNotePages(n) {
  let seed = 7;
  const rand = (k) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % k; };
  const words = (k) => Array.from({ length: k }, () => WORDS[rand(WORDS.length)]).join(' ');
  const items = [
    { kind: 'note', id: 'big-list', updated_at: 20000, deleted: false, data: { theme: 'Maison', title: 'Inventaire', kind: 'list', body: '', pinned: false, touched: 1 } },
    { kind: 'note', id: 'big-text', updated_at: 20001, deleted: false, data: { theme: 'Maison', title: 'Journal', kind: 'text', pinned: false, touched: 1,
      body: Array.from({ length: 150 }, () => words(12)).join('\n') } },
    { kind: 'note', id: 'small-list', updated_at: 20002, deleted: false, data: { theme: 'Maison', title: 'Valise', kind: 'list', body: '', pinned: false, touched: 1 } },
  ];
  const entry = (note, i) => ({ kind: 'entry', id: note + '-' + i, updated_at: 20003 + i, deleted: false, device: 'PC',
    data: { note, text: words(3 + rand(6)), created_at: 1700000000000 + i * 60000, done: rand(3) === 0 } });
  for (let i = 0; i < n; i++) items.push(entry('big-list', i));
  for (let i = 0; i < 10; i++) items.push(entry('small-list', i));
  return items;
}

// For the note page's bulk actions: the note `id` with n entries, as each action starts from it.
// "uncheck": a checklist whose entries are all ticked; "to-text" and "delete": a checklist, a third ticked;
// "to-list": a text note of n lines, some with the markers a conversion takes off.
function makeBulkNote(id, n, start) {
  let seed = 11;
  const rand = (k) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % k; };
  const words = (k) => Array.from({ length: k }, () => WORDS[rand(WORDS.length)]).join(' ');
  const note = (kind, body) => ({ kind: 'note', id, updated_at: 30000, deleted: false,
    data: { theme: 'Maison', title: 'Inventaire ' + n, kind, body, pinned: false, touched: 1 } });
  if (start === 'to-list') {
    const markers = ['', '☑ ', '☐ ', '• ', '- '];
    return [note('text', Array.from({ length: n }, () => markers[rand(5)] + words(3 + rand(6))).join('\n'))];
  }
  const items = [note('list', '')];
  for (let i = 0; i < n; i++) {
    items.push({ kind: 'entry', id: id + '-' + i, updated_at: 30001 + i, deleted: false, device: 'PC',
      data: { note: id, text: words(3 + rand(6)), created_at: 1700000000000 + i * 60000, done: start === 'uncheck' || rand(3) === 0 } });
  }
  return items;
}

const hits = Array.from({ length: 8 }, (_, i) => ({
  name: (i < 2 ? 'Application ' : 'rapport ') + i + (i % 3 ? '.pdf' : ''), path: '/home/u/doc' + i,
  location: 'Documents › Travail', kind: i < 2 ? 'app' : i === 2 ? 'folder' : 'file', score: 80 - i,
  idx: [0, 1, 2], related: i === 3 ? 'récent' : null, mtime: 1700000000,
}));

// A 32 × 32 picture as a PNG data URL, what file_icon answers for a file (different colours
// per path, so that the page holds several distinct pictures).
function iconPng(seed) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    out.write(type, 4, 'latin1');
    data.copy(out, 8);
    out.writeUInt32BE(crc(out.subarray(4, 8 + data.length)), 8 + data.length);
    return out;
  };
  const size = 32;
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 6, 0, 0, 0], 8); // 8 bits per channel, RGBA
  const rows = Buffer.alloc(size * (1 + size * 4));
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      rows.set([(x * 8 + seed * 40) & 255, (y * 8) & 255, (seed * 90) & 255, 255], y * (1 + size * 4) + 1 + x * 4);
    }
  }
  const png = Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]);
  return 'data:image/png;base64,' + png.toString('base64');
}

// The same hits under other paths, whose real icons file_icon gives.
const hitsWithIcons = hits.map((h, i) => ({ ...h, path: '/home/u/icon' + i }));
const icons = Object.fromEntries(hitsWithIcons.map((h, i) => [h.path, iconPng(i)]));

module.exports = { makeStore, makeNotePages, makeBulkNote, hits, hitsWithIcons, icons };
