// The main view: what the list shows for the typed text (recents and upcoming reminders when it
// is empty, the commands after ">", else the calculator, applications, files, notes and the
// actions), the native file search behind it, and the example buttons.
import { actionRows } from './actions.js';
import { calcRow } from './calculator.js';
import { commandRows } from './commands.js';
import { $, q } from './dom.js';
import { fileIcon, fileRows, openFile } from './files.js';
import { chooseHotkey, fit, flushRender, go, hotkeyFault, hotkeyLabel, render, renderSoon } from './frame.js';
import { listBodyHtml } from './list.js';
import { invoke } from './native.js';
import { isPinned, noteById, noteKind, noteLabel, noteRow, noteTitle } from './notes.js';
import { phoneRows } from './phone.js';
import { pushRecent, recents } from './recents.js';
import { upcomingRows } from './reminders.js';
import { S, setState } from './state.js';
import { esc, matcher, matchText, str } from './text.js';
import { currentView, defineActions, defineView } from './views.js';
import { hide } from './visibility.js';

function recentRow(e) {
  if (e.type === 'note') {
    return {
      title: str(e.name), sub: 'Note', ic: 'note', hint: 'Ouvrir',
      run: () => { if (noteById(e.key)) go('note', { noteId: e.key }); },
    };
  }
  return {
    title: str(e.name), sub: str(e.location), ic: fileIcon(e.kind, e.name), iconPath: e.path,
    hint: e.kind === 'app' ? 'Lancer' : 'Ouvrir', run: () => openFile(e),
  };
}

function openNoteFromSearch(note) {
  pushRecent({ type: 'note', key: note.id, name: noteLabel(note) });
  go('note', { noteId: note.id, pickMode: 'open' });
}

