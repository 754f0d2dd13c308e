// What the note page's parts share: the one queue its writes go through, rewriting the open
// note, and giving the keyboard back to the page's field after a redraw.
import { $, q } from './dom.js';
import { render, toast } from './frame.js';
import { noteById, noteKind, rewrite } from './notes.js';
import { loadItems, putItem, S, setState } from './state.js';

// Every write of the note page waits for the previous one, and reads the note as it is when
// its turn comes: a body save and a click on the menu never write over each other, and a
// second click while the first is answered finds the page as the first left it.
let chain = Promise.resolve();
export function inOrder(task) {
  const run = chain.then(task);
  chain = run.catch(() => {});
  return run;
}

// Rewrites the note from the page's version of it (`make` as rewrite takes it) and puts the
// stored item into the page's copy of it. Answers the stored item, or null.
export async function writeNote(note, make) {
  const stored = await rewrite(note, make);
  if (stored) Object.assign(note, { data: stored.data, updated_at: stored.updated_at });
  return stored;
}

// Writes a new note with the data, so that a text another device would overwrite or drop is
// kept; the page's lists hold it at once.
export async function keepAsNote(data) {
  const stored = await putItem('note', { ...data, pinned: false, touched: Date.now() });
  setState({ notes: [stored, ...S.notes] });
  return stored;
}

// The open note went on under another id: the page follows it and its fields keep the keys.
export function followNote(from, to) {
  if (S.noteId !== from) return;
  setState({ noteId: to });
  const root = $('n-page');
  if (root && root.dataset.note === from) root.dataset.note = to;
  if (S.view === 'note') render();
}

// Rewrites the open note, reloads, redraws and confirms with the message; `mode`, when given, is
// the sub-mode the page is left in once the write is done. The patch and the message may be
// functions of the note as it is when the write's turn comes (so two quick clicks on "pin" pin
// and unpin); the patch goes onto the stored version should another device have changed the
// note meanwhile (deleted there, it is not written). A refused write leaves the page as it was.
export function updNote(patch, message, mode) {
  const id = S.noteId;
  const of = (value, note) => (typeof value === 'function' ? value(note) : value);
  return inOrder(async () => {
    const note = noteById(id);
    if (!note) return;
    const change = of(patch, note);
    await writeNote(note, (n) => n && { ...n.data, ...change, touched: Date.now() });
    await loadItems();
    if (mode !== undefined && S.noteId === id) setState({ noteMode: mode });
    render();
    const text = of(message, noteById(id) || note);
    if (text) toast(text);
  }).catch(() => {});
}

// Runs a write, then reloads and redraws in any case: a refused write may have read the items
// again, so what the page shows is the store as it is.
export async function thenReload(write) {
  let failed = null;
  try {
    await write();
  } catch (err) {
    failed = err ?? 'refusé';
  }
  try { await loadItems(); } catch { /* the lists stay as they were */ }
  render();
  if (failed !== null) throw failed;
}

// The field that takes the keys on the note page: the title while renaming, the new-theme field
// while moving, else the text area (caret at the end) or the checklist's add field.
export function noteField() {
  if (S.noteMode === 'rename' && $('n-title')) return $('n-title');
  if (S.noteMode === 'move' && $('n-theme')) return $('n-theme');
  return $('n-body') || $('n-add');
}

export function focusNote() {
  const field = noteField();
  if (!field) {
    q.focus();
    return;
  }
  field.focus();
  if (field.id === 'n-title') field.select();
  else if (field.id === 'n-body') field.setSelectionRange(field.value.length, field.value.length);
}

export const isTextNote = (note) => noteKind(note) === 'text';
export const isDone = (entry) => entry.data.done === true;
