// CPU time spent by the browser's page processes, read from /proc: unlike the wall-clock times,
// it does not grow when the machine is busy with other work.
'use strict';
const fs = require('node:fs');

const TICK_MS = 10; // the kernel's clock tick (USER_HZ 100)

function statFields(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  } catch {
    return null; // the process ended meanwhile
  }
}

// The renderer processes started, through any depth of children, by the process `root`.
function renderers(root) {
  const parentOf = new Map();
  for (const name of fs.readdirSync('/proc')) {
    const fields = /^\d+$/.test(name) && statFields(name);
    if (fields) parentOf.set(Number(name), Number(fields[1]));
  }
  const below = (pid) => {
    for (let p = parentOf.get(pid); p; p = parentOf.get(p)) if (p === root) return true;
    return false;
  };
  return [...parentOf.keys()].filter((pid) => below(pid) && readCmdline(pid).includes('--type=renderer'));
}

function readCmdline(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
  } catch {
    return '';
  }
}

// User and system time of the processes, in ms.
function cpuMs(pids) {
  let ticks = 0;
  for (const pid of pids) {
    const fields = statFields(pid);
    if (fields) ticks += Number(fields[11]) + Number(fields[12]);
  }
  return ticks * TICK_MS;
}

module.exports = { renderers, cpuMs };
