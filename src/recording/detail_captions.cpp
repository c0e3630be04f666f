// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/detail_captions.h"

#include "platform/page_texts.h"

namespace recording {

using platform::kZero11;
using platform::kZero15;
using platform::kZero5;

// The page is const, but its members are references, so the controls behind them can still be
// written. The chosen drive and file name stay as they are.
void resetDetailCaptions(const RecordingPage& page) {
  page.sectors3.Caption = kZero11;
  page.freesectors3.Caption = kZero11;
  page.freespacebytes.Caption = kZero15;
  page.imagesizebyte3.Caption = kZero15;
  page.imagesize3.Caption = kZero5;
  page.freespacegiga.Caption = kZero5;
}

}  // namespace recording
