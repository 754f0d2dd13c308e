// Shared set-up of the page tests: serves the real page files from 127.0.0.1 (the script is
// the bundle the build embeds in the program), drives Debian's Chromium and opens the page on a
// test bridge.
'use strict';
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { fixture, NOW } = require('./fixtures');

const ROOT = path.resolve(__dirname, '../..');
const UI_DIR = path.join(ROOT, 'app/ui');
const BUILD = path.resolve(process.env.OSKELT_BUILD || path.join(ROOT, 'build'));
const BUNDLE = path.join(BUILD, 'app/ui/app.js');
const BRIDGE = fs.readFileSync(path.join(__dirname, 'fake-bridge.js'), 'utf8');
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
const FILES = {
  '/index.html': path.join(UI_DIR, 'index.html'),
  '/app.js': BUNDLE,
  '/style.css': path.join(UI_DIR, 'style.css'),
};

function serve() {
  if (!fs.existsSync(BUNDLE)) throw new Error(`the page bundle ${BUNDLE} is missing: build first`);
  const server = http.createServer((req, res) => {
    const name = new URL(req.url, 'http://x').pathname;
    if (!Object.hasOwn(FILES, name)) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'content-type': TYPES[path.extname(name)] + '; charset=utf-8' });
    res.end(fs.readFileSync(FILES[name]));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The browser gets a home of its own, removed with it: its crash reports and caches stay out
// of the user's folders.
async function launchBrowser() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'oskelt-ui-home-'));
  const browser = await chromium.launch({
    env: { ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'), XDG_CACHE_HOME: path.join(home, '.cache') },
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  browser.on('disconnected', () => fs.rmSync(home, { recursive: true, force: true }));
  return browser;
}

// The page's functions and its state S as globals of the page, so that tests call them by name.
const exposePage = (page) => page.evaluate(() => Object.assign(window, window.oskeltPage));

// One browser and one server per test file; every test opens its own context.
function setup(t) {
  const env = {};
  t.before(async () => {
    env.server = await serve();
    env.browser = await launchBrowser();
    env.url = 'http://127.0.0.1:' + env.server.address().port + '/index.html';
  });
  t.after(async () => {
    await env.browser?.close();
    env.server?.close();
  });
  // options: fixture (bridge config), timezoneId, colorScheme, now (ms: installs a paused fake clock),
  // storage (local storage values set before the page loads).
  env.open = async (options = {}) => {
    const context = await env.browser.newContext({
      timezoneId: options.timezoneId || 'Europe/Paris',
      colorScheme: options.colorScheme || 'dark',
      viewport: { width: 780, height: 600 },
      locale: 'fr-FR',
    });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (err) => errors.push(err));
    page.on('dialog', (d) => { errors.push(new Error('dialog: ' + d.message())); d.dismiss(); });
    if (options.now !== undefined) {
      // Paused: timers and animation frames run only when the test moves the clock on. The
      // clock runs between the two calls, so it starts well before the pause: no page is loaded
      // yet, and the fast-forward fires nothing.
      await page.clock.install({ time: options.now - 10 * 60000 });
      await page.clock.pauseAt(options.now);
    }
    await page.addInitScript(({ fixture, storage }) => {
      window.__bridgeConfig = fixture;
      for (const [k, v] of Object.entries(storage || {})) localStorage.setItem(k, v);
    }, { fixture: options.fixture || {}, storage: options.storage });
    await page.addInitScript({ content: BRIDGE });
    await page.goto(env.url);
    await exposePage(page);
    await page.evaluate(() => 0); // let the start-up's promise chain finish
    page.errors = errors;
    page.close = () => context.close();
    return page;
  };
  // The bar as the user meets it: sample data (with over), the fixed clock, the main view shown.
  env.openShown = async (over, options = {}) => {
    const page = await env.open({ fixture: fixture(over), now: NOW, ...options });
    await ui.show(page);
    return page;
  };
  return env;
}

// Lets pending promise chains run (answers of the test bridge are immediate).
const settle = (page) => page.evaluate(() => new Promise((r) => queueMicrotask(r)));

// What the user sees and what the page asked of the native side.
const ui = {
  async show(page, view = 'main') {
    await page.evaluate((v) => __bridge.emit('bar-show', v), view);
    await settle(page);
  },
  groups: (page) => page.$$eval('#body .gh', (els) => els.map((e) => e.textContent)),
  titles: (page) => page.$$eval('#body .row .tt', (els) => els.map((e) => e.textContent)),
  selected: (page) => page.$eval('#body .row.sel .tt', (e) => e.textContent),
  text: (page, selector) => page.$eval(selector, (e) => e.textContent),
  calls: (page, cmd) => page.evaluate((c) => __bridge.callsOf(c), cmd),
  view: (page) => page.evaluate(() => S.view),
  // A picture of the bar for review, as build/ui/<name>.png: the viewport takes the size the page
  // last asked for its window (after the next animation frame). Returns that size.
  async picture(page, name) {
    await page.clock.runFor(20);
    const size = await page.evaluate(() => __bridge.sizes.at(-1));
    await page.setViewportSize({ width: size.width, height: size.height });
    fs.mkdirSync(path.join(BUILD, 'ui'), { recursive: true });
    await page.screenshot({ path: path.join(BUILD, 'ui', name + '.png'), omitBackground: true });
    return size;
  },
};

module.exports = { setup, settle, ui, serve, launchBrowser, exposePage, BUILD };
