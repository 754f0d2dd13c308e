// The bar's page outlives its renderer: when the renderer process is killed (as the
// out-of-memory killer does), the program loads the page again and goes on as before.
'use strict';
const { describe, before, after, test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { App, descendants, until, LIMIT } = require('./lib/app');

// The program's page renderers: the processes below it started as "--type=renderer" (the
// engine rewrites their command lines, so the argument may end at a blank).
function renderers(root) {
  return descendants(root).filter((pid) => {
    try {
      return /--type=renderer(\s|\0|$)/.test(fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8'));
    } catch {
      return false;
    }
  });
}

// Evaluates in the bar's page over a fresh connection; null while the page cannot answer.
async function evalFresh(app, expression) {
  try {
    await app.connect();
    const answer = app.eval(expression);
    const late = new Promise((resolve) => setTimeout(() => resolve(null), 2000));
    return await Promise.race([answer.catch(() => null), late]);
  } catch {
    return null;
  } finally {
    if (app.cdp) app.cdp.close();
  }
}

describe('a killed page renderer', () => {
  let app;

  before(async () => {
    app = await App.start({ args: ['--hidden'] });
    await app.connect();
    await until(() => app.eval('document.readyState === "complete" && !!window.oskelt'), LIMIT, 'the page');
  });

  after(async () => {
    if (app) await app.stop();
  });

  test('gets its page back, with the bridge and its events', async () => {
    await app.eval('window.__firstDocument = true');
    app.cdp.close();
    const killed = renderers(app.proc.pid);
    assert.notEqual(killed.length, 0);
    for (const pid of killed) process.kill(pid, 'SIGKILL');

    await until(() => evalFresh(app, 'document.readyState === "complete" && !!window.oskelt && !window.__firstDocument'),
      20000, 'the page to be loaded again');
    assert.equal(app.proc.exitCode, null);
    await app.connect();
    assert.equal((await app.invoke('get_settings', {})).ok.settings.hotkey, 'Alt+Space');
    // Events reach the new page: a second start shows the bar.
    await app.eval('window.__shown = []; oskelt.listen("bar-show", (e) => __shown.push(e.payload))');
    const second = await App.start({ home: app.home, args: ['--hidden'] });
    assert.deepEqual(await second.exited, { code: 0, signal: null });
    assert.deepEqual(await until(() => app.eval('__shown.length && __shown'), LIMIT, 'bar-show'), ['main']);
  });
});
