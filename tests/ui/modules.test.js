// The page's modules import one another in one direction: no module reaches, directly or
// through others, a module that imports it back. The graph is the bundler's own (esbuild's
// metafile, every module of app/ui/src an entry), so it holds exactly the imports the build
// follows. No browser is needed.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const UI_DIR = path.resolve(__dirname, '../../app/ui');
const esbuild = require(path.join(UI_DIR, 'node_modules/esbuild'));

function importGraph() {
  const modules = fs.readdirSync(path.join(UI_DIR, 'src')).filter((f) => f.endsWith('.js')).map((f) => 'src/' + f);
  const { metafile } = esbuild.buildSync({
    absWorkingDir: UI_DIR, entryPoints: modules, bundle: true, write: false, outdir: 'out',
    metafile: true, logLevel: 'silent',
  });
  const graph = new Map();
  for (const [file, input] of Object.entries(metafile.inputs)) {
    graph.set(file, input.imports.filter((i) => !i.external).map((i) => i.path));
  }
  return graph;
}

// The strongly connected components of the graph (Tarjan), those of more than one module or of a
// module that imports itself: each is a circle.
function circles(graph) {
  const index = new Map();
  const low = new Map();
  const stack = [];
  const onStack = new Set();
  const found = [];
  let next = 0;
  const visit = (v) => {
    index.set(v, next);
    low.set(v, next++);
    stack.push(v);
    onStack.add(v);
    for (const w of graph.get(v) || []) {
      if (!index.has(w)) {
        visit(w);
        low.set(v, Math.min(low.get(v), low.get(w)));
      } else if (onStack.has(w)) {
        low.set(v, Math.min(low.get(v), index.get(w)));
      }
    }
    if (low.get(v) !== index.get(v)) return;
    const part = [];
    let w;
    do {
      w = stack.pop();
      onStack.delete(w);
      part.push(w);
    } while (w !== v);
    if (part.length > 1 || (graph.get(v) || []).includes(v)) found.push(part.sort());
  };
  for (const v of graph.keys()) if (!index.has(v)) visit(v);
  return found;
}

// One way round a circle, from its first module back to it, for the message.
function roundTrip(graph, part) {
  const inPart = new Set(part);
  const start = part[0];
  const from = new Map([[start, null]]);
  const queue = [start];
  while (queue.length) {
    const v = queue.shift();
    for (const w of graph.get(v) || []) {
      if (w === start) {
        const way = [start];
        for (let u = v; u !== start; u = from.get(u)) way.splice(1, 0, u);
        return [...way, start].map((f) => path.basename(f)).join(' → ');
      }
      if (inPart.has(w) && !from.has(w)) {
        from.set(w, v);
        queue.push(w);
      }
    }
  }
  return part.join(', ');
}

test('no module of the page imports, directly or not, a module that imports it back', () => {
  const graph = importGraph();
  assert.ok(graph.size > 1, 'the graph holds the page\'s modules');
  const found = circles(graph).map((part) =>
    part.length + ' modules (' + part.map((f) => path.basename(f)).join(', ') + '), e.g. ' + roundTrip(graph, part));
  assert.deepEqual(found, [], 'import circles:\n' + found.join('\n'));
});
