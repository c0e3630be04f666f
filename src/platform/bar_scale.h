// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The progress bar counts in int. A job's total beyond that range is shown in units of 2^shift
// sectors; both the maximum and every position are divided the same way, so a job that copies
// its total ends exactly at the bar's maximum. Totals within the range are shown as they are.
#include <cstdint>
#include <limits>

namespace platform {

class BarScale {
 public:
  BarScale() = default;
  explicit BarScale(std::int64_t total) : total_(total < 0 ? 0 : total) {
    while ((total_ >> shift_) > std::numeric_limits<int>::max()) ++shift_;
  }
  [[nodiscard]] int max() const { return position(total_); }
  [[nodiscard]] int position(std::int64_t sectors) const {
    if (sectors <= 0) return 0;
    if (sectors >= total_) sectors = total_;
    return static_cast<int>(sectors >> shift_);
  }

 private:
  std::int64_t total_ = 0;
  int shift_ = 0;
};

}  // namespace platform
