// A text note's page: the tool row, the text area, and the body saved by itself half a second
// after the last change.
import { $ } from './dom.js';
import { followNote, inOrder, keepAsNote, writeNote } from './note-shared.js';
import { noteById, noteInfo, noteKind, noteTitle } from './notes.js';
import { onFlush, S } from './state.js';
import { esc, pad, str } from './text.js';
import { defineActions } from './views.js';

const SAVED = '✓ Enregistré';
const SAVING = '… enregistrement';

// The text typed but not yet stored ({id, text, data}: data is the note as it was, for a note
// deleted meanwhile), or null: the page shows it instead of the stored body, so a redraw or a
// failed save loses nothing.
let draft = null;
let bodyTimer = 0;
// The stored body that the text area's text was made from ({id, body}): a stored body that
// differs from it when the save comes was written by another device.
let base = null;
// What the page says of the open note in its tool row ({id, text}) after another device changed
// or deleted it under the text being typed.
let notice = null;

const today = () => {
  const d = new Date();
  return pad(d.getDate()) + '/' + pad(d.getMonth() + 1) + '/' + d.getFullYear();
};

const TOOLS = [
  { tool: 'title', label: 'Titre', text: () => '\n## ' },
  { tool: 'bullet', label: '• Puce', text: () => '\n• ' },
  { tool: 'box', label: '☐ Case', text: () => '\n☐ ' },
  { tool: 'date', label: 'Date du jour', text: () => ' ' + today() + ' ' },
];

// The body as the page shows it: what was typed when a save is still to come.
export const bodyOf = (note) => (draft && draft.id === note.id ? draft.text : str(note.data.body));

export function textNoteHtml(note) {
  const tools = TOOLS.map((t) => '<button class="btn" data-act="note-tool" data-tool="' + t.tool + '">' + esc(t.label) + '</button>').join('');
  const saving = draft && draft.id === note.id;
  if (!saving) base = { id: note.id, body: str(note.data.body) };
  if (notice && notice.id !== note.id) notice = null;
  // The parser drops one line break right after <textarea>: the first one is that one.
  return '<div class="n-tools">' + tools + '<span id="n-elsewhere" class="n-saved">' + esc(notice ? notice.text : '') + '</span>' +
    '<span id="n-saved" class="n-saved">' + (saving ? SAVING : SAVED) + '</span></div>' +
    '<textarea id="n-body" class="n-body" spellcheck="true" placeholder="Écris ce que tu veux…">\n' + esc(bodyOf(note)) + '</textarea>';
}

function setIndicator(text) {
  const el = $('n-saved');
  // Set once per save, not on every keystroke: a new text lays the tool row out again.
  if (el && el.textContent !== text) el.textContent = text;
}

export const savePending = (id) => !!draft && draft.id === id;

// Run on every change of the text area and after every tool insert.
export function saveBodySoon() {
  const note = noteById(S.noteId);
  const area = $('n-body');
  // A note deleted elsewhere under a pending save is still typed into: its save keeps the text.
  const data = note ? note.data : savePending(S.noteId) && draft.data;
  if (!data || !area) return;
  draft = { id: S.noteId, text: area.value, data };
  setIndicator(SAVING);
  clearTimeout(bodyTimer);
  const pending = draft;
  bodyTimer = setTimeout(() => {
    bodyTimer = 0;
    saveBody(pending).catch(() => {}); // refused: the indicator stays on "… enregistrement"
  }, 500);
}

function tell(id, text) {
  notice = { id, text };
  if (S.noteId === id && $('n-elsewhere')) $('n-elsewhere').textContent = text;
}

// Another device's body, changed since the text area showed the note, is kept in a copy note
// before the text typed here is written over it.
export async function keepOtherVersion(note, text) {
  const other = str(note.data.body);
  if (noteKind(note) !== 'text' || !base || base.id !== note.id || other === base.body || other === text) return;
  const copy = noteTitle(note) + ' (autre appareil)';
  await keepAsNote({ ...note.data, title: copy });
  base = { id: note.id, body: other }; // kept: the same version is not copied twice
  tell(note.id, 'Modifiée sur un autre appareil : sa version est gardée dans « ' + copy + ' »');
}

// The store decides whether the note changed under the text: the write names the version the
// page holds, and a newer one comes back instead of being written over.
function saveBody(pending) {
  return inOrder(async () => {
    // Typed further meanwhile (a newer save is due), or taken by a conversion.
    if (draft !== pending) return;
    const shown = noteById(pending.id);
    const stored = shown && await writeNote(shown, async (n) => {
      if (!n || noteKind(n) !== 'text') return null;
      await keepOtherVersion(n, pending.text);
      return { ...n.data, body: pending.text, touched: Date.now() };
    });
    let note = stored ? shown : null;
    if (!note) {
      // Deleted (or made a checklist) on another device while typed into: the text goes on in a
      // note of its own, which the page then shows.
      const gone = pending.id;
      note = await keepAsNote({ ...pending.data, kind: 'text', body: pending.text });
      if (draft && draft.id === gone) draft.id = note.id;
      followNote(gone, note.id);
      tell(note.id, 'Supprimée sur un autre appareil : ton texte est gardé dans cette note');
    }
    base = { id: note.id, body: pending.text };
    if (draft !== pending) return;
    draft = null;
    if (S.noteId !== note.id) return;
    setIndicator(SAVED);
    const info = $('n-info');
    if (info) info.textContent = noteInfo(note);
  });
}

// Writes the pending body at once (before the bar hides or the program ends) and waits for
// every write of the note page that is under way.
function saveNow() {
  clearTimeout(bodyTimer);
  bodyTimer = 0;
  return (draft ? saveBody(draft) : inOrder(() => {})).catch(() => {});
}
onFlush(saveNow);

// The body typed into the open note, taken out of the autosave (a conversion writes it itself).
export function takeDraft(note) {
  const text = bodyOf(note);
  if (draft && draft.id === note.id) {
    clearTimeout(bodyTimer);
    bodyTimer = 0;
    draft = null;
  }
  return text;
}

function insertTool(el) {
  const area = $('n-body');
  const tool = TOOLS.find((t) => t.tool === el.dataset.tool);
  if (!area || !tool) return;
  // After the selection, never over it; inserted as typing is, so Ctrl+Z takes it back.
  const end = area.selectionEnd;
  area.focus();
  area.setSelectionRange(end, end);
  if (!document.execCommand('insertText', false, tool.text())) area.setRangeText(tool.text(), end, end, 'end');
  saveBodySoon();
}

defineActions({ 'note-tool': insertTool });
