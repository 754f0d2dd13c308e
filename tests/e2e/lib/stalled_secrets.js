// A private session bus on which the Secret Service never answers: the credential store of a
// desktop that hangs. Every call to it is recorded and left without a reply.
'use strict';
const { spawn } = require('node:child_process');
const dbus = require('dbus-next');

const SECRETS = 'org.freedesktop.secrets';

class StalledSecrets {
  static async start() {
    const s = new StalledSecrets();
    s.daemon = spawn('dbus-daemon', ['--session', '--nofork', '--nopidfile', '--print-address=1'], {
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    s.address = await new Promise((resolve, reject) => {
      let out = '';
      s.daemon.stdout.on('data', (d) => {
        out += d;
        if (out.includes('\n')) resolve(out.split('\n')[0].trim());
      });
      s.daemon.on('exit', (code) => reject(new Error(`dbus-daemon ended with ${code}`)));
    });
    s.calls = [];
    s.bus = dbus.sessionBus({ busAddress: s.address });
    // Every call this connection receives is one for the service (callers may address it by
    // its unique name).
    s.bus.addMethodHandler((msg) => {
      s.calls.push(`${msg.interface}.${msg.member}`);
      return true;  // handled: no reply, ever
    });
    await s.bus.requestName(SECRETS, 0);
    return s;
  }

  stop() {
    this.bus.disconnect();
    this.daemon.kill();
  }
}

module.exports = { StalledSecrets };
