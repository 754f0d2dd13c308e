#include "platform/linux/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/linux/qt/gui_thread.h"

namespace oskelt {

namespace {

constexpr const char* NO_APPLICATION = "clipboard unavailable: no GUI application";

// Runs `work` on the GUI thread and answers its result.
template <class Work>
auto on_app_thread(Work work) -> decltype(work()) {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return Error{NO_APPLICATION};
  return on_gui_thread(app, std::move(work));
}

}  // namespace

Result<bool> QtClipboard::write_text(const std::string& text) {
  return on_app_thread([&]() -> Result<bool> {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return Error{NO_APPLICATION};
    clipboard->setText(QString::fromStdString(text));
    return true;
  });
}

Result<std::string> QtClipboard::read_text() {
  return on_app_thread([]() -> Result<std::string> {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return Error{NO_APPLICATION};
    const QMimeData* data = clipboard->mimeData();
    if (!data || !data->hasText()) return Error{"the clipboard holds no text"};
    return data->text().toStdString();
  });
}

}  // namespace oskelt
