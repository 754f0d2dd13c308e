// The result list of the list views (main, pick, reminders): groups of rows, the selection, and
// running a row's action.
import { $ } from './dom.js';
import { iconHtml } from './icons.js';
import { S } from './state.js';
import { esc } from './text.js';
import { currentView } from './views.js';

// The groups of the view on screen (its `groups` entry in the table of views).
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

function listHtml(groups) {
  const shown = S.view === 'main' ? groups.filter((g) => g.items.length) : groups;
  let i = 0;
  let html = '<div class="list" id="list">';
  for (const g of shown) {
    html += '<div class="gh">' + esc(g.title) + '</div>';
    for (const row of g.items) html += rowHtml(row, i++);
  }
  return html + '</div>';
}

// The body of a list view: its rows (S.flat, the selection kept within them), or emptyHtml.
export function listBodyHtml(emptyHtml) {
  const groups = buildGroups();
  S.flat = groups.flatMap((g) => g.items);
  S.sel = S.flat.length ? Math.min(Math.max(S.sel, 0), S.flat.length - 1) : 0;
  return S.flat.length ? listHtml(groups) : emptyHtml || '';
}

export function selectRow(i) {
  S.sel = i;
  for (const el of $('body').querySelectorAll('.row')) el.classList.toggle('sel', Number(el.dataset.i) === i);
}

// A row's run may fail (a refused command); the view then stays as it was.
export const runRow = (row) => Promise.resolve().then(() => row.run && row.run()).catch(() => {});
