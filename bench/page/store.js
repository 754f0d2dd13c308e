// The large store the page benchmark types against (deterministic).
'use strict';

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

const hits = Array.from({ length: 8 }, (_, i) => ({
  name: (i < 2 ? 'Application ' : 'rapport ') + i + (i % 3 ? '.pdf' : ''), path: '/home/u/doc' + i,
  location: 'Documents › Travail', kind: i < 2 ? 'app' : i === 2 ? 'folder' : 'file', score: 80 - i,
  idx: [0, 1, 2], related: i === 3 ? 'récent' : null, mtime: 1700000000,
}));

module.exports = { makeStore, makeNotePages, hits };
