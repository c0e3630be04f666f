// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An observer of a copy session that keeps what it was told, for tests that step a session on
// their own thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "copyengine/copy_session.h"

namespace testsupport {

struct SessionLog final : copyengine::CopySession::Observer {
  std::vector<std::int64_t> figures;  // every progress figure, both passes
  std::function<bool()> stop;         // asked before every piece; none never stops
  bool verify = true;                 // the answer to verifyWanted
  int verifyAsked = 0;
  std::vector<platform::Outcome> ends;

  void progress(std::int64_t sectors, bool) override { figures.push_back(sectors); }
  bool stopWanted() override { return stop && stop(); }
  bool verifyWanted() override {
    ++verifyAsked;
    return verify;
  }
  void finished(const platform::Outcome& outcome) override { ends.push_back(outcome); }
};

}  // namespace testsupport
