// Phone mirroring from the page: one start at a time, its progress in the done view, and the
// settings form when no phone is paired yet (the form shows the labels of a pairing itself).
import { $ } from './dom.js';
import { render } from './frame.js';
import { invoke } from './native.js';
import { formMessage } from './settings-form.js';
import { S, setState } from './state.js';
import { fold, str } from './text.js';
import { viewNamed } from './views.js';
import { finish } from './visibility.js';

const MIRROR_TITLE = 'Afficher l’écran du téléphone';
const PHONE_WORDS = ['telephone', 'phone', 'miroir', 'dupliquer', 'duplication', 'ecran telephone', 'scrcpy'];

// A "phone-progress" label: the done view's sub while a mirroring start waits for its answer.
export function onPhoneProgress(payload) {
  if (!S.phoneBusy || S.view !== 'done') return;
  setState({ done: { ...S.done, sub: payload && typeof payload.label === 'string' ? payload.label : '' } });
  render();
}

// The settings form, opened at its pairing fields. It is reached through the registry: the form
// imports this module for its own mirroring button.
async function askForPairing() {
  try {
    await viewNamed('settings').open();
  } catch {
    return;
  }
  formMessage('f-pmsg', 'Associe d’abord ton téléphone (une seule fois)');
  const field = $('f-paddr');
  if (field) field.focus();
}

export async function phoneMirror() {
  if (S.phoneBusy) return;
  setState({ phoneBusy: true });
  finish('Connexion au téléphone…', 'Recherche sur le Wi-Fi', false);
  let title;
  try {
    title = await invoke('phone_mirror');
  } catch (err) {
    setState({ phoneBusy: false });
    if (err === 'NOT_PAIRED') await askForPairing();
    else finish('Duplication impossible', str(err), false);
    return;
  }
  setState({ phoneBusy: false });
  finish(str(title), 'Souris et clavier contrôlent le téléphone · ferme la fenêtre pour arrêter');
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
