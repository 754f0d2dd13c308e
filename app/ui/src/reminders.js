// Reminders and timers: writing them, the reminders view that lists what is still to come and
// finishes items, and the upcoming reminders of the empty main view.
import { q } from './dom.js';
import { go, render } from './frame.js';
import { listBodyHtml, runRow } from './list.js';
import { loadItems, putItem, S } from './state.js';
import { short, str } from './text.js';
import { fmtWhen, parseWhen, validDue } from './time.js';
import { defineView } from './views.js';
import { finish } from './visibility.js';

export async function createReminder(t) {
  const { due, text } = parseWhen(t);
  await putItem('reminder', { text, due_at: due, done: false });
  await loadItems();
  finish('Rappel créé pour ' + fmtWhen(due), '« ' + short(text) + ' »');
}

// When a timer of n minutes started now would ring, or null past the last date.
export const timerDue = (n) => validDue(Date.now() + Number(n) * 60000);

export async function startTimer(n) {
  await putItem('reminder', { text: 'Minuteur de ' + n + ' min terminé', due_at: timerDue(n), done: false, timer: true });
  await loadItems();
  finish('Minuteur lancé : ' + n + ' min', 'Tu recevras une notification');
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

export function upcomingRows() {
  const now = Date.now();
  return openReminders().filter((r) => dueOf(r) > now).slice(0, 2).map((r) => ({
    title: str(r.data.text), sub: 'Rappel · ' + fmtWhen(dueOf(r)), ic: 'bell', hint: 'Voir', run: () => go('reminders'),
  }));
}

defineView('reminders', {
  chip: 'Rappels ›',
  placeholder: '',
  ctx: () => 'Tes rappels',
  groups: reminderGroups,
  html: () => listBodyHtml('<div class="empty">Aucun rappel à venir.</div>'),
  input: () => {},
  // Delete finishes the selected reminder, as Enter does.
  keydown: (e) => {
    if (e.key === 'Delete' && !q.value && S.flat[S.sel]) {
      e.preventDefault();
      runRow(S.flat[S.sel]);
    }
  },
});
