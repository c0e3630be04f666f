// SPDX-License-Identifier: GPL-3.0-or-later
// Pages 0 to 2 hand their copies to the copy engine: each handler of the window forwards to it.
#include "ui/faqja1.h"

namespace faqja1 {

// Filled by position, so the order here must follow CopyWindow's fields. It holds references and
// pointers into the form and is built anew for each call. The hashing pointer is set for every
// page, so each copy gets a verifier; the tick in CheckBox2 decides whether it hashes from the
// start.
CopyWindow TForm1::copywindow() {
  return {ports.devices, *this,      copyrunner,        progresbar,     Timer1,
          TabControl1,   jobrunning, *vcl::Application, &ports.hashing, &CheckBox2};
}

// Any number other than 0 or 1 gives the ISO save page. startCopy disables the controls in the
// braced list; the end handler enables them again, except Start.
CopyPage TForm1::copypage(int page) {
  using copyengine::CopyKind;
  switch (page) {
    case 0:
      return {CopyKind::Save, drive0, image0, bytepersector0, sectors0, cancel0, {&refresh0, &saveas0, &start0},
              thread0};
    case 1:
      // The two size captions at the end are what makes sizesAccepted compare: the other pages
      // leave them null.
      return {CopyKind::Restore,
              drive1,
              image1,
              bytepersector1,
              sectors1,
              cancel1,
              {&browse1, &refresh1, &start1},
              thread1,
              &imagesizebyte1,
              &sizeinbytes1};
    default:
      return {CopyKind::IsoSave,
              drive2,
              image2,
              bytepersector2,
              sectors2,
              cancel2,
              {&refresh2, &saveas2, &start2},
              thread2};
  }
}

// These go straight to prepareCopy: no size question, no running state set on the window, and an
// empty imageSeen.
bool TForm1::preparesave() { return prepareCopy(copywindow(), copypage(0)); }
bool TForm1::preparerestore() { return prepareCopy(copywindow(), copypage(1)); }
bool TForm1::prepareisosave() { return prepareCopy(copywindow(), copypage(2)); }

void TForm1::start0Click(vcl::TObject*) { startCopy(copywindow(), copypage(0)); }
void TForm1::start1Click(vcl::TObject*) {
  // The image's size question and its checks need the measure: a Start before it is refused.
  if (imagemeasurer.measuring()) {
    vcl::Application->MessageBox(kStillMeasuring, vcl::Application->Title, platform::MsgButtons::Ok,
                                 platform::MsgIcon::Information);
    return;
  }
  startCopy(copywindow(), copypage(1));
}
void TForm1::start2Click(vcl::TObject*) { startCopy(copywindow(), copypage(2)); }

// The same body serves all three workers because the runner holds the one session and its
// position; each call does one piece.
void TForm1::thread0Run(TIdThreadComponent*) { copyrunner.run(); }
void TForm1::thread1Run(TIdThreadComponent*) { copyrunner.run(); }
void TForm1::thread2Run(TIdThreadComponent*) { copyrunner.run(); }

void TForm1::cancel0Clic(vcl::TObject*) { cancelCopy(copyrunner); }
void TForm1::cancel1Click(vcl::TObject*) { cancelCopy(copyrunner); }
void TForm1::cancel2Click(vcl::TObject*) { cancelCopy(copyrunner); }

}  // namespace faqja1
