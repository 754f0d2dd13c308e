#pragma once
// The system clipboard's text. Callable from any thread: implementations bound to a GUI thread
// hand the call over to it and wait for its end.

#include <string>

#include "util/result.h"

namespace oskelt {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Replaces the clipboard's content with the text; fails with the facility's error text.
  virtual Result<bool> write_text(const std::string& text) = 0;
  // The clipboard's text; fails when it holds no text or cannot be read.
  virtual Result<std::string> read_text() = 0;
};

}  // namespace oskelt
