#pragma once
// Starting the program with the user's session. The entry carries the launch argument
// "--hidden"; only save_settings creates or removes it. Failures carry the system's text.

#include "util/result.h"

namespace oskelt {

class Autostart {
 public:
  virtual ~Autostart() = default;
  virtual Result<bool> is_enabled() = 0;
  virtual Result<bool> enable() = 0;
  virtual Result<bool> disable() = 0;
};

}  // namespace oskelt
