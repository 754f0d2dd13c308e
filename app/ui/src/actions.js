// The main view's actions on the typed text: save it in a note, make it a reminder, send it to
// the phone, copy it to the shared clipboard, open it as a link or search the web for it.
import { go } from './frame.js';
import { invoke } from './native.js';
import { createReminder } from './reminders.js';
import { deviceName, putItem } from './state.js';
import { short } from './text.js';
import { fmtWhen, parseWhen } from './time.js';
import { finish, hide } from './visibility.js';

const LINK_RE = /^(https?:\/\/|www\.)\S+$/i;
const WEB_SEARCH = 'https://duckduckgo.com/?q=';
// Lone surrogates would make encodeURIComponent throw; they become U+FFFD (the webview's engine
// predates String.prototype.toWellFormed).
const wellFormed = (t) => t.replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, '\uFFFD');
const webSearchUrl = (t) => WEB_SEARCH + encodeURIComponent(wellFormed(t));

export function actionRows(t) {
  const s = short(t);
  const when = parseWhen(t);
  const link = LINK_RE.test(t);
  const url = link ? (/^www\./i.test(t) ? 'https://' + t : t) : webSearchUrl(t);
  // A due time past the last date gives no reminder row.
  const reminder = when.due === null ? [] : [
    { title: 'Créer un rappel', sub: '« ' + short(when.text, 40) + ' » · ' + fmtWhen(when.due), ic: 'bell', hint: 'Créer',
      run: () => createReminder(t) },
  ];
  return [
    { title: 'Enregistrer dans Notes', sub: 'Choisir ensuite la note ou le thème', ic: 'note', hint: 'Choisir',
      run: () => go('pick', { pickMode: 'save', idea: t, filter: '' }) },
    ...reminder,
    { title: 'Envoyer sur le téléphone', sub: 'Arrivera en notification sur le téléphone', ic: 'phone', hint: 'Envoyer',
      run: () => sendToPhone(t, '« ' + s + ' » · il arrivera quand l’appli Android sera prête') },
    { title: 'Copier dans le presse-papiers partagé', sub: 'Collable ici, et bientôt sur le téléphone', ic: 'copy', hint: 'Copier',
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

// A message item: the phone shows its text as a notification.
export const putMessage = (text) => putItem('message', { to: 'phone', text, from: deviceName() });

export async function sendToPhone(text, sub) {
  await putMessage(text);
  finish('Envoyé vers le téléphone', sub);
}
