#include "platform/linux/qt/keychain_store.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/linux/qt/handed.h"
#include "util/identity.h"

namespace oskelt {

namespace {

const QString SERVICE = QString::fromLatin1(APP_ID);
const QString KEY = QStringLiteral("sync-token");

enum class Kind { read, write, remove };

struct Outcome {
  bool done = false;
  QKeychain::Error error = QKeychain::NoError;
  std::string message;
  std::string text;
};

// One call's job. The finished handler and the waiting call may be on different threads.
struct Call {
  std::mutex mutex;
  std::condition_variable answered;
  Outcome outcome;
  QPointer<QEventLoop> loop;  // the waiting local loop, application thread only
};

}  // namespace

struct KeychainStore::Shared {
  std::mutex mutex;
  bool pending = false;  // a job has not answered yet
};

namespace {

// Application thread: starts the job, which deletes itself once it has finished.
void start_job(const std::shared_ptr<KeychainStore::Shared>& shared, const std::shared_ptr<Call>& call, Kind kind,
               const QString& secret) {
  QKeychain::Job* job = nullptr;
  if (kind == Kind::read) {
    job = new QKeychain::ReadPasswordJob(SERVICE);
  } else if (kind == Kind::remove) {
    job = new QKeychain::DeletePasswordJob(SERVICE);
  } else {
    auto* writer = new QKeychain::WritePasswordJob(SERVICE);
    writer->setTextData(secret);
    job = writer;
  }
  job->setAutoDelete(true);
  job->setKey(KEY);
  QObject::connect(job, &QKeychain::Job::finished, job, [shared, call, kind](QKeychain::Job* done) {
    {
      std::lock_guard lock(shared->mutex);
      shared->pending = false;
    }
    {
      std::lock_guard lock(call->mutex);
      call->outcome.done = true;
      call->outcome.error = done->error();
      call->outcome.message = done->errorString().toStdString();
      if (kind == Kind::read) call->outcome.text = static_cast<QKeychain::ReadPasswordJob*>(done)->textData().toStdString();
    }
    call->answered.notify_all();
    if (call->loop) call->loop->quit();
  });
  job->start();
}

// The job's outcome, or why there is none.
Result<Outcome> run(const std::shared_ptr<KeychainStore::Shared>& shared, Kind kind, const std::string& secret) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return Error{"aucune application Qt"};
  {
    std::lock_guard lock(shared->mutex);
    if (shared->pending) return Error{"une demande précédente est toujours sans réponse"};
    shared->pending = true;
  }
  auto call = std::make_shared<Call>();
  const QString text = QString::fromStdString(secret);
  if (QThread::currentThread() == app->thread()) {
    QEventLoop loop;
    call->loop = &loop;
    start_job(shared, call, kind, text);
    if (!call->outcome.done) {
      QTimer::singleShot(KEYCHAIN_WAIT_MS, &loop, &QEventLoop::quit);
      loop.exec();
    }
  } else {
    post_to(app, [shared, call, kind, text] { start_job(shared, call, kind, text); });
    std::unique_lock lock(call->mutex);
    call->answered.wait_for(lock, std::chrono::milliseconds(KEYCHAIN_WAIT_MS), [&] { return call->outcome.done; });
  }
  std::lock_guard lock(call->mutex);
  if (!call->outcome.done) return Error{"pas de réponse en " + std::to_string(KEYCHAIN_WAIT_MS / 1000) + " s"};
  return call->outcome;
}

}  // namespace

KeychainStore::KeychainStore() : shared_(std::make_shared<Shared>()) {}

Result<std::string> KeychainStore::read() {
  auto outcome = run(shared_, Kind::read, {});
  if (!outcome) return Error{outcome.error()};
  if (outcome->error == QKeychain::EntryNotFound) return std::string();
  if (outcome->error != QKeychain::NoError) return Error{outcome->message};
  return std::move(outcome->text);
}

Result<bool> KeychainStore::write(const std::string& secret) {
  auto outcome = run(shared_, secret.empty() ? Kind::remove : Kind::write, secret);
  if (!outcome) return Error{outcome.error()};
  if (outcome->error == QKeychain::NoError || (secret.empty() && outcome->error == QKeychain::EntryNotFound))
    return true;
  return Error{outcome->message};
}

}  // namespace oskelt
