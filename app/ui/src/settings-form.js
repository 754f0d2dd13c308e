// The settings view. Its form is not drawn yet; the view has its frame: the chip, the hidden
// query box, the footer hint, the bar kept on screen without the focus, and Escape undoing the
// theme preview.
import { invoke } from './bridge.js';
import { go } from './frame.js';
import { loadSettings, S } from './state.js';
import { applyTheme } from './theme.js';
import { defineView } from './views.js';

function settingsBack() {
  S.previewTheme = null;
  if (S.savedTheme) S.settings.theme = S.savedTheme;
  applyTheme(S.settings && S.settings.theme);
  go('main', { query: '' });
}

// Opens the form on the stored settings and the phone's status (an empty record when it cannot
// be read), the preview starting from the stored theme.
export async function openSettings() {
  await loadSettings();
  try {
    const phone = await invoke('phone_status');
    S.phone = phone && typeof phone === 'object' ? phone : {};
  } catch {
    S.phone = {};
  }
  S.savedTheme = { ...S.settings.theme };
  S.previewTheme = { ...S.settings.theme };
  go('settings');
}

defineView('settings', {
  chip: 'Paramètres',
  hidesQuery: true,
  hint: 'Échap pour revenir sans enregistrer',
  back: settingsBack,
  quiet: true,
  staysOnBlur: true,
});
