// The frame around every view: switching views, the redraw of the whole panel, the top row's
// chip, context line and hotkey, the footer's hints and sync status, the window's height, and
// the done and welcome panels.
import { $, bodyControls, focusKeys, isField, patchNode, q, setHtml, setProp } from './dom.js';
import { loadIcons, svg } from './icons.js';
import { bridge, win } from './native.js';
import { loadItems, onItemsFault, onSettingsLoaded, S, setState, showView } from './state.js';
import { esc, str } from './text.js';
import { applyTheme } from './theme.js';
import { currentView, defineActions, defineView, viewNamed, viewText } from './views.js';

// The page's version, shown at the left of the footer's hints.
export const PAGE_VERSION = 'V2.3';
const MAIN_PLACEHOLDER = 'Une idée, un fichier, une appli, une commande…';

let fitFrame = 0;
let toastTimer = 0;

// The one way to another view: the view's state starts afresh with `extra`, the query box shows
// what belongs to it, the panel is drawn and the keys go to the box unless the view takes them.
export function go(view, extra) {
  const left = S.view !== view && viewNamed(S.view).leave;
  if (left) left();
  showView(view, extra);
  if (view === 'pick') q.value = S.filter;
  else if (view === 'main') q.value = S.query;
  else q.value = '';
  render();
  if (!currentView().focus) q.focus();
}

// Escape and the back buttons; a view without its own rule goes to the main view.
export function back() {
  const view = currentView();
  if (view.back) view.back();
  else go('main', { query: '' });
}

// A short confirmation in the footer; with kind "error", a failure's text.
export function toast(text, kind) {
  const failed = kind === 'error';
  const el = $('status');
  el.className = failed ? 'status error' : 'status ok';
  $('status-t').textContent = (failed ? '' : '✓ ') + text;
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
    setProp(el, 'className', 'status error');
    setProp(el, 'title', S.itemsFault);
    setProp($('status-t'), 'textContent', S.itemsFault);
    return;
  }
  const state = st && ['ok', 'local', 'error'].includes(st.state) ? ' ' + st.state : '';
  setProp(el, 'className', 'status' + state);
  setProp(el, 'title', st ? str(st.message) : '');
  setProp($('status-t'), 'textContent', statusText(st));
}

// The height last asked of the window. A resize is dear (the window and the engine's surface
// are made anew, on the GUI thread that also carries the answers): the same height is not asked
// again, and while the main view's search is on its way the window does not shrink, since the
// answer's rows come back a moment later (a shrink then a growth per key otherwise), and grows
// only a frame later: an answer within that frame takes the window to its own rows in one resize.
let askedHeight = 0;
function fitNow(waited) {
  fitFrame = 0;
  const height = Math.min(Math.ceil($('bar').getBoundingClientRect().height) + 20, 900);
  const searching = S.view === 'main' && S.searchPending;
  if (height === askedHeight || (searching && height < askedHeight)) return;
  if (searching && !waited) {
    fitFrame = requestAnimationFrame(() => fitNow(true));
    return;
  }
  askedHeight = height;
  Promise.resolve()
    .then(() => win.setSize(new bridge.LogicalSize(780, height)))
    .catch(() => { askedHeight = 0; });
}
export function fit() {
  cancelAnimationFrame(fitFrame);
  fitFrame = requestAnimationFrame(() => fitNow(false));
}

function hintText(view) {
  const own = viewText(view.hint);
  if (own !== undefined) return own;
  const row = S.flat[S.sel];
  if (row && row.file) {
    return row.file.kind === 'app'
      ? '↑ ↓ naviguer · Entrée lancer l’appli · Échap fermer'
      : '↑ ↓ naviguer · Entrée ouvrir · Ctrl+Entrée dossier · Échap fermer';
  }
  return '↑ ↓ naviguer · Entrée valider · Ctrl+D dicter · Échap ' + (S.view === 'main' ? 'fermer' : 'retour');
}

