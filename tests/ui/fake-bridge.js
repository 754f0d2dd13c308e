// Test stand-in for the shell's bridge object (app/native/shell/injected-bridge.js). Injected
// before the page's script; answers invokes from the fixture in window.__bridgeConfig, records
// every call and lets the test push events, drop the focus and hold answers back.
(() => {
  const cfg = window.__bridgeConfig || {};
  const clone = (v) => (v === undefined ? null : JSON.parse(JSON.stringify(v)));
  const listeners = {};
  const focusHandlers = [];
  let lastStamp = 0;
  let nextId = 0;

  const b = (window.__bridge = {
    calls: [],
    sizes: [],
    held: [],
    items: clone(cfg.items || []),
    settingsView: clone(cfg.settingsView),
    status: clone(cfg.status),
    hits: cfg.hits || {},
    icons: cfg.icons || {},
    clipboard: cfg.clipboard || '',
    fail: cfg.fail || {},
    answers: cfg.answers || {}, // fixed answers of other commands, by name
    hold: new Set(cfg.hold || []),
    callsOf: (cmd) => b.calls.filter((c) => c.cmd === cmd).map((c) => c.args),
    // The items asked to be written, in order: item_put's one and each of an items_put's list.
    writes: () => b.calls.flatMap((c) => (c.cmd === 'item_put' ? [c.args] : c.cmd === 'items_put' ? c.args.items : [])),
    emit(event, payload) {
      for (const h of listeners[event] || []) h({ event, payload });
    },
    focus(value) {
      for (const h of focusHandlers) h({ payload: value });
    },
    // Answers the i-th held call now (with the fixture's answer unless one is given).
    release(i, value) {
      const call = b.held[i];
      try {
        call.resolve(value === undefined ? answer(call.cmd, call.args) : value);
      } catch (err) {
        call.reject(String(err));
      }
    },
  });

  // As the store: a write whose base is not the stored row's updated_at (or that names a base for
  // an item there is none of) writes nothing and answers the stored item as a conflict.
  function putItem({ kind, id, data, deleted, base }) {
    const i = id == null ? -1 : b.items.findIndex((it) => it.kind === kind && it.id === id);
    if (base != null && (i < 0 || b.items[i].updated_at !== base)) return { conflict: i < 0 ? null : b.items[i] };
    const item = { kind, id: id ?? 'id-' + ++nextId, data, updated_at: Math.max(Date.now(), lastStamp + 1), deleted: !!deleted };
    lastStamp = item.updated_at;
    if (i >= 0) b.items[i] = item;
    else b.items.push(item);
    return item;
  }

  // One transaction: each element written as item_put writes it (and refused as it would be),
  // all of them or none.
  function putItems({ items }) {
    const before = { items: b.items.slice(), lastStamp, nextId };
    const undo = () => {
      b.items.length = 0;
      for (const it of before.items) b.items.push(it);
      ({ lastStamp, nextId } = before);
    };
    try {
      const answers = items.map((w) => answer('item_put', w));
      const conflicts = answers.flatMap((a, index) => (Object.hasOwn(a, 'conflict') ? [{ index, item: a.conflict }] : []));
      if (!conflicts.length) return answers;
      undo();
      return { conflicts };
    } catch (err) {
      undo();
      throw err;
    }
  }

  function answer(cmd, args) {
    if (Object.hasOwn(b.fail, cmd)) throw b.fail[cmd];
    if (Object.hasOwn(b.answers, cmd)) return b.answers[cmd];
    switch (cmd) {
      case 'get_settings': return b.settingsView;
      case 'save_settings':
        b.settingsView = { ...b.settingsView, settings: args.settings, autostart: args.autostart };
        return null;
      case 'sync_status': return b.status;
      case 'items_list':
        return b.items.filter((it) => it.kind === args.kind && !it.deleted).sort((x, y) => y.updated_at - x.updated_at);
      case 'item_put': return putItem(args);
      case 'items_put': return putItems(args);
      case 'search_files': return b.hits[args.query] || [];
      case 'file_icon': return b.icons[args.path] ?? null;
      case 'read_clipboard': return b.clipboard;
      default: return null;
    }
  }

  class LogicalSize {
    constructor(width, height) {
      this.width = width;
      this.height = height;
    }
  }

  window.oskelt = {
    invoke(cmd, args) {
      b.calls.push({ cmd, args: clone(args) });
      if (b.hold.has(cmd)) return new Promise((resolve, reject) => b.held.push({ cmd, args, resolve, reject }));
      try {
        return Promise.resolve(clone(answer(cmd, args)));
      } catch (err) {
        return Promise.reject(String(err));
      }
    },
    listen(event, handler) {
      (listeners[event] ||= []).push(handler);
      return Promise.resolve(() => {});
    },
    currentWindow() {
      return {
        setSize(size) {
          b.sizes.push({ width: size.width, height: size.height, logical: size instanceof LogicalSize });
          return Promise.resolve();
        },
        onFocusChanged(handler) {
          focusHandlers.push(handler);
          return Promise.resolve(() => {});
        },
      };
    },
    LogicalSize,
  };
})();
