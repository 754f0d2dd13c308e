// The note view: one note's page. Its body (menu, text, checklist) is not drawn yet; the view
// has its frame: chip, placeholder, footer hint and the way back.
import { go, render } from './frame.js';
import { NOTE_PLACEHOLDER, noteById, noteKind } from './notes.js';
import { queryFromView } from './results.js';
import { S } from './state.js';
import { defineView } from './views.js';

function noteHint() {
  const note = noteById(S.noteId);
  if (note && noteKind(note) === 'text') return 'Écris librement, tout est enregistré tout seul · Ctrl+D dicter · Échap retour';
  if (S.noteMode === 'edit') return 'Modifie les éléments, la corbeille supprime · Échap retour';
  return 'Entrée ajoute un élément · clique la case pour cocher · Ctrl+D dicter · Échap retour';
}

// Back leaves a sub-mode first; a note opened from the pick view goes back to it.
function noteBack() {
  if (S.noteMode) {
    S.noteMode = '';
    render();
  } else if (S.pickMode === 'open') {
    go('pick', { filter: '' });
  } else {
    go('main', { query: '' });
  }
}

defineView('note', {
  chip: 'Notes ›',
  placeholder: NOTE_PLACEHOLDER,
  hint: noteHint,
  back: noteBack,
  input: queryFromView,
});
