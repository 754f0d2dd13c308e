// The settings form on screen: its fields read back into the settings, what was typed kept
// across redraws, the parts whose state changed drawn again, its focus and its message lines.
import { $ } from './dom.js';
import { fit, render } from './frame.js';
import { formShowsSettings, redrawParts } from './settings-markup.js';
import { S, setState } from './state.js';
import { applyTheme } from './theme.js';

export const copyTheme = (theme) => ({ ...(theme || {}) });

export const trimmed = (id) => $(id).value.trim();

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

// The pairing fields are no setting, but a redraw must not lose them.
export function storeForm(form) {
  setState({ settings: form.settings, settingsView: { ...S.settingsView, autostart: form.autostart } });
  if ($('f-paddr')) setState({ pairing: { addr: $('f-paddr').value, code: $('f-pcode').value } });
}

// A part drawn again loses its elements: the focus goes back to the same control (or to the one
// asked for), so the keyboard keeps working in the form.
function focusKey(el) {
  if (!el || !$('form') || !$('form').contains(el)) return '';
  if (el.id) return '#' + el.id;
  return el.dataset.act ? '[data-act="' + el.dataset.act + '"]' + (el.dataset.v ? '[data-v="' + el.dataset.v + '"]' : '') : '';
}

// Focuses the control the selector names (scrolled into view when `reveal`), else the form.
export function focusForm(selector, reveal) {
  const form = $('form');
  if (!form) return;
  const el = selector && form.querySelector(selector);
  if (el) el.focus({ preventScroll: !reveal });
  if (!el || document.activeElement !== el) form.focus({ preventScroll: true });
}

// Draws again the parts of the form whose state changed; the others keep their elements, with
// what they hold, and the form keeps its scroll position.
export function redrawForm(focus) {
  const form = $('form');
  if (!form || S.view !== 'settings') return render();
  const key = focusKey(document.activeElement);
  redrawParts(form);
  if (focus) focusForm(focus, true);
  else if (!form.contains(document.activeElement)) focusForm(key);
  fit();
}

export function keepForm(change) {
  const form = readForm();
  if (change) change();
  storeForm(form);
  applyTheme(S.previewTheme);
  redrawForm();
}

// Any other redraw while the form is open (the frame's own) keeps what was typed as well.
export function keepTyped() {
  if ($('form') && formShowsSettings()) storeForm(readForm());
}

// A message line of the form (looked up afresh: the form may have been redrawn meanwhile).
export function formMessage(id, text, cls) {
  const el = $(id);
  if (!el) return;
  el.className = 'msg' + (cls ? ' ' + cls : '');
  el.textContent = text;
}
