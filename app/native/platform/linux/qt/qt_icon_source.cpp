#include "platform/linux/qt/qt_icon_source.h"

#include <fcntl.h>
#include <gio/gdesktopappinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QTextStream>
#include <QThread>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <future>
#include <memory>

#include "platform/desktop_apps.h"
#include "platform/linux/qt/handed.h"
#include "util/text.h"

namespace oskelt {

namespace {

constexpr int SIZE = 64;
constexpr auto GUI_WAIT = std::chrono::seconds(5);

// The themes a name is looked up in, in order: the one the desktop names, those the default
// theme inherits, Adwaita. Without a desktop Qt settles on hicolor, which has no file icons;
// Qt itself looks in each theme's parents and in hicolor.
QStringList theme_chain() {
  QStringList chain;
  const QString desktop = QIcon::themeName();
  if (!desktop.isEmpty() && desktop != "hicolor") chain << desktop;
  for (const QString& dir : QIcon::themeSearchPaths()) {
    QFile index(dir + "/default/index.theme");
    if (!index.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
    QTextStream in(&index);
    bool in_theme_group = false;
    for (QString line; in.readLineInto(&line);) {
      line = line.trimmed();
      if (line.startsWith('[')) in_theme_group = line == "[Icon Theme]";
      else if (in_theme_group && line.startsWith("Inherits="))
        for (const QString& parent : line.mid(9).split(',', Qt::SkipEmptyParts)) chain << parent.trimmed();
    }
    break;  // the first index of a theme is the one that counts
  }
  chain << "Adwaita";
  chain.removeAll("hicolor");
  chain.removeDuplicates();
  return chain;
}

// The icon painted on a transparent 64 x 64 image; nothing when it painted nothing (a file that
// is not a picture, a picture with nothing in it).
std::optional<IconBitmap> paint(const QIcon& icon) {
  if (icon.isNull()) return std::nullopt;
  QImage image(SIZE, SIZE, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    icon.paint(&painter, image.rect());
  }
  IconBitmap out{SIZE, SIZE, std::vector<std::uint8_t>(SIZE * SIZE * 4)};
  for (int y = 0; y < SIZE; ++y) std::memcpy(out.bgra.data() + y * SIZE * 4, image.constScanLine(y), SIZE * 4);
  if (paints_nothing(out.bgra)) return std::nullopt;
  return out;
}

// While alive, Qt's icon loader looks in one theme. Icons found through it are painted before
// it ends: a theme icon is resolved again once the theme changes.
class ThemeScope {
 public:
  explicit ThemeScope(const QString& theme) : saved_(QIcon::themeName()) { QIcon::setThemeName(theme); }
  ~ThemeScope() { QIcon::setThemeName(saved_); }
  ThemeScope(const ThemeScope&) = delete;

 private:
  QString saved_;
};

// The first of the names, most specific first, that some theme of the chain paints.
std::optional<IconBitmap> themed(const QStringList& names) {
  const QStringList themes = theme_chain();
  for (const QString& name : names) {
    if (name.isEmpty()) continue;
    for (const QString& theme : themes) {
      const ThemeScope scope(theme);
      if (auto bitmap = paint(QIcon::fromTheme(name))) return bitmap;
    }
  }
  return std::nullopt;
}

// The icons of one theme and names, once painted: files of one type share theirs. GUI thread
// only; the themes in the key, as the names resolve anew when they change.
std::optional<IconBitmap> themed_once(const QStringList& names) {
  static std::map<QString, std::optional<IconBitmap>> painted;
  const QString key = QIcon::themeName() + '\n' + QIcon::themeSearchPaths().join('\n') + '\n' + names.join('\n');
  auto it = painted.find(key);
  if (it == painted.end()) it = painted.emplace(key, themed(names)).first;
  return it->second;
}

// What an icon is made of, found off the GUI thread: the theme names to look up, most specific
// first, or else an image file.
struct IconWanted {
  QStringList names;
  QString file;
};

std::optional<IconWanted> app_icon(const std::string& id) {
  GDesktopAppInfo* info = g_desktop_app_info_new(id.c_str());
  if (!info) return std::nullopt;
  std::optional<IconWanted> out;
  GIcon* icon = g_app_info_get_icon(G_APP_INFO(info));
  if (icon && G_IS_THEMED_ICON(icon)) {
    out.emplace();
    for (const gchar* const* name = g_themed_icon_get_names(G_THEMED_ICON(icon)); *name; ++name)
      out->names << QString::fromUtf8(*name);
  } else if (icon && G_IS_FILE_ICON(icon)) {
    if (char* file = g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon)))) {
      if (access(file, R_OK) == 0) out = IconWanted{{}, QFile::decodeName(file)};
      g_free(file);
    }
  }
  g_object_unref(info);
  return out;
}

// The type of the file at `path` (bytes, which Qt's file names cannot always carry): by its
// name, and by its first bytes when it is a regular file that can be read. The MIME database
// may be asked from any thread.
QMimeType mime_type(const std::string& path, const struct stat& st) {
  const QMimeDatabase db;
  if (S_ISDIR(st.st_mode)) return db.mimeTypeForName("inode/directory");
  const std::size_t slash = path.rfind('/');
  const QString name = QString::fromStdString(lossy_text(slash == std::string::npos ? path : path.substr(slash + 1)));
  if (S_ISREG(st.st_mode)) {
    // Closed here rather than by Qt: ThreadSanitizer does not see Qt's own calls, and would take
    // the next file given this number for this one.
    if (const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
      std::optional<QMimeType> type;
      {
        QFile file;
        if (file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) type = db.mimeTypeForFileNameAndData(name, &file);
      }
      close(fd);
      if (type) return *type;
    }
  }
  return db.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
}

std::optional<IconWanted> path_icon(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  const QMimeType mime = mime_type(path, st);
  const QString generic = S_ISDIR(st.st_mode)                 ? "folder"
                          : mime.inherits("text/plain") ? "text-x-generic"
                                                              : "application-x-generic";
  return IconWanted{{mime.iconName(), mime.genericIconName(), generic}, {}};
}

std::optional<IconWanted> wanted(const std::string& path) {
  return path.starts_with(APPS_FOLDER_PREFIX) ? app_icon(path.substr(APPS_FOLDER_PREFIX.size())) : path_icon(path);
}

// On the GUI thread only.
std::optional<IconBitmap> render(const IconWanted& icon) {
  return icon.file.isEmpty() ? themed_once(icon.names) : paint(QIcon(icon.file));
}

}  // namespace

std::optional<IconBitmap> QtIconSource::icon_bitmap(const std::string& path) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!qobject_cast<QGuiApplication*>(app)) return std::nullopt;
  const auto icon = wanted(path);
  if (!icon) return std::nullopt;
  if (QThread::currentThread() == app->thread()) return render(*icon);
  // The promise outlives a wait that gave up: the GUI thread may still fulfil it later.
  auto done = std::make_shared<std::promise<std::optional<IconBitmap>>>();
  auto answer = done->get_future();
  post_to(app, [done, icon] { done->set_value(render(*icon)); });
  if (answer.wait_for(GUI_WAIT) != std::future_status::ready) return std::nullopt;
  return answer.get();
}

}  // namespace oskelt
