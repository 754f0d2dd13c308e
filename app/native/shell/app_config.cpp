#include "shell/app_config.h"

#include <QFile>

#include "util/identity.h"

namespace oskelt {

const Asset* AppConfig::asset(const QString& key) const {
  for (const Asset& a : assets)
    if (a.key == key) return &a;
  return nullptr;
}

Result<AppConfig> build_app_config() {
  AppConfig config;
  config.assets = {
      {"/index.html", ":/page/index.html", "text/html"},
      {"/app.js", ":/page/app.js", "text/javascript"},
      {"/style.css", ":/page/style.css", "text/css"},
  };
  for (const Asset& a : config.assets)
    if (!QFile::exists(a.resource)) return Error{"fichier de la page absent de l'exécutable : " + a.key.toStdString()};
  for (int size : ICON_SIZES) {
    QImage image(QString(":/icons/%1.png").arg(size));
    if (image.isNull()) return Error{"icône absente de l'exécutable : " + std::to_string(size) + " px"};
    config.icons.push_back(image.convertToFormat(QImage::Format_ARGB32));
  }
  return config;
}

}  // namespace oskelt
