// French time expressions, read and written in the page's local time zone.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { setup } = require('./harness');
const { fixture } = require('./fixtures');

const env = setup(test);
const at = (iso) => Date.parse(iso);
const MON = '2025-03-10T10:00:00.123+01:00'; // a Monday, Paris winter time
const SAT_BEFORE_DST = '2025-03-29T10:00:00+01:00'; // Paris moves to +02:00 on Sunday 30 at 02:00

async function inZone(timezoneId, fn) {
  const page = await env.open({ fixture: fixture(), timezoneId, now: at(MON) });
  try {
    await fn(page);
    assert.deepEqual(page.errors, []);
  } finally {
    await page.close();
  }
}

async function evalAt(page, now, fn, arg) {
  await page.clock.setFixedTime(at(now));
  return page.evaluate(fn, arg);
}

test('parseWhen reads due times and keeps the rest of the text', () => inZone('Europe/Paris', async (page) => {
  const cases = [
    // [now, text, due, remaining text]
    [MON, 'demain 9h appeler le garage', '2025-03-11T09:00+01:00', 'appeler le garage'],
    ['2025-03-10T23:30+01:00', 'demain 9h appeler le garage', '2025-03-11T09:00+01:00', 'appeler le garage'],
    [MON, 'appeler maman à 18h30', '2025-03-10T18:30+01:00', 'appeler maman'],
    ['2025-03-10T19:00+01:00', 'appeler maman à 18h30', '2025-03-11T18:30+01:00', 'appeler maman'],
    [MON, 'dans 10 min', at(MON) + 600000, 'dans 10 min'],
    [MON, 'Dans 2 heures relancer', at(MON) + 7200000, 'relancer'],
    [MON, 'rappel dans 5minutes', at(MON) + 300000, 'rappel'],
    [MON, 'dans 1h30 relancer', at(MON) + 5400000, 'relancer'],
    [MON, 'dans 2h15', at(MON) + 8100000, 'dans 2h15'],
    [MON, 'dans 1 h 30 sortir', at(MON) + 5400000, 'sortir'],
    [MON, 'dans 1 heure 05', at(MON) + 3900000, 'dans 1 heure 05'],
    [MON, 'dans 1 h 30x', at(MON) + 3600000, '30x'],
    [MON, 'dans 10 min 30', at(MON) + 600000, '30'],
    [MON, 'dans 1h3', '2025-03-11T09:00+01:00', 'dans 1h3'],
    [MON, 'dans 3 jours', '2025-03-11T09:00+01:00', 'dans 3 jours'],
    [MON, 'dans 5 minutesx', '2025-03-11T09:00+01:00', 'dans 5 minutesx'],
    [MON, 'lundi 14h', '2025-03-17T14:00+01:00', 'lundi 14h'],
    ['2025-03-11T10:00+01:00', 'lundi', '2025-03-17T09:00+01:00', 'lundi'],
    [MON, 'mardi 8h puis mercredi', '2025-03-11T08:00+01:00', 'puis mercredi'],
    [MON, 'à 18h30', '2025-03-10T18:30+01:00', 'à 18h30'],
    [MON, 'café vers 7h', '2025-03-11T07:00+01:00', 'café'],
    ['2025-03-10T20:00+01:00', 'ce soir', '2025-03-10T19:00+01:00', 'ce soir'],
    ['2025-03-10T21:30+01:00', 'ce soir 21h film', '2025-03-11T21:00+01:00', 'film'],
    [MON, 'après-demain', '2025-03-12T09:00+01:00', 'après-demain'],
    [MON, 'apres-demain dentiste', '2025-03-12T09:00+01:00', 'dentiste'],
    [MON, 'DEMAIN 9H', '2025-03-11T09:00+01:00', 'DEMAIN 9H'],
    ['2025-03-10T15:00+01:00', "aujourd'hui payer", '2025-03-10T09:00+01:00', 'payer'],
    [MON, 'aujourd’hui payer', '2025-03-11T09:00+01:00', 'aujourd’hui payer'],
    [MON, 'demainx 9h', '2025-03-11T09:00+01:00', 'demainx'],
    [MON, 'demain 25h', '2025-03-12T01:00+01:00', 'demain 25h'],
    [MON, 'demain 9h puis demain 10h', '2025-03-11T09:00+01:00', 'puis demain 10h'],
    [MON, '  acheter \t du   pain ', '2025-03-11T09:00+01:00', 'acheter du pain'],
    [SAT_BEFORE_DST, 'demain 9h', '2025-03-30T09:00+02:00', 'demain 9h'],
    [SAT_BEFORE_DST, 'lundi', '2025-03-31T09:00+02:00', 'lundi'],
    [SAT_BEFORE_DST, 'dans 24 h', at(SAT_BEFORE_DST) + 86400000, 'dans 24 h'],
  ];
  for (const [now, text, due, rest] of cases) {
    const got = await evalAt(page, now, (t) => parseWhen(t), text);
    assert.deepEqual(got, { due: typeof due === 'number' ? due : at(due), text: rest }, `${text} at ${now}`);
  }
}));

