#pragma once
// The blocking pool of the program: Qt's global thread pool.

#include "platform/executor.h"

namespace oskelt {

class QtPool final : public Executor {
 public:
  void run(std::function<void()> task) override;
};

}  // namespace oskelt
