#pragma once
// The user's well-known folders. Thread-safe; reads the environment and the user's folder
// configuration afresh at every call.

#include <filesystem>

#include "util/result.h"

namespace oskelt {

class UserDirs {
 public:
  virtual ~UserDirs() = default;
  // The Documents folder (it may not exist yet); fails with a text that says why not.
  virtual Result<std::filesystem::path> documents_dir() = 0;
};

}  // namespace oskelt
