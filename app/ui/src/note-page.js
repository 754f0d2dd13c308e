// The note view: one note's page, with its menu on the left, a head with the theme, the type and
// a short count, then the text area of a text note or the checklist. Its parts: note-text.js,
// note-checklist.js, note-menu.js; what they share: note-shared.js.
import { $, isField, isLineField, keepOneLine, q, sizeNewLines } from './dom.js';
import { back, go, render } from './frame.js';
import { addListItem, checklistHtml, commitEdit, commitEdits, drawMore, drawnRows, editPending } from './note-checklist.js';
import { moveNote, noteMenu, renameNote } from './note-menu.js';
import { focusNote, isTextNote } from './note-shared.js';
import { saveBodySoon, savePending, textNoteHtml } from './note-text.js';
import { isPinned, NOTE_PLACEHOLDER, NOTE_THEMES, noteById, noteInfo, noteTitle } from './notes.js';
import { S, setState } from './state.js';
import { esc, str } from './text.js';
import { defineView } from './views.js';

// What a redraw of the same note must not lose: the texts typed into its fields, the scroll of
// the list and of the text area, and which field had the keys (with its selection).
const FRESH = { add: '', title: null, theme: '', rows: 0, scroll: {}, focus: null };
let kept = FRESH;

function headHtml(note) {
  const meta = '<div class="n-meta"><span class="pill">' + esc(str(note.data.theme) || 'Général') + '</span>' +
    '<span class="pill kind-pill">' + (isTextNote(note) ? 'Texte libre' : 'Liste à cocher') + '</span>' +
    '<span id="n-info">' + esc(noteInfo(note)) + '</span>' +
    (isPinned(note) ? '<span class="pinned">· Épinglée</span>' : '') + '</div>';
  if (S.noteMode !== 'rename') return meta + '<h1 class="n-title">' + esc(noteTitle(note)) + '</h1>';
  const title = kept.title ?? str(note.data.title);
  return meta + '<div class="n-rename"><input id="n-title" class="field big" autocomplete="off" value="' + esc(title) + '">' +
    '<button class="btn primary" data-act="note-rename">OK</button></div>';
}

function moveHtml(note) {
  const own = str(note.data.theme) || 'Général';
  const themes = NOTE_THEMES().map((t) => '<button class="btn' + (t === own ? ' on' : '') + '" data-act="note-theme" data-theme="' +
    esc(t) + '">' + esc(t) + '</button>').join('');
  return '<div class="n-move"><div>Déplacer vers le thème…</div><div class="n-themes">' + themes +
    '<input id="n-theme" class="field small" autocomplete="off" placeholder="+ Nouveau thème (Entrée)" value="' + esc(kept.theme) + '"></div></div>';
}

export function noteHtml() {
  const note = noteById(S.noteId);
  if (!note) return '<div class="empty">Cette note n’existe plus.</div>';
  return '<div class="note" id="n-page" data-note="' + esc(note.id) + '">' + noteMenu(note) + '<div class="n-main">' +
    headHtml(note) + (S.noteMode === 'move' ? moveHtml(note) : '') +
    (isTextNote(note) ? textNoteHtml(note) : checklistHtml(note, kept.add, kept.rows)) + '</div></div>';
}

function focusedField(root) {
  const a = document.activeElement;
  if (a === q) return 'q';
  if (!isField(a) || !root.contains(a)) return null;
  const selector = a.id ? '#' + a.id : '.ck-edit[data-entry="' + CSS.escape(a.dataset.entry) + '"]';
  return { selector, start: a.selectionStart, end: a.selectionEnd };
}

// Run before every redraw of the note view.
function keepNote() {
  const root = $('n-page');
  if (!root || root.dataset.note !== S.noteId) {
    kept = FRESH;
    return;
  }
  commitEdits();
  const value = (id) => ($(id) ? $(id).value : null);
  const scroll = {};
  for (const id of ['n-list', 'n-body']) if ($(id)) scroll[id] = $(id).scrollTop;
  kept = {
    add: value('n-add') ?? '', title: value('n-title'), theme: value('n-theme') ?? '',
    rows: $('n-list') ? drawnRows() : 0, scroll, focus: focusedField(root),
  };
}

// Run after every redraw: the keys go back where they were, else to the page's field.
function focusAfterDraw() {
  sizeNewLines($('body')); // before the scroll goes back: the rows take their heights first
  for (const [id, top] of Object.entries(kept.scroll)) if (top && $(id)) $(id).scrollTop = top;
  if (kept.focus === 'q') return;
  const el = kept.focus && $('body').querySelector(kept.focus.selector);
  if (!el) {
    focusNote();
    return;
  }
  el.focus();
  try { el.setSelectionRange(kept.focus.start, kept.focus.end); } catch { /* no selection on this field */ }
}

// "items-changed" redraws the page at once, caret kept, unless something typed is still to be
// written: a pending body save, an entry's field changed and not left yet, a field that holds
// text. Those writes keep both versions should the note have changed or gone meanwhile.
function typingInNote() {
  if (savePending(S.noteId)) return true;
  const a = document.activeElement;
  if (!isField(a) || a === q || !$('body').contains(a)) return false;
  if (a.classList.contains('ck-edit')) return editPending(a);
  return !!noteById(S.noteId) && a.tagName !== 'TEXTAREA' && a.value.trim() !== '';
}

// Escape goes one step back from anywhere on the page; Enter confirms the field it is typed in
// (in the text area it is a line break).
function fieldKeydown(e) {
  const t = e.target;
  if (e.key === 'Escape') {
    e.preventDefault();
    back();
    return;
  }
  if (e.key !== 'Enter' || !isLineField(t)) return;
  e.preventDefault();
  if (t.id === 'n-add') addListItem();
  else if (t.id === 'n-title') renameNote();
  else if (t.id === 'n-theme') moveNote(t.value);
  else if (t.classList.contains('ck-edit')) {
    commitEdit(t);
    focusNote();
  }
}

// Back leaves a sub-mode first; a note opened from the pick view goes back to it.
function noteBack() {
  if (S.noteMode) {
    setState({ noteMode: '' });
    render();
  } else if (S.pickMode === 'open') {
    go('pick', { filter: '' });
  } else {
    go('main', { query: '' });
  }
}

function noteHint() {
  const note = noteById(S.noteId);
  if (note && isTextNote(note)) return 'Écris librement, tout est enregistré tout seul · Ctrl+D dicter · Échap retour';
  if (S.noteMode === 'edit') return 'Modifie les éléments, la corbeille supprime · Échap retour';
  return 'Entrée ajoute un élément · clique la case pour cocher · Ctrl+D dicter · Échap retour';
}

defineView('note', {
  chip: 'Notes ›',
  placeholder: NOTE_PLACEHOLDER,
  html: noteHtml,
  keep: keepNote,
  focus: focusAfterDraw,
  typing: typingInNote,
  hint: noteHint,
  back: noteBack,
  fieldKeydown,
});

$('body').addEventListener('input', (e) => {
  if (e.target.id === 'n-body') saveBodySoon();
  else if (e.target.classList.contains('ck-edit')) keepOneLine(e.target);
});
// Scroll events do not bubble: caught on their way down.
$('body').addEventListener('scroll', (e) => {
  if (e.target.id === 'n-list') drawMore(e.target);
}, true);
$('body').addEventListener('change', (e) => {
  if (e.target.classList.contains('ck-edit')) commitEdit(e.target);
});
