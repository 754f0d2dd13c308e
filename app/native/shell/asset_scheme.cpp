#include "shell/asset_scheme.h"

#include <QBuffer>
#include <QFile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace oskelt {

void register_asset_scheme() {
  QWebEngineUrlScheme scheme(ASSET_SCHEME);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
  QWebEngineUrlScheme::registerScheme(scheme);
}

bool is_bar_url(const QUrl& url) { return url.scheme() == ASSET_SCHEME && url.host() == ASSET_HOST; }

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  const bool ours = job->requestMethod() == "GET" && is_bar_url(url);
  const Asset* asset = ours ? config_.asset(url.path()) : nullptr;
  QFile file(asset ? asset->resource : QString());
  if (!asset || !file.open(QIODevice::ReadOnly)) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  auto* buffer = new QBuffer(job);
  buffer->setData(file.readAll());  // the resource system hands back the decompressed bytes
  job->reply(asset->mime, buffer);
}

}  // namespace oskelt
