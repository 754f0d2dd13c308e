#pragma once
// The page's own URL scheme, oskelt://bar/<file>: serves the three embedded files, decompressed,
// with the content type of their extension. Anything else is answered "not found".
// register_asset_scheme must run before the QApplication is made.

#include <QWebEngineUrlSchemeHandler>

#include "shell/app_config.h"

namespace oskelt {

inline constexpr const char* ASSET_SCHEME = "oskelt";
inline constexpr const char* ASSET_HOST = "bar";

void register_asset_scheme();

// Whether the URL is one of the bar's own page (its scheme and host), the only origin that
// may see the page's bridge.
bool is_bar_url(const QUrl& url);

class AssetSchemeHandler final : public QWebEngineUrlSchemeHandler {
 public:
  AssetSchemeHandler(const AppConfig& config, QObject* parent) : QWebEngineUrlSchemeHandler(parent), config_(config) {}
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  const AppConfig& config_;
};

}  // namespace oskelt
