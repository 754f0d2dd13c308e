#pragma once
// Runs work on the thread of a Qt object (the GUI thread for the facilities that use it): at once
// when already there, else handed over and waited for. The work answers a Result.

#include <QObject>
#include <QThread>

#include <optional>

#include "platform/linux/qt/handed.h"
#include "util/result.h"

namespace oskelt {

template <class F>
auto on_gui_thread(QObject* context, F work) -> decltype(work()) {
  if (QThread::currentThread() == context->thread()) return work();
  std::optional<decltype(work())> out;
  if (!run_and_wait(context, [&] { out.emplace(work()); }) || !out) return Error{"le fil principal n'a pas répondu"};
  return std::move(*out);
}

}  // namespace oskelt
