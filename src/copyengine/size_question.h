// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The question a restore asks when the image and the target differ in size.
#include <cstdint>

namespace copyengine {

inline constexpr const char* kSourceBigger = "The Source is bigger than Destination! (Do you want to Continue?)";
inline constexpr const char* kSourceSmaller = "The Source is smaller than Destination! (Do you want to Continue?)";

// The question's text, or nullptr when the sizes are equal and none is asked. Only Yes goes on.
[[nodiscard]] constexpr const char* sizeQuestion(std::int64_t imageBytes, std::int64_t targetBytes) {
  if (imageBytes == targetBytes) return nullptr;
  return imageBytes > targetBytes ? kSourceBigger : kSourceSmaller;
}

}  // namespace copyengine
