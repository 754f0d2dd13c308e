// Notes and checklist entries as the page stores them: names, lookups, counts, the note as
// plain text, themes, and writing new notes and entries.
import { loadItems, putItem, putItems, S } from './state.js';
import { str, units } from './text.js';

// The query box's placeholder while a note or the create view is shown.
export const NOTE_PLACEHOLDER = 'Chercher une autre note, un fichier…';

export const noteKind = (note) => note.data.kind || 'list';
export const noteTitle = (note) => str(note.data.title) || 'Sans titre';
export const isPinned = (note) => note.data.pinned === true;
const kindWord = (note) => (noteKind(note) === 'text' ? 'Texte' : 'Liste');

export function noteLabel(note) {
  const theme = str(note.data.theme);
  return theme ? theme + ' › ' + noteTitle(note) : noteTitle(note);
}

// Lookups rebuilt only when a new list of notes or entries was loaded.
let noteIndex = { notes: null, entries: null, byId: new Map(), entriesBy: new Map() };
function indexed() {
  if (noteIndex.notes === S.notes && noteIndex.entries === S.entries) return noteIndex;
  const byId = new Map(S.notes.map((n) => [n.id, n]));
  const entriesBy = new Map();
  for (const e of S.entries) {
    const list = entriesBy.get(e.data.note);
    if (list) list.push(e);
    else entriesBy.set(e.data.note, [e]);
  }
  const created = (e) => Number(e.data.created_at) || 0;
  for (const list of entriesBy.values()) list.sort((a, b) => created(b) - created(a));
  noteIndex = { notes: S.notes, entries: S.entries, byId, entriesBy };
  return noteIndex;
}

export const noteById = (id) => indexed().byId.get(id);
export const entriesOf = (id) => indexed().entriesBy.get(id) || [];

// Word counts of the bodies, by body: every keystroke of a search lists the same notes again.
const WORDS = new Map();
function wordCount(body) {
  let n = WORDS.get(body);
  if (n === undefined) {
    n = (body.match(/\S+/g) || []).length;
    if (WORDS.size >= 5000) WORDS.clear();
    WORDS.set(body, n);
  }
  return n;
}

export function noteInfo(note) {
  if (noteKind(note) === 'text') {
    const n = wordCount(str(note.data.body));
    return n + ' ' + units(n, 'mot', 'mots');
  }
  const list = entriesOf(note.id);
  return list.filter((e) => e.data.done === true).length + '/' + list.length + ' cochés';
}

export function noteText(note) {
  const head = noteTitle(note) + '\n\n';
  if (noteKind(note) === 'text') return head + str(note.data.body);
  const lines = [...entriesOf(note.id)].reverse().map((e) => (e.data.done === true ? '☑ ' : '☐ ') + str(e.data.text));
  return head + lines.join('\n');
}

export function NOTE_THEMES() {
  const themes = new Set(['Projets', 'Perso', 'Boulot']);
  for (const n of S.notes) themes.add(str(n.data.theme) || 'Général');
  return [...themes];
}

// How often a write made from the page's version of an item is made again from the store's,
// each time another write came in between, before it counts as refused.
const TRIES = 5;
export const REFUSED = 'modifiée sans cesse sur un autre appareil';

// Rewrites an item from the page's version of it: `make(version)` gives the new data (it may
// write other items first), or null to write nothing. The write names the version's updated_at
// as its base; should the store hold another version (a sync round came in between), it writes
// nothing and answers that one, and the data is made again from it. A version deleted or gone is
// handed to `make` as null: data it still gives brings the item back. Answers the stored item,
// or null when nothing was written.
export async function rewrite(item, make, deleted) {
  let version = item.deleted ? null : item;
  for (let tries = 0; tries < TRIES; tries++) {
    const data = await make(version);
    if (data == null) return null;
    const answer = await putItem(item.kind, data, item.id, deleted, version ? version.updated_at : undefined);
    if (!Object.hasOwn(answer, 'conflict')) return answer;
    version = answer.conflict && !answer.conflict.deleted ? answer.conflict : null;
  }
  throw REFUSED;
}

// A batch made from the page's items (`build()` gives its writes, each with its base, or null
// for nothing to write): should the store hold other versions of some, it writes nothing, the
// items are read again and the batch is made anew from them. Answers the stored items, or null.
export async function rewriteAll(build) {
  for (let tries = 0; tries < TRIES; tries++) {
    const writes = await build();
    if (!writes) return null;
    const answer = await putItems(writes);
    if (Array.isArray(answer)) return answer;
    await loadItems();
  }
  throw REFUSED;
}

// A write of `item` with the data, from the version the page holds.
export const overWrite = (item, data, deleted) => ({ kind: item.kind, id: item.id, data, deleted, base: item.updated_at });

export async function createNote(title, theme, kind) {
  const data = {
    theme: theme || 'Général', title: title || 'Sans titre', kind: kind || 'list',
    body: '', pinned: false, touched: Date.now(),
  };
  const note = await putItem('note', data);
  await loadItems();
  return note;
}

// The text goes at the end of a text note's body, or into a new entry of a checklist; either way
// onto the note as it is stored, should another device have changed it meanwhile, and a note
// deleted elsewhere comes back with it.
export async function addEntry(note, text) {
  if (noteKind(note) === 'text') {
    await rewrite(note, (n) => {
      const body = str((n || note).data.body).replace(/\s+$/, '');
      return { ...(n || note).data, body: body ? body + '\n' + text : text, touched: Date.now() };
    });
  } else {
    await putItem('entry', { note: note.id, text, created_at: Date.now(), done: false });
    await rewrite(note, (n) => ({ ...(n || note).data, touched: Date.now() }));
  }
  await loadItems();
}

export function splitLabel(label) {
  const pieces = str(label).split(/\s*[/›>]\s*/);
  if (pieces.length >= 2 && pieces[0].trim() && pieces[1].trim()) {
    return { theme: pieces[0].trim(), title: pieces.slice(1).join(' / ').trim() };
  }
  return { theme: '', title: str(label).trim() };
}

// A note as a row of the result lists.
export function noteRow(n, hint, run) {
  return {
    title: noteTitle(n), sub: (str(n.data.theme) || 'Général') + ' · ' + kindWord(n) + ' · ' + noteInfo(n),
    badge: isPinned(n) ? 'Épinglée' : undefined, ic: noteKind(n) === 'text' ? 'note' : 'check', hint, run,
  };
}
