// French time expressions: reading a due time out of typed text ("demain 9h", "dans 10 min",
// "vendredi") and writing dates the way the bar shows them. Calendar arithmetic is local time.
import { fold, pad, str } from './text.js';

const JOURS = ['dim.', 'lun.', 'mar.', 'mer.', 'jeu.', 'ven.', 'sam.'];
const WEEKDAYS = ['dimanche', 'lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi', 'samedi'];

// A delay in hours may carry its minutes: "dans 1h30", "dans 1 h 30".
const RELATIVE_RE = /\sdans\s+(\d+)\s*(?:(min|mins|minute|minutes)|(?:h|heure|heures)(?:\s*(\d{2}))?)(?!\w)/i;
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

// A due time the calendar can hold, else null: "dans 99999999999 heures" lies past the last
// date and could be neither shown nor stored.
const LAST_DATE = 8.64e15;
export const validDue = (ms) => (Number.isFinite(ms) && Math.abs(ms) <= LAST_DATE ? ms : null);

export function parseWhen(text) {
  const now = Date.now();
  let t = ' ' + text + ' ';
  let due = null;
  const rel = RELATIVE_RE.exec(t);
  if (rel) {
    const delay = rel[2] ? Number(rel[1]) * 60000 : Number(rel[1]) * 3600000 + Number(rel[3] || 0) * 60000;
    due = validDue(now + delay);
    if (due === null) return { due, text: str(text).trim() };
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

// A time no calendar can show (1e20 from another device, say) reads as such, not as NaN.
export function fmtWhen(ms) {
  if (validDue(ms) === null) return 'date invalide';
  const d = new Date(ms);
  const diff = Math.round((dayStart(d) - dayStart(new Date())) / 86400000);
  const hm = d.getHours() + ':' + pad(d.getMinutes());
  if (diff === 0) return "aujourd'hui " + hm;
  if (diff === 1) return 'demain ' + hm;
  if (diff === -1) return 'hier ' + hm;
  return JOURS[d.getDay()] + ' ' + d.getDate() + '/' + pad(d.getMonth() + 1) + ' ' + hm;
}

export function fmtAgo(sec) {
  if (!sec) return '';
  const s = Date.now() / 1000 - sec;
  if (s < 3600) return 'modifié il y a ' + Math.max(1, Math.round(s / 60)) + ' min';
  if (s < 86400) return 'modifié il y a ' + Math.round(s / 3600) + ' h';
  if (s < 30 * 86400) return 'modifié il y a ' + Math.round(s / 86400) + ' j';
  const d = new Date(sec * 1000);
  return 'modifié le ' + d.getDate() + '/' + pad(d.getMonth() + 1) + '/' + d.getFullYear();
}
