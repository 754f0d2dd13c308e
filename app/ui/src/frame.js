// The frame around every view: switching views, the redraw of the whole panel, the top row's
// chip and context line, the footer's hints and sync status, the window's height, and the done
// and welcome panels.
import { bridge, win } from './bridge.js';
import { $, q } from './dom.js';
import { loadIcons, svg } from './icons.js';
import { loadItems, S } from './state.js';
import { esc, str } from './text.js';
import { currentView, defineActions, defineView, viewText } from './views.js';

const MAIN_PLACEHOLDER = 'Une idée, un fichier, une appli, une commande…';

let fitFrame = 0;
let toastTimer = 0;

export function go(view, extra) {
  Object.assign(S, { view, sel: 0, noteMode: '', confirmDelete: false }, extra);
  if (view === 'pick') q.value = S.filter;
  else if (view === 'main') q.value = S.query;
  else q.value = '';
  render();
  q.focus();
}

// Escape and the back buttons; a view without its own rule goes to the main view.
export function back() {
  const view = currentView();
  if (view.back) view.back();
  else go('main', { query: '' });
}

export function toast(text) {
  const el = $('status');
  el.className = 'status ok';
  $('status-t').textContent = '✓ ' + text;
  clearTimeout(toastTimer);
  toastTimer = setTimeout(renderStatus, 2200);
}

function statusText(st) {
  if (!st) return 'Démarrage…';
  const waiting = st.pending ? ' · ' + st.pending + ' en attente' : '';
  if (st.state === 'ok') return 'Synchronisé' + waiting;
  if (st.state === 'local') return 'Local uniquement';
  if (st.state === 'error') return 'Hors ligne' + waiting;
  return 'Synchronisation…';
}

export function renderStatus() {
  const st = S.status;
  const el = $('status');
  if (S.itemsFault) {
    el.className = 'status error';
    el.title = S.itemsFault;
    $('status-t').textContent = S.itemsFault;
    return;
  }
  const state = st && ['ok', 'local', 'error'].includes(st.state) ? ' ' + st.state : '';
  el.className = 'status' + state;
  el.title = st ? str(st.message) : '';
  $('status-t').textContent = statusText(st);
}

export function fit() {
  cancelAnimationFrame(fitFrame);
  fitFrame = requestAnimationFrame(() => {
    fitFrame = 0;
    const height = Math.ceil($('bar').getBoundingClientRect().height) + 20;
    Promise.resolve()
      .then(() => win.setSize(new bridge.LogicalSize(780, Math.min(height, 900))))
      .catch(() => {});
  });
}

function hintText(view) {
  if (view.hint !== undefined) return viewText(view.hint);
  const row = S.flat[S.sel];
  if (row && row.file) {
    return row.file.kind === 'app'
      ? '↑ ↓ naviguer · Entrée lancer l’appli · Échap fermer'
      : '↑ ↓ naviguer · Entrée ouvrir · Ctrl+Entrée dossier · Échap fermer';
  }
  return '↑ ↓ naviguer · Entrée valider · Ctrl+D dicter · Échap ' + (S.view === 'main' ? 'fermer' : 'retour');
}

const ctxHtml = (label) => '<button class="btn" data-act="back">← Retour</button><span class="ctx-l">' + label + '</span>';

function doneHtml() {
  const d = S.done || {};
  return '<div class="done"><div class="round">' + svg('checkmark') + '</div><div>' +
    '<h2>' + esc(d.title) + '</h2><p>' + esc(d.sub) + '</p></div></div>';
}

function welcomeHtml() {
  return '<div class="done welcome"><div class="round">' + svg('cmd') + '</div><div>' +
    '<h2>Oskelt est prêt</h2>' +
    '<p>Appuie sur <b>' + esc($('hk').textContent) + '</b> n’importe où pour ouvrir la barre. Oskelt reste dans la zone de notification.</p>' +
    '<p>Pour synchroniser avec ton serveur, ouvre les paramètres et colle l’adresse et le jeton affichés par le serveur.</p>' +
    '<div class="actions"><button class="btn primary" data-act="settings">Ouvrir les paramètres</button>' +
    '<button class="btn" data-act="start">Commencer</button></div></div></div>';
}

defineView('done', { html: doneHtml, quiet: true });
defineView('welcome', { html: welcomeHtml });
defineActions({ back, start: () => go('main', { query: '' }) });

// The whole panel, drawn again from S.
export function render() {
  const view = currentView();
  const chip = $('chip');
  chip.hidden = !view.chip;
  chip.textContent = view.chip || '';
  q.placeholder = view.placeholder === undefined ? MAIN_PLACEHOLDER : viewText(view.placeholder);
  q.style.visibility = view.hidesQuery ? 'hidden' : '';
  const ctx = $('ctx');
  ctx.hidden = !view.ctx;
  ctx.innerHTML = ctx.hidden ? '' : ctxHtml(view.ctx());
  if (view.keep) view.keep();
  S.flat = [];
  $('body').innerHTML = view.html ? view.html() : '';
  $('hints').innerHTML = '<span class="ver">V2.3</span>' + esc(hintText(view));
  renderStatus();
  const selected = $('body').querySelector('.row.sel');
  if (selected) selected.scrollIntoView({ block: 'nearest' });
  loadIcons();
  fit();
}

// The lists changed (another device, the reminder loop): redraw unless the user is typing in a
// field of a view or the view keeps its own state.
export async function onItemsChanged() {
  try {
    await loadItems();
  } catch {
    return;
  }
  const active = document.activeElement;
  const typing = active && active !== q && (active.tagName === 'INPUT' || active.tagName === 'TEXTAREA');
  if (currentView().quiet || typing) return;
  render();
}
