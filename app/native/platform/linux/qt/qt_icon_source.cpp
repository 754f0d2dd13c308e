#include "platform/linux/qt/qt_icon_source.h"

#include <gio/gdesktopappinfo.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QThread>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>

namespace oskelt {

namespace {

constexpr int kSize = 64;
constexpr auto kGuiWait = std::chrono::seconds(5);
constexpr std::string_view kAppsFolder = "shell:AppsFolder\\";

QIcon app_icon(const std::string& id) {
  GDesktopAppInfo* info = g_desktop_app_info_new(id.c_str());
  if (!info) return {};
  QIcon out;
  GIcon* icon = g_app_info_get_icon(G_APP_INFO(info));
  if (icon && G_IS_THEMED_ICON(icon)) {
    for (const gchar* const* name = g_themed_icon_get_names(G_THEMED_ICON(icon)); *name && out.isNull(); ++name)
      out = QIcon::fromTheme(QString::fromUtf8(*name));
  } else if (icon && G_IS_FILE_ICON(icon)) {
    if (char* file = g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon)))) {
      if (QFileInfo::exists(QString::fromUtf8(file))) out = QIcon(QString::fromUtf8(file));
      g_free(file);
    }
  }
  g_object_unref(info);
  return out;
}

QIcon path_icon(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return {};
  const QMimeType mime = QMimeDatabase().mimeTypeForFile(info);
  QIcon icon = QIcon::fromTheme(mime.iconName());
  return icon.isNull() ? QIcon::fromTheme(mime.genericIconName()) : icon;
}

// On the GUI thread only.
std::optional<IconBitmap> render(const std::string& path) {
  const QIcon icon = path.starts_with(kAppsFolder) ? app_icon(path.substr(kAppsFolder.size()))
                                                   : path_icon(QString::fromStdString(path));
  if (icon.isNull()) return std::nullopt;
  QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    icon.paint(&painter, image.rect());
  }
  IconBitmap out{kSize, kSize, std::vector<std::uint8_t>(kSize * kSize * 4)};
  for (int y = 0; y < kSize; ++y) std::memcpy(out.bgra.data() + y * kSize * 4, image.constScanLine(y), kSize * 4);
  return out;
}

}  // namespace

std::optional<IconBitmap> QtIconSource::icon_bitmap(const std::string& path) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!qobject_cast<QGuiApplication*>(app)) return std::nullopt;
  if (QThread::currentThread() == app->thread()) return render(path);
  // The promise outlives a wait that gave up: the GUI thread may still fulfil it later.
  auto done = std::make_shared<std::promise<std::optional<IconBitmap>>>();
  auto answer = done->get_future();
  QMetaObject::invokeMethod(app, [done, path] { done->set_value(render(path)); }, Qt::QueuedConnection);
  if (answer.wait_for(kGuiWait) != std::future_status::ready) return std::nullopt;
  return answer.get();
}

}  // namespace oskelt
