// Phone mirroring from the page: one start at a time, its progress in the done view, and the
// settings form when no phone is paired yet. The "phone-progress" labels also go to the form's
// phone message line while the form is open (pairing reports there).
import { invoke } from './bridge.js';
import { $ } from './dom.js';
import { render } from './frame.js';
import { openSettings } from './settings-form.js';
import { S } from './state.js';
import { fold } from './text.js';
import { finish } from './visibility.js';

const MIRROR_TITLE = 'Afficher l’écran du téléphone';
const PHONE_WORDS = ['telephone', 'phone', 'miroir', 'dupliquer', 'duplication', 'ecran telephone', 'scrcpy'];

// The settings form's phone message line (class msg, with "ok" or "err"), when the form shows it.
export function setPhoneMessage(text, kind) {
  const line = $('f-pmsg');
  if (!line) return;
  line.textContent = text;
  line.className = 'msg' + (kind ? ' ' + kind : '');
}

export function onPhoneProgress(payload) {
  const label = payload && typeof payload.label === 'string' ? payload.label : '';
  if (S.phoneBusy && S.view === 'done') {
    S.done = { ...S.done, sub: label };
    render();
  } else if (S.view === 'settings') {
    setPhoneMessage(label);
  }
}

async function askForPairing() {
  try {
    await openSettings();
  } catch {
    return;
  }
  setPhoneMessage('Associe d’abord ton téléphone (une seule fois)');
  const field = $('f-paddr');
  if (field) field.focus();
}

export async function phoneMirror() {
  if (S.phoneBusy) return;
  S.phoneBusy = true;
  finish('Connexion au téléphone…', 'Recherche sur le Wi-Fi', false);
  let title;
  try {
    title = await invoke('phone_mirror');
  } catch (err) {
    S.phoneBusy = false;
    if (err === 'NOT_PAIRED') await askForPairing();
    else finish('Duplication impossible', String(err), false);
    return;
  }
  S.phoneBusy = false;
  finish(String(title), 'Souris et clavier contrôlent le téléphone · ferme la fenêtre pour arrêter');
}

// The main view's "Téléphone" group: for a typed text of at least three characters that begins
// one of the phone's words.
export function phoneRows(t) {
  const typed = fold(t.trim());
  if (typed.length < 3 || !PHONE_WORDS.some((w) => w.startsWith(typed))) return [];
  return [{ title: MIRROR_TITLE, sub: 'Duplication sans fil · souris et clavier contrôlent le téléphone', ic: 'phone',
    hint: 'Afficher', run: phoneMirror }];
}

// The command list's row.
export const phoneCommand = () => ({ title: MIRROR_TITLE, sub: 'Duplication sans fil, contrôle à la souris et au clavier',
  ic: 'phone', key: 'telephone miroir dupliquer ecran', run: phoneMirror });
