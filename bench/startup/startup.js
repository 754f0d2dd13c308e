// Figures of the program beside a bare Qt WebEngine window (bare_window: an empty page, shown
// the same way), measured in the same run, starts taken in turn: process start → the page ready
// for its first "bar-show"; proportional memory (PSS) of each with its web engine processes
// when idle; hotkey → first frame of the visible window. Goals: each figure at most 1.15 × the
// bare window's, and the slowest hotkey → first frame at most 2 × its median.
'use strict';
const { execFile } = require('node:child_process');
const path = require('node:path');
const fs = require('node:fs');
const { App, BUILD, descendants, until, sleep } = require('../../tests/e2e/lib/app');
const { Cdp } = require('../../tests/e2e/lib/cdp');

const STARTS = Number(process.env.BENCH_STARTS || 5);
const HOTKEYS = Number(process.env.BENCH_HOTKEYS || 30);
const RATIO_GOAL = 1.15;
const SPREAD_GOAL = 2;

const SUBJECTS = [
  { name: 'program', args: ['--hidden'], page: 'oskelt://bar/' },
  { name: 'bare window', program: path.join(BUILD, 'bench/startup/bare_window'), args: [], page: 'data:' },
];

const xdotool = (...args) => new Promise((resolve, reject) =>
  execFile('xdotool', args, (err) => (err ? reject(err) : resolve())));

function percentile(values, p) {
  const sorted = [...values].sort((x, y) => x - y);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

const start = (subject) => App.start({ args: subject.args, ...(subject.program ? { program: subject.program } : {}) });

async function connectPage(app, subject) {
  const target = await until(async () => {
    const list = await fetch(`http://127.0.0.1:${app.port}/json`).then((r) => r.json()).catch(() => null);
    return list && list.find((t) => t.type === 'page' && t.url.startsWith(subject.page));
  }, 20000, 'the page target');
  app.cdp = await Cdp.connect(target.webSocketDebuggerUrl);
}

// Wall-clock time at which the page had run its script and could take "bar-show".
async function pageReadyAt(app, subject) {
  await connectPage(app, subject);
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

async function startTimes(subject) {
  const app = await start(subject);
  const time = (await pageReadyAt(app, subject)) - app.startedAt;
  await app.stop();
  return time;
}

// Idle memory, then the hotkey's latencies, on one running instance.
async function hotkeyAndMemory(subject) {
  const app = await start(subject);
  await connectPage(app, subject);
  await until(() => app.cdp.eval(`document.readyState === 'complete'`), 20000, 'the page to load');
  await app.cdp.eval(`(() => {
    window.__bench = { shown: [] };
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'visible') requestAnimationFrame(() => __bench.shown.push(Date.now()));
    });
  })()`);
  await sleep(3000);  // first index build and sync round done: idle
  const pids = descendants(app.proc.pid);
  const pss = pids.map(pssKiB);
  const memory = { total: pss.reduce((a, b) => a + b, 0) / 1024, own: pss[0] / 1024, processes: pids.length };

  const latencies = [];
  for (let i = 0; i < HOTKEYS; i++) {
    const before = await app.cdp.eval('__bench.shown.length');
    const sent = Date.now();
    await xdotool('key', 'alt+space');
    const shownAt = await until(async () => {
      const shown = await app.cdp.eval('__bench.shown');
      return shown.length > before && shown[before];
    }, 5000, 'the window to show');
    latencies.push(shownAt - sent);
    // The focused window hides on the next press; a press that came before the focus shows it again.
    for (let tries = 0; ; tries++) {
      await sleep(100);
      await xdotool('key', 'alt+space');
      const hidden = await until(() => app.cdp.eval(`document.visibilityState === 'hidden'`), 1000, 'hide').catch(() => false);
      if (hidden) break;
      if (tries === 5) throw new Error('the window does not hide');
    }
    await sleep(50);
  }
  await app.stop();
  return { memory, latencies };
}

const f = (v) => v.toFixed(1);
const verdict = (met) => (met ? 'met' : 'NOT MET');

function row(name, ours, bare, unit) {
  const ratio = ours / bare;
  console.log(`  ${name.padEnd(34)} ${f(ours).padStart(7)} ${unit} | bare ${f(bare).padStart(7)} ${unit} | ` +
    `${ratio.toFixed(2)} × (goal <= ${RATIO_GOAL}: ${verdict(ratio <= RATIO_GOAL)})`);
}

(async () => {
  const starts = SUBJECTS.map(() => []);
  for (let i = 0; i < STARTS; i++)
    for (const [k, subject] of SUBJECTS.entries()) starts[k].push(await startTimes(subject));
  const runs = [];
  for (const subject of SUBJECTS) runs.push(await hotkeyAndMemory(subject));

  const [ours, bare] = [0, 1];
  console.log(`program beside a bare Qt WebEngine window (empty page), ${STARTS} starts each in turn, ` +
    `${HOTKEYS} hotkey presses each`);
  for (const [k, subject] of SUBJECTS.entries()) {
    const s = starts[k], l = runs[k].latencies, m = runs[k].memory;
    console.log(`  ${subject.name}: start → page ready median ${f(percentile(s, 50))} ms (min ${f(Math.min(...s))}, ` +
      `max ${f(Math.max(...s))}); PSS ${f(m.total)} MiB in ${m.processes} processes (own ${f(m.own)} MiB); ` +
      `hotkey → first frame median ${f(percentile(l, 50))} ms, p95 ${f(percentile(l, 95))} ms, max ${f(Math.max(...l))} ms ` +
      `(press ${l.indexOf(Math.max(...l)) + 1} of ${l.length}; the first ${f(l[0])} ms, the slowest after it ${f(Math.max(...l.slice(1)))} ms)`);
  }
  row('start → page ready (median)', percentile(starts[ours], 50), percentile(starts[bare], 50), 'ms ');
  row('idle PSS', runs[ours].memory.total, runs[bare].memory.total, 'MiB');
  row('hotkey → first frame (median)', percentile(runs[ours].latencies, 50), percentile(runs[bare].latencies, 50), 'ms ');
  const l = runs[ours].latencies, spread = Math.max(...l) / percentile(l, 50);
  console.log(`  hotkey → first frame max / median    ${spread.toFixed(2)} × (goal <= ${SPREAD_GOAL}: ` +
    `${verdict(spread <= SPREAD_GOAL)})`);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
