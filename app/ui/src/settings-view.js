// The settings view: one form (server, phone, bar, appearance) that edits the settings and the
// autostart flag, previews the theme live on the whole bar, and saves through save_settings.
// While it is open the query box is hidden and the bar stays on screen without the focus. Here:
// opening and leaving it, and its controls; its markup is settings-markup.js, reading and
// redrawing it settings-form.js, saving settings-save.js, the hotkey field hotkey-capture.js.
import { $ } from './dom.js';
import { back, go } from './frame.js';
import { captureHotkey } from './hotkey-capture.js';
import { bridge, invoke } from './native.js';
import { phoneMirror } from './phone.js';
import { copyTheme, focusForm, formMessage, keepForm, keepTyped, readForm, redrawForm, storeForm, trimmed } from './settings-form.js';
import { settingsHtml } from './settings-markup.js';
import { forgetPhone, pairPhone, phoneStatus } from './settings-phone.js';
import { saveSettings } from './settings-save.js';
import { loadSettings, S, setState } from './state.js';
import { str } from './text.js';
import { applyTheme } from './theme.js';
import { defineActions, defineView } from './views.js';

// Opens the form; `field` (a selector) names the control to focus and bring into view.
export async function openSettings(field) {
  await loadSettings();
  setState({ pairing: { addr: '', code: '' } });
  setState({ phone: await phoneStatus().catch(() => ({})) });
  setState({ savedTheme: copyTheme(S.settings.theme), previewTheme: copyTheme(S.settings.theme) });
  go('settings');
  focusForm(field, !!field);
}

function chooseServer(el) {
  const form = readForm();
  form.settings.server_mode = el.dataset.v === 'custom' ? 'custom' : 'default';
  storeForm(form);
  redrawForm(form.settings.server_mode === 'custom' ? '#f-url' : '');
}

async function testServer() {
  formMessage('f-test', 'Test…');
  const args = { mode: S.settings.server_mode === 'custom' ? 'custom' : 'default', url: trimmed('f-url'), token: trimmed('f-token') };
  try {
    formMessage('f-test', str(await invoke('test_server', args)), 'ok');
  } catch (err) {
    formMessage('f-test', str(err), 'err');
  }
}

async function pair() {
  const addr = trimmed('f-paddr');
  const code = trimmed('f-pcode');
  formMessage('f-pmsg', 'Association…');
  $('f-pair').disabled = true;
  try {
    formMessage('f-pmsg', str(await pairPhone(addr, code)));
    setState({ phone: await phoneStatus() });
  } catch (err) {
    formMessage('f-pmsg', str(err), 'err');
    if ($('f-pair')) $('f-pair').disabled = false;
    return;
  }
  if (S.view !== 'settings') return;
  keepForm();
  formMessage('f-pmsg', 'Téléphone associé. Tape « téléphone » dans la barre pour l’afficher.', 'ok');
}

async function forget() {
  try {
    await forgetPhone();
    setState({ phone: await phoneStatus() });
  } catch {
    return;
  }
  if (S.view === 'settings') keepForm();
}

// "Afficher l’écran" saves the form first (its failures do not stop the mirroring).
async function showScreen() {
  const form = readForm();
  await invoke('save_settings', { settings: form.settings, autostart: form.autostart }).catch(() => {});
  await loadSettings().catch(() => {});
  setState({ previewTheme: null });
  await phoneMirror();
}

const previewChange = (field, value) => () => setState({ previewTheme: { ...S.previewTheme, [field]: value } });

defineActions({
  settings: () => openSettings().catch(() => {}),
  server: chooseServer,
  'test-server': testServer,
  'phone-pair': pair,
  'phone-forget': forget,
  'phone-mirror': showScreen,
  'theme-mode': (el) => keepForm(previewChange('mode', el.dataset.v)),
  swatch: (el) => keepForm(previewChange('accent', el.dataset.v)),
  'theme-base': (el) => keepForm(previewChange('base', el.dataset.v)),
  'theme-round': (el) => keepForm(previewChange('round', el.dataset.v === 'true')),
  save: saveSettings,
});

// The colour picker repaints while it moves and redraws the form once the choice is made.
$('body').addEventListener('input', (e) => {
  if (e.target.id !== 'f-color' || !S.previewTheme) return;
  setState({ previewTheme: { ...S.previewTheme, accent: e.target.value } });
  applyTheme(S.previewTheme);
});
$('body').addEventListener('change', (e) => {
  if (e.target.id === 'f-color' && S.view === 'settings') keepForm();
});

// The pairing's progress, in the phone message line while the form is open.
bridge.listen('phone-progress', (e) => {
  if (S.view === 'settings') formMessage('f-pmsg', str(e.payload && e.payload.label));
});

// Escape leaves the form from every field, the hotkey field included.
function fieldKeydown(e) {
  if (e.key === 'Escape') {
    e.preventDefault();
    back();
  } else if (e.target.id === 'f-hk') {
    captureHotkey(e);
  }
}

// Left without saving, whichever way (Escape, "Annuler", Ctrl+D, another feature's view): the
// theme shown before the form opened comes back. A save clears the preview first.
function leaveSettings() {
  if (!S.previewTheme) return;
  setState({ previewTheme: null });
  if (S.savedTheme) setState({ settings: { ...S.settings, theme: S.savedTheme } });
  applyTheme(S.settings && S.settings.theme);
}

defineView('settings', {
  chip: 'Paramètres',
  hidesQuery: true,
  html: settingsHtml,
  keep: keepTyped,
  hint: 'Échap pour revenir sans enregistrer',
  leave: leaveSettings,
  fieldKeydown,
  quiet: true,
  staysOnBlur: true,
  open: openSettings,
});
