// Keys of the query box, keys in the views' own fields, clicks and the mouse over rows.
import { $, bodyControls, focusKeys, isField, isLineField, q } from './dom.js';
import { back, flushRender, renderHints } from './frame.js';
import { drawMore, moveSelection, runRow, selectRow } from './list.js';
import { invoke } from './native.js';
import { searchAhead } from './results.js';
import { S, setState } from './state.js';
import { ACTIONS, currentView, viewNamed } from './views.js';
import { hide } from './visibility.js';

function onInput() {
  setState({ sel: 0 });
  (currentView().input || viewNamed('main').input)();
}

function onEnter(ctrl) {
  if (S.view === 'done') return hide();
  const view = currentView();
  if (view.enter) return view.enter();
  const row = S.flat[S.sel];
  if (!row) return;
  if (ctrl && row.file && row.file.kind !== 'app') {
    invoke('reveal_path', { path: row.file.path }).then(hide, () => {});
  } else {
    runRow(row);
  }
}

function onKeydown(e) {
  if (e.isComposing) return;
  if (e.key.length === 1 && !e.ctrlKey && !e.altKey && !e.metaKey && e.target === q) {
    searchAhead(q.value.slice(0, q.selectionStart) + e.key + q.value.slice(q.selectionEnd));
  }
  if (e.key === 'ArrowDown' || e.key === 'ArrowUp' || e.key === 'Enter') flushRender(); // rows of the text typed
  const n = S.flat.length;
  if ((e.key === 'ArrowDown' || e.key === 'ArrowUp') && n) {
    e.preventDefault();
    moveSelection((S.sel + (e.key === 'ArrowDown' ? 1 : n - 1)) % n);
    renderHints(); // the hint follows the selected row (a file, an application)
  } else if (e.key === 'Enter') {
    e.preventDefault();
    onEnter(e.ctrlKey);
  } else if (e.key === 'Escape') {
    e.preventDefault();
    back();
  } else {
    const view = currentView();
    if (view.keydown) view.keydown(e);
  }
}

function onFieldKeydown(e) {
  const view = currentView();
  if (!e.isComposing && view.fieldKeydown) view.fieldKeydown(e);
}

function onClick(e) {
  const act = e.target.closest('[data-act]');
  if (act && Object.hasOwn(ACTIONS, act.dataset.act)) return ACTIONS[act.dataset.act](act);
  const row = e.target.closest('.row[data-i]');
  if (row && S.flat[Number(row.dataset.i)]) {
    selectRow(Number(row.dataset.i));
    runRow(S.flat[S.sel]);
  }
}

// Moving the mouse over a row selects it. A row that a redraw puts under the resting mouse is
// not selected: the engine reports that as a move too, and it would undo the arrows' choice.
let mouseAt = '';
function onMousemove(e) {
  const at = e.screenX + ',' + e.screenY;
  if (at === mouseAt) return;
  mouseAt = at;
  const row = e.target.closest('.row[data-i]');
  if (row && Number(row.dataset.i) !== S.sel) selectRow(Number(row.dataset.i));
}

// A click leaves the keys with the field that has them: only fields, and text the style sheet
// lets the user select, take the focus from the mouse (a clicked row or button would otherwise
// hold it, and the arrows, Enter and Escape would reach nothing). A view that gives the keys back
// itself after its clicks and redraws (its `focus` entry) keeps the engine's own focus moves:
// there a click beside a field leaves it, which saves what it holds.
function onMousedown(e) {
  if (currentView().focus || isField(e.target) || getComputedStyle(e.target).userSelect !== 'none') return;
  e.preventDefault();
}

// Tab goes round the query box and the view's fields and buttons when the view is a form or a
// panel of buttons; in the list views it stays in the query box, whose keys the list answers.
// It never leaves the panel for the microphone or the engine's own chrome.
function tabStops() {
  const controls = bodyControls();
  const box = q.style.visibility === 'hidden' ? [] : [q];
  return controls.some(isField) || currentView().tabs ? [...box, ...controls] : box;
}

function moveFocus(step) {
  const stops = tabStops();
  if (!stops.length) return;
  const at = stops.indexOf(document.activeElement);
  const next = stops[at < 0 ? 0 : (at + step + stops.length) % stops.length];
  next.focus();
  if (isLineField(next)) next.select();
}

// Keys that reach no field: with the focus nowhere (after a click on selectable text, say) they
// go to the query box; on a button Escape still goes back. A key that a field already took (the
// hotkey field takes Ctrl+Tab as a hotkey) is left alone.
function onDocumentKeydown(e) {
  if (e.defaultPrevented || e.isComposing) return;
  if (e.key === 'Tab') {
    e.preventDefault();
    moveFocus(e.shiftKey ? -1 : 1);
  } else if (e.target === document.body || e.target === document.documentElement) {
    focusKeys();
    onKeydown(e);
  } else if (!isField(e.target) && e.key === 'Escape') {
    e.preventDefault();
    back();
  }
}

export function installKeys() {
  q.addEventListener('input', onInput);
  q.addEventListener('keydown', onKeydown);
  document.addEventListener('keydown', onDocumentKeydown);
  document.addEventListener('mousedown', onMousedown);
  $('body').addEventListener('keydown', onFieldKeydown);
  $('bar').addEventListener('click', onClick);
  $('body').addEventListener('mousemove', onMousemove);
  // Scrolling does not bubble: the list's scroll is caught on its way down.
  $('body').addEventListener('scroll', (e) => { if (e.target.id === 'list') drawMore(e.target); }, true);
}
