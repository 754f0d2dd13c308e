// The bar's page. All interaction lives here; the native side is reached only through the
// bridge (bridge.js). Every module of the page is listed below: a new view's module is added here
// once, and adds its own entry to the table of views (views.js).
//
// The build bundles this file and what it imports into the one app.js the program serves, as a
// plain script whose exports are window.oskeltPage (the page tests reach the functions by name).
// The directive below makes that script strict, as the modules are.
'use strict';

import { bridge, invoke, win } from './bridge.js';
import { installDictation } from './dictation.js';
import { onItemsChanged, render, renderStatus } from './frame.js';
import { installKeys } from './keys.js';
import { onPhoneProgress } from './phone.js';
import { flushPending, loadItems, loadSettings, S } from './state.js';
import { onBarShow, onFocusChanged } from './visibility.js';

export * from './actions.js';
export * from './bridge.js';
export * from './calculator.js';
export * from './commands.js';
export * from './create-view.js';
export * from './dictation.js';
export * from './dom.js';
export * from './files.js';
export * from './frame.js';
export * from './icons.js';
export * from './keys.js';
export * from './list.js';
export * from './note-checklist.js';
export * from './note-menu.js';
export * from './note-page.js';
export * from './note-shared.js';
export * from './note-text.js';
export * from './notes.js';
export * from './phone.js';
export * from './pick-view.js';
export * from './recents.js';
export * from './reminders.js';
export * from './results.js';
export * from './settings-form.js';
export * from './settings-phone.js';
export * from './state.js';
export * from './text.js';
export * from './theme.js';
export * from './time.js';
export * from './views.js';
export * from './visibility.js';

installKeys();
installDictation();
bridge.listen('bar-show', (e) => onBarShow(e.payload));
bridge.listen('sync-status', (e) => {
  S.status = e.payload;
  renderStatus();
});
bridge.listen('items-changed', () => onItemsChanged());
// The native side asks before the bar hides or the program ends; it waits for flush_done.
bridge.listen('flush-pending', () => flushPending().then(() => invoke('flush_done')).catch(() => {}));
bridge.listen('phone-progress', (e) => onPhoneProgress(e.payload));
win.onFocusChanged((e) => onFocusChanged(e.payload));

async function init() {
  try {
    await loadSettings();
    await loadItems();
    S.status = await invoke('sync_status');
  } catch {
    return;
  }
  render();
}

init();
