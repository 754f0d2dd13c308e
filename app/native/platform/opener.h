#pragma once
// Hands paths and web links to the desktop. Neither call waits for the program it starts; the
// error is the system's (or the file manager's) text. Callable from any thread.

#include <string>

#include "util/result.h"

namespace oskelt {

class Opener {
 public:
  virtual ~Opener() = default;
  // Opens a path (the file system's bytes) or a web address with its default handler (a folder
  // in the file manager).
  virtual Result<bool> open(const std::string& target) = 0;
  // Shows the item selected in its folder; the path (bytes) is made absolute against the
  // current folder first. An empty path, or one that does not exist, is an error, and nothing
  // is started then.
  virtual Result<bool> reveal(const std::string& path) = 0;
};

}  // namespace oskelt
