#pragma once
// An allocator for containers that grow large and live long (the file index): blocks of
// PAGE_BLOCK_BYTES or more are mapped from the kernel and unmapped when freed, so they never
// sit among malloc's small blocks, a freed one is given back whole at once, and a container
// that grows leaves no hole behind. Smaller blocks go through operator new.

#include <sys/mman.h>

#include <cstddef>
#include <new>

namespace oskelt {

inline constexpr std::size_t PAGE_BLOCK_BYTES = 64 * 1024;

template <class T>
struct PageAllocator {
  using value_type = T;

  PageAllocator() = default;
  template <class U>
  PageAllocator(const PageAllocator<U>&) {}

  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < PAGE_BLOCK_BYTES) return static_cast<T*>(::operator new(bytes));
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* p, std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < PAGE_BLOCK_BYTES) ::operator delete(p);
    else munmap(p, bytes);
  }

  template <class U>
  bool operator==(const PageAllocator<U>&) const { return true; }
};

}  // namespace oskelt