// The footer's hints: the version, then the text.
export const hintsHtml = (text) => '<span class="ver">' + PAGE_VERSION + '</span>' + esc(text);

// The footer's hints alone (the arrows change the selected row without a redraw).
export function renderHints() {
  setHtml($('hints'), hintsHtml(hintText(currentView())));
}

const ctxHtml = (label) => '<button class="btn" data-act="back">← Retour</button><span class="ctx-l">' + label + '</span>';

function doneHtml() {
  const d = S.done || {};
  return '<div class="done"><div class="round">' + svg('checkmark') + '</div><div>' +
    '<h2>' + esc(d.title) + '</h2><p>' + esc(d.sub) + '</p></div></div>';
}

// The hotkey as the top row writes it: "Alt + Espace".
export const hotkeyLabel = (hotkey) => str(hotkey).replaceAll('+', ' + ').replace('Space', 'Espace');

// Why the hotkey is not registered (the registration's reason, after "indisponible : "), or null
// while it works.
export function hotkeyFault() {
  const error = S.settingsView && S.settingsView.hotkey_error;
  if (!error) return null;
  const text = str(error);
  const at = text.indexOf(' indisponible : ');
  return at < 0 ? text : text.slice(at + ' indisponible : '.length);
}

// The settings form, its hotkey field focused: the way out of a hotkey that does not work.
export const chooseHotkey = () => viewNamed('settings').open('#f-hk').catch(() => {});

function welcomeHtml() {
  const label = esc(hotkeyLabel(S.settings && S.settings.hotkey));
  const fault = hotkeyFault();
  const how = fault
    ? '<p>Le raccourci <b>' + label + '</b> est indisponible : ' + esc(fault) + '.</p>' +
      '<p>Ouvre la barre par son icône dans la zone de notification, ou appuie sur Entrée pour choisir un autre raccourci.</p>'
    : '<p>Appuie sur <b>' + label + '</b> n’importe où pour ouvrir la barre. Oskelt reste dans la zone de notification.</p>';
  const first = fault
    ? '<button class="btn primary" data-act="hotkey-settings">Choisir un autre raccourci</button>'
    : '<button class="btn primary" data-act="settings">Ouvrir les paramètres</button>';
  return '<div class="done welcome"><div class="round">' + svg('cmd') + '</div><div>' +
    '<h2>Oskelt est prêt</h2>' + how +
    '<p>Pour synchroniser avec ton serveur, ouvre les paramètres et colle l’adresse et le jeton affichés par le serveur.</p>' +
    '<div class="actions">' + first + '<button class="btn" data-act="start">Commencer</button></div></div></div>';
}

// The loads of state.js show through the frame: a failed load of the items in the footer, the
// settings' theme on the whole bar and their hotkey in the top row.
function drawSettings(settings) {
  applyTheme(settings.theme);
  const hk = $('hk');
  const error = S.settingsView && S.settingsView.hotkey_error;
  hk.textContent = hotkeyLabel(settings.hotkey);
  hk.classList.toggle('off', !!error);
  hk.title = error ? str(error) : '';
}
onItemsFault(renderStatus);
onSettingsLoaded(drawSettings);

defineView('done', { html: doneHtml, quiet: true });
defineView('welcome', {
  html: welcomeHtml,
  tabs: true,
  hint: () => (hotkeyFault() ? 'Entrée choisir un autre raccourci · Échap retour' : undefined),
  enter: () => hotkeyFault() && chooseHotkey(),
});
defineActions({ back, start: () => go('main', { query: '' }), 'hotkey-settings': () => chooseHotkey() });

// A list's headers and rows are known by their kind and texts (a row's highlight aside), so that
// a row shown again after a key is patched where it stands, or moved, rather than rewritten.
const partKey = (node) => (node.nodeType === Node.ELEMENT_NODE ? node.classList[0] + '\n' + node.textContent : '#' + node.nodeValue);

