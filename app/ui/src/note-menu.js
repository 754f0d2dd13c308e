// The note page's menu: sub-modes, unticking, the two conversions, pinning, copying, sending to
// the phone, exporting, and deleting in two clicks.
import { putMessage } from './actions.js';
import { invoke } from './native.js';
import { $ } from './dom.js';
import { go, render, toast } from './frame.js';
import { bodyOf, takeDraft } from './note-text.js';
import { focusNote, inOrder, inSequence, isDone, isTextNote, updNote, writeNote } from './note-shared.js';
import { entriesOf, isPinned, noteById, noteText } from './notes.js';
import { forgetRecents } from './recents.js';
import { putItem, putItems, S, setState } from './state.js';
import { esc, str } from './text.js';
import { defineActions } from './views.js';

// The menu entry whose writes are under way ({id, action}): it says so and takes no click.
let busy = null;
const BUSY_LABELS = { uncheck: '… décochage', convert: '… conversion' };

function menuEntries(note) {
  const list = !isTextNote(note);
  return [
    list && { action: 'edit', label: 'Modifier les éléments' },
    { action: 'rename', label: 'Renommer' },
    { action: 'move', label: 'Changer de thème' },
    list && { action: 'uncheck', label: 'Tout décocher' },
    { action: 'convert', label: list ? 'Convertir en texte' : 'Convertir en liste' },
    { action: 'pin', label: isPinned(note) ? 'Désépingler' : 'Épingler en haut' },
    { action: 'copy', label: 'Copier toute la note' },
    { action: 'phone', label: 'Envoyer au téléphone' },
    { action: 'export', label: 'Exporter en .txt' },
    { action: 'delete', label: S.confirmDelete ? 'Confirmer la suppression' : 'Supprimer la note' },
  ].filter(Boolean);
}

export function noteMenu(note) {
  const items = menuEntries(note).map((m) => {
    if (busy && busy.id === note.id && busy.action === m.action) {
      return '<button disabled aria-busy="true" data-act="note-menu" data-menu="' + m.action + '">' + esc(BUSY_LABELS[m.action]) + '</button>';
    }
    const cls = m.action === S.noteMode ? ' class="on"' : m.action === 'delete' ? ' class="danger"' : '';
    return '<button' + cls + ' data-act="note-menu" data-menu="' + m.action + '">' + esc(m.label) + '</button>';
  });
  return '<nav class="n-menu"><button class="n-back" data-act="back">← Toutes les notes</button>' + items.join('') + '</nav>';
}

// The note as the page shows it, with the text typed but not yet saved.
const shownNote = (note) => (isTextNote(note) ? { ...note, data: { ...note.data, body: bodyOf(note) } } : note);

function toggleMode(mode) {
  setState({ noteMode: S.noteMode === mode ? '' : mode });
  render();
  if (S.noteMode === 'rename') focusNote();
}

function redrawMenu() {
  const menu = document.querySelector('#n-page .n-menu');
  const note = noteById(S.noteId);
  if (menu && note) menu.outerHTML = noteMenu(note);
}

// An action's writes (inSequence) with its menu entry showing them under way; once they end,
// whatever their outcome, the entry is drawn as usual before anything is painted.
async function whileBusy(note, action, steps) {
  busy = { id: note.id, action };
  redrawMenu();
  try {
    await inSequence(steps);
  } finally {
    busy = null;
    redrawMenu();
  }
}

