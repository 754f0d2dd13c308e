// The settings view: one form (server, phone, bar, appearance) that edits the settings and the
// autostart flag, previews the theme live on the whole bar, and saves through save_settings.
// While it is open the query box is hidden and the bar stays on screen without the focus.
import { bridge, invoke } from './bridge.js';
import { $ } from './dom.js';
import { back, fit, go, render } from './frame.js';
import { phoneMirror } from './phone.js';
import { forgetPhone, pairPhone, phoneStatus } from './settings-phone.js';
import { loadSettings, S } from './state.js';
import { esc, groupDigits, str } from './text.js';
import { applyTheme, SWATCHES } from './theme.js';
import { defineActions, defineView } from './views.js';
import { finish } from './visibility.js';

const URL_EXAMPLE = 'https://sync.example.org';
const MODELS = [['base', 'Rapide · modèle base (142 Mo)'], ['small', 'Précise · modèle small (466 Mo)']];
const LANGS = [['fr', 'Français'], ['auto', 'Détection auto'], ['en', 'English']];
const THEME_MODES = [['system', 'Comme le système'], ['dark', 'Sombre'], ['light', 'Clair'], ['custom', 'Personnalisé']];

const copyTheme = (theme) => ({ ...(theme || {}) });

export async function openSettings() {
  await loadSettings();
  pairing = { addr: '', code: '' };
  S.phone = await phoneStatus().catch(() => ({}));
  S.savedTheme = copyTheme(S.settings.theme);
  S.previewTheme = copyTheme(S.settings.theme);
  go('settings');
  focusForm();
}

// ---- Markup -------------------------------------------------------------------------------

// The settings record the form on screen was drawn from: a redraw reads the form back into
// S.settings only while that record is still the one shown, so a reload is never overwritten.
let drawnFrom = null;
// The pairing fields as typed (they are no setting, but a redraw must not lose them).
let pairing = { addr: '', code: '' };

// The form is drawn in parts. A part's markup is also made without what the user types
// (`live` false): two such drawings differ only where the state they show differs, which is
// how a redraw finds the parts it must replace.
let live = true;
const typed = (value) => (live ? value : '');

const attr = (name, value) => ' ' + name + '="' + esc(value) + '"';
const on = (yes) => (yes ? ' on' : '');
const label = (text, id, hidden) => '<label' + (id ? attr('for', id) : '') + (hidden ? ' hidden' : '') + '>' + text + '</label>';
const cell = (html) => '<span></span>' + html; // a row with an empty label cell
const row = (cls, html) => '<div class="' + cls + '">' + html + '</div>';
const msg = (id, cls, text) => '<span' + (id ? attr('id', id) : '') + ' class="msg' + (cls ? ' ' + cls : '') + '">' + esc(text) + '</span>';
const button = (act, value, text, extra) =>
  '<button class="btn' + (extra || '') + '" data-act="' + act + '"' + (value === undefined ? '' : attr('data-v', value)) + '>' + text + '</button>';
const textField = (id, value, extra) =>
  '<input id="' + id + '" type="text" autocomplete="off" spellcheck="false"' + attr('value', typed(value)) + (extra || '') + '>';
const checkBox = (id, checked, text) =>
  '<label class="check"><input id="' + id + '" type="checkbox"' + (live && checked ? ' checked' : '') + '>' + text + '</label>';
const choices = (id, list, chosen) => '<select id="' + id + '">' + list.map(([v, text]) =>
  '<option' + attr('value', v) + (live && v === chosen ? ' selected' : '') + '>' + text + '</option>').join('') + '</select>';
const segment = (act, list, chosen) => row('seg', list.map(([v, text]) => button(act, v, text, on(v === chosen))).join(''));

