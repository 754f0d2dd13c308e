#include "platform/linux/qt/keychain_store.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

namespace oskelt {

namespace {

const QString kService = QStringLiteral("app.oskelt.bar");
const QString kKey = QStringLiteral("sync-token");
constexpr int kTimeoutMs = 5000;

// Runs the job to its end; false when it did not finish in time.
bool finish(QKeychain::Job& job) {
  job.setAutoDelete(false);
  job.setKey(kKey);
  QEventLoop loop;
  bool done = false;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
    done = true;
    loop.quit();
  });
  QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
  job.start();
  if (!done) loop.exec();
  return done;
}

}  // namespace

std::optional<std::string> KeychainStore::read() {
  QKeychain::ReadPasswordJob job(kService);
  if (!finish(job)) return std::nullopt;
  if (job.error() == QKeychain::EntryNotFound) return std::string();
  if (job.error() != QKeychain::NoError) return std::nullopt;
  return job.textData().toStdString();
}

bool KeychainStore::write(const std::string& secret) {
  if (secret.empty()) {
    QKeychain::DeletePasswordJob job(kService);
    return finish(job) && (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound);
  }
  QKeychain::WritePasswordJob job(kService);
  job.setTextData(QString::fromStdString(secret));
  return finish(job) && job.error() == QKeychain::NoError;
}

}  // namespace oskelt
