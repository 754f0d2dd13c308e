// Small builders of the native records the page reads.
'use strict';

// The tests' fixed clock: a Monday, 10:00 in Paris (winter time).
const NOW = Date.parse('2025-03-10T10:00:00+01:00');

const settingsView = (over = {}) => ({
  settings: {
    server_mode: 'default', server_url: '', token: 'tok', device_name: 'PC Test', hotkey: 'Alt+Space',
    theme: { mode: 'dark', accent: '#F2A65A', base: 'dark', round: true },
    extra_folders: [], dictation_model: 'base', dictation_lang: 'fr', phone_paired: false,
    phone_addr: '', phone_audio: true, phone_screen_off: false, ...over,
  },
  autostart: false, hotkey_error: null, index_count: 12345, indexing: false,
});

let stamp = 1000;
const item = (kind, id, data) => ({ kind, id, data, updated_at: stamp++, deleted: false });
const note = (id, data) => item('note', id, { theme: 'Général', title: id, kind: 'list', body: '', pinned: false, touched: 0, ...data });
const entry = (id, noteId, text, over = {}) => item('entry', id, { note: noteId, text, created_at: stamp, done: false, ...over });
const reminder = (id, text, due_at, over = {}) => item('reminder', id, { text, due_at, done: false, ...over });
const hit = (name, over = {}) => ({
  name, path: '/home/u/' + name, location: 'Documents', kind: 'file', score: 50, idx: [], related: null, mtime: 0, ...over,
});

const fixture = (over = {}) => ({
  settingsView: settingsView(),
  status: { state: 'ok', message: 'Dernière synchro à 10:00', last_ok: 1, pending: 0 },
  items: [],
  ...over,
});

module.exports = { NOW, settingsView, note, entry, reminder, hit, fixture };
