#include "shell/single_instance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "bar/launch.h"
#include "util/identity.h"

namespace oskelt {

namespace {

constexpr int HAND_OVER_TRIES = 50;  // 100 ms apart: a first start still setting up

// The user's own runtime folder: $XDG_RUNTIME_DIR, else /tmp/oskelt-<uid>, which must be a
// folder of this user that nobody else can enter. A symbolic link is judged by the folder it
// leads to; the error says what is wrong with the folder.
Result<std::string> private_runtime_dir() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  std::string dir = xdg && *xdg == '/' ? xdg : "/tmp/oskelt-" + std::to_string(getuid());
  if (!xdg || *xdg != '/') ::mkdir(dir.c_str(), 0700);
  const std::string where = "dossier d'exécution " + dir + " : ";
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return Error{where + std::strerror(errno)};
  if (!S_ISDIR(st.st_mode)) return Error{where + "ce n'est pas un dossier"};
  if (st.st_uid != getuid()) return Error{where + "il appartient à un autre utilisateur"};
  if (st.st_mode & 077) return Error{where + "d'autres utilisateurs peuvent y accéder"};
  if (::access(dir.c_str(), W_OK | X_OK) != 0) return Error{where + std::strerror(errno)};
  return dir;
}

bool same_user(const QLocalSocket& socket) {
  ucred cred{};
  socklen_t len = sizeof cred;
  const int fd = static_cast<int>(socket.socketDescriptor());
  return fd >= 0 && getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

bool send_arguments(const QString& socket_path, const std::vector<std::string>& args, const std::string& cwd,
                    const std::string& startup_id) {
  QLocalSocket socket;
  socket.connectToServer(socket_path);
  if (!socket.waitForConnected(500)) return false;
  const std::string line = hand_over_line(args, cwd, startup_id);
  socket.write(line.data(), static_cast<qint64>(line.size()));
  const bool sent = socket.waitForBytesWritten(2000);
  socket.disconnectFromServer();
  return sent;
}

}  // namespace

SingleInstance::SingleInstance(std::unique_ptr<QLockFile> lock, Callback callback)
    : lock_(std::move(lock)), callback_(std::move(callback)) {}

Result<SingleInstance::Role> SingleInstance::start(const std::vector<std::string>& args, const std::string& cwd,
                                                   const std::string& startup_id, Callback on_second_start,
                                                   std::unique_ptr<SingleInstance>& out) {
  auto dir = private_runtime_dir();
  if (!dir) return Error{dir.error()};
  const QString base = QString::fromStdString(*dir) + "/" + QLatin1String(APP_ID);
  auto lock = std::make_unique<QLockFile>(base + ".lock");
  lock->setStaleLockTime(0);  // stale only when its process is gone
  for (int attempt = 0; attempt < HAND_OVER_TRIES; ++attempt) {
    if (lock->tryLock(0)) {
      std::unique_ptr<SingleInstance> instance(new SingleInstance(std::move(lock), std::move(on_second_start)));
      if (!instance->listen(base + ".sock")) return Error{"écoute locale impossible : " + instance->server_.errorString().toStdString()};
      out = std::move(instance);
      return Role::primary;
    }
    // Held by another start (retried) or impossible to create, which waiting cannot change.
    if (lock->error() != QLockFile::LockFailedError)
      return Error{"dossier d'exécution " + *dir + " : verrou impossible à créer"};
    if (send_arguments(base + ".sock", args, cwd, startup_id)) return Role::handed_over;
    QThread::msleep(100);
  }
  return Error{"une autre instance de Oskelt tourne mais ne répond pas"};
}

bool SingleInstance::listen(const QString& socket_path) {
  QLocalServer::removeServer(socket_path);  // left by a program that did not end cleanly
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (server_.hasPendingConnections()) accept_one();
  });
  return server_.listen(socket_path);
}

void SingleInstance::accept_one() {
  QLocalSocket* socket = server_.nextPendingConnection();
  if (!socket) return;
  connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  if (!same_user(*socket)) {
    socket->abort();
    return;
  }
  connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
    if (socket->bytesAvailable() > static_cast<qint64>(HAND_OVER_MAX)) return socket->abort();
    if (!socket->canReadLine()) return;
    const HandOver message = read_hand_over(socket->readLine().toStdString());
    socket->disconnectFromServer();
    callback_(message.args, message.cwd, message.startup_id);
  });
}

}  // namespace oskelt
