// The page's fixed elements (index.html).
export const $ = (id) => document.getElementById(id);
// The query box, which has the keyboard whenever no field of a view has it.
export const q = $('q');
