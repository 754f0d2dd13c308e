// The page's native bridge: installed before the page's own script, it is the page's only way
// to the native side. Every call carries the invoke key drawn at start; the shell refuses any
// call without it. The key stays inside this closure.
(() => {
  const KEY = "__OSKELT_INVOKE_KEY__";
  let nextId = 1;
  const pending = new Map();
  const listeners = new Map();
  const focusHandlers = new Set();
  let open = null; // the native object, once the channel is set up

  const channel = new Promise((resolve) => {
    new QWebChannel(qt.webChannelTransport, (ch) => {
      const bridge = ch.objects.bridge;
      bridge.answered.connect((id, ok, text) => {
        const call = pending.get(id);
        if (!call) return;
        pending.delete(id);
        if (ok) call.resolve(JSON.parse(text));
        else call.reject(text);
      });
      bridge.event_emitted.connect((event, payload) => {
        const value = JSON.parse(payload);
        for (const handler of [...(listeners.get(event) || [])]) handler({ event, payload: value });
      });
      bridge.focus_changed.connect((focused) => {
        for (const handler of [...focusHandlers]) handler({ payload: focused });
      });
      open = bridge;
      resolve(bridge);
      // Events held by the shell are sent once the page's own script has run and listened.
      const ready = () => bridge.page_ready(KEY);
      if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", ready, { once: true });
      else ready();
    });
  });

  function sent(bridge, send) {
    return new Promise((resolve, reject) => {
      const id = nextId++;
      pending.set(id, { resolve, reject });
      send(bridge, id);
    });
  }

  // Once the channel is open a call leaves at once, not after the task that made it: a search
  // asked before a redraw runs beside that redraw.
  function call(send) {
    return open ? sent(open, send) : channel.then((bridge) => sent(bridge, send));
  }

  // Always a promise: arguments that cannot be written as JSON (too deep, BigInt, a cycle)
  // reject it, as the native side rejects an argument text it cannot read.
  function invoke(cmd, args) {
    try {
      const name = String(cmd);
      const bytes = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
      const text = bytes || args === undefined ? "{}" : JSON.stringify(args);
      if (typeof text !== "string") throw new TypeError("not a JSON value");
      return call((bridge, id) => bridge.invoke(KEY, id, name, text, bytes));
    } catch (e) {
      return Promise.reject(`unreadable args for command \`${typeof cmd === "string" ? cmd : "?"}\`: ${e && e.message}`);
    }
  }

  function listen(event, handler) {
    if (!listeners.has(event)) listeners.set(event, new Set());
    const entry = (e) => handler(e);
    listeners.get(event).add(entry);
    return Promise.resolve(() => listeners.get(event).delete(entry));
  }

  class LogicalSize {
    constructor(width, height) {
      this.type = "Logical";
      this.width = width;
      this.height = height;
    }
  }

  const current = Object.freeze({
    setSize(size) {
      return call((bridge, id) => bridge.set_size(KEY, id, Number(size.width), Number(size.height)));
    },
    onFocusChanged(handler) {
      const entry = (e) => handler(e);
      focusHandlers.add(entry);
      return Promise.resolve(() => focusHandlers.delete(entry));
    },
  });

  // The bar is never zoomed: Ctrl + wheel (and a touchpad's pinch, which arrives as one) would
  // scale the page inside its fixed window.
  window.addEventListener("wheel", (e) => {
    if (e.ctrlKey) e.preventDefault();
  }, { capture: true, passive: false });

  Object.defineProperty(window, "oskelt", {
    value: Object.freeze({ invoke, listen, currentWindow: () => current, LogicalSize }),
    writable: false,
    configurable: false,
  });
})();
