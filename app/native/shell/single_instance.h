#pragma once
// One running program per user. The first start holds a lock file and listens on a local
// socket, both in the user's private runtime folder; a later start sends its arguments, working
// folder and startup notification id there and ends. The socket accepts peers of the same user
// only.

#include <QLocalServer>
#include <QLockFile>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "util/result.h"

namespace oskelt {

class SingleInstance final : public QObject {
 public:
  // `startup_id`: the later start's DESKTOP_STARTUP_ID, empty when it had none.
  using Callback =
      std::function<void(const std::vector<std::string>& args, const std::string& cwd, const std::string& startup_id)>;

  enum class Role { primary, handed_over };

  // GUI thread, once the QApplication exists. `primary`: this process runs the program and
  // `on_second_start` is called for every later start. `handed_over`: another process runs
  // it and has been given these arguments; this one should end.
  static Result<Role> start(const std::vector<std::string>& args, const std::string& cwd,
                            const std::string& startup_id, Callback on_second_start,
                            std::unique_ptr<SingleInstance>& out);

 private:
  SingleInstance(std::unique_ptr<QLockFile> lock, Callback callback);
  bool listen(const QString& socket_path);
  void accept_one();

  std::unique_ptr<QLockFile> lock_;
  QLocalServer server_;
  Callback callback_;
};

}  // namespace oskelt
