#pragma once
// Global shortcuts through the desktop portal's GlobalShortcuts interface on the session bus,
// for Wayland sessions, where an X11 grab sees only the keys typed into X11 windows. Make it on
// the GUI thread once the QCoreApplication exists; registrations move to that thread.
//
// A registration opens a portal session and binds the one shortcut "show-bar" with the hotkey as
// its preferred trigger (the desktop may ask the user, who may choose another). What the portal
// answers later, a refusal included, comes back through the failure handler, on the GUI thread.

#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <string>

#include "platform/global_shortcuts.h"

namespace oskelt {

class PortalShortcuts final : public QObject, public GlobalShortcuts {
  Q_OBJECT

 public:
  using Handler = std::function<bool(bool pressed)>;
  using Failure = std::function<void(const std::string& reason)>;
  PortalShortcuts(Handler handler, Failure failure);
  ~PortalShortcuts() override;

  void unregister_all() override;
  // Fails at once when the session bus offers no GlobalShortcuts portal.
  Result<bool> register_shortcut(const Shortcut& shortcut) override;

 private slots:
  void on_response(uint response, const QVariantMap& results);
  void on_activated(const QDBusMessage& signal);
  void on_deactivated(const QDBusMessage& signal);

 private:
  bool portal_offered();
  bool is_ours(const QDBusMessage& signal) const;
  Result<bool> register_on_gui_thread(const Shortcut& shortcut);
  void close_session();
  // Calls a portal method that answers through a Request object: listens to that object's
  // Response first, then calls. Fails with the bus's reason.
  Result<bool> request(const QString& method, const QList<QVariant>& arguments, const QString& token);
  void forget_request();

  Handler handler_;
  Failure failure_;
  std::optional<bool> offered_;  // asked once per run
  Shortcut shortcut_;
  QString session_;       // the open session's object path, empty when none
  QString request_path_;  // the request whose Response is awaited, empty when none
  bool binding_ = false;  // the awaited Response is BindShortcuts' (else CreateSession's)
  unsigned serial_ = 0;
};

}  // namespace oskelt
