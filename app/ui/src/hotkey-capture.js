// The settings form's hotkey field: a key press there is read as the hotkey it stands for.
import { NAMED_KEYS } from './hotkey-keys.js';
import { str } from './text.js';

const MODIFIER_KEY = /^(Control|Alt|Shift|Meta|OS)/;

// The hotkey text of a key press ("Ctrl+Shift+K", "Alt+Space", "F9"), or null.
export function hotkeyFrom(e) {
  const mods = [];
  if (e.ctrlKey) mods.push('Ctrl');
  if (e.altKey) mods.push('Alt');
  if (e.shiftKey) mods.push('Shift');
  if (e.metaKey) mods.push('Super');
  const key = str(e.key);
  if (MODIFIER_KEY.test(key)) return null;
  const code = str(e.code);
  let name;
  if (code === 'Space') name = 'Space';
  else if (/^Key[A-Z]$/.test(code)) name = code.slice(3);
  else if (/^Digit[0-9]$/.test(code)) name = code.slice(5);
  else if (/^F([1-9]|1[0-9]|2[0-4])$/.test(code)) name = code;
  else if (key === 'Spacebar' || (key !== '' && key.trim() === '')) name = 'Space';
  else if (NAMED_KEYS.has(code)) name = code;
  // A key without a physical code (some virtual keyboards), or one the native side cannot grab,
  // names nothing.
  if (!name) return null;
  if (!mods.length && !/^F\d/.test(name)) return null;
  return [...mods, name].join('+');
}

// A key in the field: a combination replaces its text and every other key is kept from its
// usual effect there, except Tab and Shift+Tab, which move the focus on as in every field (a
// plain Tab is no hotkey, and the field must not hold the keyboard).
export function captureHotkey(e) {
  if (e.key === 'Tab' && !e.ctrlKey && !e.altKey && !e.metaKey) return;
  e.preventDefault();
  const hotkey = hotkeyFrom(e);
  if (hotkey) e.target.value = hotkey;
}
