// File and application rows of the main view, and opening or launching what they show.
import { invoke } from './native.js';
import { appCounts, isPlainObject, launchCount, pushRecent, writeStored } from './recents.js';
import { S } from './state.js';
import { highlight, str } from './text.js';
import { fmtAgo } from './time.js';
import { finish, hide } from './visibility.js';

const IMG_EXT = /\.(png|jpe?g|gif|webp|heic|bmp|svg|tiff?)$/i;
export const fileIcon = (kind, name) => (kind === 'app' ? 'app' : kind === 'folder' ? 'folder' : IMG_EXT.test(str(name)) ? 'image' : 'file');

// The rows of the last search answer, when it belongs to the text t.
export function fileRows(t) {
  if (S.filesFor !== t || !Array.isArray(S.files)) return [];
  const counts = appCounts();
  return S.files.filter(isPlainObject).map((hit) => {
    const app = hit.kind === 'app';
    const n = app ? launchCount(counts, hit.path) : 0;
    return {
      title: str(hit.name), html: highlight(hit.name, hit.idx), badge: hit.related, iconPath: hit.path,
      file: hit, run: () => openFile(hit), ic: fileIcon(hit.kind, hit.name), hint: app ? 'Lancer' : 'Ouvrir',
      sub: app ? 'Application' + (n ? ' · lancée ' + n + ' fois' : '') : str(hit.location) + ' · ' + fmtAgo(hit.mtime),
      rank: app ? (Number(hit.score) || 0) + 6 * Math.min(n, 5) : 0,
    };
  });
}

export async function openFile(hit) {
  const entry = { type: 'file', key: hit.path, path: hit.path, name: hit.name };
  if (hit.kind === 'app') {
    try {
      await invoke('launch_app', { path: hit.path });
    } catch (err) {
      finish('Impossible de lancer ' + str(hit.name), str(err), false);
      return;
    }
    const counts = appCounts();
    counts[hit.path] = launchCount(counts, hit.path) + 1;
    writeStored('appCounts', counts);
    pushRecent({ ...entry, location: 'Application', kind: 'app' });
  } else {
    try {
      await invoke('open_path', { path: hit.path });
    } catch (err) {
      finish('Impossible d’ouvrir', str(err), false);
      return;
    }
    pushRecent({ ...entry, location: hit.location, kind: hit.kind });
  }
  hide();
}
