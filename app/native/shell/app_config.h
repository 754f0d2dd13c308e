#pragma once
// The application configuration: the program's identity, its one window (the bar), the page's
// three embedded files and the default window icon. Built once at start, off the GUI thread,
// then never changed.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <vector>

#include "util/result.h"

namespace oskelt {

struct WindowConfig {
  QString label = "bar";
  QString title = "Oskelt";
  QString start_page = "index.html";
  int width = 780;  // logical pixels
  int height = 160;
  bool resizable = false;
  bool transparent = true;
  bool visible = false;
  bool decorations = false;
  bool always_on_top = true;
  bool skip_taskbar = true;
  bool shadow = false;
};

struct Asset {
  QString key;       // "/index.html"
  QString resource;  // where the compressed bytes live in the executable
  QByteArray mime;
};

struct AppConfig {
  QString product_name = "Oskelt";
  QString description = "Oskelt — barre de commande";
  WindowConfig window;
  std::vector<Asset> assets;
  QList<QImage> icons;  // the default window icon, one image per size

  const Asset* asset(const QString& key) const;
};

// Fails when an embedded file or icon is missing from the executable.
Result<AppConfig> build_app_config();

}  // namespace oskelt
