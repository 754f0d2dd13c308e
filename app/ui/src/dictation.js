// Voice dictation in the page: the microphone button and Ctrl+D start a recording, the level
// meter moves while the user speaks, the native side says when they have finished, and the
// transcription goes in at the caret of the field that was being typed in.
import { $, q } from './dom.js';
import { go, hintsHtml, render } from './frame.js';
import { bridge, invoke } from './native.js';
import { S } from './state.js';
import { keepBarOnBlur, onBarHide } from './views.js';
import { finish } from './visibility.js';

const SAFETY_STOP_MS = 90000;
const IDLE_LABEL = 'Dicter au lieu d’écrire';
const BAR_WEIGHTS = [0.7, 1, 0.85, 0.6];
// Views that are left for the main view before dictating into the query box.
const LEAVES_FOR_MAIN = ['settings', 'reminders', 'done', 'welcome'];
// Views whose fields keep what is typed: going back to idle there leaves the panel as it is.
const KEEPS_PANEL = ['note', 'create'];

let dictState = 'idle';
let target = null;
let safetyTimer = 0;

// True whenever a recording or its transcription is under way: the bar stays on focus loss and
// Escape cancels.
export const isDictating = () => dictState !== 'idle';
export const dictationState = () => dictState;

function setHints(text) {
  $('hints').innerHTML = hintsHtml(text);
}

// The field dictation writes into in the current view.
export function dictTarget() {
  if (S.view === 'note') {
    const field = $('n-body') || $('n-add');
    if (field) return field;
  }
  if (S.view === 'create' && $('c-name')) return $('c-name');
  return q;
}

// true: recording; 'busy': transcribing; false: idle.
export function setDictating(value) {
  dictState = value === true ? 'rec' : value === 'busy' ? 'busy' : 'idle';
  clearTimeout(safetyTimer);
  safetyTimer = 0;
  const mic = $('mic');
  mic.classList.toggle('on', dictState === 'rec');
  mic.classList.toggle('busy', dictState === 'busy');
  mic.setAttribute('aria-label', dictState === 'rec' ? 'Arrêter et transcrire' : IDLE_LABEL);
  $('wave').hidden = dictState !== 'rec';
  if (dictState === 'rec') {
    q.placeholder = 'Je t’écoute… (ça s’arrête tout seul quand tu te tais)';
    setHints('Parle · clic sur le micro ou Entrée pour terminer · Échap annuler');
  } else if (dictState === 'busy') {
    q.placeholder = 'Transcription…';
    setHints('Transcription en cours…');
  } else if (KEEPS_PANEL.includes(S.view)) {
    q.placeholder = 'Chercher une autre note, un fichier…';
    setHints('');
  } else {
    render();
  }
}

async function startDictation() {
  if (LEAVES_FOR_MAIN.includes(S.view)) go('main', { query: '' });
  target = dictTarget();
  target.focus();
  try {
    await invoke('dictation_start');
  } catch (err) {
    finish('Micro indisponible', String(err), false);
    return;
  }
  setDictating(true);
  safetyTimer = setTimeout(() => {
    if (dictState === 'rec') stopDictation();
  }, SAFETY_STOP_MS);
}

export function toggleDictation() {
  if (dictState === 'busy') return;
  if (dictState === 'rec') stopDictation();
  else startDictation();
}

// Puts the text at the caret: a blank before it unless it starts the field or follows white space.
function insertAt(field, text) {
  const value = field.value;
  const caret = typeof field.selectionStart === 'number' ? field.selectionStart : value.length;
  const before = value.slice(0, caret);
  const blank = before && !/\s$/.test(before) ? ' ' : '';
  field.value = before + blank + text + value.slice(caret);
  field.focus();
  const end = before.length + blank.length + text.length;
  try {
    field.setSelectionRange(end, end);
  } catch {
    // a field without a caret keeps its own
  }
  field.dispatchEvent(new Event('input', { bubbles: true }));
}

export async function stopDictation() {
  if (dictState !== 'rec') return;
  setDictating('busy');
  let text;
  try {
    text = await invoke('dictation_stop');
  } catch (err) {
    if (dictState === 'busy') setDictating(false);
    finish('Dictée impossible', String(err), false);
    return;
  }
  // A new recording may have started after an Escape: it keeps its own state.
  if (dictState === 'busy') setDictating(false);
  if (!text) return;
  const field = target && target.isConnected ? target : dictTarget();
  insertAt(field, String(text));
}

export function cancelDictation() {
  if (dictState === 'rec') invoke('dictation_cancel').catch(() => {});
  if (dictState !== 'idle') setDictating(false);
}

function onLevel(payload) {
  const level = Math.min(Math.max(typeof payload === 'number' ? payload : 0, 0.15), 1);
  $('wave').querySelectorAll('i').forEach((bar, i) => {
    const scale = Math.min(Math.max(level * BAR_WEIGHTS[i] + Math.random() * 0.15, 0.15), 1);
    bar.style.transform = 'scaleY(' + scale + ')';
  });
}

function onProgress(payload) {
  if (dictState !== 'busy') return;
  const label = String((payload && payload.label) || '');
  q.placeholder = label;
  setHints(label);
}

const inTypingField = (el) => el === q || (el && $('body').contains(el) && (el.tagName === 'INPUT' || el.tagName === 'TEXTAREA'));

// Runs before every other key handler of the page.
function onKeydownFirst(e) {
  if (e.ctrlKey && !e.altKey && (e.key === 'd' || e.key === 'D')) {
    e.preventDefault();
    e.stopPropagation();
    toggleDictation();
  } else if (e.key === 'Escape' && isDictating()) {
    e.preventDefault();
    e.stopPropagation();
    cancelDictation();
  } else if (e.key === 'Enter' && !e.isComposing && inTypingField(e.target)) {
    if (dictState === 'rec') {
      e.preventDefault();
      e.stopPropagation();
      stopDictation();
    } else if (dictState === 'busy' && e.target === q) {
      e.preventDefault();
      e.stopPropagation();
    }
  }
}

// Hiding the bar cancels a dictation; one under way keeps the bar on screen without the focus.
onBarHide(cancelDictation);
keepBarOnBlur(isDictating);

export function installDictation() {
  window.addEventListener('keydown', onKeydownFirst, true);
  const mic = $('mic');
  // The text field keeps the focus and its caret, where the text will go.
  mic.addEventListener('mousedown', (e) => e.preventDefault());
  mic.addEventListener('click', () => toggleDictation());
  bridge.listen('dictation-level', (e) => onLevel(e.payload));
  bridge.listen('dictation-autostop', () => stopDictation());
  bridge.listen('dictation-progress', (e) => onProgress(e.payload));
}
