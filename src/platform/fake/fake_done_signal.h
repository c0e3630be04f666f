// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Records every signal of a job's end.
#include <vector>

#include "platform/done_signal.h"

namespace fake {

class FakeDoneSignal : public platform::DoneSignal {
 public:
  std::vector<Notice> notices;
  void jobEnded(const Notice& notice) override { notices.push_back(notice); }
};

}  // namespace fake
