// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Counts the holds taken and those still held; keeps nothing awake.
#include <memory>
#include <string>
#include <vector>

#include "platform/stay_awake.h"

namespace fake {

class FakeStayAwake : public platform::StayAwake {
 public:
  std::vector<std::string> taken;  // the reason of every hold, in order
  int held = 0;                    // holds alive now

  std::unique_ptr<Hold> hold(const std::string& why) override {
    taken.push_back(why);
    return std::make_unique<CountedHold>(held);
  }

 private:
  class CountedHold : public Hold {
   public:
    explicit CountedHold(int& held) : held_(held) { ++held_; }
    ~CountedHold() override { --held_; }
    CountedHold(const CountedHold&) = delete;
    CountedHold& operator=(const CountedHold&) = delete;

   private:
    int& held_;
  };
};

}  // namespace fake
