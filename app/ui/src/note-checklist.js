// A checklist's page: the add field, the entries still to do and the ticked ones, ticking,
// and the edit mode where texts change and entries go.
import { $, sizeNewLines } from './dom.js';
import { svg } from './icons.js';
import { fit, render, toast } from './frame.js';
import { focusNote, followNote, inOrder, isDone, keepAsNote } from './note-shared.js';
import { addEntry, entriesOf, noteById, noteInfo, rewrite } from './notes.js';
import { loadItems, onFlush, putItem, S } from './state.js';
import { esc, str } from './text.js';
import { fmtWhen } from './time.js';
import { defineActions } from './views.js';

const entryById = (id) => S.entries.find((e) => e.id === id);

function entryHtml(e, edit) {
  const done = isDone(e);
  const id = esc(e.id);
  const when = fmtWhen(Number(e.data.created_at) || e.updated_at) + (e.device ? ' · ' + e.device : '');
  const label = done ? 'Décocher' : 'Cocher';
  // The parser drops one line break right after <textarea>: the first one is that one.
  const text = edit
    ? '<textarea class="field line ck-edit" rows="1" data-entry="' + id + '" autocomplete="off">\n' + esc(e.data.text) + '</textarea>'
    : '<div class="ck-text">' + esc(e.data.text) + '</div>';
  return '<div class="ck-row' + (done ? ' on' : '') + '" data-key="e:' + id + '">' +
    '<button class="box' + (done ? ' on' : '') + '" data-act="note-tick" data-entry="' + id + '" title="' + label +
    '" aria-label="' + label + '">' + (done ? svg('checkmark') : '') + '</button>' +
    '<div class="ck-tx">' + text + '<div class="ck-date">' + esc(when) + '</div></div>' +
    (edit ? '<button class="btn icon danger" data-act="note-entry-del" data-entry="' + id +
      '" title="Supprimer" aria-label="Supprimer">' + svg('trash') + '</button>' : '') + '</div>';
}

// A long list is drawn a part at a time: the first rows, then more as it is scrolled down, so
// that a redraw of a checklist of thousands costs what its first screens cost. `drawn` holds the
// markup of each row on screen, by key.
const CHUNK = 15;
let shown = { lines: [], count: 0, edit: false, note: null };
let drawn = new Map();

const lineKey = (line) => (line.head !== undefined ? 'head' : 'e:' + line.entry.id);
const lineHtml = (line, edit) => (line.head !== undefined
  ? '<div class="ck-head" data-key="head">Cochés (' + line.head + ')</div>'
  : entryHtml(line.entry, edit));

// The rows in display order: those to do, newest first, then the ticked ones under their header.
function listLines(note) {
  const all = entriesOf(note.id);
  const lines = all.filter((e) => !isDone(e)).map((entry) => ({ entry }));
  const ticked = all.filter(isDone);
  if (ticked.length) lines.push({ head: ticked.length }, ...ticked.map((entry) => ({ entry })));
  return lines;
}

function rowsHtml(lines, edit) {
  let html = '';
  for (const line of lines) {
    const row = lineHtml(line, edit);
    drawn.set(lineKey(line), row);
    html += row;
  }
  return html;
}

// The checklist's markup, with at least `rows` rows drawn (as many as before a redraw).
export function checklistHtml(note, addText, rows) {
  const edit = S.noteMode === 'edit';
  const lines = listLines(note);
  shown = { lines, count: Math.min(lines.length, Math.max(CHUNK, rows || 0)), edit, note };
  drawn = new Map();
  const list = lines.length
    ? '<div class="checklist" id="n-list">' + rowsHtml(lines.slice(0, shown.count), edit) + '</div>'
    : '<p class="n-empty">Liste vide : ajoute ton premier élément au-dessus.</p>';
  return '<div class="n-add"><input id="n-add" class="field grow" autocomplete="off" placeholder="Ajouter un élément… (Entrée, ou parle avec le micro)" value="' +
    esc(addText) + '"><button class="btn primary" data-act="note-add">Ajouter</button></div>' + list +
    (edit ? '<div class="n-edit-end"><button class="btn" data-act="note-menu" data-menu="edit">Terminer la modification</button></div>' : '');
}

export const drawnRows = () => shown.count;

// Scrolled near its end: the next rows are added below.
export function drawMore(list) {
  if (shown.count >= shown.lines.length || list.scrollTop + list.clientHeight < list.scrollHeight - 400) return;
  const next = shown.lines.slice(shown.count, shown.count + CHUNK);
  shown.count += next.length;
  list.insertAdjacentHTML('beforeend', rowsHtml(next, shown.edit));
  sizeNewLines(list);
}

function rowElement(html) {
  const t = document.createElement('template');
  t.innerHTML = html;
  return t.content.firstElementChild;
}

