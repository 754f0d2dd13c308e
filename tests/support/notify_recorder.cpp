// oskelt-notify-recorder --out FILE [--caps CAP,CAP…]: a notification service for a private
// session bus. It owns org.freedesktop.Notifications, advertises the capabilities given ("body"
// by default), appends one JSON line per Notify call to FILE ({"app":…,"title":…,"body":…,
// "icon":…,"actions":[…],"hints":{name:value…},"timeout":…}), and prints "ready" once the name
// is its own. A test tool, not part of the program.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>

class Recorder : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  Recorder(QString out, QStringList caps) : out_(std::move(out)), caps_(std::move(caps)) {}

 public Q_SLOTS:
  uint Notify(const QString& app, uint replaces_id, const QString& icon, const QString& summary, const QString& body,
              const QStringList& actions, const QVariantMap& hints, int timeout) {
    Q_UNUSED(replaces_id);
    QJsonObject line{{"app", app},
                     {"title", summary},
                     {"body", body},
                     {"icon", icon},
                     {"actions", QJsonArray::fromStringList(actions)},
                     {"hints", QJsonObject::fromVariantMap(hints)},
                     {"timeout", timeout}};
    QFile file(out_);
    if (file.open(QIODevice::Append)) {
      file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + "\n");
    }
    return ++last_id_;
  }
  QStringList GetCapabilities() { return caps_; }
  QString GetServerInformation(QString& vendor, QString& version, QString& spec_version) {
    vendor = QStringLiteral("oskelt tests");
    version = QStringLiteral("1");
    spec_version = QStringLiteral("1.2");
    return QStringLiteral("oskelt-notify-recorder");
  }
  void CloseNotification(uint) {}

 private:
  QString out_;
  QStringList caps_;
  uint last_id_ = 0;
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  const int at = args.indexOf(QStringLiteral("--out"));
  if (at < 0 || at + 1 >= args.size()) {
    std::fprintf(stderr, "usage: oskelt-notify-recorder --out FILE [--caps CAP,CAP...]\n");
    return 2;
  }
  const int caps_at = args.indexOf(QStringLiteral("--caps"));
  const QStringList caps = caps_at >= 0 && caps_at + 1 < args.size() ? args.at(caps_at + 1).split(',')
                                                                     : QStringList{QStringLiteral("body")};
  Recorder recorder(args.at(at + 1), caps);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &recorder,
                          QDBusConnection::ExportAllSlots) ||
      !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
    std::fprintf(stderr, "cannot own org.freedesktop.Notifications: %s\n",
                 qPrintable(bus.lastError().message()));
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}

#include "notify_recorder.moc"
