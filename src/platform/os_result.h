// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Results at the OS boundary: the system's own error code travels as a value.
#include <cstdint>
#include <utility>

namespace platform {

// errno on Linux, GetLastError() on Windows; 0 is success.
using ErrorCode = std::uint32_t;
constexpr ErrorCode kSuccess = 0;

// A result that is not looked at is a fault: the compiler says so.
// The outcome of an operation that yields nothing but its error code. A type of its own so that
// a result left unread is a compiler error, also through a virtual call.
struct [[nodiscard]] Status {
  ErrorCode code = kSuccess;
  constexpr Status() = default;
  constexpr Status(ErrorCode c) : code(c) {}             // NOLINT(google-explicit-constructor): a code is a status
  constexpr operator ErrorCode() const { return code; }  // NOLINT(google-explicit-constructor)
  [[nodiscard]] constexpr bool ok() const { return code == kSuccess; }
};

template <class T>
struct [[nodiscard]] Result {
  ErrorCode error = kSuccess;
  T value{};

  [[nodiscard]] bool ok() const { return error == kSuccess; }
  static Result success(T v) { return Result{kSuccess, std::move(v)}; }
  static Result failure(ErrorCode code) { return Result{code, T{}}; }
};

}  // namespace platform
