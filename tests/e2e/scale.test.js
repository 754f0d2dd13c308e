// A monitor scaled by 1.25: the bar's physical place is the one computed for that scale, to the
// pixel, although Qt's logical pixels cannot express it.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { App, until, LIMIT } = require('./lib/app');

test('at scale 1.25 the welcome shows the bar at (472, 194), 975 pixels wide', async () => {
  const app = await App.start({ env: { QT_SCALE_FACTOR: '1.25' } });
  try {
    // (Windows that Qt makes and drops while it starts can vanish under the search.) Qt maps the
    // window at its own rounding of the place, which the program corrects at once: on a loaded
    // machine a look can fall in between, so the place is the one the window settles at.
    let seen = null;
    const placed = () => {
      try { seen = app.windowInfo(); } catch { return false; }
      return seen.viewable && seen.x === 472 && seen.y === 194 && seen.width === 975;
    };
    await until(placed, LIMIT, 'the welcome').catch(() => {});
    assert.deepEqual(seen && [seen.viewable, seen.x, seen.y, seen.width], [true, 472, 194, 975]);
  } finally {
    await app.stop();
  }
});
