// SPDX-License-Identifier: GPL-3.0-or-later
// The tab change rule, the key handlers of the selectors, and the rules that track each page's
// two choices and offer Start, Save As and Erase.
#include <string>

#include "ui/faqja1.h"

namespace faqja1 {

namespace {

// A button whose condition fails is disabled; one whose condition holds is enabled unless a job
// runs, so that nothing picked during a job can start a second one.
void follow(vcl::TButton& button, bool condition, bool jobActive) {
  if (!condition) {
    button.Enabled = false;
  } else if (!jobActive) {
    button.Enabled = true;
  }
}

bool differs(const vcl::Property<std::string>& text, const char* placeholder) { return text.get() != placeholder; }

}  // namespace

void TForm1::TabControl1Change(vcl::TObject*) {
  const int shown = TabControl1.TabIndex;
  for (int page = 0; page < static_cast<int>(pages.size()); ++page) {
    for (vcl::TControl* c : pages[static_cast<std::size_t>(page)]) c->Visible = page == shown;
  }
}

// The selectors of pages 0 to 2 take a picked row only.
void TForm1::drive0KeyPress(vcl::TObject*, char& Key) { Key = 0; }
void TForm1::drive1KeyPress(vcl::TObject*, char& Key) { Key = 0; }
void TForm1::drive2KeyPress(vcl::TObject*, char& Key) { Key = 0; }

void TForm1::drive0Change(vcl::TObject*) {
  // A new source asks for its image file again.
  image0.Text = kImageMask;
  imagechosen0 = 0;
  const bool chosen = differs(drive0.Text, kSelectPartition);
  follow(saveas0, chosen, workerActive());
  drivechosen0 = chosen ? 1 : 0;
  follow(start0, drivechosen0 == 1 && imagechosen0 == 1, workerActive());
}

void TForm1::image0Change(vcl::TObject*) {
  imagechosen0 = differs(image0.Text, kImageMask) ? 1 : 0;
  follow(start0, drivechosen0 == 1 && imagechosen0 == 1, workerActive());
}

void TForm1::drive1Change(vcl::TObject*) {
  // The image is the source here and stays chosen.
  drivechosen1 = differs(drive1.Text, kSelectPartition) ? 1 : 0;
  follow(start1, drivechosen1 == 1 && imagechosen1 == 1, workerActive());
}

void TForm1::image1Change(vcl::TObject*) {
  // Another name than the one being measured: that measure shows nothing.
  if (imagemeasurer.measuring()) {
    imagemeasurer.cancel();
    imagesizebyte1.Caption = kZero15;
    imagesize1.Caption = kZero5;
  }
  imagechosen1 = differs(image1.Text, kImageMask) ? 1 : 0;
  follow(start1, drivechosen1 == 1 && imagechosen1 == 1, workerActive());
}

void TForm1::drive2Change(vcl::TObject*) {
  image2.Text = kIsoMask;
  imagechosen2 = 0;
  const bool chosen = differs(drive2.Text, kSelectDisc);
  follow(saveas2, chosen, workerActive());
  drivechosen2 = chosen ? 1 : 0;
  follow(start2, drivechosen2 == 1 && imagechosen2 == 1, workerActive());
}

void TForm1::image2Change(vcl::TObject*) {
  imagechosen2 = differs(image2.Text, kIsoMask) ? 1 : 0;
  follow(start2, drivechosen2 == 1 && imagechosen2 == 1, workerActive());
}

void TForm1::drive3Change(vcl::TObject*) {
  // Both figures are parsed before anything changes: a caption that is no number leaves the
  // flags and buttons as they were.
  const std::int32_t total = vcl::StrToInt(sectors3.Caption);
  const std::int32_t free = vcl::StrToInt(freesectors3.Caption);
  // The figures are those of the row last picked. Only while drive3 shows that row of the
  // current list do they stand for a drive: after a Refresh, or with a typed text, they may
  // be another drive's, and nothing is offered on them.
  const int row = drive3.Items.IndexOf(drive3.Text);
  const bool listed = row >= 0 && row == recorderindex;
  const bool hasMedium = listed && total >= 1;
  follow(erase3, hasMedium, workerActive());
  discblank3 = hasMedium && total == free ? 1 : 0;
  follow(start3, discblank3 == 1 && imagechosen3 == 1, workerActive());
}

void TForm1::image3Change(vcl::TObject*) {
  imagechosen3 = differs(image3.Text, kIsoMask) ? 1 : 0;
  follow(start3, discblank3 == 1 && imagechosen3 == 1, workerActive());
}

void TForm1::resetdevicechoice(int page) {
  switch (page) {
    case 0:
      drive0.ItemIndex = -1;
      drive0.Text = kSelectPartition;
      drivechosen0 = 0;
      saveas0.Enabled = false;
      start0.Enabled = false;
      break;
    case 1:
      drive1.ItemIndex = -1;
      drive1.Text = kSelectPartition;
      drivechosen1 = 0;
      start1.Enabled = false;
      break;
    case 2:
      drive2.ItemIndex = -1;
      drive2.Text = kSelectDisc;
      drivechosen2 = 0;
      saveas2.Enabled = false;
      start2.Enabled = false;
      break;
    case 3:
      drive3.ItemIndex = -1;
      drive3.Text = kSelectDisc;
      discblank3 = 0;
      // The old figures may stay in the captions, but no recorder is chosen to erase.
      erase3.Enabled = false;
      start3.Enabled = false;
      break;
    default:
      break;
  }
}

}  // namespace faqja1
