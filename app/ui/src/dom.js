// The page's fixed elements (index.html), and which element takes the keys.
export const $ = (id) => document.getElementById(id);
// The query box, which has the keyboard whenever no field of a view has it.
export const q = $('q');

// Elements that take typed keys themselves: text fields, text areas, lists, the form's boxes.
export const isField = (el) => !!el && el.nodeType === 1 && (el.matches('input, textarea, select') || el.isContentEditable);

// The panel's fields that can have the focus now, in the order of the page.
export const panelFields = () => [...$('bar').querySelectorAll('input, textarea, select')]
  .filter((el) => !el.disabled && el.getClientRects().length && getComputedStyle(el).visibility !== 'hidden');

// Gives the keys to the query box, or to the view's first field while the box is hidden.
export function focusKeys() {
  const field = q.style.visibility === 'hidden' ? panelFields()[0] : q;
  if (field) field.focus();
}
