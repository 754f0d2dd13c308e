// A monitor scaled by 1.25: the bar's physical place is the one computed for that scale, to the
// pixel, although Qt's logical pixels cannot express it.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { App, until, LIMIT } = require('./lib/app');

test('at scale 1.25 the welcome shows the bar at (472, 194), 975 pixels wide', async () => {
  const app = await App.start({ env: { QT_SCALE_FACTOR: '1.25' } });
  try {
    // (Windows that Qt makes and drops while it starts can vanish under the search.)
    const shown = () => { try { const w = app.windowInfo(); return w.viewable && w; } catch { return false; } };
    const w = await until(shown, LIMIT, 'the welcome');
    assert.deepEqual([w.x, w.y, w.width], [472, 194, 975]);
  } finally {
    await app.stop();
  }
});
