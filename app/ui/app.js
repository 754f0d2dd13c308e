'use strict';
// The bar's page. All interaction lives here; the native side is reached only
// through the bridge object the shell installs before this script runs.

const bridge = window.oskelt;
const win = bridge.currentWindow();
const $ = (id) => document.getElementById(id);
const q = $('q');
const invoke = (cmd, args) => bridge.invoke(cmd, args || {});

/* ---------- Basic text helpers ---------- */

const ESC_MAP = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
function esc(value) {
  if (value === null || value === undefined) return '';
  return String(value).replace(/[&<>"']/g, (c) => ESC_MAP[c]);
}

// Any stored value as text: items written by other devices may hold anything.
const str = (v) => (v === null || v === undefined ? '' : String(v));

function foldChar(ch) {
  const base = ch.normalize('NFD');
  return String.fromCodePoint(base.codePointAt(0)).toLowerCase();
}
function foldUncached(s) {
  // Plain ASCII is by far the common case and needs no decomposition.
  if (!/[^\x00-\x7f]/.test(s)) return s.toLowerCase();
  let out = '';
  for (const ch of s) out += ch < '\x80' ? ch.toLowerCase() : foldChar(ch);
  return out;
}
// Every keystroke folds the same note and entry texts again: keep them.
const FOLDED = new Map();
function fold(text) {
  const s = str(text);
  let folded = FOLDED.get(s);
  if (folded === undefined) {
    folded = foldUncached(s);
    if (FOLDED.size >= 20000) FOLDED.clear();
    FOLDED.set(s, folded);
  }
  return folded;
}

const pad = (n) => String(n).padStart(2, '0');

function short(text, n) {
  const max = n || 48;
  const s = str(text);
  return s.length > max ? s.slice(0, max - 1) + '…' : s;
}

/* ---------- Theme ---------- */

const PAL = {
  dark: {
    panel: '#1e232b', panelLine: '#323a47', sub: '#1a1f26', line: '#323a47', raised: '#232932',
    sel: '#2a3341', text: '#f1f3f5', text2: '#d4d8de', muted: '#98a1b0', icon: '#c3cad5',
    ok: '#7ee2a8', okSoft: '#1f3a2e', badgeFg: '#f3c58a', badgeBg: '#2b251d', badgeLine: '#5a4a33',
    shadow: '0 10px 28px rgba(0,0,0,.45)', accent: '#8AB4FF',
  },
  light: {
    panel: '#ffffff', panelLine: '#d3d8df', sub: '#f5f6f8', line: '#dde1e7', raised: '#f1f3f6',
    sel: '#eaeef5', text: '#15181d', text2: '#2f3540', muted: '#5d6676', icon: '#3d4552',
    ok: '#1d8a52', okSoft: '#dcf2e5', badgeFg: '#8a5200', badgeBg: '#fff4e0', badgeLine: '#ecd3a4',
    shadow: '0 10px 28px rgba(20,30,50,.22)', accent: '#2F6FE0',
  },
};

const SWATCHES = [
  { name: 'Orange', color: '#F2A65A' }, { name: 'Menthe', color: '#5FD3A5' },
  { name: 'Rose', color: '#F28FAD' }, { name: 'Violet', color: '#B79CFF' },
  { name: 'Rouge', color: '#FF5A4E' }, { name: 'Bleu', color: '#8AB4FF' },
];

const HEX6 = /^#[0-9a-f]{6}$/i;
const darkScheme = window.matchMedia('(prefers-color-scheme: dark)');

const channels = (c) => [1, 3, 5].map((i) => parseInt(c.slice(i, i + 2), 16));
const colourOf = (chs) => '#' + chs.map((v) => Math.round(v).toString(16).padStart(2, '0')).join('');
function mix(a, b, k) {
  const cb = channels(b);
  return colourOf(channels(a).map((v, i) => v + (cb[i] - v) * k));
}
function luminance(c) {
  const [r, g, b] = channels(c).map((v) => {
    const x = v / 255;
    return x <= 0.03928 ? x / 12.92 : ((x + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

function themeVars(theme) {
  const t = theme || { mode: 'system' };
  const custom = t.mode === 'custom';
  let base = t.mode;
  if (custom) base = t.base;
  else if (t.mode === 'system') base = darkScheme.matches ? 'dark' : 'light';
  const pal = { ...(Object.hasOwn(PAL, base) ? PAL[base] : PAL.dark) };
  const light = base === 'light';
  const accent = custom && typeof t.accent === 'string' && HEX6.test(t.accent) ? t.accent : pal.accent;
  const lum = luminance(accent);
  pal.accent = accent;
  pal.accentSoft = 'rgba(' + channels(accent).join(',') + ',.14)';
  pal.accentText = light && lum > 0.2 ? mix(accent, '#000000', 0.42) : accent;
  pal.onAccent = lum > 0.4 ? '#10141a' : '#ffffff';
  if (custom) pal.sel = mix(pal.sel, accent, light ? 0.12 : 0.1);
  const square = custom && t.round === false;
  pal.r = square ? '4px' : '16px';
  pal.r2 = square ? '3px' : '10px';
  return pal;
}

function applyTheme(theme) {
  const vars = themeVars(theme);
  const root = document.documentElement.style;
  for (const key of Object.keys(vars)) root.setProperty('--' + key, vars[key]);
}

darkScheme.addEventListener('change', () => applyTheme(S.previewTheme || (S.settings && S.settings.theme)));

/* ---------- French time expressions ---------- */

const JOURS = ['dim.', 'lun.', 'mar.', 'mer.', 'jeu.', 'ven.', 'sam.'];
const WEEKDAYS = ['dimanche', 'lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi', 'samedi'];

const RELATIVE_RE = /\sdans\s+(\d+)\s*(min|mins|minute|minutes|h|heure|heures)(?!\w)/i;
const DAY_RE = /\s(après-demain|apres-demain|demain|ce soir|aujourd'hui)(?!\w)/i;
const WEEKDAY_RE = /\s(lundi|mardi|mercredi|jeudi|vendredi|samedi|dimanche)(?!\w)/i;
const TIME_RE = /\s(?:(?:à|a|vers)\s*)?(\d{1,2})\s*h\s*(\d{2})?(?!\w)/i;
const DAY_SHIFT = { 'apres-demain': 2, demain: 1, "aujourd'hui": 0, 'ce soir': 0 };

const dropMatch = (t, m) => t.slice(0, m.index) + ' ' + t.slice(m.index + m[0].length);
function plusDays(date, k) {
  const d = new Date(date);
  d.setDate(d.getDate() + k);
  return d;
}
const tomorrowAt9 = (now) => plusDays(now, 1).setHours(9, 0, 0, 0);

function parseWhen(text) {
  const now = Date.now();
  let t = ' ' + text + ' ';
  let due = null;
  const rel = RELATIVE_RE.exec(t);
  if (rel) {
    const unit = /^h/i.test(rel[2]) ? 3600000 : 60000;
    due = now + Number(rel[1]) * unit;
    t = dropMatch(t, rel);
  } else {
    let day = null;
    let evening = false;
    const dm = DAY_RE.exec(t);
    if (dm) {
      const word = fold(dm[1]);
      day = plusDays(now, DAY_SHIFT[word]);
      evening = word === 'ce soir';
      if (evening) day.setHours(19, 0, 0, 0);
      t = dropMatch(t, dm);
    } else {
      const wm = WEEKDAY_RE.exec(t);
      if (wm) {
        const today = new Date(now).getDay();
        day = plusDays(now, (WEEKDAYS.indexOf(wm[1].toLowerCase()) - today + 7) % 7 || 7);
        t = dropMatch(t, wm);
      }
    }
    const tm = TIME_RE.exec(t);
    if (tm) {
      const d = day || new Date(now);
      d.setHours(Number(tm[1]), Number(tm[2] || 0), 0, 0);
      if (d.getTime() <= now) d.setDate(d.getDate() + 1);
      due = d.getTime();
      t = dropMatch(t, tm);
    } else if (day) {
      if (!evening) day.setHours(9, 0, 0, 0);
      due = day.getTime();
    }
  }
  if (due === null) due = tomorrowAt9(now);
  const rest = t.replace(/\s+/g, ' ').trim();
  return { due, text: rest || str(text).trim() };
}

const dayStart = (d) => new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();

function fmtWhen(ms) {
  const d = new Date(ms);
  const diff = Math.round((dayStart(d) - dayStart(new Date())) / 86400000);
  const hm = d.getHours() + ':' + pad(d.getMinutes());
  if (diff === 0) return "aujourd'hui " + hm;
  if (diff === 1) return 'demain ' + hm;
  if (diff === -1) return 'hier ' + hm;
  return JOURS[d.getDay()] + ' ' + d.getDate() + '/' + pad(d.getMonth() + 1) + ' ' + hm;
}

function fmtAgo(sec) {
  if (!sec) return '';
  const s = Date.now() / 1000 - sec;
  if (s < 3600) return 'modifié il y a ' + Math.max(1, Math.round(s / 60)) + ' min';
  if (s < 86400) return 'modifié il y a ' + Math.round(s / 3600) + ' h';
  if (s < 30 * 86400) return 'modifié il y a ' + Math.round(s / 86400) + ' j';
  const d = new Date(sec * 1000);
  return 'modifié le ' + d.getDate() + '/' + pad(d.getMonth() + 1) + '/' + d.getFullYear();
}

/* ---------- Calculator ---------- */

const CALC_CHARS = /^[0-9\s+\-*/().,x×%^]*$/;
const CALC_OPS = /[+\-*/x×^%]/;
const CALC_NUMBER = /\d+(?:[.,]\d*)?|[.,]\d+/y;
const CALC_SYMBOLS = '+-*/x×%^()';

// Refusal of the grammar; caught by calcValue, never seen outside it.
class CalcRefused extends Error {}
const refuse = () => { throw new CalcRefused(); };

function calcTokens(text) {
  const tokens = [];
  for (let i = 0; i < text.length;) {
    CALC_NUMBER.lastIndex = i;
    const m = CALC_NUMBER.exec(text);
    if (m) {
      tokens.push(Number(m[0].replace(',', '.')));
      i += m[0].length;
    } else if (CALC_SYMBOLS.includes(text[i])) {
      tokens.push(text[i++]);
    } else if (/\s/.test(text[i])) {
      i++;
    } else {
      refuse();
    }
  }
  return tokens;
}

// Recursive descent: sum > product > factor (signs) > power (right-associative) > operand.
function calcParse(tokens) {
  let pos = 0;
  const peek = () => tokens[pos];
  const sum = () => {
    let v = product();
    while (peek() === '+' || peek() === '-') v = tokens[pos++] === '+' ? v + product() : v - product();
    return v;
  };
  const product = () => {
    let v = factor(false);
    for (let op = peek(); op === '*' || op === 'x' || op === '×' || op === '/' || op === '%'; op = peek()) {
      pos++;
      const r = factor(false);
      v = op === '/' ? v / r : op === '%' ? v % r : v * r;
    }
    return v;
  };
  const factor = (signed) => {
    if (peek() === '+' || peek() === '-') {
      const minus = tokens[pos++] === '-';
      const v = factor(true);
      return minus ? -v : v;
    }
    return power(signed);
  };
  const power = (signed) => {
    const base = operand();
    if (peek() !== '^') return base;
    if (signed) refuse(); // -2^2 is ambiguous: write (-2)^2 or -(2^2)
    pos++;
    return Math.pow(base, factor(false));
  };
  const operand = () => {
    const tok = tokens[pos++];
    if (typeof tok === 'number') return tok;
    if (tok !== '(') refuse();
    const v = sum();
    if (tokens[pos++] !== ')') refuse();
    return v;
  };
  const v = sum();
  if (pos !== tokens.length) refuse();
  return v;
}

function calcValue(t) {
  if (!CALC_CHARS.test(t) || !/\d/.test(t) || !CALC_OPS.test(t)) return null;
  try {
    const v = calcParse(calcTokens(t));
    return Number.isFinite(v) ? v : null;
  } catch {
    return null; // refused, or nesting deep enough to exhaust the stack
  }
}

function calcDisplay(v) {
  const scaled = v * 1e6;
  const r = Number.isFinite(scaled) ? Math.round(scaled) / 1e6 : v;
  return String(r).replace('.', ',');
}

function calcRow(t) {
  const v = calcValue(t);
  if (v === null) return null;
  const r = calcDisplay(v);
  return {
    title: '= ' + r, sub: t + ' · Entrée pour copier le résultat', ic: 'calc', hint: 'Copier',
    run: async () => {
      await invoke('copy_text', { text: r });
      finish('Résultat copié : ' + r, '');
    },
  };
}

/* ---------- Page state ---------- */

const S = {
  view: 'main', query: '', filter: '', sel: 0, idea: '', pickMode: 'save', noteId: null,
  files: [], filesFor: null, notes: [], entries: [], reminders: [],
  settings: null, settingsView: null, previewTheme: null, status: null, done: null, flat: [],
  noteMode: '', confirmDelete: false, newName: '', newTheme: '', newKind: '',
};
let doneTimer = 0;
let fitFrame = 0;
let toastTimer = 0;

// Items whose data is not an object (unreadable on the native side) are not shown.
const usable = (list) => (Array.isArray(list) ? list : [])
  .filter((it) => it && it.data && typeof it.data === 'object' && !Array.isArray(it.data));

async function loadItems() {
  const [notes, entries, reminders] = await Promise.all(
    ['note', 'entry', 'reminder'].map((kind) => invoke('items_list', { kind })));
  S.notes = usable(notes);
  S.entries = usable(entries);
  S.reminders = usable(reminders);
}

async function loadSettings() {
  const view = await invoke('get_settings');
  S.settingsView = view;
  S.settings = view.settings;
  applyTheme(S.settings.theme);
  $('hk').textContent = str(S.settings.hotkey).replaceAll('+', ' + ').replace('Space', 'Espace');
}

const putItem = (kind, data, id, deleted) =>
  invoke('item_put', { kind, id: id ?? null, data, deleted: deleted ?? false });

const deviceName = () => str(S.settings && S.settings.device_name);

function syncWord() {
  const state = S.status && S.status.state;
  if (state === 'ok') return 'Synchronisé sur tes appareils';
  if (state === 'local') return 'Enregistré sur ce PC (pas de serveur configuré)';
  return 'Sera synchronisé dès que le serveur répond';
}

/* ---------- Views and navigation ---------- */

const MAIN_PLACEHOLDER = 'Une idée, un fichier, une appli, une commande…';
const NOTE_PLACEHOLDER = 'Chercher une autre note, un fichier…';
const CHIPS = { pick: 'Notes ›', note: 'Notes ›', create: 'Notes ›', reminders: 'Rappels ›', settings: 'Paramètres' };

function placeholder() {
  if (S.view === 'pick') return S.pickMode === 'save' ? 'Choisir une note ou en créer une…' : 'Chercher une note…';
  if (S.view === 'note' || S.view === 'create') return NOTE_PLACEHOLDER;
  if (S.view === 'reminders') return '';
  return MAIN_PLACEHOLDER;
}

function go(view, extra) {
  Object.assign(S, { view, sel: 0, noteMode: '', confirmDelete: false }, extra);
  if (view === 'pick') q.value = S.filter;
  else if (view === 'main') q.value = S.query;
  else q.value = '';
  render();
  q.focus();
}

function back() {
  const v = S.view;
  if (v === 'settings') {
    S.previewTheme = null;
    if (S.savedTheme) S.settings.theme = S.savedTheme;
    applyTheme(S.settings && S.settings.theme);
    go('main', { query: '' });
  } else if (v === 'note' && S.noteMode) {
    S.noteMode = '';
    render();
  } else if ((v === 'note' && S.pickMode === 'open') || v === 'create') {
    go('pick', { filter: '' });
  } else if (v === 'pick' && S.pickMode === 'save') {
    go('main', { query: S.idea });
  } else if (v === 'main' && !S.query) {
    hide();
  } else {
    go('main', { query: '' });
  }
}

// The query box's text when the bar last hid or lost the focus (null while it is shown). What
// the box holds beyond it at the end of a bar-show was typed right after the hotkey, while the
// lists reloaded, and is kept.
let boxAtHide = null;

function hide() {
  clearTimeout(doneTimer);
  doneTimer = 0;
  boxAtHide = q.value;
  invoke('hide_bar').catch(() => {});
}

function finish(title, sub, autoHide) {
  go('done', { done: { title, sub }, query: '' });
  clearTimeout(doneTimer);
  doneTimer = 0;
  if (autoHide === false) return;
  doneTimer = setTimeout(() => {
    doneTimer = 0;
    if (S.view === 'done') hide();
  }, 1600);
}

function toast(text) {
  const el = $('status');
  el.className = 'status ok';
  $('status-t').textContent = '✓ ' + text;
  clearTimeout(toastTimer);
  toastTimer = setTimeout(renderStatus, 2200);
}

function statusText(st) {
  if (!st) return 'Démarrage…';
  const waiting = st.pending ? ' · ' + st.pending + ' en attente' : '';
  if (st.state === 'ok') return 'Synchronisé' + waiting;
  if (st.state === 'local') return 'Local uniquement';
  if (st.state === 'error') return 'Hors ligne' + waiting;
  return 'Synchronisation…';
}

function renderStatus() {
  const st = S.status;
  const el = $('status');
  const state = st && ['ok', 'local', 'error'].includes(st.state) ? ' ' + st.state : '';
  el.className = 'status' + state;
  el.title = st ? str(st.message) : '';
  $('status-t').textContent = statusText(st);
}

function fit() {
  cancelAnimationFrame(fitFrame);
  fitFrame = requestAnimationFrame(() => {
    fitFrame = 0;
    const height = Math.ceil($('bar').getBoundingClientRect().height) + 20;
    Promise.resolve()
      .then(() => win.setSize(new bridge.LogicalSize(780, Math.min(height, 900))))
      .catch(() => {});
  });
}

function hintText() {
  const v = S.view;
  if (v === 'settings') return 'Échap pour revenir sans enregistrer';
  if (v === 'note') {
    const note = noteById(S.noteId);
    if (note && noteKind(note) === 'text') return 'Écris librement, tout est enregistré tout seul · Ctrl+D dicter · Échap retour';
    if (S.noteMode === 'edit') return 'Modifie les éléments, la corbeille supprime · Échap retour';
    return 'Entrée ajoute un élément · clique la case pour cocher · Ctrl+D dicter · Échap retour';
  }
  if (v === 'create') return 'Choisis un nom, un thème et le type · Entrée crée la note';
  const row = S.flat[S.sel];
  if (row && row.file) {
    return row.file.kind === 'app'
      ? '↑ ↓ naviguer · Entrée lancer l’appli · Échap fermer'
      : '↑ ↓ naviguer · Entrée ouvrir · Ctrl+Entrée dossier · Échap fermer';
  }
  return '↑ ↓ naviguer · Entrée valider · Ctrl+D dicter · Échap ' + (v === 'main' ? 'fermer' : 'retour');
}

function ctxHtml() {
  let label;
  if (S.view === 'reminders') label = 'Tes rappels';
  else if (S.pickMode === 'save') label = 'Enregistrer <b>« ' + esc(short(S.idea, 60)) + ' »</b> dans…';
  else label = 'Tes notes, par thème';
  return '<button class="btn" data-act="back">← Retour</button><span class="ctx-l">' + label + '</span>';
}

const TIPS = [
  ['cv', 'cv'], ['demain 9h appeler le garage', 'demain 9h appeler le garage'],
  ['> commandes', '> '], ['1250*12', '1250*12'],
];
const tipsHtml = () => '<div class="tips">Essaie : ' + TIPS.map(([label, text]) =>
  '<button class="btn" data-tip="' + esc(text) + '">' + esc(label) + '</button>').join('') + '</div>';

function doneHtml() {
  const d = S.done || {};
  return '<div class="done"><div class="round">' + svg('checkmark') + '</div><div>' +
    '<h2>' + esc(d.title) + '</h2><p>' + esc(d.sub) + '</p></div></div>';
}

function welcomeHtml() {
  return '<div class="done welcome"><div class="round">' + svg('cmd') + '</div><div>' +
    '<h2>Oskelt est prêt</h2>' +
    '<p>Appuie sur <b>' + esc($('hk').textContent) + '</b> n’importe où pour ouvrir la barre. Oskelt reste dans la zone de notification.</p>' +
    '<p>Pour synchroniser avec ton serveur, ouvre les paramètres et colle l’adresse et le jeton affichés par le serveur.</p>' +
    '<div class="actions"><button class="btn" data-act="start">Commencer</button></div></div></div>';
}

function listBodyHtml() {
  const groups = buildGroups();
  S.flat = groups.flatMap((g) => g.items);
  S.sel = S.flat.length ? Math.min(Math.max(S.sel, 0), S.flat.length - 1) : 0;
  let html = '';
  if (S.flat.length) html = listHtml(groups);
  else if (S.view === 'reminders') html = '<div class="empty">Aucun rappel à venir.</div>';
  if (S.view === 'main' && !S.query.trim()) html += tipsHtml();
  return html;
}

function bodyHtml() {
  switch (S.view) {
    case 'done': return doneHtml();
    case 'welcome': return welcomeHtml();
    case 'create': return createHtml();
    case 'main': case 'pick': case 'reminders': return listBodyHtml();
    default: return ''; // note page and settings form are drawn by their own modules
  }
}

function render() {
  const v = S.view;
  const chip = $('chip');
  chip.hidden = !CHIPS[v];
  chip.textContent = CHIPS[v] || '';
  q.placeholder = placeholder();
  q.style.visibility = v === 'settings' ? 'hidden' : '';
  const ctx = $('ctx');
  ctx.hidden = v !== 'pick' && v !== 'reminders';
  ctx.innerHTML = ctx.hidden ? '' : ctxHtml();
  keepCreateName();
  S.flat = [];
  $('body').innerHTML = bodyHtml();
  $('hints').innerHTML = '<span class="ver">V2.3</span>' + esc(hintText());
  renderStatus();
  const selected = $('body').querySelector('.row.sel');
  if (selected) selected.scrollIntoView({ block: 'nearest' });
  loadIcons();
  fit();
}

/* ---------- Result rows ---------- */

function matchText(query, text) {
  const words = fold(query).trim().split(/\s+/).filter(Boolean);
  if (!words.length) return false;
  const hay = fold(text);
  return words.every((w) => hay.includes(w));
}

function highlight(name, positions) {
  const marks = new Set(Array.isArray(positions) ? positions : []);
  let out = '';
  let open = false;
  let i = 0;
  for (const ch of str(name)) {
    const on = marks.has(i++);
    if (on !== open) out += on ? '<mark>' : '</mark>';
    open = on;
    out += esc(ch);
  }
  return open ? out + '</mark>' : out;
}

const ICONS = {
  note: '<path d="M5 3h10l4 4v14H5z"/><path d="M8 12h8M8 16h5"/>',
  file: '<path d="M6 3h8l5 5v13H6z"/><path d="M14 3v5h5"/>',
  folder: '<path d="M3 6.5A1.5 1.5 0 0 1 4.5 5H9l2 2.5h8.5A1.5 1.5 0 0 1 21 9v9.5a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 18.5z"/>',
  image: '<rect x="3" y="4" width="18" height="16" rx="2"/><circle cx="9" cy="10" r="2"/><path d="M3 18l6-5 4 3 3-2 5 4"/>',
  app: '<rect x="4" y="4" width="7" height="7" rx="2"/><rect x="13" y="4" width="7" height="7" rx="2"/><rect x="4" y="13" width="7" height="7" rx="2"/><rect x="13" y="13" width="7" height="7" rx="2"/>',
  phone: '<rect x="7" y="2.5" width="10" height="19" rx="2"/><path d="M10.5 18h3"/>',
  bell: '<path d="M6 16v-5a6 6 0 0 1 12 0v5l1.5 2h-15z"/><path d="M10 21h4"/>',
  globe: '<circle cx="12" cy="12" r="9"/><path d="M3 12h18M12 3c3.5 3.5 3.5 14.5 0 18M12 3c-3.5 3.5-3.5 14.5 0 18"/>',
  calc: '<rect x="5" y="3" width="14" height="18" rx="2"/><path d="M8 7h8M8 12h.01M12 12h.01M16 12h.01M8 16h.01M12 16h.01M16 16h.01"/>',
  copy: '<rect x="8" y="8" width="12" height="12" rx="2"/><path d="M16 8V5.5A1.5 1.5 0 0 0 14.5 4h-9A1.5 1.5 0 0 0 4 5.5v9A1.5 1.5 0 0 0 5.5 16H8"/>',
  plus: '<path d="M12 5v14M5 12h14"/>',
  cmd: '<path d="M5 7l5 5-5 5M12 18h7"/>',
  clock: '<circle cx="12" cy="13" r="8"/><path d="M12 13V9M10 2h4M12 2v3M18.5 6.5l1.5-1.5"/>',
  gear: '<circle cx="12" cy="12" r="3"/><path d="M12 2.5v3M12 18.5v3M2.5 12h3M18.5 12h3M5.3 5.3l2.1 2.1M16.6 16.6l2.1 2.1M5.3 18.7l2.1-2.1M16.6 7.4l2.1-2.1"/>',
  sync: '<path d="M20 11a8 8 0 0 0-14.3-4.9L4 8M4 4v4h4M4 13a8 8 0 0 0 14.3 4.9L20 16M20 20v-4h-4"/>',
  link: '<path d="M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1 1M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1-1"/>',
  trash: '<path d="M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13M10 11v5M14 11v5"/>',
  check: '<rect x="3.5" y="3.5" width="17" height="17" rx="3"/><path d="M8 12l3 3 5-6"/>',
  power: '<path d="M12 3v9M7 6.3a8 8 0 1 0 10 0"/>',
  checkmark: '<path d="M5 12.5l4.5 4.5L19 7"/>',
};

// Each drawing becomes a mask image once; rows then carry a bare element per icon,
// which the browser builds far faster than inline drawings (long lists of notes).
function installIcons() {
  const rules = Object.keys(ICONS).map((key) => {
    const doc = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" ' +
      'stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round">' + ICONS[key] + '</svg>';
    return '.i-' + key + '{--glyph:url("data:image/svg+xml,' + encodeURIComponent(doc) + '")}';
  });
  const style = document.createElement('style');
  style.textContent = rules.join('\n');
  document.head.append(style);
}
installIcons();

const svg = (key) => '<i class="glyph i-' + (Object.hasOwn(ICONS, key) ? key : 'file') + '"></i>';

const ICONS_CACHE = new Map();
const ICONS_PENDING = new Set();

function iconImage(url) {
  const img = document.createElement('img');
  img.alt = '';
  img.src = url;
  return img;
}

function iconHtml(row) {
  if (row.iconPath === undefined || row.iconPath === null) return '<span class="ic">' + svg(row.ic) + '</span>';
  const attr = ' data-iconpath="' + esc(row.iconPath) + '"';
  const url = ICONS_CACHE.get(row.iconPath);
  if (url) return '<span class="ic img"' + attr + '><img alt="" src="' + esc(url) + '"></span>';
  return '<span class="ic"' + attr + '>' + svg(row.ic) + '</span>';
}

function showIcon(path, url) {
  for (const el of document.querySelectorAll('[data-iconpath]')) {
    if (el.dataset.iconpath !== path) continue;
    el.classList.add('img');
    el.replaceChildren(iconImage(url));
  }
}

function loadIcons() {
  for (const el of document.querySelectorAll('[data-iconpath]')) {
    const path = el.dataset.iconpath;
    if (ICONS_CACHE.has(path) || ICONS_PENDING.has(path)) continue;
    ICONS_PENDING.add(path);
    invoke('file_icon', { path }).then((answer) => {
      // Only picture data may become an image source.
      const url = typeof answer === 'string' && answer.startsWith('data:image/') ? answer : null;
      ICONS_CACHE.set(path, url);
      ICONS_PENDING.delete(path);
      if (url) showIcon(path, url);
    }, () => {
      ICONS_CACHE.set(path, null);
      ICONS_PENDING.delete(path);
    });
  }
}

function rowHtml(row, i) {
  const first = row.html !== undefined ? row.html : esc(row.title);
  return '<div class="row' + (i === S.sel ? ' sel' : '') + '" data-i="' + i + '">' + iconHtml(row) +
    '<div class="tx"><div class="tt">' + first + '</div>' +
    (row.sub ? '<div class="ss">' + esc(row.sub) + '</div>' : '') + '</div>' +
    (row.badge ? '<span class="badge">' + esc(row.badge) + '</span>' : '') +
    (row.hint ? '<span class="hint">' + esc(row.hint) + ' ↵</span>' : '') + '</div>';
}

function listHtml(groups) {
  const shown = S.view === 'main' ? groups.filter((g) => g.items.length) : groups;
  let i = 0;
  let html = '<div class="list" id="list">';
  for (const g of shown) {
    html += '<div class="gh">' + esc(g.title) + '</div>';
    for (const row of g.items) html += rowHtml(row, i++);
  }
  return html + '</div>';
}

function selectRow(i) {
  S.sel = i;
  for (const el of $('body').querySelectorAll('.row')) el.classList.toggle('sel', Number(el.dataset.i) === i);
}

// A row's run may fail (a refused command); the view then stays as it was.
const runRow = (row) => Promise.resolve().then(() => row.run && row.run()).catch(() => {});

/* ---------- Recents and launch counts ---------- */

function readStored(key, isValid, empty) {
  try {
    const value = JSON.parse(localStorage.getItem(key));
    return isValid(value) ? value : empty();
  } catch {
    return empty();
  }
}
function writeStored(key, value) {
  try { localStorage.setItem(key, JSON.stringify(value)); } catch { /* storage full or off */ }
}

const isPlainObject = (v) => !!v && typeof v === 'object' && !Array.isArray(v);
const recents = () => readStored('recents', Array.isArray, () => []).filter(isPlainObject);
// A prototype-free copy, so that no path can collide with an object's own members.
const appCounts = () => Object.assign(Object.create(null), readStored('appCounts', isPlainObject, () => ({})));
const launchCount = (counts, path) => Math.max(0, Number(counts[path]) || 0);

function pushRecent(entry) {
  const list = recents().filter((e) => !(e.type === entry.type && e.key === entry.key));
  list.unshift({ ts: Date.now(), ...entry });
  writeStored('recents', list.slice(0, 5));
}

async function openFile(hit) {
  const entry = { type: 'file', key: hit.path, path: hit.path, name: hit.name };
  if (hit.kind === 'app') {
    try {
      await invoke('launch_app', { path: hit.path });
    } catch (err) {
      finish('Impossible de lancer ' + str(hit.name), str(err), false);
      return;
    }
    const counts = appCounts();
    counts[hit.path] = launchCount(counts, hit.path) + 1;
    writeStored('appCounts', counts);
    pushRecent({ ...entry, location: 'Application', kind: 'app' });
  } else {
    try {
      await invoke('open_path', { path: hit.path });
    } catch (err) {
      finish('Impossible d’ouvrir', str(err), false);
      return;
    }
    pushRecent({ ...entry, location: hit.location, kind: hit.kind });
  }
  hide();
}

/* ---------- Main view groups ---------- */

const IMG_EXT = /\.(png|jpe?g|gif|webp|heic|bmp|svg|tiff?)$/i;
const fileIcon = (kind, name) => (kind === 'app' ? 'app' : kind === 'folder' ? 'folder' : IMG_EXT.test(str(name)) ? 'image' : 'file');

function recentRow(e) {
  if (e.type === 'note') {
    return {
      title: str(e.name), sub: 'Note', ic: 'note', hint: 'Ouvrir',
      run: () => { if (noteById(e.key)) go('note', { noteId: e.key }); },
    };
  }
  return {
    title: str(e.name), sub: str(e.location), ic: fileIcon(e.kind, e.name), iconPath: e.path,
    hint: e.kind === 'app' ? 'Lancer' : 'Ouvrir', run: () => openFile(e),
  };
}

function fileRows(t) {
  if (S.filesFor !== t || !Array.isArray(S.files)) return [];
  const counts = appCounts();
  return S.files.filter(isPlainObject).map((hit) => {
    const app = hit.kind === 'app';
    const n = app ? launchCount(counts, hit.path) : 0;
    return {
      title: str(hit.name), html: highlight(hit.name, hit.idx), badge: hit.related, iconPath: hit.path,
      file: hit, run: () => openFile(hit), ic: fileIcon(hit.kind, hit.name), hint: app ? 'Lancer' : 'Ouvrir',
      sub: app ? 'Application' + (n ? ' · lancée ' + n + ' fois' : '') : str(hit.location) + ' · ' + fmtAgo(hit.mtime),
      rank: app ? (Number(hit.score) || 0) + 6 * Math.min(n, 5) : 0,
    };
  });
}

function openNoteFromSearch(note) {
  pushRecent({ type: 'note', key: note.id, name: noteLabel(note) });
  go('note', { noteId: note.id, pickMode: 'open' });
}

// The first body line that matches by itself, without its heading marks.
function bodyLineTitle(t, note) {
  const line = str(note.data.body).split('\n').find((l) => matchText(t, l));
  return (line && line.replace(/^#+\s*/, '').trim()) || noteTitle(note);
}

function noteHits(t) {
  const rows = [];
  const pinnedFirst = [...S.notes.filter(isPinned), ...S.notes.filter((n) => !isPinned(n))];
  for (const n of pinnedFirst) {
    if (matchText(t, str(n.data.theme) + ' ' + str(n.data.title))) rows.push(noteRow(n, 'Ouvrir', () => openNoteFromSearch(n)));
  }
  for (const n of S.notes) {
    if (rows.length >= 6) break;
    if (noteKind(n) !== 'text' || !matchText(t, n.data.body) || rows.some((r) => r.title === noteTitle(n))) continue;
    rows.push({ title: bodyLineTitle(t, n), sub: 'Dans ' + noteLabel(n), ic: 'note', hint: 'Ouvrir', run: () => openNoteFromSearch(n) });
  }
  for (const e of S.entries) {
    if (rows.length >= 6) break;
    const n = noteById(e.data.note);
    if (!n || !matchText(t, e.data.text)) continue;
    rows.push({ title: str(e.data.text), sub: 'Dans ' + noteLabel(n), ic: 'check', hint: 'Ouvrir', run: () => openNoteFromSearch(n) });
  }
  return rows;
}

const LINK_RE = /^(https?:\/\/|www\.)\S+$/i;
const WEB_SEARCH = 'https://duckduckgo.com/?q=';
// Lone surrogates would make encodeURIComponent throw; they become U+FFFD (the webview's engine
// predates String.prototype.toWellFormed).
const wellFormed = (t) => t.replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, '\uFFFD');
const webSearchUrl = (t) => WEB_SEARCH + encodeURIComponent(wellFormed(t));

function actionRows(t) {
  const s = short(t);
  const when = parseWhen(t);
  const link = LINK_RE.test(t);
  const url = link ? (/^www\./i.test(t) ? 'https://' + t : t) : webSearchUrl(t);
  return [
    { title: 'Enregistrer dans Notes', sub: 'Choisir ensuite la note ou le thème', ic: 'note', hint: 'Choisir',
      run: () => go('pick', { pickMode: 'save', idea: t, filter: '' }) },
    { title: 'Créer un rappel', sub: '« ' + short(when.text, 40) + ' » · ' + fmtWhen(when.due), ic: 'bell', hint: 'Créer',
      run: () => createReminder(t) },
    { title: 'Envoyer sur le téléphone', sub: 'Arrivera en notification sur le téléphone', ic: 'phone', hint: 'Envoyer',
      run: () => sendToPhone(t, '« ' + s + ' » · il arrivera quand l’appli Android sera prête') },
    { title: 'Copier dans le presse-papiers partagé', sub: 'Collable ici, et bientôt sur Linux et le téléphone', ic: 'copy', hint: 'Copier',
      run: async () => {
        await invoke('copy_text', { text: t });
        await putItem('clip', { text: t, from: deviceName() }, 'latest');
        finish('Copié dans le presse-papiers partagé', '« ' + s + ' »');
      } },
    { title: link ? 'Ouvrir le lien' : 'Rechercher sur le web', sub: link ? t : 'Ouvre le navigateur par défaut',
      ic: link ? 'link' : 'globe', hint: link ? 'Ouvrir' : 'Chercher',
      run: async () => {
        await invoke('open_url', { url });
        hide();
      } },
  ];
}

async function sendToPhone(text, sub) {
  await putItem('message', { to: 'phone', text, from: deviceName() });
  finish('Envoyé vers le téléphone', sub);
}

function orderedGroups(t, files, notes, actions) {
  const F = { title: 'Fichiers sur ce PC', items: files };
  const N = { title: 'Notes', items: notes };
  const A = { title: 'Avec ce texte', items: actions };
  if (!/\s/.test(t) && t.length < 20 && files.length) return [F, N, A];
  if (notes.length && matchText(t, notes[0].title)) return [N, A, F];
  return [A, N, F];
}

function mainGroups() {
  const t = S.query.trim();
  if (!t) {
    return [{ title: 'Récents', items: recents().map(recentRow) }, { title: 'Prochains rappels', items: upcomingRows() }];
  }
  if (t.startsWith('>')) return [{ title: 'Commandes', items: commandRows(t) }];
  const calc = calcRow(t);
  const hits = fileRows(t);
  const apps = hits.filter((r) => r.file.kind === 'app').sort((a, b) => b.rank - a.rank);
  const files = hits.filter((r) => r.file.kind !== 'app');
  const groups = orderedGroups(t, files, noteHits(t), actionRows(t));
  if (apps.length) groups.unshift({ title: 'Applications', items: apps.slice(0, 4) });
  if (calc) groups.unshift({ title: 'Calcul', items: [calc] });
  return groups;
}

function buildGroups() {
  if (S.view === 'pick') return pickGroups();
  if (S.view === 'reminders') return reminderGroups();
  return mainGroups();
}

let searchSeq = 0;

async function onQuery() {
  if (S.view === 'main' || S.view === 'done' || S.view === 'welcome') S.query = q.value;
  if (S.view === 'main') S.noteMode = '';
  else if (S.view === 'done' || S.view === 'welcome') S.view = 'main';
  render();
  const t = S.query.trim();
  if (S.view !== 'main' || !t || t.startsWith('>')) return;
  const seq = ++searchSeq;
  let hits;
  try {
    hits = await invoke('search_files', { query: t });
  } catch {
    return;
  }
  if (seq !== searchSeq) return; // the user typed further meanwhile
  S.files = Array.isArray(hits) ? hits : [];
  S.filesFor = t;
  render();
}

/* ---------- Notes ---------- */

const noteKind = (note) => note.data.kind || 'list';
const noteTitle = (note) => str(note.data.title) || 'Sans titre';
const isPinned = (note) => note.data.pinned === true;
const kindWord = (note) => (noteKind(note) === 'text' ? 'Texte' : 'Liste');

function noteLabel(note) {
  const theme = str(note.data.theme);
  return theme ? theme + ' › ' + noteTitle(note) : noteTitle(note);
}

// Lookups rebuilt only when a new list of notes or entries was loaded.
let noteIndex = { notes: null, entries: null, byId: new Map(), entriesBy: new Map() };
function indexed() {
  if (noteIndex.notes === S.notes && noteIndex.entries === S.entries) return noteIndex;
  const byId = new Map(S.notes.map((n) => [n.id, n]));
  const entriesBy = new Map();
  for (const e of S.entries) {
    const list = entriesBy.get(e.data.note);
    if (list) list.push(e);
    else entriesBy.set(e.data.note, [e]);
  }
  const created = (e) => Number(e.data.created_at) || 0;
  for (const list of entriesBy.values()) list.sort((a, b) => created(b) - created(a));
  noteIndex = { notes: S.notes, entries: S.entries, byId, entriesBy };
  return noteIndex;
}

const noteById = (id) => indexed().byId.get(id);
const entriesOf = (id) => indexed().entriesBy.get(id) || [];

function noteInfo(note) {
  if (noteKind(note) === 'text') return (str(note.data.body).match(/\S+/g) || []).length + ' mots';
  const list = entriesOf(note.id);
  return list.filter((e) => e.data.done === true).length + '/' + list.length + ' cochés';
}

function noteText(note) {
  const head = noteTitle(note) + '\n\n';
  if (noteKind(note) === 'text') return head + str(note.data.body);
  const lines = [...entriesOf(note.id)].reverse().map((e) => (e.data.done === true ? '☑ ' : '☐ ') + str(e.data.text));
  return head + lines.join('\n');
}

function NOTE_THEMES() {
  const themes = new Set(['Projets', 'Perso', 'Boulot']);
  for (const n of S.notes) themes.add(str(n.data.theme) || 'Général');
  return [...themes];
}

async function createNote(title, theme, kind) {
  const data = {
    theme: theme || 'Général', title: title || 'Sans titre', kind: kind || 'list',
    body: '', pinned: false, touched: Date.now(),
  };
  const note = await putItem('note', data);
  await loadItems();
  return note;
}

async function addEntry(note, text) {
  if (noteKind(note) === 'text') {
    const body = str(note.data.body).replace(/\s+$/, '');
    await putItem('note', { ...note.data, body: body ? body + '\n' + text : text, touched: Date.now() }, note.id);
  } else {
    await putItem('entry', { note: note.id, text, created_at: Date.now(), done: false });
    await putItem('note', { ...note.data, touched: Date.now() }, note.id);
  }
  await loadItems();
}

function splitLabel(label) {
  const pieces = str(label).split(/\s*[/›>]\s*/);
  if (pieces.length >= 2 && pieces[0].trim() && pieces[1].trim()) {
    return { theme: pieces[0].trim(), title: pieces.slice(1).join(' / ').trim() };
  }
  return { theme: '', title: str(label).trim() };
}

function openCreate(label) {
  const { theme, title } = splitLabel(label);
  go('create', { newName: title, newTheme: theme || S.newTheme || 'Général', newKind: S.newKind || 'list' });
  setTimeout(() => {
    const name = $('c-name');
    if (name) { name.focus(); name.select(); }
  }, 30);
}

function noteRow(n, hint, run) {
  return {
    title: noteTitle(n), sub: (str(n.data.theme) || 'Général') + ' · ' + kindWord(n) + ' · ' + noteInfo(n),
    badge: isPinned(n) ? 'Épinglée' : undefined, ic: noteKind(n) === 'text' ? 'note' : 'check', hint, run,
  };
}

const collator = new Intl.Collator();

function pickGroups() {
  const f = S.filter.trim();
  const save = S.pickMode === 'save';
  const sorted = [...S.notes].sort((a, b) =>
    collator.compare(str(a.data.theme), str(b.data.theme)) || collator.compare(str(a.data.title), str(b.data.title)));
  const pinned = [];
  const themes = new Map();
  for (const n of sorted) {
    if (f && !matchText(f, str(n.data.theme) + ' ' + str(n.data.title))) continue;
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
    '<input id="c-theme" class="field small" autocomplete="off" placeholder="+ Nouveau thème"></div>' +
    '<label>Type de note</label><div class="c-kinds">' + kinds + '</div>' +
    '<div class="c-foot"><button class="btn primary" data-act="create">Créer la note</button></div></div>';
}

// A redraw of the create view must not lose the name being typed.
function keepCreateName() {
  const name = $('c-name');
  if (name && S.view === 'create') S.newName = name.value;
}

async function doCreate() {
  const name = $('c-name').value.trim() || 'Sans titre';
  const theme = $('c-theme').value.trim() || S.newTheme || 'Général';
  const note = await createNote(name, theme, S.newKind || 'list');
  pushRecent({ type: 'note', key: note.id, name: noteLabel(note) });
  if (S.pickMode === 'save' && S.idea) {
    await addEntry(note, S.idea).then(() => { S.idea = ''; }, () => {});
  }
  go('note', { noteId: note.id, pickMode: 'open' });
}

/* ---------- Reminders and timers ---------- */

async function createReminder(t) {
  const { due, text } = parseWhen(t);
  await putItem('reminder', { text, due_at: due, done: false });
  await loadItems();
  finish('Rappel créé pour ' + fmtWhen(due), '« ' + short(text) + ' »');
}

async function startTimer(n) {
  await putItem('reminder', { text: 'Minuteur de ' + n + ' min terminé', due_at: Date.now() + Number(n) * 60000, done: false, timer: true });
  await loadItems();
  finish('Minuteur lancé : ' + n + ' min', 'Tu recevras une notification Windows');
}

async function finishReminder(item) {
  await putItem('reminder', { ...item.data, done: true }, item.id);
  await loadItems();
  render();
}

const dueOf = (r) => Number(r.data.due_at) || 0;
const openReminders = () => S.reminders.filter((r) => r.data.done !== true).sort((a, b) => dueOf(a) - dueOf(b));

function reminderGroups() {
  const items = openReminders().map((r) => ({
    title: str(r.data.text), sub: (r.data.timer === true ? 'Minuteur · ' : '') + fmtWhen(dueOf(r)),
    ic: r.data.timer === true ? 'clock' : 'bell', hint: 'Terminer', entry: r, run: () => finishReminder(r),
  }));
  return items.length ? [{ title: 'À venir · Entrée ou Suppr pour terminer', items }] : [];
}

function upcomingRows() {
  const now = Date.now();
  return openReminders().filter((r) => dueOf(r) > now).slice(0, 2).map((r) => ({
    title: str(r.data.text), sub: 'Rappel · ' + fmtWhen(dueOf(r)), ic: 'bell', hint: 'Voir', run: () => go('reminders'),
  }));
}

/* ---------- Command list ---------- */

function commandList(num) {
  const count = S.settingsView ? Number(S.settingsView.index_count || 0).toLocaleString('fr-FR') : '…';
  return [
    { title: 'Mes notes', sub: 'Parcourir et ouvrir les notes par thème', ic: 'note',
      run: () => go('pick', { pickMode: 'open', filter: '' }) },
    { title: 'Nouvelle note', sub: 'Texte libre ou liste à cocher', ic: 'plus', run: () => openCreate('') },
    { title: 'Mes rappels', sub: 'Voir et terminer les rappels', ic: 'bell', run: () => go('reminders') },
    num
      ? { title: 'Minuteur ' + num + ' min', sub: 'Notification dans ' + num + ' minutes', ic: 'clock', key: 'minuteur', run: () => startTimer(num) }
      : { title: 'Minuteur', sub: 'Tape par exemple : > minuteur 25', ic: 'clock', key: 'minuteur', run: askTimerMinutes },
    { title: 'Envoyer le presse-papiers au téléphone', sub: 'Le texte copié partira vers ton téléphone', ic: 'phone', run: sendClipboard },
    { title: 'Synchroniser maintenant', sub: S.status ? str(S.status.message) : '', ic: 'sync',
      run: async () => {
        await invoke('sync_now');
        finish('Synchronisation lancée', syncWord());
      } },
    { title: 'Réindexer les fichiers', sub: count + ' éléments indexés', ic: 'sync',
      run: async () => {
        await invoke('reindex_files');
        finish('Réindexation lancée', 'Prend quelques secondes en arrière-plan');
      } },
    { title: 'Quitter Oskelt', sub: 'Ferme complètement l’appli (le raccourci ne marchera plus)', ic: 'power',
      run: () => invoke('quit_app') },
  ];
}

function commandRows(t) {
  const c = t.slice(1).trim();
  const num = (c.match(/\d+/) || [])[0];
  const words = c.replace(/\d+/g, '').trim();
  return commandList(num)
    .filter((cmd) => !words || matchText(words, cmd.title + ' ' + (cmd.key || '')))
    .map((cmd) => ({ ...cmd, hint: 'Lancer' }));
}

function askTimerMinutes() {
  S.query = '> minuteur ';
  q.value = S.query;
  render();
}

async function sendClipboard() {
  const text = str(await invoke('read_clipboard'));
  if (!text) {
    finish('Presse-papiers vide', 'Copie d’abord un texte');
    return;
  }
  await sendToPhone(text, short(text) + ' · il arrivera quand l’appli Android sera prête');
}

/* ---------- Keys, clicks and native events ---------- */

q.addEventListener('input', () => {
  S.sel = 0;
  if (S.view === 'pick') {
    S.filter = q.value;
    render();
  } else if (S.view === 'note' || S.view === 'create') {
    S.view = 'main';
    S.query = q.value;
    onQuery();
  } else if (S.view !== 'reminders') {
    onQuery();
  }
});

function onEnter(ctrl) {
  if (S.view === 'done') return hide();
  const row = S.flat[S.sel];
  if (!row) return;
  if (ctrl && row.file && row.file.kind !== 'app') {
    invoke('reveal_path', { path: row.file.path }).then(hide, () => {});
  } else {
    runRow(row);
  }
}

q.addEventListener('keydown', (e) => {
  if (e.isComposing) return;
  const n = S.flat.length;
  if ((e.key === 'ArrowDown' || e.key === 'ArrowUp') && n) {
    e.preventDefault();
    S.sel = (S.sel + (e.key === 'ArrowDown' ? 1 : n - 1)) % n;
    render();
  } else if (e.key === 'Enter') {
    e.preventDefault();
    onEnter(e.ctrlKey);
  } else if (e.key === 'Escape') {
    e.preventDefault();
    back();
  } else if (e.key === 'Delete' && S.view === 'reminders' && !q.value && S.flat[S.sel]) {
    e.preventDefault();
    runRow(S.flat[S.sel]);
  }
});

// Enter and Escape in the create view's own fields.
$('body').addEventListener('keydown', (e) => {
  if (S.view !== 'create' || e.isComposing || !e.target.matches('#c-name, #c-theme')) return;
  if (e.key === 'Enter') {
    e.preventDefault();
    doCreate().catch(() => {});
  } else if (e.key === 'Escape') {
    e.preventDefault();
    back();
  }
});

const ACTIONS = {
  back,
  start: () => go('main', { query: '' }),
  theme: (el) => { S.newTheme = el.dataset.theme; render(); },
  kind: (el) => { S.newKind = el.dataset.kind; render(); $('c-name').focus(); },
  create: () => doCreate().catch(() => {}),
};

function onClick(e) {
  const act = e.target.closest('[data-act]');
  if (act && Object.hasOwn(ACTIONS, act.dataset.act)) return ACTIONS[act.dataset.act](act);
  const tip = e.target.closest('[data-tip]');
  if (tip) {
    S.query = tip.dataset.tip;
    q.value = S.query;
    S.sel = 0;
    onQuery();
    q.focus();
    return;
  }
  const row = e.target.closest('.row[data-i]');
  if (row && S.flat[Number(row.dataset.i)]) {
    selectRow(Number(row.dataset.i));
    runRow(S.flat[S.sel]);
  }
}
$('bar').addEventListener('click', onClick);

$('body').addEventListener('mouseover', (e) => {
  const row = e.target.closest('.row[data-i]');
  if (row && Number(row.dataset.i) !== S.sel) selectRow(Number(row.dataset.i));
});

function typedSince(before) {
  const now = q.value;
  return now.startsWith(before) ? now.slice(before.length) : now;
}

async function onBarShow(view) {
  clearTimeout(doneTimer);
  doneTimer = 0;
  const before = boxAtHide ?? q.value;
  try {
    await Promise.all([loadItems(), loadSettings()]);
    S.status = await invoke('sync_status');
  } catch {
    return;
  }
  const typed = typedSince(before);
  boxAtHide = null;
  if (typed) {
    go('main', { query: typed, filter: '' });
    onQuery();
    return;
  }
  if (view === 'welcome' && S.settings && S.settings.token) go('main', { query: '' });
  else go(view === 'welcome' ? 'welcome' : 'main', { query: '', filter: '' });
  q.value = '';
  q.focus();
}

async function onItemsChanged() {
  try {
    await loadItems();
  } catch {
    return;
  }
  const active = document.activeElement;
  const typing = active && active !== q && (active.tagName === 'INPUT' || active.tagName === 'TEXTAREA');
  if (['settings', 'done', 'create'].includes(S.view) || typing) return;
  render();
}

bridge.listen('bar-show', (e) => onBarShow(e.payload));
bridge.listen('sync-status', (e) => {
  S.status = e.payload;
  renderStatus();
});
bridge.listen('items-changed', () => onItemsChanged());
win.onFocusChanged((e) => {
  if (e.payload !== false) return;
  boxAtHide = q.value;
  if (S.view !== 'settings') hide();
});

async function init() {
  try {
    await loadSettings();
    await loadItems();
    S.status = await invoke('sync_status');
  } catch {
    return;
  }
  render();
}

init();
