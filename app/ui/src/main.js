// The bar's page. All interaction lives here; the native side is reached only through the
// bridge (native.js). Every module of the page is listed below: a new view's module is added here
// once, and adds its own entry to the registry of views (views.js).
//
// The modules import one another in one direction, from the leaves up: a module imports only
// from its own layer or those listed before it, and never back (tests/ui/modules.test.js fails
// on a circle).
//   leaves    dom, text, time, native (the bridge), recents, icons: nothing of the page but
//             other leaves
//   state     state: S, declared whole, changed through its functions; the loads and writes
//   frame     views (the registry of views, actions and bar hooks), theme, frame (drawing, go as
//             the one way to change view), list, visibility (show, hide, finish), keys
//   features  results, actions, calculator, files, commands, phone, reminders, notes, pick-view,
//             create-view, note-page with note-text, note-checklist, note-menu and note-shared,
//             the settings view (settings-view, settings-markup, settings-form, settings-save,
//             hotkey-capture, settings-phone), dictation: each registers its views, actions and
//             bar hooks; one reaches another's view through the registry when importing it
//             would close a circle
//   main      main: wires the native side's events to them
//
// The build bundles this file and what it imports into the one app.js the program serves, as a
// plain script whose exports are window.oskeltPage (the page tests reach the functions by name).
// The directive below makes that script strict, as the modules are.
'use strict';

import { installDictation } from './dictation.js';
import { onItemsChanged, render, renderStatus } from './frame.js';
import { installKeys } from './keys.js';
import { bridge, invoke, win } from './native.js';
import { onPhoneProgress } from './phone.js';
import { flushPending, loadItems, loadSettings, loadStatus, setState } from './state.js';
import { onBarShow, onFocusChanged } from './visibility.js';

export * from './actions.js';
export * from './calculator.js';
export * from './commands.js';
export * from './create-view.js';
export * from './dictation.js';
export * from './dom.js';
export * from './files.js';
export * from './frame.js';
export * from './hotkey-capture.js';
export * from './icons.js';
export * from './keys.js';
export * from './list.js';
export * from './native.js';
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
export * from './settings-markup.js';
export * from './settings-phone.js';
export * from './settings-save.js';
export * from './settings-view.js';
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
  setState({ status: e.payload });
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
    await loadStatus();
  } catch {
    return;
  }
  render();
}

init();
