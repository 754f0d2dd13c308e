// Theme: palettes, the accent rules and the variables the style sheet reads.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { setup } = require('./harness');
const { fixture, settingsView } = require('./fixtures');

const env = setup(test);

// The page variables as the style sheet sees them, after applyTheme(theme) when given.
const vars = (page, theme) => page.evaluate((theme) => {
  if (theme !== undefined) applyTheme(theme);
  const cs = getComputedStyle(document.documentElement);
  const keys = ['panel', 'sel', 'accent', 'accentSoft', 'accentText', 'onAccent', 'r', 'r2'];
  return Object.fromEntries(keys.map((k) => [k, cs.getPropertyValue('--' + k).trim()]));
}, theme);

const DARK_DEFAULT = {
  panel: '#1e232b', sel: '#2a3341', accent: '#8AB4FF', accentSoft: 'rgba(138,180,255,.14)',
  accentText: '#8AB4FF', onAccent: '#10141a', r: '16px', r2: '10px',
};
const LIGHT_DEFAULT = {
  panel: '#ffffff', sel: '#eaeef5', accent: '#2F6FE0', accentSoft: 'rgba(47,111,224,.14)',
  accentText: '#2F6FE0', onAccent: '#ffffff', r: '16px', r2: '10px',
};

test('applyTheme rules', async () => {
  const page = await env.open({ fixture: fixture(), colorScheme: 'dark' });
  const custom = (base, accent, round = true) => ({ mode: 'custom', base, accent, round });
  const cases = [
    ['no theme, system dark', null, DARK_DEFAULT],
    ['system, dark preferred', { mode: 'system', accent: '#FF5A4E', base: 'light', round: false }, DARK_DEFAULT],
    ['dark ignores the stored accent and round', { mode: 'dark', accent: '#FF5A4E', base: 'dark', round: false }, DARK_DEFAULT],
    ['light', { mode: 'light', accent: '#FF5A4E', base: 'dark', round: true }, LIGHT_DEFAULT],
    ['custom light mint', custom('light', '#5FD3A5'),
      { ...LIGHT_DEFAULT, accent: '#5FD3A5', accentSoft: 'rgba(95,211,165,.14)', accentText: '#377a60', onAccent: '#10141a', sel: '#d9ebeb' }],
    ['custom dark pink', custom('dark', '#F28FAD'),
      { ...DARK_DEFAULT, accent: '#F28FAD', accentSoft: 'rgba(242,143,173,.14)', accentText: '#F28FAD', sel: '#3e3c4c' }],
    ['custom three-digit accent', custom('dark', '#ABC'), { ...DARK_DEFAULT, sel: '#344054' }],
    ['custom colour name', custom('dark', 'red'), { ...DARK_DEFAULT, sel: '#344054' }],
    ['custom square corners', custom('dark', '#8AB4FF', false), { ...DARK_DEFAULT, sel: '#344054', r: '4px', r2: '3px' }],
    ['custom unknown base', custom('sepia', '#5FD3A5'),
      { ...DARK_DEFAULT, accent: '#5FD3A5', accentSoft: 'rgba(95,211,165,.14)', accentText: '#5FD3A5', sel: '#2f434b' }],
    ['custom base naming an object member', custom('constructor', '#8AB4FF'), { ...DARK_DEFAULT, sel: '#344054' }],
    ['custom dark blue accent (dark text on it)', custom('light', '#1d3b8a'),
      { ...LIGHT_DEFAULT, accent: '#1d3b8a', accentSoft: 'rgba(29,59,138,.14)', accentText: '#1d3b8a', onAccent: '#ffffff', sel: '#d1d9e8' }],
  ];
  for (const [name, theme, want] of cases) assert.deepEqual(await vars(page, theme), want, name);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the page is dark before any theme is applied', async () => {
  const page = await env.open({ fixture: fixture({ fail: { get_settings: 'base locale : illisible' } }), colorScheme: 'light' });
  assert.deepEqual(await vars(page), DARK_DEFAULT);
  await page.close();
});

test('the stored theme is applied at start and the system preference repaints at once', async () => {
  const system = fixture({ settingsView: settingsView({ theme: { mode: 'system', accent: '#F2A65A', base: 'dark', round: true } }) });
  const page = await env.open({ fixture: system, colorScheme: 'dark' });
  assert.deepEqual(await vars(page), DARK_DEFAULT);
  await page.emulateMedia({ colorScheme: 'light' });
  await page.waitForFunction(() => getComputedStyle(document.documentElement).getPropertyValue('--panel').trim() === '#ffffff');
  assert.deepEqual(await vars(page), LIGHT_DEFAULT);
  await page.close();

  const pink = fixture({ settingsView: settingsView({ theme: { mode: 'custom', accent: '#F28FAD', base: 'dark', round: false } }) });
  const page2 = await env.open({ fixture: pink, colorScheme: 'light' });
  const got = await vars(page2);
  assert.equal(got.accent, '#F28FAD');
  assert.equal(got.r, '4px');
  // A custom theme does not follow the system preference.
  await page2.emulateMedia({ colorScheme: 'dark' });
  await page2.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  assert.deepEqual(await vars(page2), got);
  await page2.close();
});

test('native controls take the theme\'s light or dark scheme; the Linux interface font comes first', async () => {
  const page = await env.open({ fixture: fixture(), colorScheme: 'light' });
  const scheme = (theme) => page.evaluate((theme) => {
    applyTheme(theme);
    return getComputedStyle(document.getElementById('f-auto') || document.body).colorScheme;
  }, theme);
  await page.evaluate(() => openSettings());
  const cases = [
    [{ mode: 'dark' }, 'dark'],
    [{ mode: 'light' }, 'light'],
    [{ mode: 'system' }, 'light'],
    [{ mode: 'custom', base: 'light', accent: '#5FD3A5', round: true }, 'light'],
    [{ mode: 'custom', base: 'dark', accent: '#5FD3A5', round: true }, 'dark'],
  ];
  for (const [theme, want] of cases) assert.equal(await scheme(theme), want, JSON.stringify(theme));
  const fonts = await page.evaluate(() => [getComputedStyle(document.body).fontFamily,
    ...['f-url', 'f-dmodel', 'f-dlang'].map((id) => getComputedStyle(document.getElementById(id)).fontSize)]);
  assert.match(fonts[0], /^system-ui, Cantarell, "Noto Sans", Ubuntu, "DejaVu Sans",/);
  assert.deepEqual(fonts.slice(2), [fonts[1], fonts[1]], 'lists are written as the fields are');
  await page.close();
});

test('SWATCHES offer the six accents in order', async () => {
  const page = await env.open({ fixture: fixture() });
  assert.deepEqual(await page.evaluate(() => SWATCHES.map((s) => s.name + ' ' + s.color)),
    ['Orange #F2A65A', 'Menthe #5FD3A5', 'Rose #F28FAD', 'Violet #B79CFF', 'Rouge #FF5A4E', 'Bleu #8AB4FF']);
  await page.close();
});
