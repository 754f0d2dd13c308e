// A private session bus on which the Secret Service hangs: the credential store of a desktop
// that hangs. Every call to it is recorded; by default none is ever answered. Options:
// `answerAfterMs` answers each call that long after it came, with a failure (a store that
// answers late); `held: false` leaves the service's name free (a session without one). The bus
// starts no service of its own: nothing else takes the name.
'use strict';
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const dbus = require('dbus-next');

const SECRETS = 'org.freedesktop.secrets';

const CONFIG = `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`;

class StalledSecrets {
  static async start({ answerAfterMs = null, held = true } = {}) {
    const s = new StalledSecrets();
    s.dir = fs.mkdtempSync(path.join(os.tmpdir(), 'oskelt-bus-'));
    fs.writeFileSync(path.join(s.dir, 'bus.conf'), CONFIG);
    s.daemon = spawn('dbus-daemon', [`--config-file=${path.join(s.dir, 'bus.conf')}`, '--nofork', '--nopidfile',
      '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'] });
    s.address = await new Promise((resolve, reject) => {
      let out = '';
      s.daemon.stdout.on('data', (d) => {
        out += d;
        if (out.includes('\n')) resolve(out.split('\n')[0].trim());
      });
      s.daemon.on('exit', (code) => reject(new Error(`dbus-daemon ended with ${code}`)));
    });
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
    this.daemon.kill();
    fs.rmSync(this.dir, { recursive: true, force: true });
  }
}

module.exports = { StalledSecrets };
