// Keys of the query box, keys in the views' own fields, clicks and the mouse over rows.
import { invoke } from './bridge.js';
import { $, q } from './dom.js';
import { back, render } from './frame.js';
import { runRow, selectRow } from './list.js';
import { onQuery } from './results.js';
import { S } from './state.js';
import { ACTIONS, currentView } from './views.js';
import { hide } from './visibility.js';

function onInput() {
  S.sel = 0;
  const view = currentView();
  if (view.input) view.input();
  else onQuery();
}

function onEnter(ctrl) {
  if (S.view === 'done') return hide();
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
  const n = S.flat.length;
  if ((e.key === 'ArrowDown' || e.key === 'ArrowUp') && n) {
    e.preventDefault();
    S.sel = (S.sel + (e.key === 'ArrowDown' ? 1 : n - 1)) % n;
    render();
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
  const tip = e.target.closest('[data-tip]');
  if (tip) {
    S.query = tip.dataset.tip;
    q.value = S.query;
    S.sel = 0;
    onQuery();
    q.focus();
    return;
  }
  const row = e.target.closest('.row[data-i]');
  if (row && S.flat[Number(row.dataset.i)]) {
    selectRow(Number(row.dataset.i));
    runRow(S.flat[S.sel]);
  }
}

function onMouseover(e) {
  const row = e.target.closest('.row[data-i]');
  if (row && Number(row.dataset.i) !== S.sel) selectRow(Number(row.dataset.i));
}

export function installKeys() {
  q.addEventListener('input', onInput);
  q.addEventListener('keydown', onKeydown);
  $('body').addEventListener('keydown', onFieldKeydown);
  $('bar').addEventListener('click', onClick);
  $('body').addEventListener('mouseover', onMouseover);
}
