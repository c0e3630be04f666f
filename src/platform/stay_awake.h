// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Port: keeping the machine from going to sleep or idle while a job runs.
#include <memory>
#include <string>

namespace platform {

class StayAwake {
 public:
  // Keeps the machine awake for as long as it lives.
  class Hold {
   public:
    virtual ~Hold() = default;

   protected:
    Hold() = default;
    Hold(const Hold&) = default;
    Hold& operator=(const Hold&) = default;
  };

  virtual ~StayAwake() = default;
  // why is what the system shows where it lists the programs that keep it awake. Never fails:
  // where the system offers no way to keep awake, the hold holds nothing.
  [[nodiscard]] virtual std::unique_ptr<Hold> hold(const std::string& why) = 0;
};

}  // namespace platform
