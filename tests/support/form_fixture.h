// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A main window and About window on the fake platform, with the test thread as the main thread.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/program_windows.h"
#include "platform/fake/fake_platform.h"
#include "support/deadline.h"

namespace testsupport {

class FormFixture : public ::testing::Test {
 protected:
  // Builds the windows as the program's entry does; show() runs FormShow's scans, so add the
  // devices first.
  void create();
  void show();
  void createAndShow() {
    create();
    show();
  }
  // Serves the main thread until no worker of the window is running; fails the test when that
  // does not come within the wait limit.
  void waitForJobEnd(std::chrono::milliseconds limit = kWaitLimit);
  // Serves the main thread until pred holds; false (and a failed test) when the limit passed.
  bool pumpUntil(const std::function<bool()>& pred) { return serveUntil(fake.application, pred); }
  void TearDown() override;

  // The row of combo whose text starts with prefix; fails the test if there is none.
  static int rowStartingWith(const vcl::TComboBox& combo, const std::string& prefix);

  // Builds the windows as the program does, on the given ports; create() passes the fake's.
  void build(const platform::Platform& ports);
  // Winds the windows down and drops them.
  void destroy();

  fake::FakePlatform fake;
  std::unique_ptr<app::ProgramWindows> windows;
  faqja1::TForm1* form = nullptr;  // the windows' own, while they exist
  izoti::TForm2* about = nullptr;
};

}  // namespace testsupport