// Text to checklist: one entry per line that holds more than its marker, the first line the
// oldest; a line beginning with ☑ is ticked.
const MARKER = /^(?:#+\s*|•\s*|[-*]\s+|[☐☑]\s*)/;
export function linesToEntries(body, t0) {
  const lines = str(body).split('\n').map((l) => l.trim())
    .map((l) => ({ done: l.startsWith('☑'), text: l.replace(MARKER, '').trim() }))
    .filter((l) => l.text);
  return lines.map((l, k) => ({ text: l.text, done: l.done, created_at: t0 - lines.length + k }));
}

// The entries are written together before the note: should that fail, the note keeps its text.
async function toChecklist(note) {
  const body = takeDraft(note);
  const entries = linesToEntries(body, Date.now()).map((e) => ({ kind: 'entry', data: { note: note.id, ...e } }));
  await whileBusy(note, 'convert', [() => putItems(entries), () => writeNote(note, { kind: 'list', body: '' })]);
  toast('Convertie en liste à cocher');
}

// Checklist to text. The note is written first: should deleting the entries fail, their lines
// are already in the body.
async function toText(note) {
  const entries = [...entriesOf(note.id)].reverse();
  const body = entries.map((e) => (isDone(e) ? '☑ ' : '☐ ') + str(e.data.text)).join('\n');
  await whileBusy(note, 'convert', [() => writeNote(note, { kind: 'text', body }),
    () => putItems(entries.map((e) => ({ kind: 'entry', data: e.data, id: e.id, deleted: true })))]);
  toast('Convertie en texte libre');
}

async function uncheckAll(note) {
  const ticked = entriesOf(note.id).filter(isDone);
  await whileBusy(note, 'uncheck', [() => putItems(ticked.map((e) => ({ kind: 'entry', data: { ...e.data, done: false }, id: e.id })))]);
  toast('Tout est décoché');
}

async function deleteNote(note) {
  takeDraft(note); // deleted here: what was typed goes with it
  const steps = entriesOf(note.id).map((e) => () => putItem('entry', e.data, e.id, true));
  steps.push(() => putItem('note', note.data, note.id, true));
  await inSequence(steps);
  forgetRecents(note.id);
  go('pick', { pickMode: 'open', filter: '' });
  toast('Note supprimée');
}

// A file written is exported even when no file manager can show it: that is still a success,
// said in French (the system's reason, in English, would not help).
async function exportNote(note) {
  let path;
  try {
    path = await invoke('export_note', { title: str(note.data.title) || 'Note', content: noteText(shownNote(note)) });
  } catch (err) {
    toast('Export impossible : ' + str(err), 'error');
    return;
  }
  const shown = await invoke('reveal_path', { path }).then(() => true, () => false);
  toast('Exportée dans Documents › Oskelt' + (shown ? '' : ' · impossible d’afficher le dossier'));
}

// The note as it is when a write's turn comes (it may be gone by then).
const latest = (id, task) => inOrder(() => {
  const note = noteById(id);
  return note ? task(note) : null;
});

const ACTIONS = {
  edit: () => toggleMode('edit'),
  rename: () => toggleMode('rename'),
  move: () => toggleMode('move'),
  uncheck: (note) => latest(note.id, uncheckAll),
  convert: (note) => latest(note.id, (n) => (isTextNote(n) ? toChecklist(n) : toText(n))),
  pin: () => updNote((n) => ({ pinned: !isPinned(n) }), (n) => (isPinned(n) ? 'Épinglée en haut des résultats' : 'Note désépinglée')),
  copy: async (note) => {
    await invoke('copy_text', { text: noteText(shownNote(note)) });
    toast('Note copiée');
  },
  phone: async (note) => {
    await putMessage(noteText(shownNote(note)));
    toast('Envoyée vers le téléphone');
  },
  export: exportNote,
};

export function noteMenuAction(action) {
  const note = noteById(S.noteId);
  if (!note) return;
  if (action === 'delete') {
    if (!S.confirmDelete) {
      setState({ confirmDelete: true });
      render();
      return;
    }
    latest(note.id, deleteNote).catch(() => {});
    return;
  }
  if (S.confirmDelete) {
    setState({ confirmDelete: false });
    // The menu shows the entry disarmed; the modes redraw by themselves.
    if (!['edit', 'rename', 'move'].includes(action)) render();
  }
  if (Object.hasOwn(ACTIONS, action)) Promise.resolve(ACTIONS[action](note)).catch(() => {});
}

// The rename field's title (empty gives "Sans titre"), then the page leaves the mode.
export function renameNote() {
  const field = $('n-title');
  if (!field) return;
  updNote({ title: field.value.trim() || 'Sans titre' }, 'Note renommée', '');
}

export function moveNote(theme) {
  const t = str(theme).trim();
  if (t) updNote({ theme: t }, 'Déplacée dans ' + t, '');
}

defineActions({
  'note-menu': (el) => {
    noteMenuAction(el.dataset.menu);
    // The keys go back to the page's field, not to the menu's button.
    if (!$('body').contains(document.activeElement) || document.activeElement.tagName === 'BUTTON') focusNote();
  },
  'note-rename': renameNote,
  'note-theme': (el) => moveNote(el.dataset.theme),
});
