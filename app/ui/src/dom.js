// The page's fixed elements (index.html), and which element takes the keys.
export const $ = (id) => document.getElementById(id);
// The query box, which has the keyboard whenever no field of a view has it.
export const q = $('q');

// The top row and the footer are set at every redraw, mostly to what they hold already: only a
// change is written, so that an unchanged part of the panel costs no new layout.
export function setProp(el, name, value) {
  if (el[name] !== value) el[name] = value;
}
// Markup is compared with what was last written here, as long as nothing else wrote since (the
// dictation writes its own hints).
const DRAWN_HTML = new WeakMap();
export function setHtml(el, html) {
  const last = DRAWN_HTML.get(el);
  if (last && last.html === html && last.drawn === el.innerHTML) return;
  el.innerHTML = html;
  DRAWN_HTML.set(el, { html, drawn: el.innerHTML });
}

// Makes `old` hold what `neu` holds, keeping the elements and texts that are already the same:
// an unchanged text keeps its laid-out lines, an unchanged image its picture. Nodes are matched
// by their place; a node of another kind or tag is replaced whole. With `keyOf`, the children
// of `old` itself are matched by key instead (the first unused child with that key), so that
// one that moved keeps its elements; those left unmatched go first, so the others stay put.
export function patchNode(old, neu, keyOf) {
  for (const { name } of [...old.attributes]) if (!neu.hasAttribute(name)) old.removeAttribute(name);
  for (const { name, value } of neu.attributes) if (old.getAttribute(name) !== value) old.setAttribute(name, value);
  const now = [...neu.childNodes];
  const was = keyOf ? matchedByKey(old, now, keyOf) : [...old.childNodes];
  let at = old.firstChild;
  now.forEach((n, i) => {
    let o = was[i];
    if (o && (o.nodeType !== n.nodeType || o.nodeName !== n.nodeName)) {
      if (o === at) at = at.nextSibling;
      o.remove();
      o = undefined;
    }
    if (o && o.nodeType === Node.ELEMENT_NODE) patchNode(o, n);
    else if (o && o.nodeValue !== n.nodeValue) o.nodeValue = n.nodeValue;
    const node = o || n;
    if (node === at) at = at.nextSibling;
    else old.insertBefore(node, at);
  });
  while (at) {
    const next = at.nextSibling;
    at.remove();
    at = next;
  }
}

// For each of the new children, the child of `old` with its key, if any; the others are removed.
function matchedByKey(old, now, keyOf) {
  const free = new Map();
  for (const o of old.childNodes) {
    const k = keyOf(o);
    if (free.has(k)) free.get(k).push(o);
    else free.set(k, [o]);
  }
  const was = now.map((n) => {
    const list = free.get(keyOf(n));
    return list && list.length ? list.shift() : undefined;
  });
  for (const list of free.values()) for (const o of list) o.remove();
  return was;
}

// Elements that take typed keys themselves: text fields, text areas, lists, the form's boxes.
const FIELDS = 'input, textarea, select';
export const isField = (el) => !!el && el.nodeType === 1 && (el.matches(FIELDS) || el.isContentEditable);

// Fields whose text is one line: inputs, and the text areas of class "line", there only so that a
// long line wraps. Enter and Tab treat both alike.
export const isLineField = (el) => el.tagName === 'INPUT' || (el.tagName === 'TEXTAREA' && el.classList.contains('line'));

// Line areas as tall as their wrapped text, one row when short. All are measured before any is
// sized, so that a list of them costs one layout; those not on screen are left alone.
function sizeLines(els) {
  const heights = els.map((el) => (el.getClientRects().length ? el.scrollHeight + el.offsetHeight - el.clientHeight : 0));
  els.forEach((el, i) => { if (heights[i]) el.style.height = heights[i] + 'px'; });
}
// The line areas drawn since the last call: those not sized yet.
export const sizeNewLines = (root) => sizeLines([...root.querySelectorAll('textarea.line')].filter((el) => !el.style.height));

// Typed into a line area: line breaks (a paste) become blanks as in an input, caret kept, and the
// area takes its new height.
export function keepOneLine(el) {
  const breaks = /\r\n|\r|\n/g;
  const line = el.value.replace(breaks, ' ');
  if (line !== el.value) {
    const caret = el.value.slice(0, el.selectionEnd).replace(breaks, ' ').length;
    el.value = line;
    el.setSelectionRange(caret, caret);
  }
  el.style.height = '';
  sizeLines([el]);
}

const usable = (el) => !el.disabled && el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden';

// The view's fields and buttons that can have the focus now, in the order of the page.
export const bodyControls = () => [...$('body').querySelectorAll(FIELDS + ', button')].filter(usable);

// Gives the keys to the query box, or to the view's first field while the box is hidden.
export function focusKeys() {
  if (q.style.visibility !== 'hidden') {
    q.focus();
    return;
  }
  const field = [...$('body').querySelectorAll(FIELDS)].find(usable);
  if (field) field.focus({ preventScroll: true });
}
