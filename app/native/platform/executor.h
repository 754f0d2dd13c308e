#pragma once
// The pool for blocking work: the long commands run there, beside the event loop.

#include <functional>

namespace oskelt {

class Executor {
 public:
  virtual ~Executor() = default;
  // Runs the task on a pool thread, soon; never inside the call.
  virtual void run(std::function<void()> task) = 0;
};

}  // namespace oskelt