// After the open checklist's entries changed: the rows on screen whose markup is the same stay
// as they are, so ticking one entry of thousands moves one row and draws nothing else anew; the
// add field keeps the keys. Without a list on screen (or in another mode) the page is redrawn.
export function redrawList() {
  const note = noteById(S.noteId);
  const list = $('n-list');
  const edit = S.noteMode === 'edit';
  const lines = note ? listLines(note) : [];
  if (S.view !== 'note' || !list || !lines.length || edit !== shown.edit) {
    render();
    return;
  }
  const count = Math.min(lines.length, Math.max(CHUNK, shown.count));
  const before = drawn;
  const onScreen = new Map([...list.children].map((el) => [el.dataset.key, el]));
  drawn = new Map();
  let at = list.firstElementChild;
  for (const line of lines.slice(0, count)) {
    const key = lineKey(line);
    const html = lineHtml(line, edit);
    drawn.set(key, html);
    const kept = before.get(key) === html && onScreen.get(key);
    const el = kept || rowElement(html);
    if (el === at) at = at.nextElementSibling;
    else list.insertBefore(el, at);
  }
  while (at) {
    const next = at.nextElementSibling;
    at.remove();
    at = next;
  }
  shown = { lines, count, edit, note };
  sizeNewLines(list);
  $('n-info').textContent = noteInfo(note);
  // A focused row drawn anew took the keys with it.
  if (!document.activeElement || document.activeElement === document.body) focusNote();
  fit();
}

// The add field's text goes into the open checklist. Read when the write's turn comes, so a
// second Enter while the first is answered finds the field already emptied.
export function addListItem() {
  const id = S.noteId;
  return inOrder(async () => {
    const field = $('n-add');
    const note = noteById(id);
    const text = field ? field.value.trim() : '';
    if (!note || !text) return;
    const typed = field.value;
    await addEntry(note, text);
    // What was typed meanwhile stays in the field.
    if (field.isConnected && field.value === typed) field.value = '';
    redrawList();
  }).catch(() => {});
}

// Writes the entry of a row through write(entry), then reloads and redraws the list; an entry
// gone meanwhile is left alone.
function writeEntry(entryId, write) {
  inOrder(async () => {
    const e = entryById(entryId);
    if (!e) return;
    await write(e);
    await loadItems();
    redrawList();
  }).catch(() => {});
}

// The box as the user saw it is inverted, onto the entry as the store holds it.
function tick(el) {
  writeEntry(el.dataset.entry, (e) => {
    const done = !isDone(e);
    return rewrite(e, (v) => v && { ...v.data, done });
  });
}

// The text an entry's field was drawn with, or last written from it.
const fieldWas = (input) => input.dataset.was ?? input.defaultValue;
export const editPending = (input) => input.value !== fieldWas(input);

// The entry as the list last drew it, with its note: what is left of them once deleted elsewhere.
function drawnEntry(id) {
  const line = shown.lines.find((l) => l.entry && l.entry.id === id);
  return line && line.entry;
}

// The typed text of an entry deleted on another device goes on as a new entry; should its note
// be gone as well, in a new note that the page then shows.
async function keepEntry(was, text) {
  let noteId = was.data.note;
  if (!noteById(noteId) && shown.note && shown.note.id === noteId) {
    const kept = await keepAsNote(shown.note.data);
    noteId = kept.id;
    followNote(was.data.note, kept.id);
  }
  await putItem('entry', { ...was.data, note: noteId, text });
}

// Leaving an entry's field with a new text that is not blank rewrites the entry; a blank text
// puts the old one back. The lists are reloaded without a redraw, unless another device changed
// or deleted the entry meanwhile: both versions are then kept and shown.
export function commitEdit(input) {
  if (!editPending(input)) return;
  const id = input.dataset.entry;
  const was = drawnEntry(id) || entryById(id);
  if (!was) return;
  const text = input.value.trim();
  const before = str(fieldWas(input));
  if (!text) {
    input.value = before;
    return;
  }
  if (text === before) return;
  input.dataset.was = text;
  inOrder(async () => {
    let seen = before;
    let elsewhere = null;
    const current = entryById(id) || { ...was, deleted: true };
    await rewrite(current, async (v) => {
      if (!v) {
        await keepEntry(was, text);
        elsewhere = 'Élément supprimé sur un autre appareil : ton texte est gardé';
        return null;
      }
      const other = str(v.data.text);
      if (other !== seen && other !== text) {
        await putItem('entry', v.data); // its own copy
        seen = other;
        elsewhere = 'Élément modifié sur un autre appareil : les deux versions sont gardées';
      }
      return { ...v.data, text };
    });
    await loadItems();
    if (!elsewhere) return;
    redrawList();
    toast(elsewhere);
  }).catch(() => {});
}

// An entry another device changed since it was drawn is not deleted: the list shows it as it is.
function deleteEntry(el) {
  writeEntry(el.dataset.entry, (e) => rewrite(e, (v) => {
    if (!v || v === e || str(v.data.text) === str(e.data.text)) return v && v.data;
    toast('Élément modifié sur un autre appareil : il est gardé');
    return null;
  }, true));
}

// Before a redraw: the texts being edited are stored, since the fields are drawn anew.
export function commitEdits() {
  for (const input of document.querySelectorAll('#body .ck-edit')) commitEdit(input);
}
onFlush(() => {
  commitEdits();
  return inOrder(() => {});
});

defineActions({
  'note-add': () => addListItem(),
  'note-tick': tick,
  'note-entry-del': deleteEntry,
});