function serverRows(s) {
  const custom = s.server_mode === 'custom';
  return '<div class="sec">Serveur</div>' +
    label('Serveur utilisé') +
    segment('server', [['default', 'Serveur par défaut'], ['custom', 'Serveur personnalisé']], custom ? 'custom' : 'default') +
    label('Adresse du serveur', 'f-url', !custom) +
    textField('f-url', str(s.server_url), attr('placeholder', URL_EXAMPLE) + (custom ? '' : ' hidden')) +
    label('Jeton d’accès', 'f-token') +
    '<input id="f-token" type="password" autocomplete="off"' + attr('value', typed(str(s.token))) + attr('placeholder', 'affiché au lancement du serveur') + '>' +
    label('Nom de cet appareil', 'f-dev') + textField('f-dev', str(s.device_name)) +
    cell(row('inline', button('test-server', undefined, 'Tester la connexion') + msg('f-test', '', '')));
}

function phoneRows(s) {
  const paired = !!(S.phone && S.phone.paired === true);
  const state = paired
    ? label('Duplication') + row('inline', msg('', 'ok', 'Téléphone associé') +
      button('phone-mirror', undefined, 'Afficher l’écran') + button('phone-forget', undefined, 'Oublier ce téléphone'))
    : cell(msg('', '', 'Une seule fois : sur le téléphone, Options pour les développeurs › Débogage sans fil › « Associer l’appareil avec un code d’association ». Recopie l’adresse et le code affichés.')) +
      label('Adresse IP et port', 'f-paddr') + textField('f-paddr', pairing.addr, attr('placeholder', '192.168.1.42:37155')) +
      label('Code d’association', 'f-pcode') +
      row('inline', textField('f-pcode', pairing.code, ' inputmode="numeric" maxlength="7" placeholder="6 chiffres"') +
        '<button id="f-pair" class="btn" data-act="phone-pair">Associer</button>');
  return '<div class="sec">Téléphone</div>' + state + cell(msg('f-pmsg', '', '')) +
    cell(checkBox('f-paudio', s.phone_audio !== false, 'Son du téléphone sur le PC')) +
    cell(checkBox('f-poff', s.phone_screen_off === true, 'Éteindre l’écran du téléphone pendant la duplication'));
}

function barRows(s, view) {
  const folders = Array.isArray(s.extra_folders) ? s.extra_folders.join('\n') : '';
  const count = view.indexing ? 'Indexation en cours…' : groupDigits(view.index_count) + ' fichiers et applis indexés';
  return '<div class="sec">Barre</div>' +
    label('Raccourci clavier', 'f-hk') +
    row('inline', textField('f-hk', str(s.hotkey), ' readonly') + msg('', '', 'Clique puis fais la combinaison')) +
    label('Dictée vocale', 'f-dmodel') +
    row('inline', choices('f-dmodel', MODELS, str(s.dictation_model) || 'base') + choices('f-dlang', LANGS, str(s.dictation_lang) || 'fr')) +
    cell(msg('', '', 'Le modèle se télécharge une seule fois, à la première dictée. Ensuite tout reste sur ton PC.')) +
    cell(checkBox('f-auto', view.autostart === true, 'Lancer Oskelt à l’ouverture de session')) +
    label('Dossiers en plus à indexer', 'f-extra') +
    '<textarea id="f-extra" spellcheck="false"' + attr('placeholder', 'Un chemin par ligne, par exemple ~/Projets') + '>' + esc(typed(folders)) + '</textarea>' +
    cell(msg('', '', count));
}

function appearanceRows() {
  const t = S.previewTheme || {};
  let html = '<div class="sec">Apparence</div>' + label('Thème') + segment('theme-mode', THEME_MODES, t.mode);
  if (t.mode !== 'custom') return html;
  const accent = str(t.accent).toLowerCase();
  const swatches = SWATCHES.map((w) => '<button class="sw' + on(w.color.toLowerCase() === accent) + '" data-act="swatch"' +
    attr('data-v', w.color) + attr('aria-label', w.name) + attr('title', w.name) + ' style="background:' + w.color + '"></button>').join('');
  const start = /^#[0-9a-f]{6}$/.test(accent) ? accent : '#000000';
  html += label('Couleur d’accent') + row('swatches', swatches +
    '<label class="sw pick" title="Autre couleur">+<input id="f-color" type="color"' + attr('value', start) + ' aria-label="Autre couleur"></label>');
  html += label('Fond') + segment('theme-base', [['dark', 'Sombre'], ['light', 'Clair']], t.base);
  html += label('Coins') + segment('theme-round', [['true', 'Arrondis'], ['false', 'Carrés']], t.round === false ? 'false' : 'true');
  return html;
}

