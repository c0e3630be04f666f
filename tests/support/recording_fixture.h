// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window on the fake platform with one recorder on the disc page, as the burn and erase
// tests use it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "support/form_fixture.h"
#include "support/recorders.h"

namespace testsupport {

class RecordingFixture : public FormFixture {
 protected:
  // The one recorder, "id-a" at E:\, with a medium of total sectors, free of them free.
  void addRecorder(std::int32_t total, std::int32_t free) {
    fake.recording.recorders.push_back(recorder("id-a", "E:\\", "V", "P", total, free));
  }
  fake::FakeRecorder& drive() { return fake.recording.recorders[0]; }

  // How often the fake recording service was called with exactly call.
  [[nodiscard]] long count(const std::string& call) {
    const auto calls = fake.recording.callLog();
    return std::count(calls.begin(), calls.end(), call);
  }

  // Exactly one box was shown: text, under the program's caption, with an error icon.
  void expectOneErrorBox(const std::string& text, platform::MsgButtons buttons) {
    ASSERT_EQ(fake.dialogs.shown.size(), 1u);
    EXPECT_EQ(fake.dialogs.shown[0].text, text);
    EXPECT_EQ(fake.dialogs.shown[0].caption, "Sektoro");
    EXPECT_EQ(fake.dialogs.shown[0].buttons, buttons);
    EXPECT_EQ(fake.dialogs.shown[0].icon, platform::MsgIcon::Error);
  }

  // The disc page's choice and figures are back to their blanks.
  void expectDiscChoiceCleared() {
    EXPECT_EQ(form->drive3.Text.get(), "Select Disc:");
    EXPECT_EQ(form->image3.Text.get(), "*.iso");
    EXPECT_EQ(form->sectors3.Caption.get(), "00000000000");
    EXPECT_EQ(form->freesectors3.Caption.get(), "00000000000");
    EXPECT_EQ(form->freespacebytes.Caption.get(), "000000000000000");
    EXPECT_EQ(form->imagesizebyte3.Caption.get(), "000000000000000");
    EXPECT_EQ(form->imagesize3.Caption.get(), "00000");
    EXPECT_EQ(form->freespacegiga.Caption.get(), "00000");
  }
};

}  // namespace testsupport