// A result list drawn again in the same view, not scrolled: its rows are patched in place (a key
// mostly changes a few texts of rows whose long second lines stay, which the engine then need not
// lay out again); the rest of the body is new. False when the body is to be written whole.
function patchList(body, first, html) {
  if (!first || first.id !== 'list' || first.scrollTop) return false;
  const made = document.createElement('template');
  made.innerHTML = html;
  const list = made.content.firstElementChild;
  if (!list || list.id !== 'list' || made.content.firstChild !== list) return false;
  patchNode(first, list, partKey);
  list.remove();
  while (first.nextSibling) first.nextSibling.remove();
  body.append(made.content);
  return true;
}

// The view's body drawn again: the control that had the keys keeps them (the body's elements may
// be new afterwards: it is found again by its id, or by its place among the view's controls), and
// a form drawn again keeps its scroll (a result list scrolls to its selected row instead).
let drawnView = '';
function redrawBody(html) {
  const body = $('body');
  const active = document.activeElement;
  const sameView = drawnView === S.view;
  const inBody = active !== body && body.contains(active);
  const id = inBody ? active.id : '';
  const at = inBody && !id && sameView ? bodyControls().indexOf(active) : -1;
  const range = inBody && typeof active.selectionStart === 'number'
    ? [active.selectionStart, active.selectionEnd, active.selectionDirection] : null;
  const first = body.firstElementChild;
  const scroll = sameView && first && first.id !== 'list' ? first.scrollTop : 0;
  if (!(sameView && patchList(body, first, html))) body.innerHTML = html;
  drawnView = S.view;
  if (scroll && body.firstElementChild) body.firstElementChild.scrollTop = scroll;
  const again = (id && $(id)) || (at >= 0 ? bodyControls()[at] : null);
  if (again) {
    again.focus({ preventScroll: true });
    if (range && typeof again.selectionStart === 'number') again.setSelectionRange(...range);
  } else if (!isField(document.activeElement)) {
    focusKeys();
  }
}

// A key's redraw while its search is on its way waits for the answer, up to a frame: an answer
// within it is drawn once, instead of the page's own rows and then the answer's, two layouts of
// the list a moment apart (and a list that loses its file rows for that moment). Any redraw
// ends the wait; the keys that act on the rows draw first (flushRender).
const HOLD_MS = 16;
let heldRender = 0;
export function renderSoon() {
  if (!heldRender) heldRender = setTimeout(render, HOLD_MS);
}
export function flushRender() {
  if (heldRender) render();
}

// The whole panel, drawn again from S.
export function render() {
  clearTimeout(heldRender);
  heldRender = 0;
  const view = currentView();
  const chip = $('chip');
  setProp(chip, 'hidden', !view.chip);
  setProp(chip, 'textContent', view.chip || '');
  setProp(q, 'placeholder', view.placeholder === undefined ? MAIN_PLACEHOLDER : viewText(view.placeholder));
  setProp(q.style, 'visibility', view.hidesQuery ? 'hidden' : '');
  const ctx = $('ctx');
  setProp(ctx, 'hidden', !view.ctx);
  setHtml(ctx, ctx.hidden ? '' : ctxHtml(view.ctx()));
  if (view.keep) view.keep();
  setState({ flat: [] });
  redrawBody(view.html ? view.html() : '');
  renderHints();
  renderStatus();
  // A list drawn anew starts at its top, where the first row is: only a row further down is
  // scrolled to. Scrolling to the first one would cost a layout at every key, and would move the
  // whole panel up inside a window that has not grown to the new list yet.
  const selected = S.sel > 0 && $('body').querySelector('.row.sel');
  if (selected) selected.scrollIntoView({ block: 'nearest' });
  loadIcons();
  if (view.focus) view.focus();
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
  const view = currentView();
  const active = document.activeElement;
  const typing = view.typing
    ? view.typing()
    : active && active !== q && (active.tagName === 'INPUT' || active.tagName === 'TEXTAREA');
  if (view.quiet || typing) return;
  render();
}