function footRows(s, view) {
  const error = view.hotkey_error ? row('full', msg('', 'err', str(view.hotkey_error))) : '';
  return error + row('full f-foot', msg('f-msg', '', '') + button('back', undefined, 'Annuler') + button('save', undefined, 'Enregistrer', ' primary'));
}

const PARTS = [['server', serverRows], ['phone', phoneRows], ['bar', barRows], ['look', appearanceRows], ['foot', footRows]];

// Each part's markup without the typed values, as last drawn.
const shown = new Map();

function partHtml(rows, withValues) {
  live = withValues;
  try {
    return rows(S.settings || {}, S.settingsView || {});
  } finally {
    live = true;
  }
}

export function settingsHtml() {
  drawnFrom = S.settings;
  let html = '<div id="form" class="form" tabindex="-1">';
  for (const [name, rows] of PARTS) {
    shown.set(name, partHtml(rows, false));
    html += '<div class="f-part" data-part="' + name + '">' + partHtml(rows, true) + '</div>';
  }
  return html + '</div>';
}

// ---- Reading and redrawing ------------------------------------------------------------------

const trimmed = (id) => $(id).value.trim();

export function readForm() {
  const settings = {
    ...S.settings,
    server_mode: S.settings.server_mode === 'custom' ? 'custom' : 'default',
    server_url: trimmed('f-url'),
    token: trimmed('f-token'),
    device_name: trimmed('f-dev'),
    hotkey: trimmed('f-hk') || 'Alt+Space',
    theme: copyTheme(S.previewTheme),
    extra_folders: $('f-extra').value.split(/\r?\n/).map((l) => l.trim()).filter(Boolean),
    dictation_model: $('f-dmodel').value,
    dictation_lang: $('f-dlang').value,
    phone_audio: $('f-paudio').checked,
    phone_screen_off: $('f-poff').checked,
  };
  return { settings, autostart: $('f-auto').checked };
}

function storeForm(form) {
  S.settings = form.settings;
  S.settingsView = { ...S.settingsView, autostart: form.autostart };
  if ($('f-paddr')) pairing = { addr: $('f-paddr').value, code: $('f-pcode').value };
}

// A part drawn again loses its elements: the focus goes back to the same control (or to the one
// asked for), so the keyboard keeps working in the form.
function focusKey(el) {
  if (!el || !$('form') || !$('form').contains(el)) return '';
  if (el.id) return '#' + el.id;
  return el.dataset.act ? '[data-act="' + el.dataset.act + '"]' + (el.dataset.v ? '[data-v="' + el.dataset.v + '"]' : '') : '';
}

// Focuses the control the selector names (scrolled into view when `reveal`), else the form.
function focusForm(selector, reveal) {
  const form = $('form');
  if (!form) return;
  const el = selector && form.querySelector(selector);
  if (el) el.focus({ preventScroll: !reveal });
  if (!el || document.activeElement !== el) form.focus({ preventScroll: true });
}

// Draws again the parts of the form whose state changed; the others keep their elements, with
// what they hold, and the form keeps its scroll position.
function redraw(focus) {
  const form = $('form');
  if (!form || S.view !== 'settings') return render();
  const key = focusKey(document.activeElement);
  drawnFrom = S.settings;
  for (const [name, rows] of PARTS) {
    const bare = partHtml(rows, false);
    if (shown.get(name) === bare) continue;
    shown.set(name, bare);
    form.querySelector('[data-part="' + name + '"]').innerHTML = partHtml(rows, true);
  }
  if (focus) focusForm(focus, true);
  else if (!form.contains(document.activeElement)) focusForm(key);
  fit();
}

