// A minimal StatusNotifierWatcher on the session bus: with it Qt shows the tray icon over
// D-Bus (StatusNotifierItem + com.canonical.dbusmenu), which the tests can read and click
// as a desktop panel would.
'use strict';
const dbus = require('dbus-next');

const { Interface } = dbus.interface;

class Watcher extends Interface {
  constructor() {
    super('org.kde.StatusNotifierWatcher');
    this.items = [];
    this.waiters = [];
  }
  RegisterStatusNotifierItem(service) {
    this.items.push(service);
    this.StatusNotifierItemRegistered(service);
    for (const w of this.waiters.splice(0)) w(service);
  }
  RegisterStatusNotifierHost() {}
  get RegisteredStatusNotifierItems() {
    return this.items;
  }
  get IsStatusNotifierHostRegistered() {
    return true;
  }
  get ProtocolVersion() {
    return 0;
  }
  StatusNotifierItemRegistered(service) {
    return service;
  }
  StatusNotifierHostRegistered() {}
}

Watcher.configureMembers({
  methods: {
    RegisterStatusNotifierItem: { inSignature: 's', outSignature: '' },
    RegisterStatusNotifierHost: { inSignature: 's', outSignature: '' },
  },
  properties: {
    RegisteredStatusNotifierItems: { signature: 'as', access: 'read' },
    IsStatusNotifierHostRegistered: { signature: 'b', access: 'read' },
    ProtocolVersion: { signature: 'i', access: 'read' },
  },
  signals: {
    StatusNotifierItemRegistered: { signature: 's' },
    StatusNotifierHostRegistered: { signature: '' },
  },
});

class TrayHost {
  static async start() {
    const host = new TrayHost();
    host.bus = dbus.sessionBus();
    host.watcher = new Watcher();
    host.bus.export('/StatusNotifierWatcher', host.watcher);
    await host.bus.requestName('org.kde.StatusNotifierWatcher', 0);
    return host;
  }

  // The tray item that a process registered.
  async item(pid, limit = 10000) {
    const end = Date.now() + limit;
    for (;;) {
      for (const service of this.watcher.items)
        if ((await this.pidOf(service)) === pid) return TrayItem.open(this.bus, service);
      if (Date.now() > end) throw new Error(`no tray item from process ${pid}`);
      await new Promise((r) => {
        this.watcher.waiters.push(r);
        setTimeout(r, 100);
      });
    }
  }

  async pidOf(service) {
    if (!this.daemon) {
      const obj = await this.bus.getProxyObject('org.freedesktop.DBus', '/org/freedesktop/DBus');
      this.daemon = obj.getInterface('org.freedesktop.DBus');
    }
    try {
      return await this.daemon.GetConnectionUnixProcessID(service);
    } catch {
      return -1;  // gone
    }
  }

  stop() {
    this.bus.disconnect();
  }
}

class TrayItem {
  static async open(bus, service) {
    const item = new TrayItem();
    const obj = await bus.getProxyObject(service, '/StatusNotifierItem');
    item.sni = obj.getInterface('org.kde.StatusNotifierItem');
    item.props = obj.getInterface('org.freedesktop.DBus.Properties');
    const menuPath = (await item.props.Get('org.kde.StatusNotifierItem', 'Menu')).value;
    item.menu = (await bus.getProxyObject(service, menuPath)).getInterface('com.canonical.dbusmenu');
    return item;
  }

  async property(name) {
    return (await this.props.Get('org.kde.StatusNotifierItem', name)).value;
  }

  // A left click on the icon.
  activate() {
    return this.sni.Activate(0, 0);
  }

  // The menu's entries in order: { id, label, separator }.
  async entries() {
    const [, layout] = await this.menu.GetLayout(0, -1, []);
    const children = layout[2].map((v) => v.value);
    return children.map(([id, props]) => ({
      id,
      label: props.label ? props.label.value : '',
      separator: props.type ? props.type.value === 'separator' : false,
      enabled: props.enabled ? props.enabled.value : true,
    }));
  }

  async click(label) {
    const entry = (await this.entries()).find((e) => e.label === label);
    if (!entry) throw new Error(`no tray menu entry "${label}"`);
    await this.menu.Event(entry.id, 'clicked', new dbus.Variant('i', 0), 0);
  }
}

module.exports = { TrayHost };
