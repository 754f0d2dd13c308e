// The settings view. Its form is not drawn yet; the view has its frame: the chip, the hidden
// query box, the footer hint, the bar kept on screen without the focus, and Escape undoing the
// theme preview.
import { go } from './frame.js';
import { S } from './state.js';
import { applyTheme } from './theme.js';
import { defineView } from './views.js';

function settingsBack() {
  S.previewTheme = null;
  if (S.savedTheme) S.settings.theme = S.savedTheme;
  applyTheme(S.settings && S.settings.theme);
  go('main', { query: '' });
}

defineView('settings', {
  chip: 'Paramètres',
  hidesQuery: true,
  hint: 'Échap pour revenir sans enregistrer',
  back: settingsBack,
  quiet: true,
  staysOnBlur: true,
});
