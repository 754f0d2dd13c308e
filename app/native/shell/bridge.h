#pragma once
// The native end of the page's bridge (injected-bridge.js), published to the page over QWebChannel.
// Lives on the GUI thread. Every call must carry the invoke key drawn at start; a call
// without it is refused before it reaches the dispatcher. Calls that come before the set-up
// step has ended wait for it (it may run local event loops, the credential store's); events
// that come before the page has run its script are held and sent once it says it is ready.

#include <QObject>
#include <QString>

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "commands/dispatcher.h"
#include "platform/events.h"

namespace oskelt {

class Bridge final : public QObject {
  Q_OBJECT

 public:
  // `resize` sets the bar window's size in logical pixels.
  Bridge(std::string invoke_key, Dispatcher& dispatcher, std::function<void(int, int)> resize)
      : key_(std::move(invoke_key)), dispatcher_(dispatcher), resize_(std::move(resize)) {}

  const std::string& invoke_key() const { return key_; }

  // GUI thread: sends the event to the page, or holds it until the page is ready.
  void deliver_event(const QString& event, const QString& payload_json);
  // The page is being loaded again: hold events until it is ready anew.
  void page_reset() { page_ready_ = false; }
  // The set-up step has ended: the calls held until now run, in their order.
  void open_commands();

  Q_INVOKABLE void invoke(const QString& key, int id, const QString& cmd, const QString& args_json, bool bytes);
  Q_INVOKABLE void set_size(const QString& key, int id, double width, double height);
  Q_INVOKABLE void page_ready(const QString& key);

 signals:
  void answered(int id, bool ok, const QString& text);
  void event_emitted(const QString& event, const QString& payload_json);
  void focus_changed(bool focused);

 private:
  bool key_matches(const QString& key) const { return key.toStdString() == key_; }
  struct WaitingCall {
    InvokeMessage message;
    int id;
    std::string args_text;
  };
  void dispatch(WaitingCall call);

  const std::string key_;
  Dispatcher& dispatcher_;
  std::function<void(int, int)> resize_;
  bool page_ready_ = false;
  std::vector<std::pair<QString, QString>> held_;
  bool commands_open_ = false;
  std::vector<WaitingCall> waiting_calls_;
};

// The core's EventSink: callable from any thread, delivers on the bridge's (GUI) thread.
class PageEvents final : public EventSink {
 public:
  void attach(Bridge* bridge);
  void emit_event(std::string_view event, const nlohmann::ordered_json& payload) override;

 private:
  std::mutex mutex_;
  Bridge* bridge_ = nullptr;  // lives until the process ends
};

// The bridge script with the invoke key in it, preceded by Qt's own qwebchannel.js.
QString bridge_script(const std::string& invoke_key);

}  // namespace oskelt
