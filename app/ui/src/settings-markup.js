// The settings form's markup, in five parts (server, phone, bar, appearance, foot) drawn from
// S.settings, S.settingsView and the form's own fields of S; a redraw draws again only the parts
// whose state changed.
import { S } from './state.js';
import { esc, groupDigits, str } from './text.js';
import { SWATCHES } from './theme.js';

const URL_EXAMPLE = 'https://sync.example.org';
const MODELS = [['base', 'Rapide · modèle base (142 Mo)'], ['small', 'Précise · modèle small (466 Mo)']];
const LANGS = [['fr', 'Français'], ['auto', 'Détection auto'], ['en', 'English']];
const THEME_MODES = [['system', 'Comme le système'], ['dark', 'Sombre'], ['light', 'Clair'], ['custom', 'Personnalisé']];

// The settings record the form on screen was drawn from: a redraw reads the form back into
// S.settings only while that record is still the one shown, so a reload is never overwritten.
let drawnFrom = null;
export const formShowsSettings = () => !!S.settings && S.settings === drawnFrom;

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
      label('Adresse IP et port', 'f-paddr') + textField('f-paddr', S.pairing.addr, attr('placeholder', '192.168.1.42:37155')) +
      label('Code d’association', 'f-pcode') +
      row('inline', textField('f-pcode', S.pairing.code, ' inputmode="numeric" maxlength="7" placeholder="6 chiffres"') +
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

// Draws again, in the form on screen, the parts whose state changed; the others keep their
// elements, with what they hold.
export function redrawParts(form) {
  drawnFrom = S.settings;
  for (const [name, rows] of PARTS) {
    const bare = partHtml(rows, false);
    if (shown.get(name) === bare) continue;
    shown.set(name, bare);
    form.querySelector('[data-part="' + name + '"]').innerHTML = partHtml(rows, true);
  }
}
