// The note page's menu: sub-modes, unticking, the two conversions, pinning, copying, sending to
// the phone, exporting, and deleting in two clicks.
import { putMessage } from './actions.js';
import { invoke } from './native.js';
import { $ } from './dom.js';
import { go, render, toast } from './frame.js';
import { bodyOf, keepOtherVersion, takeDraft } from './note-text.js';
import { focusNote, inOrder, isDone, isTextNote, thenReload, updNote } from './note-shared.js';
import { entriesOf, isPinned, noteById, noteText, overWrite, rewriteAll } from './notes.js';
import { forgetRecents } from './recents.js';
import { S, setState } from './state.js';
import { esc, str } from './text.js';
import { defineActions } from './views.js';

// The menu entry whose writes are under way ({id, action}): it says so and takes no click.
let busy = null;
const BUSY_LABELS = { uncheck: '… décochage', convert: '… conversion', delete: '… suppression' };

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

// An action's writes (thenReload) with its menu entry showing them under way; once they end,
// whatever their outcome, the entry is drawn as usual before anything is painted.
async function whileBusy(note, action, write) {
  busy = { id: note.id, action };
  redrawMenu();
  try {
    await thenReload(write);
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

// The entries and the note in one batch, all or none: refused, the note keeps its text. A body
// another device wrote meanwhile is kept in a copy note; a note deleted there comes back.
async function toChecklist(note) {
  const body = takeDraft(note);
  const entries = linesToEntries(body, Date.now()).map((e) => ({ kind: 'entry', data: { note: note.id, ...e } }));
  await whileBusy(note, 'convert', () => rewriteAll(async () => {
    const n = noteById(note.id);
    if (n) await keepOtherVersion(n, body);
    const data = { ...(n || note).data, kind: 'list', body: '', touched: Date.now() };
    return [...entries, { kind: 'note', id: note.id, data, base: n ? n.updated_at : undefined }];
  }));
  toast('Convertie en liste à cocher');
}

// Checklist to text: the note with one line per entry and the deletions of its entries in one
// batch, all or none, made from the checklist as the store holds it.
async function toText(note) {
  await whileBusy(note, 'convert', () => rewriteAll(() => {
    const n = noteById(note.id);
    if (!n || isTextNote(n)) return null;
    const entries = [...entriesOf(n.id)].reverse();
    const body = entries.map((e) => (isDone(e) ? '☑ ' : '☐ ') + str(e.data.text)).join('\n');
    return [overWrite(n, { ...n.data, kind: 'text', body, touched: Date.now() }), ...entries.map((e) => overWrite(e, e.data, true))];
  }));
  toast('Convertie en texte libre');
}

async function uncheckAll(note) {
  await whileBusy(note, 'uncheck', () => rewriteAll(() => {
    const ticked = entriesOf(note.id).filter(isDone);
    return ticked.length ? ticked.map((e) => overWrite(e, { ...e.data, done: false })) : null;
  }));
  toast('Tout est décoché');
}

// The note and its entries in one batch, all or none, each from the version the page shows.
// Should another device have changed any of them, or added an entry, nothing is deleted and the
// page shows the note as it is now; what another device deleted already is left out.
async function deleteNote(note) {
  takeDraft(note); // deleted here: what was typed goes with it
  const seen = new Map([...entriesOf(note.id), note].map((it) => [it.id, it]));
  let changed = false;
  await whileBusy(note, 'delete', () => rewriteAll(() => {
    const now = [...entriesOf(note.id), noteById(note.id)].filter(Boolean);
    changed = now.some((it) => !seen.has(it.id) || seen.get(it.id).updated_at !== it.updated_at);
    return changed || !now.length ? null : now.map((it) => overWrite(it, it.data, true));
  }));
  if (changed) {
    toast('Modifiée sur un autre appareil : rien n’est supprimé');
    return;
  }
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
