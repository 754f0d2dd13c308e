// The page's one state object and the loads and writes that fill it. Every module reads and
// changes S, then redraws with render (frame.js).
import { invoke } from './bridge.js';
import { $ } from './dom.js';
import { renderStatus } from './frame.js';
import { str } from './text.js';
import { applyTheme } from './theme.js';

export const S = {
  view: 'main', query: '', filter: '', sel: 0, idea: '', pickMode: 'save', noteId: null,
  files: [], filesFor: null, notes: [], entries: [], reminders: [],
  settings: null, settingsView: null, previewTheme: null, status: null, done: null, flat: [], itemsFault: null,
  noteMode: '', confirmDelete: false, newName: '', newTheme: '', newKind: '', newThemeText: '',
  phoneBusy: false, phone: {},
};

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
    renderStatus();
    throw err;
  }
  const [notes, entries, reminders] = lists;
  if (S.itemsFault) {
    S.itemsFault = null;
    renderStatus();
  }
  S.notes = usable(notes);
  S.entries = usable(entries);
  S.reminders = usable(reminders);
}

export async function loadSettings() {
  const view = await invoke('get_settings');
  S.settingsView = view;
  S.settings = view.settings;
  applyTheme(S.settings.theme);
  $('hk').textContent = str(S.settings.hotkey).replaceAll('+', ' + ').replace('Space', 'Espace');
}

export const putItem = (kind, data, id, deleted) =>
  invoke('item_put', { kind, id: id ?? null, data, deleted: deleted ?? false });

// Many writes ({kind, data, id, deleted}) as one: stored in order in one transaction, all of
// them or, when one is refused, none; answers the stored items in order.
export const putItems = (writes) => (writes.length
  ? invoke('items_put', { items: writes.map((w) => ({ kind: w.kind, id: w.id ?? null, data: w.data, deleted: w.deleted ?? false })) })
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
