#include "platform/linux/qt/dbus_notifier.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include "util/identity.h"

namespace oskelt {

namespace {

constexpr int CALL_TIMEOUT_MS = 5000;
const QString SERVICE = QStringLiteral("org.freedesktop.Notifications");
const QString PATH = QStringLiteral("/org/freedesktop/Notifications");

// A reminder's text is plain: where the server would read markup in the body, it is escaped.
bool reads_body_markup(QDBusConnection& bus) {
  QDBusMessage call = QDBusMessage::createMethodCall(SERVICE, PATH, SERVICE, QStringLiteral("GetCapabilities"));
  const QDBusMessage reply = bus.call(call, QDBus::Block, CALL_TIMEOUT_MS);
  return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
         reply.arguments().constFirst().toStringList().contains(QStringLiteral("body-markup"));
}

QString escape_markup(QString text) {
  return text.replace('&', QStringLiteral("&amp;")).replace('<', QStringLiteral("&lt;")).replace('>', QStringLiteral("&gt;"));
}

}  // namespace

Result<bool> DbusNotifier::show(const std::string& title, const std::string& body) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return Error{bus.lastError().message().toStdString()};
  QString text = QString::fromStdString(body);
  if (reads_body_markup(bus)) text = escape_markup(text);
  // The app id names both the icon and the desktop entry, so desktops show and group it as ours.
  const QString app_id = QString::fromLatin1(APP_ID);
  const QVariantMap hints{{QStringLiteral("desktop-entry"), app_id}};
  QDBusMessage call = QDBusMessage::createMethodCall(SERVICE, PATH, SERVICE, QStringLiteral("Notify"));
  // app name, replaces id, icon, summary, body, actions, hints, expiry (-1: the server's default)
  call << QStringLiteral("Oskelt") << 0u << app_id << QString::fromStdString(title) << text << QStringList()
       << hints << -1;
  const QDBusMessage reply = bus.call(call, QDBus::Block, CALL_TIMEOUT_MS);
  if (reply.type() != QDBusMessage::ReplyMessage) return Error{reply.errorMessage().toStdString()};
  return true;
}

}  // namespace oskelt
