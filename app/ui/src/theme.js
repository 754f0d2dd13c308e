// The bar's colours: the dark and light palettes, the custom accent, the corner radius, all set
// as CSS variables on the document (the style sheet reads nothing else).
import { S } from './state.js';

const PAL = {
  dark: {
    panel: '#1e232b', panelLine: '#323a47', sub: '#1a1f26', line: '#323a47', raised: '#232932',
    sel: '#2a3341', text: '#f1f3f5', text2: '#d4d8de', muted: '#98a1b0', icon: '#c3cad5',
    ok: '#7ee2a8', okSoft: '#1f3a2e', badgeFg: '#f3c58a', badgeBg: '#2b251d', badgeLine: '#5a4a33',
    shadow: '0 10px 28px rgba(0,0,0,.45)', accent: '#8AB4FF',
  },
  light: {
    panel: '#ffffff', panelLine: '#d3d8df', sub: '#f5f6f8', line: '#dde1e7', raised: '#f1f3f6',
    sel: '#eaeef5', text: '#15181d', text2: '#2f3540', muted: '#5d6676', icon: '#3d4552',
    ok: '#1d8a52', okSoft: '#dcf2e5', badgeFg: '#8a5200', badgeBg: '#fff4e0', badgeLine: '#ecd3a4',
    shadow: '0 10px 28px rgba(20,30,50,.22)', accent: '#2F6FE0',
  },
};

export const SWATCHES = [
  { name: 'Orange', color: '#F2A65A' }, { name: 'Menthe', color: '#5FD3A5' },
  { name: 'Rose', color: '#F28FAD' }, { name: 'Violet', color: '#B79CFF' },
  { name: 'Rouge', color: '#FF5A4E' }, { name: 'Bleu', color: '#8AB4FF' },
];

const HEX6 = /^#[0-9a-f]{6}$/i;
const darkScheme = window.matchMedia('(prefers-color-scheme: dark)');

const channels = (c) => [1, 3, 5].map((i) => parseInt(c.slice(i, i + 2), 16));
const colourOf = (chs) => '#' + chs.map((v) => Math.round(v).toString(16).padStart(2, '0')).join('');
function mix(a, b, k) {
  const cb = channels(b);
  return colourOf(channels(a).map((v, i) => v + (cb[i] - v) * k));
}
function luminance(c) {
  const [r, g, b] = channels(c).map((v) => {
    const x = v / 255;
    return x <= 0.03928 ? x / 12.92 : ((x + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

function themeVars(theme) {
  const t = theme || { mode: 'system' };
  const custom = t.mode === 'custom';
  let base = t.mode;
  if (custom) base = t.base;
  else if (t.mode === 'system') base = darkScheme.matches ? 'dark' : 'light';
  const pal = { ...(Object.hasOwn(PAL, base) ? PAL[base] : PAL.dark) };
  const light = base === 'light';
  const accent = custom && typeof t.accent === 'string' && HEX6.test(t.accent) ? t.accent : pal.accent;
  const lum = luminance(accent);
  pal.accent = accent;
  pal.accentSoft = 'rgba(' + channels(accent).join(',') + ',.14)';
  pal.accentText = light && lum > 0.2 ? mix(accent, '#000000', 0.42) : accent;
  pal.onAccent = lum > 0.4 ? '#10141a' : '#ffffff';
  if (custom) pal.sel = mix(pal.sel, accent, light ? 0.12 : 0.1);
  const square = custom && t.round === false;
  pal.r = square ? '4px' : '16px';
  pal.r2 = square ? '3px' : '10px';
  pal.scheme = light ? 'light' : 'dark';
  return pal;
}

export function applyTheme(theme) {
  const vars = themeVars(theme);
  const root = document.documentElement.style;
  for (const key of Object.keys(vars)) root.setProperty('--' + key, vars[key]);
}

// A system theme follows the desktop's light or dark choice while the bar runs.
darkScheme.addEventListener('change', () => applyTheme(S.previewTheme || (S.settings && S.settings.theme)));
