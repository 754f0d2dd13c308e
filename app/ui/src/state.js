// The page's one state object, the loads and writes that fill it, and the functions that change
// it. Every field is declared here, and S is sealed: writing a field it does not declare throws.
// The modules change S only through setState, showView (the view, through frame.js's go) and the
// loads; the page tests may set it directly. A module that changed S redraws with render
// (frame.js). The state draws nothing itself: the frame registers how a load is shown.
import { invoke } from './native.js';
import { str } from './text.js';

export const S = Object.seal({
  // The view on screen (only go() changes it) and the list views' rows and selection.
  view: 'main', flat: [], sel: 0,
  // The main view's query, the pick view's filter, and the text being saved into a note.
  query: '', filter: '', idea: '', pickMode: 'save',
  // The native file search's last answer, the query it answers, and whether the search of the
  // current query is still on its way.
  files: [], filesFor: null, searchPending: false,
  // The store's items, and the failure of its last load (shown in the footer).
  notes: [], entries: [], reminders: [], itemsFault: null,
  // The note page: which note, its sub-mode, the delete awaiting its confirmation.
  noteId: null, noteMode: '', confirmDelete: false,
  // The create view's fields.
  newName: '', newTheme: '', newKind: '', newThemeText: '',
  // The settings, the native side's view of them, and the settings form: the theme it previews,
  // the one to put back when it is left unsaved, the phone's state and its pairing fields.
  settings: null, settingsView: null, previewTheme: null, savedTheme: null, phone: {},
  pairing: { addr: '', code: '' },
  // The sync status, the done view's texts, and a phone mirroring start under way.
  status: null, done: null, phoneBusy: false,
});

// Changes the fields the patch names. The view is not among them: it changes through go.
export function setState(patch) {
  if (Object.hasOwn(patch, 'view')) throw new Error('the view changes through go()');
  Object.assign(S, patch);
}

// A new view: its selection, sub-mode and armed delete start afresh, then the patch applies.
// Only frame.js's go calls it, since a new view is also drawn and given the keys.
export function showView(view, patch) {
  Object.assign(S, { view, sel: 0, noteMode: '', confirmDelete: false }, patch);
}

// How the frame shows what a load changed: the footer's fault line, the settings' theme and
// hotkey. The frame registers them at start.
let drawFault = () => {};
let drawSettings = () => {};
export const onItemsFault = (draw) => { drawFault = draw; };
export const onSettingsLoaded = (draw) => { drawSettings = draw; };

// Items whose data is not an object (unreadable on the native side) are not shown.
const usable = (list) => (Array.isArray(list) ? list : [])
  .filter((it) => it && it.data && typeof it.data === 'object' && !Array.isArray(it.data));

// A store that cannot be read keeps the lists as they were and says so in the footer until a
// later load succeeds; the failure still reaches the caller.
export async function loadItems() {
  let lists;
  try {
    lists = await Promise.all(['note', 'entry', 'reminder'].map((kind) => invoke('items_list', { kind })));
  } catch (err) {
    S.itemsFault = str(err);
    drawFault();
    throw err;
  }
  const [notes, entries, reminders] = lists;
  if (S.itemsFault) {
    S.itemsFault = null;
    drawFault();
  }
  S.notes = usable(notes);
  S.entries = usable(entries);
  S.reminders = usable(reminders);
}

export async function loadSettings() {
  const view = await invoke('get_settings');
  S.settingsView = view;
  S.settings = view.settings;
  drawSettings(S.settings);
}

export async function loadStatus() {
  S.status = await invoke('sync_status');
}

// A write with `base`, the updated_at of the version the page edited, is stored only while that
// version is the stored one; otherwise nothing is written and the answer is {conflict: the
// stored item, or null when there is none}.
const writeArgs = (kind, data, id, deleted, base) =>
  ({ kind, id: id ?? null, data, deleted: deleted ?? false, ...(base !== undefined && { base }) });

export const putItem = (kind, data, id, deleted, base) => invoke('item_put', writeArgs(kind, data, id, deleted, base));

// Many writes ({kind, data, id, deleted, base}) as one: stored in order in one transaction, all
// of them or, when one is refused, none; answers the stored items in order, or, when the base of
// some no longer holds, {conflicts: [{index, item}]} with nothing stored.
export const putItems = (writes) => (writes.length
  ? invoke('items_put', { items: writes.map((w) => writeArgs(w.kind, w.data, w.id, w.deleted, w.base)) })
  : Promise.resolve([]));

// The writes that wait for a moment (the note body's autosave, an entry being edited): each
// registers how to write at once. flushPending writes them all and waits for their answers; a
// write that fails shows as it does otherwise.
const flushers = [];
export const onFlush = (write) => flushers.push(write);
export const flushPending = () => Promise.allSettled(flushers.map((write) => write())).then(() => {});

export const deviceName = () => str(S.settings && S.settings.device_name);

export function syncWord() {
  const state = S.status && S.status.state;
  if (state === 'ok') return 'Synchronisé sur tes appareils';
  if (state === 'local') return 'Enregistré sur ce PC (pas de serveur configuré)';
  return 'Sera synchronisé dès que le serveur répond';
}
