// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one place a window's jobs are counted: at most one save, restore, ISO save, burn or erase
// runs at a time. A subsystem asks it before it starts a job, and again after every question it
// asked, since the window stays usable while a question is open.
namespace worker {

class JobSlot {
 public:
  virtual ~JobSlot() = default;
  // True while any job of the window runs (its end handler included).
  [[nodiscard]] virtual bool jobActive() const = 0;

 protected:
  JobSlot() = default;
  JobSlot(const JobSlot&) = default;
  JobSlot& operator=(const JobSlot&) = default;
};

}  // namespace worker
