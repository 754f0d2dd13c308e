// What the page keeps in its local storage: the recently opened files, applications and notes,
// and how often each application was launched through the bar.

function readStored(key, isValid, empty) {
  try {
    const value = JSON.parse(localStorage.getItem(key));
    return isValid(value) ? value : empty();
  } catch {
    return empty();
  }
}
export function writeStored(key, value) {
  try { localStorage.setItem(key, JSON.stringify(value)); } catch { /* storage full or off */ }
}

export const isPlainObject = (v) => !!v && typeof v === 'object' && !Array.isArray(v);
export const recents = () => readStored('recents', Array.isArray, () => []).filter(isPlainObject);
// A prototype-free copy, so that no path can collide with an object's own members.
export const appCounts = () => Object.assign(Object.create(null), readStored('appCounts', isPlainObject, () => ({})));
export const launchCount = (counts, path) => Math.max(0, Number(counts[path]) || 0);

export function pushRecent(entry) {
  const list = recents().filter((e) => !(e.type === entry.type && e.key === entry.key));
  list.unshift({ ts: Date.now(), ...entry });
  writeStored('recents', list.slice(0, 5));
}
