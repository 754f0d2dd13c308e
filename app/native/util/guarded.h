#pragma once
// A value reachable only with its own lock held: the pattern of every shared field of Core.
// Take the lock, copy out or change what is needed, let the guard go before slow work.

#include <mutex>
#include <shared_mutex>
#include <utility>

namespace oskelt {

template <class T, class Lock>
class LockedRef {
 public:
  LockedRef(T& value, Lock lock) : value_(&value), lock_(std::move(lock)) {}
  T& operator*() const { return *value_; }
  T* operator->() const { return value_; }

 private:
  T* value_;
  Lock lock_;
};

template <class T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}

  LockedRef<T, std::unique_lock<std::mutex>> lock() { return {value_, std::unique_lock(mutex_)}; }
  T copy() { return *lock(); }

 private:
  std::mutex mutex_;
  T value_{};
};

// Many readers or one writer; used where a reader holds the lock for a whole search.
template <class T>
class SharedGuarded {
 public:
  SharedGuarded() = default;
  explicit SharedGuarded(T value) : value_(std::move(value)) {}

  LockedRef<const T, std::shared_lock<std::shared_mutex>> read() {
    return {value_, std::shared_lock(mutex_)};
  }
  LockedRef<T, std::unique_lock<std::shared_mutex>> write() {
    return {value_, std::unique_lock(mutex_)};
  }

 private:
  std::shared_mutex mutex_;
  T value_{};
};

}  // namespace oskelt
