// The result list of the list views (main, pick, reminders): groups of rows, the selection, and
// running a row's action.
import { $ } from './dom.js';
import { iconHtml, loadIcons } from './icons.js';
import { S, setState } from './state.js';
import { esc } from './text.js';
import { currentView } from './views.js';

// The groups of the view on screen (its `groups` entry in the registry of views).
function buildGroups() {
  const view = currentView();
  return view.groups ? view.groups() : [];
}

function rowHtml(row, i) {
  const first = row.html !== undefined ? row.html : esc(row.title);
  return '<div class="row' + (i === S.sel ? ' sel' : '') + '" data-i="' + i + '">' + iconHtml(row) +
    '<div class="tx"><div class="tt">' + first + '</div>' +
    (row.sub ? '<div class="ss">' + esc(row.sub) + '</div>' : '') + '</div>' +
    (row.badge ? '<span class="badge">' + esc(row.badge) + '</span>' : '') +
    (row.hint ? '<span class="hint">' + esc(row.hint) + ' ↵</span>' : '') + '</div>';
}

// A first letter can match hundreds of notes, all of them listed: the list draws the rows it
// shows and some more, and the rest as it is scrolled down (drawMore).
const FIRST_ROWS = 10;
const MORE_ROWS = 20;
let parts = []; // the list's headers and rows, in order
let drawn = 0; // how many of the parts are drawn
let drawnRows = 0;

function partsOf(groups) {
  const shown = S.view === 'main' ? groups.filter((g) => g.items.length) : groups;
  const list = [];
  let i = 0;
  for (const g of shown) {
    list.push({ head: g.title });
    for (const row of g.items) list.push({ row, i: i++ });
  }
  return list;
}

// The markup of the parts not drawn yet, up to the row numbered `end` (excluded); a header
// comes with its first row.
function partsHtml(end) {
  let html = '';
  for (; drawn < parts.length; drawn++) {
    const p = parts[drawn];
    const next = p.row ? p : parts[drawn + 1];
    if (next && next.row && next.i >= end) break;
    if (p.row) drawnRows++;
    html += p.row ? rowHtml(p.row, p.i) : '<div class="gh">' + esc(p.head) + '</div>';
  }
  return html;
}

function listHtml(groups) {
  parts = partsOf(groups);
  drawn = 0;
  drawnRows = 0;
  return '<div class="list" id="list">' + partsHtml(Math.max(FIRST_ROWS, S.sel + 4)) + '</div>';
}

function drawUpTo(list, end) {
  list.insertAdjacentHTML('beforeend', partsHtml(end));
  loadIcons();
}

// The list scrolled: near its end, the next rows are drawn.
export function drawMore(list) {
  if (drawn < parts.length && list.scrollTop + list.clientHeight >= list.scrollHeight - 200) drawUpTo(list, drawnRows + MORE_ROWS);
}

// The body of a list view: its rows (S.flat, the selection kept within them), or emptyHtml.
export function listBodyHtml(emptyHtml) {
  const groups = buildGroups();
  const flat = groups.flatMap((g) => g.items);
  setState({ flat, sel: flat.length ? Math.min(Math.max(S.sel, 0), flat.length - 1) : 0 });
  return S.flat.length ? listHtml(groups) : emptyHtml || '';
}

export function selectRow(i) {
  setState({ sel: i });
  const body = $('body');
  for (const el of body.querySelectorAll('.row.sel')) el.classList.remove('sel');
  const row = body.querySelector('.row[data-i="' + i + '"]');
  if (row) row.classList.add('sel');
  return row;
}

// The arrows' new selection: the rows stay as they are drawn (drawn further when the row is not
// yet), only the selection moves, into view.
export function moveSelection(i) {
  const list = $('list');
  if (list && i >= drawnRows) drawUpTo(list, i + 4);
  const row = selectRow(i);
  if (row) row.scrollIntoView({ block: 'nearest' });
}

// Actions under way, by what names them. A second Enter or click on the same thing before the
// first has answered (a double Enter on "Créer un rappel") is dropped instead of writing twice.
const RUNNING = new Set();

export async function runOnce(key, action) {
  if (RUNNING.has(key)) return;
  RUNNING.add(key);
  try {
    await action();
  } finally {
    RUNNING.delete(key);
  }
}

// A row is named by its view and texts: the redraws in between build new row objects.
const rowKey = (row) => [S.view, row.title, row.sub].join('\n');

// A row's run may fail (a refused command); the view then stays as it was.
export const runRow = (row) => runOnce(rowKey(row), () => row.run && row.run()).catch(() => {});
