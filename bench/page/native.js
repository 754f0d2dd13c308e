// The program's core behind the page's store commands: oskelt-harness with a real SQLite store
// in a folder of its own and the worker loops running (no server is configured, so the sync
// loop only counts what is pending), one JSON line per request and per answer or event. Like the
// program's own bridge, the page hands it the arguments as JSON text and gets the answer as JSON
// text, here over HTTP on 127.0.0.1.
'use strict';
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');
const { BUILD } = require('../../tests/ui/harness');

const PROGRAM = path.join(BUILD, 'tests/support/oskelt-harness');
// The start of an answer line: {"id":7,"ok":<value>} or {"id":7,"err":"<text>"}.
const ANSWER = /^\{"id":(\d+),"(ok|err)":/;

// onEvent(name, payload) gets the core's events.
function startCore(onEvent) {
  if (!fs.existsSync(PROGRAM)) throw new Error(`${PROGRAM} is missing: build first`);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'oskelt-bench-core-'));
  for (const sub of ['config', 'data']) fs.mkdirSync(path.join(dir, sub));
  // The built-in server address points to a closed port of this machine, should a token appear.
  const proc = spawn(PROGRAM, ['--config', path.join(dir, 'config'), '--data', path.join(dir, 'data'),
    '--default-server', 'http://127.0.0.1:9'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const exited = new Promise((resolve) => proc.on('exit', resolve));
  const waiting = new Map();
  let last = 0;
  readline.createInterface({ input: proc.stdout }).on('line', (line) => {
    const head = ANSWER.exec(line);
    if (!head) {
      const message = JSON.parse(line);
      return message.event !== undefined && onEvent(message.event, message.payload);
    }
    const settle = waiting.get(Number(head[1]));
    waiting.delete(Number(head[1]));
    const text = line.slice(head[0].length, -1);
    return settle && settle(head[2] === 'ok' ? { ok: true, text } : { ok: false, text: JSON.parse(text) });
  });
  const callText = (cmd, argsText) => {
    const id = ++last;
    proc.stdin.write(`{"id":${id},"cmd":${JSON.stringify(cmd)},"args":${argsText}}\n`);
    return new Promise((resolve) => waiting.set(id, resolve));
  };
  return {
    // Settles with { ok: true, text: the answer's JSON } or { ok: false, text: the error text }.
    callText,
    // Settles with the answer's value; an error text rejects.
    call: (cmd, args) => callText(cmd, JSON.stringify(args)).then((r) => (r.ok ? JSON.parse(r.text) : Promise.reject(r.text))),
    async stop() {
      proc.stdin.end();
      await exited;
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

// The address to which a page posts a command's argument text, as /<command>; the answer's text
// comes back with status 200, an error text with 500. `core()` is the core answering each call.
function serveCore(core) {
  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', async () => {
      const answer = await core().callText(req.url.slice(1), Buffer.concat(chunks).toString('utf8'));
      // A plain-text POST needs no preflight; the page is served from another port.
      res.writeHead(answer.ok ? 200 : 500, { 'content-type': 'text/plain; charset=utf-8', 'access-control-allow-origin': '*' });
      res.end(answer.text);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((done) => server.close(done)),
  })));
}

module.exports = { startCore, serveCore };
