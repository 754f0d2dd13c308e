#include "shell/bridge.h"

#include <QFile>
#include <QPointer>

#include "platform/linux/qt/handed.h"
#include "shell/asset_scheme.h"
#include "util/json.h"

namespace oskelt {

namespace {

constexpr const char* REFUSED = "invalid invoke key";
constexpr std::size_t HELD_MAX = 256;  // a page that never loads must not grow the queue forever

QString read_resource(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

void Bridge::invoke(const QString& key, int id, const QString& cmd, const QString& args_json, bool bytes) {
  if (!key_matches(key)) return emit answered(id, false, REFUSED);
  InvokeMessage message;
  message.cmd = cmd.toStdString();
  message.bytes_payload = bytes;
  // The answer may come from a pool thread: it is sent to the page on the GUI thread.
  QPointer<Bridge> self(this);
  message.answer = [self, id](Answer answer) {
    post_to(
        self.data(),
        [self, id, answer = std::move(answer)] {
          if (self) emit self->answered(id, answer.ok, QString::fromStdString(answer.text));
        },
        Qt::AutoConnection);
  };
  WaitingCall call{std::move(message), id, args_json.toStdString()};
  if (commands_open_) dispatch(std::move(call));
  else waiting_calls_.push_back(std::move(call));
}

void Bridge::dispatch(WaitingCall call) {
  const QString cmd = QString::fromStdString(call.message.cmd);
  if (!dispatcher_.invoke_with_text(std::move(call.message), call.args_text))
    emit answered(call.id, false, "Command " + cmd + " not found");
}

void Bridge::open_commands() {
  commands_open_ = true;
  for (auto& call : std::exchange(waiting_calls_, {})) dispatch(std::move(call));
}

void Bridge::set_size(const QString& key, int id, double width, double height) {
  if (!key_matches(key)) return emit answered(id, false, REFUSED);
  if (width >= 1 && height >= 1 && width < 100000 && height < 100000)
    resize_(static_cast<int>(width + 0.5), static_cast<int>(height + 0.5));
  emit answered(id, true, "null");
}

void Bridge::page_ready(const QString& key) {
  if (!key_matches(key) || page_ready_) return;
  page_ready_ = true;
  for (const auto& [event, payload] : std::exchange(held_, {})) emit event_emitted(event, payload);
}

void Bridge::deliver_event(const QString& event, const QString& payload_json) {
  if (page_ready_) emit event_emitted(event, payload_json);
  else if (held_.size() < HELD_MAX) held_.emplace_back(event, payload_json);
}

void PageEvents::attach(Bridge* bridge) {
  std::lock_guard lock(mutex_);
  bridge_ = bridge;
}

void PageEvents::emit_event(std::string_view event, const nlohmann::ordered_json& payload) {
  Bridge* bridge;
  {
    std::lock_guard lock(mutex_);
    bridge = bridge_;
  }
  if (!bridge) return;
  const QString name = QString::fromUtf8(event.data(), static_cast<qsizetype>(event.size()));
  const QString text = QString::fromStdString(to_compact(payload));
  post_to(bridge, [bridge, name, text] { bridge->deliver_event(name, text); });
}

QString bridge_script(const std::string& invoke_key) {
  QString script = read_resource(":/shell/injected-bridge.js");
  script.replace("__OSKELT_INVOKE_KEY__", QString::fromStdString(invoke_key));
  // The engine injects the script only into documents whose address matches the header: the
  // bar's own page, never a document of another origin.
  const QString header = QString("// ==UserScript==\n// @include %1://%2/*\n// ==/UserScript==\n").arg(ASSET_SCHEME, ASSET_HOST);
  return header + read_resource(":/qtwebchannel/qwebchannel.js") + "\n" + script;
}

}  // namespace oskelt