test('parseWhen keeps the local time of day across a daylight-saving change elsewhere', () => inZone('America/New_York', async (page) => {
  // New York moves to -04:00 on Sunday 2025-03-09.
  const got = await evalAt(page, '2025-03-08T12:00-05:00', (t) => parseWhen(t), 'demain 9h');
  assert.equal(got.due, at('2025-03-09T09:00-04:00'));
  assert.equal(await evalAt(page, '2025-03-08T12:00-05:00', (ms) => fmtWhen(ms), got.due), 'demain 9:00');
}));

test('fmtWhen counts calendar days, not hours', () => inZone('Europe/Paris', async (page) => {
  const cases = [
    [MON, '2025-03-10T09:05+01:00', "aujourd'hui 9:05"],
    ['2025-03-10T23:00+01:00', '2025-03-11T00:30+01:00', 'demain 0:30'],
    [MON, '2025-03-09T18:30+01:00', 'hier 18:30'],
    [MON, '2025-03-12T09:00+01:00', 'mer. 12/03 9:00'],
    [MON, '2025-02-03T09:00+01:00', 'lun. 3/02 9:00'],
    [SAT_BEFORE_DST, '2025-03-30T09:00+02:00', 'demain 9:00'],
    [SAT_BEFORE_DST, '2025-03-31T09:00+02:00', 'lun. 31/03 9:00'],
  ];
  for (const [now, when, text] of cases) {
    assert.equal(await evalAt(page, now, (ms) => fmtWhen(ms), at(when)), text, when);
  }
}));

test('fmtAgo, short and pad', () => inZone('Europe/Paris', async (page) => {
  const nowSec = at(MON) / 1000;
  const ago = [
    [0, ''], [null, ''], [nowSec - 30, 'modifié il y a 1 min'], [nowSec + 100, 'modifié il y a 1 min'],
    [nowSec - 150, 'modifié il y a 3 min'], [nowSec - 3599, 'modifié il y a 60 min'],
    [nowSec - 90 * 60, 'modifié il y a 2 h'], [nowSec - 86399, 'modifié il y a 24 h'],
    [nowSec - 3 * 86400, 'modifié il y a 3 j'], [nowSec - 45 * 86400, 'modifié le 24/01/2025'],
  ];
  for (const [sec, text] of ago) assert.equal(await evalAt(page, MON, (s) => fmtAgo(s), sec), text, String(sec));

  const got = await page.evaluate(() => {
    const t48 = 'a'.repeat(48);
    return [short(t48), short(t48 + 'b'), short(t48 + 'b', 0), short('abcdef', 4), pad(5), pad(12)];
  });
  assert.deepEqual(got, ['a'.repeat(48), 'a'.repeat(47) + '…', 'a'.repeat(47) + '…', 'abc…', '05', '12']);
}));
