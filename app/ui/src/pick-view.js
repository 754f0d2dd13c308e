// The pick view: the notes by theme, to save the typed idea into one (save mode) or to open one
// (open mode), with a last row that creates a note.
import { openCreate } from './create-view.js';
import { q } from './dom.js';
import { go, render } from './frame.js';
import { listBodyHtml } from './list.js';
import { addEntry, isPinned, noteLabel, noteRow } from './notes.js';
import { pushRecent } from './recents.js';
import { S, setState, syncWord } from './state.js';
import { esc, matcher, short, str } from './text.js';
import { defineView } from './views.js';
import { finish } from './visibility.js';

const collator = new Intl.Collator();

// The notes by theme and title, sorted again only when a new list of notes was loaded.
let sorted = { notes: null, list: [] };
function sortedNotes() {
  if (sorted.notes !== S.notes) {
    const list = [...S.notes].sort((a, b) =>
      collator.compare(str(a.data.theme), str(b.data.theme)) || collator.compare(str(a.data.title), str(b.data.title)));
    sorted = { notes: S.notes, list };
  }
  return sorted.list;
}

function pickGroups() {
  const f = S.filter.trim();
  const matches = matcher(f);
  const save = S.pickMode === 'save';
  const pinned = [];
  const themes = new Map();
  for (const n of sortedNotes()) {
    if (f && !matches(str(n.data.theme) + ' ' + str(n.data.title))) continue;
    const row = noteRow(n, save ? 'Enregistrer' : 'Ouvrir', () => pickNote(n));
    const theme = str(n.data.theme) || 'Général';
    if (isPinned(n)) pinned.push(row);
    else if (themes.has(theme)) themes.get(theme).push(row);
    else themes.set(theme, [row]);
  }
  const groups = pinned.length ? [{ title: 'Épinglées', items: pinned }] : [];
  for (const [title, items] of themes) groups.push({ title, items });
  groups.push({ title: 'Créer', items: [{
    title: f ? 'Créer la note « ' + f + ' »' : 'Nouvelle note…',
    sub: f ? 'Choisir ensuite : texte libre ou liste à cocher' : 'Texte libre ou liste à cocher',
    ic: 'plus', hint: 'Créer', run: () => openCreate(f),
  }] });
  return groups;
}

async function pickNote(note) {
  const recent = { type: 'note', key: note.id, name: noteLabel(note) };
  if (S.pickMode !== 'save') {
    pushRecent(recent);
    go('note', { noteId: note.id });
    return;
  }
  await addEntry(note, S.idea);
  pushRecent(recent);
  finish('Ajouté à ' + noteLabel(note), '« ' + short(S.idea) + ' » · ' + syncWord());
}

defineView('pick', {
  chip: 'Notes ›',
  placeholder: () => (S.pickMode === 'save' ? 'Choisir une note ou en créer une…' : 'Chercher une note…'),
  ctx: () => (S.pickMode === 'save' ? 'Enregistrer <b>« ' + esc(short(S.idea, 60)) + ' »</b> dans…' : 'Tes notes, par thème'),
  groups: pickGroups,
  html: () => listBodyHtml(),
  // Back from saving brings the typed text back into the query box.
  back: () => (S.pickMode === 'save' ? go('main', { query: S.idea }) : go('main', { query: '' })),
  input: () => {
    setState({ filter: q.value });
    render();
  },
});
