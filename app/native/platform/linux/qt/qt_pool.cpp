#include "platform/linux/qt/qt_pool.h"

#include <QThreadPool>

namespace oskelt {

void QtPool::run(std::function<void()> task) { QThreadPool::globalInstance()->start(std::move(task)); }

}  // namespace oskelt
