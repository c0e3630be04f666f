// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A buffer aligned for transfers that bypass the system's cache; freed when it goes.
#include <cstddef>
#include <memory>

namespace transfer {

class AlignedBlock {
 public:
  AlignedBlock(std::size_t bytes, std::size_t alignment);
  [[nodiscard]] std::byte* data() const { return data_.get(); }

 private:
  struct Free {
    std::size_t alignment;
    void operator()(std::byte* p) const;
  };
  std::unique_ptr<std::byte, Free> data_;
};

}  // namespace transfer
