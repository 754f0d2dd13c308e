#include "platform/linux/qt/portal_shortcuts.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>

#include "platform/linux/qt/gui_thread.h"
#include "platform/linux/xkb_key_names.h"

namespace {

// One entry of BindShortcuts' a(sa{sv}): the shortcut's id and its properties.
struct PortalShortcut {
  QString id;
  QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& out, const PortalShortcut& s) {
  out.beginStructure();
  out << s.id << s.properties;
  out.endStructure();
  return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, PortalShortcut& s) {
  in.beginStructure();
  in >> s.id >> s.properties;
  in.endStructure();
  return in;
}

}  // namespace

Q_DECLARE_METATYPE(PortalShortcut)

namespace oskelt {

namespace {

const QString SERVICE = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PATH = QStringLiteral("/org/freedesktop/portal/desktop");
const QString INTERFACE = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString SHORTCUT_ID = QStringLiteral("show-bar");
// The portal may be started on demand by the bus: its first answer can take a moment.
constexpr int PORTAL_CALL_TIMEOUT_MS = 3000;

constexpr const char* NO_PORTAL =
    "ce bureau n’offre pas de raccourci global ; un raccourci des paramètres du bureau qui lance "
    "« oskelt » affiche la barre";

// The trigger in the portal's own notation: "CTRL+ALT+k", "LOGO+Return".
QString preferred_trigger(const Shortcut& s) {
  QString trigger;
  for (auto [on, name] : {std::pair{s.ctrl, "CTRL+"}, {s.alt, "ALT+"}, {s.shift, "SHIFT+"}, {s.super, "LOGO+"}})
    if (on) trigger += QLatin1String(name);
  const std::optional<XkbKey> key = xkb_key(s.key);
  const std::string_view symbol = key ? key->symbol : std::string_view(s.key);
  return trigger + QString::fromUtf8(symbol.data(), static_cast<qsizetype>(symbol.size()));
}

// Where the portal puts the Request object of a call made with this token.
QString request_path_for(const QDBusConnection& bus, const QString& token) {
  QString sender = bus.baseService();
  sender.remove(0, sender.startsWith(':') ? 1 : 0).replace('.', '_');
  return PATH + QStringLiteral("/request/") + sender + '/' + token;
}

// An object path the portal may send as a string or as a path.
QString path_of(const QVariant& value) {
  if (value.metaType() == QMetaType::fromType<QDBusObjectPath>()) return value.value<QDBusObjectPath>().path();
  return value.toString();
}

}  // namespace

PortalShortcuts::PortalShortcuts(Handler handler, Failure failure)
    : handler_(std::move(handler)), failure_(std::move(failure)) {
  qDBusRegisterMetaType<PortalShortcut>();
  qDBusRegisterMetaType<QList<PortalShortcut>>();
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.connect(SERVICE, PATH, INTERFACE, QStringLiteral("Activated"), this, SLOT(on_activated(QDBusMessage)));
  bus.connect(SERVICE, PATH, INTERFACE, QStringLiteral("Deactivated"), this, SLOT(on_deactivated(QDBusMessage)));
}

PortalShortcuts::~PortalShortcuts() = default;

void PortalShortcuts::unregister_all() {
  (void)on_gui_thread(this, [this]() -> Result<bool> {
    close_session();
    return true;
  });
}

Result<bool> PortalShortcuts::register_shortcut(const Shortcut& shortcut) {
  return on_gui_thread(this, [&] { return register_on_gui_thread(shortcut); });
}

bool PortalShortcuts::portal_offered() {
  if (offered_) return *offered_;
  QDBusMessage get = QDBusMessage::createMethodCall(SERVICE, PATH, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  get << INTERFACE << QStringLiteral("version");
  const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, PORTAL_CALL_TIMEOUT_MS);
  offered_ = reply.type() == QDBusMessage::ReplyMessage;
  return *offered_;
}

Result<bool> PortalShortcuts::register_on_gui_thread(const Shortcut& shortcut) {
  close_session();
  if (!portal_offered()) return Error{NO_PORTAL};
  shortcut_ = shortcut;
  binding_ = false;
  const QString token = QStringLiteral("oskelt%1").arg(++serial_);
  QVariantMap options{{QStringLiteral("handle_token"), token}, {QStringLiteral("session_handle_token"), token}};
  return request(QStringLiteral("CreateSession"), {options}, token);
}

Result<bool> PortalShortcuts::request(const QString& method, const QList<QVariant>& arguments, const QString& token) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  forget_request();
  request_path_ = request_path_for(bus, token);
  bus.connect(SERVICE, request_path_, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
              this, SLOT(on_response(uint, QVariantMap)));
  QDBusMessage call = QDBusMessage::createMethodCall(SERVICE, PATH, INTERFACE, method);
  call.setArguments(arguments);
  const QDBusMessage reply = bus.call(call, QDBus::Block, PORTAL_CALL_TIMEOUT_MS);
  if (reply.type() != QDBusMessage::ReplyMessage) {
    forget_request();
    return Error{"le portail des raccourcis a répondu : " + reply.errorMessage().toStdString()};
  }
  return true;
}

void PortalShortcuts::forget_request() {
  if (request_path_.isEmpty()) return;
  QDBusConnection::sessionBus().disconnect(SERVICE, request_path_, QStringLiteral("org.freedesktop.portal.Request"),
                                           QStringLiteral("Response"), this, SLOT(on_response(uint, QVariantMap)));
  request_path_.clear();
}

void PortalShortcuts::close_session() {
  forget_request();
  if (session_.isEmpty()) return;
  QDBusMessage close =
      QDBusMessage::createMethodCall(SERVICE, session_, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close"));
  QDBusConnection::sessionBus().send(close);
  session_.clear();
}

void PortalShortcuts::on_response(uint response, const QVariantMap& results) {
  forget_request();
  if (response != 0) {
    close_session();
    failure_(binding_ ? "raccourci refusé sur le bureau" : "le portail des raccourcis a refusé la session");
    return;
  }
  if (binding_) return;
  session_ = path_of(results.value(QStringLiteral("session_handle")));
  binding_ = true;
  const QString token = QStringLiteral("oskelt%1").arg(++serial_);
  const QString description =
      QStringLiteral("Afficher ou masquer la barre (%1)").arg(QString::fromStdString(shortcut_text(shortcut_)));
  const QList<PortalShortcut> shortcuts{
      {SHORTCUT_ID,
       {{QStringLiteral("description"), description}, {QStringLiteral("preferred_trigger"), preferred_trigger(shortcut_)}}}};
  const QVariantMap options{{QStringLiteral("handle_token"), token}};
  auto bound = request(QStringLiteral("BindShortcuts"),
                       {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(shortcuts), QString(), options},
                       token);
  if (!bound) failure_(bound.error());
}

void PortalShortcuts::on_activated(const QDBusMessage& signal) {
  if (is_ours(signal)) handler_(true);
}

void PortalShortcuts::on_deactivated(const QDBusMessage& signal) {
  if (is_ours(signal)) handler_(false);
}

// Activated and Deactivated carry the session, then the shortcut's id.
bool PortalShortcuts::is_ours(const QDBusMessage& signal) const {
  const QList<QVariant> args = signal.arguments();
  return args.size() >= 2 && !session_.isEmpty() && path_of(args[0]) == session_ && args[1].toString() == SHORTCUT_ID;
}

}  // namespace oskelt
