// The rows' icons: the drawn ones (one mask image per drawing) and the real icons of files and
// applications, asked of the native side once per path.
import { invoke } from './native.js';
import { esc } from './text.js';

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
    // The picture itself in each rule (not through a variable, which every element would parse
    // again), so that all rows share one parsed image per drawing.
    const url = 'url("data:image/svg+xml,' + encodeURIComponent(doc) + '")';
    return '.i-' + key + '{-webkit-mask-image:' + url + ';mask-image:' + url + '}';
  });
  const style = document.createElement('style');
  style.textContent = rules.join('\n');
  document.head.append(style);
}
installIcons();

export const svg = (key) => '<i class="glyph i-' + (Object.hasOwn(ICONS, key) ? key : 'file') + '"></i>';

const ICONS_CACHE = new Map();
const ICONS_PENDING = new Set();

function iconImage(url) {
  const img = document.createElement('img');
  img.alt = '';
  img.src = url;
  return img;
}

export function iconHtml(row) {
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

// Files of one type share one picture: each distinct picture gets one short blob address, which
// the rows carry instead of the picture's text (a few kilobytes that every redraw would parse).
const PICTURES = new Map(); // a picture's data address → its blob address
function pictureUrl(data) {
  let url = PICTURES.get(data);
  if (url) return url;
  const comma = data.indexOf(',');
  const head = data.slice(5, comma);
  if (!head.endsWith(';base64')) return data;
  try {
    const bytes = Uint8Array.from(atob(data.slice(comma + 1)), (c) => c.charCodeAt(0));
    url = URL.createObjectURL(new Blob([bytes], { type: head.slice(0, -7) }));
  } catch {
    return data;
  }
  PICTURES.set(data, url);
  return url;
}

export function loadIcons() {
  for (const el of document.querySelectorAll('[data-iconpath]')) {
    const path = el.dataset.iconpath;
    if (ICONS_CACHE.has(path) || ICONS_PENDING.has(path)) continue;
    ICONS_PENDING.add(path);
    invoke('file_icon', { path }).then((answer) => {
      // Only picture data may become an image source.
      const url = typeof answer === 'string' && answer.startsWith('data:image/') ? pictureUrl(answer) : null;
      ICONS_CACHE.set(path, url);
      ICONS_PENDING.delete(path);
      if (url) showIcon(path, url);
    }, () => {
      ICONS_CACHE.set(path, null);
      ICONS_PENDING.delete(path);
    });
  }
}
