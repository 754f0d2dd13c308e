// The bar shown and hidden: hiding, the done view with its auto-hide, "bar-show" and the loss
// of the focus. The features are reached through the registry (views.js): the view asked for
// by a bar-show opens by its own `open`, and what runs on hiding or holds the bar on a lost focus
// is registered there.
import { q } from './dom.js';
import { go } from './frame.js';
import { invoke } from './native.js';
import { flushPending, loadItems, loadSettings, loadStatus, S } from './state.js';
import { barHeldOnBlur, barHidden, currentView, viewNamed } from './views.js';

let doneTimer = 0;

// The query box's text when the bar last hid or lost the focus (null while it is shown); the
// bar starts hidden with the box empty. What the box holds beyond it at the end of a bar-show
// was typed right after the hotkey, before or while the lists reloaded, and is kept.
let boxAtHide = '';

export function hide() {
  barHidden();
  clearTimeout(doneTimer);
  doneTimer = 0;
  boxAtHide = q.value;
  // What was typed starts to be written now, but the bar does not wait for the answers: the
  // writes go on while it is hidden (quitting waits for them).
  flushPending().catch(() => {});
  invoke('hide_bar').catch(() => {});
}

export function finish(title, sub, autoHide) {
  go('done', { done: { title, sub }, query: '' });
  clearTimeout(doneTimer);
  doneTimer = 0;
  if (autoHide === false) return;
  doneTimer = setTimeout(() => {
    doneTimer = 0;
    if (S.view === 'done') hide();
  }, 1600);
}

function typedSince(before) {
  const now = q.value;
  return now.startsWith(before) ? now.slice(before.length) : now;
}

export async function onBarShow(view) {
  clearTimeout(doneTimer);
  doneTimer = 0;
  const before = boxAtHide ?? q.value;
  // Keys typed right after the hotkey, while the lists reload, go into the query box, even at
  // the first show after a hidden start, when nothing had focused it yet. A view that opens by
  // itself (the settings form) gives the keys to its own fields.
  const { open } = viewNamed(view);
  if (!open) q.focus();
  try {
    await Promise.all([loadItems(), loadSettings()]);
    await loadStatus();
  } catch {
    return;
  }
  const typed = typedSince(before);
  boxAtHide = null;
  if (open) return open().catch(() => {});
  if (typed) {
    go('main', { query: typed, filter: '' });
    currentView().input();
    return;
  }
  if (view === 'welcome' && S.settings && S.settings.token) go('main', { query: '' });
  else go(view === 'welcome' ? 'welcome' : 'main', { query: '', filter: '' });
  q.value = '';
  q.focus();
}

export function onFocusChanged(focused) {
  if (focused !== false) return;
  boxAtHide = q.value;
  if (!currentView().staysOnBlur && !barHeldOnBlur()) hide();
}
