#include "platform/linux/qt/qt_pool.h"

#include <QThreadPool>

#include "platform/linux/qt/handed.h"

namespace oskelt {

void QtPool::run(std::function<void()> task) {
  threads_.start(Handed(std::move(task)));
}

}  // namespace oskelt
