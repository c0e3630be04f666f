#pragma once
// Results at the OS boundary: the system's own error code travels as a value.
#include <cstdint>
#include <utility>

namespace platform {

// errno on Linux, GetLastError() on Windows; 0 is success.
using ErrorCode = std::uint32_t;
constexpr ErrorCode kSuccess = 0;

template <class T>
struct Result {
  ErrorCode error = kSuccess;
  T value{};

  [[nodiscard]] bool ok() const { return error == kSuccess; }
  static Result success(T v) { return Result{kSuccess, std::move(v)}; }
  static Result failure(ErrorCode code) { return Result{code, T{}}; }
};

}  // namespace platform
