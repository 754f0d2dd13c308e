// Figures: process start → the page ready for its first "bar-show"; hotkey → visible bar
// (median and 95th percentile); proportional memory (PSS) of the program and its web engine
// processes when idle.
'use strict';
const { execFile } = require('node:child_process');
const fs = require('node:fs');
const { App, descendants, until, sleep } = require('../../tests/e2e/lib/app');

const STARTS = Number(process.env.BENCH_STARTS || 5);
const HOTKEYS = Number(process.env.BENCH_HOTKEYS || 30);

const xdotool = (...args) => new Promise((resolve, reject) =>
  execFile('xdotool', args, (err) => (err ? reject(err) : resolve())));

function percentile(values, p) {
  const sorted = [...values].sort((x, y) => x - y);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

function summary(name, values) {
  const f = (v) => v.toFixed(1);
  console.log(`${name}: median ${f(percentile(values, 50))} ms, p95 ${f(percentile(values, 95))} ms, ` +
    `min ${f(Math.min(...values))} ms, max ${f(Math.max(...values))} ms (n=${values.length})`);
}

// Wall-clock time at which the page had run its script and could take "bar-show".
async function pageReadyAt(app) {
  const target = await until(async () => {
    const list = await fetch(`http://127.0.0.1:${app.port}/json`).then((r) => r.json()).catch(() => null);
    return list && list.find((t) => t.type === 'page' && t.url.startsWith('oskelt://bar/'));
  }, 20000, 'the page target');
  const { Cdp } = require('../../tests/e2e/lib/cdp');
  app.cdp = await Cdp.connect(target.webSocketDebuggerUrl);
  return until(() => app.cdp.eval(`(() => {
    const nav = performance.getEntriesByType('navigation')[0];
    return nav && nav.domContentLoadedEventEnd > 0 && performance.timeOrigin + nav.domContentLoadedEventEnd;
  })()`), 20000, 'the page to load');
}

function pssKiB(pid) {
  try {
    const m = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+) kB/m);
    return m ? Number(m[1]) : 0;
  } catch {
    return 0;
  }
}

async function startTimes() {
  const times = [];
  for (let i = 0; i < STARTS; i++) {
    const app = await App.start({ args: ['--hidden'] });
    times.push((await pageReadyAt(app)) - app.startedAt);
    await app.stop();
  }
  summary('start → page ready for "bar-show"', times);
}

async function hotkeyAndMemory() {
  const app = await App.start({ args: ['--hidden'] });
  await app.attach();
  await app.eval(`(() => {
    window.__bench = { shown: [] };
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'visible') requestAnimationFrame(() => __bench.shown.push(Date.now()));
    });
  })()`);
  await sleep(3000);  // first index build and sync round done: idle
  const pids = descendants(app.proc.pid);
  const pss = pids.map(pssKiB);
  console.log(`idle PSS: ${(pss.reduce((a, b) => a + b, 0) / 1024).toFixed(1)} MiB in ${pids.length} processes ` +
    `(program ${(pss[0] / 1024).toFixed(1)} MiB)`);

  const latencies = [];
  for (let i = 0; i < HOTKEYS; i++) {
    const before = (await app.eval('__bench.shown.length'));
    const sent = Date.now();
    await xdotool('key', 'alt+space');
    const shownAt = await until(async () => {
      const shown = await app.eval('__bench.shown');
      return shown.length > before && shown[before];
    }, 5000, 'the bar to show');
    latencies.push(shownAt - sent);
    // The focused bar hides on the next press; a press that came before the focus shows it again.
    for (let tries = 0; ; tries++) {
      await sleep(100);
      await xdotool('key', 'alt+space');
      const hidden = await until(() => app.eval(`document.visibilityState === 'hidden'`), 1000, 'hide').catch(() => false);
      if (hidden) break;
      if (tries === 5) throw new Error('the bar does not hide');
    }
    await sleep(50);
  }
  summary('hotkey → bar visible (first frame)', latencies);
  await app.stop();
}

(async () => {
  await startTimes();
  await hotkeyAndMemory();
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
