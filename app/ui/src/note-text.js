// A text note's page: the tool row, the text area, and the body saved by itself half a second
// after the last change.
import { $ } from './dom.js';
import { inOrder, writeNote } from './note-shared.js';
import { noteById, noteInfo, noteKind } from './notes.js';
import { S } from './state.js';
import { esc, pad, str } from './text.js';
import { defineActions } from './views.js';

const SAVED = '✓ Enregistré';
const SAVING = '… enregistrement';

// The text typed but not yet stored ({id, text}), or null: the page shows it instead of the
// stored body, so a redraw or a failed save loses nothing.
let draft = null;
let bodyTimer = 0;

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
  // The parser drops one line break right after <textarea>: the first one is that one.
  return '<div class="n-tools">' + tools + '<span id="n-saved" class="n-saved">' + (saving ? SAVING : SAVED) + '</span></div>' +
    '<textarea id="n-body" class="n-body" spellcheck="true" placeholder="Écris ce que tu veux…">\n' + esc(bodyOf(note)) + '</textarea>';
}

function setIndicator(text) {
  const el = $('n-saved');
  // Set once per save, not on every keystroke: a new text lays the tool row out again.
  if (el && el.textContent !== text) el.textContent = text;
}

// Run on every change of the text area and after every tool insert.
export function saveBodySoon() {
  const note = noteById(S.noteId);
  const area = $('n-body');
  if (!note || !area) return;
  draft = { id: note.id, text: area.value };
  setIndicator(SAVING);
  clearTimeout(bodyTimer);
  const pending = draft;
  bodyTimer = setTimeout(() => {
    bodyTimer = 0;
    saveBody(pending).catch(() => {}); // refused: the indicator stays on "… enregistrement"
  }, 500);
}

function saveBody(pending) {
  return inOrder(async () => {
    // Typed further meanwhile (a newer save is due), or taken by a conversion.
    if (draft !== pending) return;
    const note = noteById(pending.id);
    // A note deleted meanwhile, here or elsewhere, is not written again.
    if (!note || noteKind(note) !== 'text') return;
    await writeNote(note, { body: pending.text });
    if (draft !== pending) return;
    draft = null;
    if (S.noteId !== note.id) return;
    setIndicator(SAVED);
    const info = $('n-info');
    if (info) info.textContent = noteInfo(note);
  });
}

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
  area.setRangeText(tool.text(), area.selectionStart, area.selectionEnd, 'end');
  area.focus();
  saveBodySoon();
}

defineActions({ 'note-tool': insertTool });