export function keepForm(change) {
  const form = readForm();
  if (change) change();
  storeForm(form);
  applyTheme(S.previewTheme);
  redraw();
}

// Any other redraw while the form is open (the frame's own) keeps what was typed as well.
function keepTyped() {
  if ($('form') && S.settings && S.settings === drawnFrom) storeForm(readForm());
}

// A message line of the form (looked up afresh: the form may have been redrawn meanwhile).
export function formMessage(id, text, cls) {
  const el = $(id);
  if (!el) return;
  el.className = 'msg' + (cls ? ' ' + cls : '');
  el.textContent = text;
}

// ---- Saving ---------------------------------------------------------------------------------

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
  S.previewTheme = null;
  finish('Paramètres enregistrés', savedSub(S.settings));
}

// ---- Controls -------------------------------------------------------------------------------

function chooseServer(el) {
  const form = readForm();
  form.settings.server_mode = el.dataset.v === 'custom' ? 'custom' : 'default';
  storeForm(form);
  redraw(form.settings.server_mode === 'custom' ? '#f-url' : '');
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
    S.phone = await phoneStatus();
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
    S.phone = await phoneStatus();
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
  S.previewTheme = null;
  await phoneMirror();
}

const previewChange = (field, value) => () => { S.previewTheme[field] = value; };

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
  S.previewTheme.accent = e.target.value;
  applyTheme(S.previewTheme);
});
$('body').addEventListener('change', (e) => {
  if (e.target.id === 'f-color' && S.view === 'settings') keepForm();
});

// The pairing's progress, in the phone message line while the form is open.
bridge.listen('phone-progress', (e) => {
  if (S.view === 'settings') formMessage('f-pmsg', str(e.payload && e.payload.label));
});

// ---- Keys -----------------------------------------------------------------------------------

const MODIFIER_KEY = /^(Control|Alt|Shift|Meta|OS)/;

// The hotkey text of a key press ("Ctrl+Shift+K", "Alt+Space", "F9"), or null.
export function hotkeyFrom(e) {
  const mods = [];
  if (e.ctrlKey) mods.push('Ctrl');
  if (e.altKey) mods.push('Alt');
  if (e.shiftKey) mods.push('Shift');
  if (e.metaKey) mods.push('Super');
  const key = str(e.key);
  if (MODIFIER_KEY.test(key)) return null;
  const code = str(e.code);
  let name;
  if (code === 'Space') name = 'Space';
  else if (/^Key[A-Z]$/.test(code)) name = code.slice(3);
  else if (/^Digit[0-9]$/.test(code)) name = code.slice(5);
  else if (/^F([1-9]|1[0-9]|2[0-4])$/.test(code)) name = code;
  else if (key === 'Spacebar' || (key !== '' && key.trim() === '')) name = 'Space';
  else name = code;
  if (!name) return null; // a key without a physical code (some virtual keyboards) names nothing
  if (!mods.length && !/^F\d/.test(name)) return null;
  return [...mods, name].join('+');
}

function fieldKeydown(e) {
  if (e.target.id === 'f-hk') {
    e.preventDefault();
    if (e.key === 'Escape' || e.key === 'Tab') return;
    const hotkey = hotkeyFrom(e);
    if (hotkey) e.target.value = hotkey;
  } else if (e.key === 'Escape') {
    e.preventDefault();
    back();
  }
}

function settingsBack() {
  S.previewTheme = null;
  if (S.savedTheme) S.settings.theme = S.savedTheme;
  applyTheme(S.settings && S.settings.theme);
  go('main', { query: '' });
}

defineView('settings', {
  chip: 'Paramètres',
  hidesQuery: true,
  html: settingsHtml,
  keep: keepTyped,
  hint: 'Échap pour revenir sans enregistrer',
  back: settingsBack,
  fieldKeydown,
  quiet: true,
  staysOnBlur: true,
});
