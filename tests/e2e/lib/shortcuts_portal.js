// A private session bus with a stand-in for the desktop portal's GlobalShortcuts interface, as a
// Wayland desktop offers it, or with no portal at all (`offered: false`). It records the calls,
// answers each request at once (bindings with `bindResponse`: 0 granted, 1 refused by the user),
// and can press the bound shortcut.
'use strict';
const dbus = require('dbus-next');
const { privateBus } = require('./private_bus');

const { Message, Variant } = dbus;
const SERVICE = 'org.freedesktop.portal.Desktop';
const PATH = '/org/freedesktop/portal/desktop';
const SHORTCUTS = 'org.freedesktop.portal.GlobalShortcuts';

class ShortcutsPortal {
  static async start({ offered = true } = {}) {
    const p = new ShortcutsPortal();
    p.privateBus = await privateBus();
    p.address = p.privateBus.address;
    p.calls = [];
    p.bindResponse = 0;
    p.sessions = [];
    if (!offered) return p;
    p.bus = dbus.sessionBus({ busAddress: p.address });
    p.bus.addMethodHandler((msg) => p.answer(msg));
    await p.bus.requestName(SERVICE, 0);
    return p;
  }

  // The Request object's path the portal gives a caller for a handle token.
  static requestPath(sender, token) {
    return `${PATH}/request/${sender.replace(/^:/, '').replace(/\./g, '_')}/${token}`;
  }

  answer(msg) {
    const reply = (signature = '', body = []) => this.bus.send(Message.newMethodReturn(msg, signature, body));
    this.calls.push({ member: `${msg.interface}.${msg.member}`, body: msg.body });
    if (msg.interface === 'org.freedesktop.DBus.Properties' && msg.member === 'Get' && msg.body[0] === SHORTCUTS) {
      reply('v', [new Variant('u', 1)]);
    } else if (msg.interface === SHORTCUTS && (msg.member === 'CreateSession' || msg.member === 'BindShortcuts')) {
      const options = msg.body[msg.body.length - 1];
      const token = options.handle_token.value;
      const request = ShortcutsPortal.requestPath(msg.sender, token);
      reply('o', [request]);
      const results = {};
      if (msg.member === 'CreateSession') {
        const session = `${PATH}/session/${msg.sender.replace(/^:/, '').replace(/\./g, '_')}/${options.session_handle_token.value}`;
        this.sessions.push(session);
        results.session_handle = new Variant('s', session);
      }
      this.bus.send(Message.newSignal(request, 'org.freedesktop.portal.Request', 'Response', 'ua{sv}', [msg.member === 'BindShortcuts' ? this.bindResponse : 0, results]));
    } else if (msg.interface === 'org.freedesktop.portal.Session' && msg.member === 'Close') {
      reply();
    } else {
      return false;
    }
    return true;
  }

  // The bindings asked for, in order: { session, id, description, trigger }.
  bindings() {
    return this.calls
      .filter((c) => c.member === `${SHORTCUTS}.BindShortcuts`)
      .map((c) => {
        const [session, shortcuts] = c.body;
        const [id, props] = shortcuts[0];
        return { session, id, description: props.description.value, trigger: props.preferred_trigger.value };
      });
  }

  // The desktop reports the shortcut pressed, then let go.
  press(session, id = 'show-bar') {
    const body = [session, id, 0n, {}];
    this.bus.send(Message.newSignal(PATH, SHORTCUTS, 'Activated', 'osta{sv}', body));
    this.bus.send(Message.newSignal(PATH, SHORTCUTS, 'Deactivated', 'osta{sv}', body));
  }

  stop() {
    if (this.bus) this.bus.disconnect();
    this.privateBus.stop();
  }
}

module.exports = { ShortcutsPortal };