// The first body line that matches by itself, without its heading marks.
function bodyLineTitle(matches, note) {
  const line = str(note.data.body).split('\n').find(matches);
  return (line && line.replace(/^#+\s*/, '').trim()) || noteTitle(note);
}

function noteHits(t) {
  const matches = matcher(t);
  const rows = [];
  const pinnedFirst = [...S.notes.filter(isPinned), ...S.notes.filter((n) => !isPinned(n))];
  for (const n of pinnedFirst) {
    if (matches(str(n.data.theme) + ' ' + str(n.data.title))) rows.push(noteRow(n, 'Ouvrir', () => openNoteFromSearch(n)));
  }
  for (const n of S.notes) {
    if (rows.length >= 6) break;
    if (noteKind(n) !== 'text' || !matches(n.data.body) || rows.some((r) => r.title === noteTitle(n))) continue;
    rows.push({ title: bodyLineTitle(matches, n), sub: 'Dans ' + noteLabel(n), ic: 'note', hint: 'Ouvrir', run: () => openNoteFromSearch(n) });
  }
  for (const e of S.entries) {
    if (rows.length >= 6) break;
    const n = noteById(e.data.note);
    if (!n || !matches(e.data.text)) continue;
    rows.push({ title: str(e.data.text), sub: 'Dans ' + noteLabel(n), ic: 'check', hint: 'Ouvrir', run: () => openNoteFromSearch(n) });
  }
  return rows;
}

function orderedGroups(t, files, notes, actions) {
  const F = { title: 'Fichiers sur ce PC', items: files };
  const N = { title: 'Notes', items: notes };
  const A = { title: 'Avec ce texte', items: actions };
  if (!/\s/.test(t) && t.length < 20 && files.length) return [F, N, A];
  if (notes.length && matchText(t, notes[0].title)) return [N, A, F];
  return [A, N, F];
}

// A hotkey that does not work, said where the bar opens without it (tray, second start).
function hotkeyRows() {
  const fault = hotkeyFault();
  if (!fault) return [];
  const label = hotkeyLabel(S.settings && S.settings.hotkey);
  return [{ title: label + ' ne fonctionne pas', sub: fault, ic: 'gear', hint: 'Choisir un autre raccourci', run: chooseHotkey }];
}

function mainGroups() {
  const t = S.query.trim();
  if (!t) {
    return [{ title: 'Récents', items: recents().map(recentRow) }, { title: 'Prochains rappels', items: upcomingRows() },
      { title: 'Raccourci clavier', items: hotkeyRows() }];
  }
  if (t.startsWith('>')) return [{ title: 'Commandes', items: commandRows(t) }];
  const calc = calcRow(t);
  const hits = fileRows(t);
  const apps = hits.filter((r) => r.file.kind === 'app').sort((a, b) => b.rank - a.rank);
  const files = hits.filter((r) => r.file.kind !== 'app');
  const groups = orderedGroups(t, files, noteHits(t), actionRows(t));
  const phone = phoneRows(t);
  if (phone.length) groups.unshift({ title: 'Téléphone', items: phone });
  if (apps.length) groups.unshift({ title: 'Applications', items: apps.slice(0, 4) });
  if (calc) groups.unshift({ title: 'Calcul', items: [calc] });
  return groups;
}

let searchSeq = 0;
let ahead = null; // a search asked at the key, before the box took its character

// What the main view searches for a text: the trimmed text, or '' (nothing to search).
const searched = (text) => {
  const t = text.trim();
  return S.view === 'main' && !t.startsWith('>') ? t : '';
};
// A search request: its number, text, box text and answer.
const ask = (t, text) => ({ seq: ++searchSeq, t, text, answer: invoke('search_files', { query: t }) });

// A character key in the main view's box: the search for the text the box will hold is asked
// now, before the engine inserts the character, and taken by the input event that follows.
export function searchAhead(text) {
  const t = searched(text);
  ahead = t ? ask(t, text) : null;
}

// The search for the main view's text, when it has one to search (the one asked at its key when
// the box holds the text that key foretold).
function startSearch() {
  const early = ahead;
  ahead = null;
  const t = searched(S.query);
  setState({ searchPending: !!t });
  if (!t) return null;
  return early && early.text === S.query ? early : ask(t, S.query);
}

// The query box's text changed. In the main view: redraw from what the page holds (when a search
// is asked, up to a frame later: its answer within that frame is drawn instead), then again when
// the native search answers for that same text. Typed in a view that shows the box without
// reading it itself (done, welcome, a note, the create view), the text leaves that view
// for a query of the main view; a view that hides the box (the settings form) is redrawn. The
// search is asked first: it runs beside the redraw instead of after it.
export async function onQuery() {
  let search = null;
  if (S.view === 'main') {
    setState({ query: q.value, noteMode: '', confirmDelete: false });
    search = startSearch();
    if (search) renderSoon();
    else render();
  } else if (!currentView().hidesQuery) {
    go('main', { query: q.value });
    search = startSearch();
  } else {
    render();
  }
  if (!search) return;
  const { seq, t, answer } = search;
  let hits;
  try {
    hits = await answer;
  } catch {
    if (seq === searchSeq) {
      setState({ searchPending: false });
      flushRender();
      fit();
    }
    return;
  }
  if (seq !== searchSeq) return; // the user typed further meanwhile
  setState({ files: Array.isArray(hits) ? hits : [], filesFor: t, searchPending: false });
  render();
  // Laid out now, while no frame is being made: the next frame then only paints the answer.
  void $('bar').offsetHeight;
}

const TIPS = [
  ['cv', 'cv'], ['demain 9h appeler le garage', 'demain 9h appeler le garage'],
  ['> commandes', '> '], ['1250*12', '1250*12'],
];
const tipsHtml = () => '<div class="tips">Essaie : ' + TIPS.map(([label, text]) =>
  '<button class="btn" data-act="tip" data-tip="' + esc(text) + '">' + esc(label) + '</button>').join('') + '</div>';

// A tip clicked is typed into the query box.
function tryTip(el) {
  setState({ query: el.dataset.tip, sel: 0 });
  q.value = S.query;
  onQuery();
  q.focus();
}

defineView('main', {
  groups: mainGroups,
  html: () => listBodyHtml() + (S.query.trim() ? '' : tipsHtml()),
  back: () => (S.query ? go('main', { query: '' }) : hide()),
  input: onQuery,
});
defineActions({ tip: tryTip });
