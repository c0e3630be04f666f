// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Buffers for raw device I/O: a disk or volume handle that bypasses the system's cache takes only
// buffers aligned to its sectors, and a page covers every sector size a device may have.
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace copyengine {

inline constexpr std::size_t kPageAlignment = 4096;

template <class T>
struct PageAlignedAllocator {
  using value_type = T;
  PageAlignedAllocator() = default;
  template <class U>
  explicit PageAlignedAllocator(const PageAlignedAllocator<U>&) {}
  T* allocate(std::size_t n) {
    return static_cast<T*>(::operator new[](n * sizeof(T), std::align_val_t{kPageAlignment}));
  }
  void deallocate(T* p, std::size_t) { ::operator delete[](p, std::align_val_t{kPageAlignment}); }
  template <class U>
  bool operator==(const PageAlignedAllocator<U>&) const {
    return true;
  }
};

using PageBuffer = std::vector<std::uint8_t, PageAlignedAllocator<std::uint8_t>>;

}  // namespace copyengine
