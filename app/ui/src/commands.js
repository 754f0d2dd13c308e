// The command list: what a query beginning with ">" lists instead of searching.
import { sendToPhone } from './actions.js';
import { openCreate } from './create-view.js';
import { q } from './dom.js';
import { go, render } from './frame.js';
import { invoke } from './native.js';
import { phoneCommand } from './phone.js';
import { startTimer, timerDue } from './reminders.js';
import { openSettings } from './settings-view.js';
import { S, setState, syncWord } from './state.js';
import { groupDigits, matchText, short, str, units } from './text.js';
import { finish } from './visibility.js';

// The timer's row: with minutes, or asking for them; none for a delay past the last date.
function timerRow(num) {
  if (!num) return { title: 'Minuteur', sub: 'Tape par exemple : > minuteur 25', ic: 'clock', key: 'minuteur', run: askTimerMinutes };
  if (timerDue(num) === null) return null;
  return { title: 'Minuteur ' + num + ' min', sub: 'Notification dans ' + num + ' ' + units(num, 'minute', 'minutes'), ic: 'clock', key: 'minuteur', run: () => startTimer(num) };
}

function commandList(num) {
  const count = S.settingsView ? groupDigits(S.settingsView.index_count) : '…';
  return [
    { title: 'Paramètres', sub: 'Serveur, raccourci, apparence, dossiers indexés', ic: 'gear', run: openSettings },
    { title: 'Mes notes', sub: 'Parcourir et ouvrir les notes par thème', ic: 'note',
      run: () => go('pick', { pickMode: 'open', filter: '' }) },
    { title: 'Nouvelle note', sub: 'Texte libre ou liste à cocher', ic: 'plus', run: () => openCreate('') },
    { title: 'Mes rappels', sub: 'Voir et terminer les rappels', ic: 'bell', run: () => go('reminders') },
    timerRow(num),
    phoneCommand(),
    { title: 'Envoyer le presse-papiers au téléphone', sub: 'Le texte copié partira vers ton téléphone', ic: 'phone', run: sendClipboard },
    { title: 'Synchroniser maintenant', sub: S.status ? str(S.status.message) : '', ic: 'sync',
      run: async () => {
        await invoke('sync_now');
        finish('Synchronisation lancée', syncWord());
      } },
    { title: 'Réindexer les fichiers', sub: count + ' ' + units(S.settingsView ? S.settingsView.index_count : NaN, 'élément indexé', 'éléments indexés'), ic: 'sync',
      run: async () => {
        await invoke('reindex_files');
        finish('Réindexation lancée', 'Prend quelques secondes en arrière-plan');
      } },
    { title: 'Quitter Oskelt', sub: 'Ferme complètement l’appli (le raccourci ne marchera plus)', ic: 'power',
      run: () => invoke('quit_app') },
  ];
}

export function commandRows(t) {
  const c = t.slice(1).trim();
  const num = (c.match(/\d+/) || [])[0];
  const words = c.replace(/\d+/g, '').trim();
  return commandList(num)
    .filter((cmd) => cmd && (!words || matchText(words, cmd.title + ' ' + (cmd.key || ''))))
    .map((cmd) => ({ ...cmd, hint: 'Lancer' }));
}

function askTimerMinutes() {
  setState({ query: '> minuteur ' });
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
