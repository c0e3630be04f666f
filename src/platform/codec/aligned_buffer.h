// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A buffer aligned for read-back handles (platform::kReadBackAlignment), freed with its owner.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "platform/device_io.h"

namespace codec {

// Owns a fixed-size, aligned block of raw bytes that can be moved but not copied, since a
// unique_ptr holds it.
class AlignedBuffer {
 public:
  // The bytes start uninitialised; a failed allocation throws.
  explicit AlignedBuffer(std::size_t bytes)
      : data_(static_cast<std::uint8_t*>(::operator new[](bytes, std::align_val_t{platform::kReadBackAlignment}))),
        bytes_(bytes) {}

  [[nodiscard]] std::uint8_t* data() const { return data_.get(); }
  [[nodiscard]] std::size_t size() const { return bytes_; }

 private:
  // Memory from an aligned new must be freed by the matching aligned delete, which the default
  // deleter would not call.
  struct Free {
    void operator()(std::uint8_t* p) const { ::operator delete[](p, std::align_val_t{platform::kReadBackAlignment}); }
  };
  std::unique_ptr<std::uint8_t[], Free> data_;
  std::size_t bytes_;
};

}  // namespace codec
