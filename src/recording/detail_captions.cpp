// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/detail_captions.h"

namespace recording {

namespace {

// The zero texts the window starts with, in the widths of their captions.
constexpr const char* kZero5 = "00000";
constexpr const char* kZero11 = "00000000000";
constexpr const char* kZero15 = "000000000000000";

}  // namespace

void resetDetailCaptions(const RecordingPage& page) {
  page.sectors3.Caption = kZero11;
  page.freesectors3.Caption = kZero11;
  page.freespacebytes.Caption = kZero15;
  page.imagesizebyte3.Caption = kZero15;
  page.imagesize3.Caption = kZero5;
  page.freespacegiga.Caption = kZero5;
}

}  // namespace recording
