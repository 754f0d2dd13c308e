// A private session bus on which the Secret Service hangs: the credential store of a desktop
// that hangs. Every call to it is recorded; by default none is ever answered. Options:
// `answerAfterMs` answers each call that long after it came, with a failure (a store that
// answers late); `held: false` leaves the service's name free (a session without one). The bus
// starts no service of its own: nothing else takes the name.
'use strict';
const dbus = require('dbus-next');
const { privateBus } = require('./private_bus');

const SECRETS = 'org.freedesktop.secrets';

class StalledSecrets {
  static async start({ answerAfterMs = null, held = true } = {}) {
    const s = new StalledSecrets();
    s.privateBus = await privateBus();
    s.address = s.privateBus.address;
    s.calls = [];
    s.answered = 0;
    s.timers = new Set();
    s.bus = dbus.sessionBus({ busAddress: s.address });
    if (!held) {
      await s.bus.getProxyObject('org.freedesktop.DBus', '/org/freedesktop/DBus');  // connected
      return s;
    }
    // Every call this connection receives is one for the service (callers may address it by
    // its unique name).
    s.bus.addMethodHandler((msg) => {
      s.calls.push(`${msg.interface}.${msg.member}`);
      if (answerAfterMs !== null) {
        const timer = setTimeout(() => {
          s.timers.delete(timer);
          s.bus.send(dbus.Message.newError(msg, 'org.freedesktop.DBus.Error.Failed', 'trousseau occupé'));
          s.answered++;
        }, answerAfterMs);
        s.timers.add(timer);
      }
      return true;  // handled: answered later, or never
    });
    await s.bus.requestName(SECRETS, 0);
    return s;
  }

  stop() {
    for (const timer of this.timers) clearTimeout(timer);
    this.bus.disconnect();
    this.privateBus.stop();
  }
}

module.exports = { StalledSecrets };
