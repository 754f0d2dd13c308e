// Text helpers shared by every view: escaping for markup, folding and matching, shortening.

const ESC_MAP = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
export function esc(value) {
  if (value === null || value === undefined) return '';
  return String(value).replace(/[&<>"']/g, (c) => ESC_MAP[c]);
}

// Any stored value as text: items written by other devices may hold anything.
export const str = (v) => (v === null || v === undefined ? '' : String(v));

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
export function fold(text) {
  const s = str(text);
  let folded = FOLDED.get(s);
  if (folded === undefined) {
    folded = foldUncached(s);
    if (FOLDED.size >= 20000) FOLDED.clear();
    FOLDED.set(s, folded);
  }
  return folded;
}

export const pad = (n) => String(n).padStart(2, '0');

// French puts 0 and 1 in the singular: "1 minute", "0 élément", "2 mots".
export const units = (n, one, many) => (Math.abs(Number(n)) < 2 ? one : many);

// A count with French digit grouping: 12345 → "12 345".
export const groupDigits = (n) => Number(n || 0).toLocaleString('fr-FR');

export function short(text, n) {
  const max = n || 48;
  const s = str(text);
  return s.length > max ? s.slice(0, max - 1) + '…' : s;
}

// matchText with the query's words split once, for testing many texts against one query.
export function matcher(query) {
  const words = fold(query).trim().split(/\s+/).filter(Boolean);
  if (!words.length) return () => false;
  return (text) => {
    const hay = fold(text);
    return words.every((w) => hay.includes(w));
  };
}

export const matchText = (query, text) => matcher(query)(text);

export function highlight(name, positions) {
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
