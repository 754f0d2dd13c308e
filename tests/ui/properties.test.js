// General properties of the page's French time expressions and calculator over generated
// texts: no exception, a due time that is a real date, a calculator line that is a finite
// number or no line at all. FC_SEED replays a failing run.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fc = require('fast-check');
const { setup } = require('./harness');
const { fixture } = require('./fixtures');

const env = setup(test);
// Each run checks a batch of texts in one call to the page.
const settings = { numRuns: 60, ...(process.env.FC_SEED ? { seed: Number(process.env.FC_SEED) } : {}) };
const batch = (texts) => fc.array(texts, { minLength: 1, maxLength: 20 });

// Texts made mostly of the words and signs the readers look for, with arbitrary text between.
const words = (vocabulary) => fc.oneof(
  { weight: 3, arbitrary: fc.array(fc.oneof(fc.constantFrom(...vocabulary), fc.string({ maxLength: 4 })), { maxLength: 12 }).map((w) => w.join('')) },
  { weight: 1, arbitrary: fc.string({ unit: 'binary', maxLength: 40 }) },
);
const TIME_WORDS = [' ', ' ', 'dans ', 'Dans', 'demain', 'après-demain', 'apres-demain', 'ce soir', "aujourd'hui",
  'lundi', 'dimanche', 'VENDREDI', 'à ', 'a', 'vers ', 'h', 'H', 'min', 'minutes', 'heures', '0', '9', '24', '99',
  '18h30', '25h', '00', '99999999999999999999', '\t', '\u00a0', '-', 'x'];
const CALC_WORDS = [' ', '0', '1', '7', '9', '12', '1e', ',', '.', '+', '-', '*', 'x', '×', '/', '÷', '^', '%', '(',
  ')', '((', '))', '1024', '0,5', '999999999999', 'X'];

// Zones with daylight-saving changes on either side of the year, and one far from UTC.
for (const timezoneId of ['Europe/Paris', 'America/New_York', 'Pacific/Kiritimati']) {
  test(`a time expression gives a real date or none, and its date can be shown (${timezoneId})`, async () => {
    const page = await env.open({ fixture: fixture(), timezoneId, now: Date.parse('2025-03-10T10:00:00+01:00') });
    // Any moment from 1970 to 2100.
    await fc.assert(fc.asyncProperty(batch(words(TIME_WORDS)), fc.integer({ min: 0, max: 4102444800000 }), async (texts, now) => {
      await page.clock.setFixedTime(now);
      const results = await page.evaluate((all) => all.map((t) => {
        try {
          const r = parseWhen(t);
          return { t, r, shown: r.due === null ? null : fmtWhen(r.due), valid: r.due === null || !Number.isNaN(new Date(r.due).getTime()) };
        } catch (e) {
          return { t, thrown: String(e) };
        }
      }), texts);
      for (const got of results) {
        assert.equal(got.thrown, undefined, `${got.t}: ${got.thrown}`);
        assert.ok(got.valid, `${got.t}: due ${got.r.due}`);
        assert.equal(typeof got.r.text, 'string');
        if (got.r.due !== null) {
          assert.ok(Number.isFinite(got.r.due), got.t);
          assert.doesNotMatch(got.shown, /NaN|Invalid|undefined/, got.t);
        }
      }
    }), settings);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

test('a calculator line is a finite number or no line', async () => {
  const page = await env.open({ fixture: fixture() });
  await fc.assert(fc.asyncProperty(batch(words(CALC_WORDS)), async (texts) => {
    const results = await page.evaluate((all) => all.map((t) => {
      try {
        const row = calcRow(t);
        return { t, title: row ? row.title : null };
      } catch (e) {
        return { t, thrown: String(e) };
      }
    }), texts);
    for (const got of results) {
      assert.equal(got.thrown, undefined, `${got.t}: ${got.thrown}`);
      if (got.title !== null) {
        assert.match(got.title, /^= /, got.t);
        assert.ok(Number.isFinite(Number(got.title.slice(2).replace(',', '.'))), `${got.t}: ${got.title}`);
      }
    }
  }), settings);
  assert.deepEqual(page.errors, []);
  await page.close();
});
