// Saving the settings form ("Enregistrer"): what goes to save_settings, one save at a time, and
// the done view that says where the notes now sync.
import { invoke } from './native.js';
import { formMessage, readForm, storeForm } from './settings-form.js';
import { loadSettings, S, setState } from './state.js';
import { str } from './text.js';
import { applyTheme } from './theme.js';
import { finish } from './visibility.js';

function savedSub(s) {
  if (!str(s.token)) return 'Mode local';
  if (s.server_mode === 'custom') return 'Synchronisation avec ' + str(s.server_url);
  return 'Synchronisation avec le serveur par défaut';
}

// A blank device name is left out, so the native side stores its own default (the host name).
function sentSettings(settings) {
  if (settings.device_name) return settings;
  const { device_name: _blank, ...rest } = settings;
  return rest;
}

// A second "Enregistrer" while the first save is under way is not sent again.
let saving = false;

export async function saveSettings() {
  if (saving) return;
  const form = readForm();
  saving = true;
  try {
    await invoke('save_settings', { settings: sentSettings(form.settings), autostart: form.autostart });
  } catch (err) {
    formMessage('f-msg', str(err), 'err');
    return;
  } finally {
    saving = false;
  }
  // Stored: what the form holds is now the settings, even if reading them back fails.
  storeForm(form);
  await loadSettings().catch(() => applyTheme(S.settings.theme));
  setState({ previewTheme: null });
  finish('Paramètres enregistrés', savedSub(S.settings));
}
