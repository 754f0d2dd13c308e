// The create view: a new note's name, theme and type; creating it opens it.
import { $ } from './dom.js';
import { back, go, render } from './frame.js';
import { svg } from './icons.js';
import { runOnce } from './list.js';
import { addEntry, createNote, NOTE_PLACEHOLDER, NOTE_THEMES, noteLabel, splitLabel } from './notes.js';
import { pushRecent } from './recents.js';
import { S, setState } from './state.js';
import { esc, short } from './text.js';
import { defineActions, defineView } from './views.js';

export function openCreate(label) {
  const { theme, title } = splitLabel(label);
  go('create', { newName: title, newTheme: theme || S.newTheme || 'Général', newKind: S.newKind || 'list', newThemeText: '' });
  setTimeout(() => {
    const name = $('c-name');
    if (name) { name.focus(); name.select(); }
  }, 30);
}

const KINDS = [
  { kind: 'text', ic: 'note', title: 'Texte libre', text: 'Une vraie page : tu écris ce que tu veux, avec titres, puces et paragraphes.' },
  { kind: 'list', ic: 'check', title: 'Liste à cocher', text: 'Des éléments que tu ajoutes un par un et que tu coches. Idéal pour courses, tâches, valises.' },
];

function createHtml() {
  const idea = S.pickMode === 'save' && S.idea
    ? '<p class="c-idea">« ' + esc(short(S.idea, 70)) + ' » sera ajouté dedans.</p>' : '';
  const themes = NOTE_THEMES().map((t) => '<button class="btn' + (t === S.newTheme ? ' on' : '') +
    '" data-act="theme" data-theme="' + esc(t) + '">' + esc(t) + '</button>').join('');
  const kinds = KINDS.map((k) => '<button class="kind' + (k.kind === S.newKind ? ' on' : '') + '" data-act="kind" data-kind="' +
    k.kind + '"><span class="ic">' + svg(k.ic) + '</span><span><b>' + k.title + '</b><span>' + k.text + '</span></span></button>').join('');
  return '<div class="create"><div class="c-head"><h2>Nouvelle note</h2><button class="btn" data-act="back">← Annuler</button></div>' +
    idea + '<label for="c-name">Nom</label>' +
    '<input id="c-name" class="field big" autocomplete="off" placeholder="Ex. Courses, Idées de vacances…" value="' + esc(S.newName) + '">' +
    '<label>Thème</label><div class="c-themes">' + themes +
    '<input id="c-theme" class="field small" autocomplete="off" placeholder="+ Nouveau thème" value="' + esc(S.newThemeText) + '"></div>' +
    '<label>Type de note</label><div class="c-kinds">' + kinds + '</div>' +
    '<div class="c-foot"><button class="btn primary" data-act="create">Créer la note</button></div></div>';
}

// A redraw of the create view must not lose what is being typed in its fields.
function keepCreateFields() {
  const name = $('c-name');
  const theme = $('c-theme');
  if (name) setState({ newName: name.value });
  if (theme) setState({ newThemeText: theme.value });
}

async function doCreate() {
  const name = $('c-name').value.trim() || 'Sans titre';
  const theme = $('c-theme').value.trim() || S.newTheme || 'Général';
  const note = await createNote(name, theme, S.newKind || 'list');
  pushRecent({ type: 'note', key: note.id, name: noteLabel(note) });
  if (S.pickMode === 'save' && S.idea) {
    await addEntry(note, S.idea).then(() => setState({ idea: '' }), () => {});
  }
  go('note', { noteId: note.id, pickMode: 'open' });
}

// A failed creation leaves the view open; a second Enter or click meanwhile creates nothing more.
const create = () => runOnce('create', doCreate).catch(() => {});

// Enter in the view's two fields creates; Escape anywhere in the view goes back.
function fieldKeydown(e) {
  if (e.key === 'Escape') {
    e.preventDefault();
    back();
  } else if (e.key === 'Enter' && e.target.matches('#c-name, #c-theme')) {
    e.preventDefault();
    create();
  }
}

defineView('create', {
  chip: 'Notes ›',
  placeholder: NOTE_PLACEHOLDER,
  html: createHtml,
  keep: keepCreateFields,
  hint: 'Choisis un nom, un thème et le type · Entrée crée la note',
  back: () => go('pick', { filter: '' }),
  fieldKeydown,
  quiet: true,
});

defineActions({
  theme: (el) => { setState({ newTheme: el.dataset.theme }); render(); },
  kind: (el) => { setState({ newKind: el.dataset.kind }); render(); $('c-name').focus({ preventScroll: true }); },
  create,
});
