// SPDX-License-Identifier: GPL-3.0-or-later
// "Save As..." of pages 0 and 2: the image or ISO file to write.
#include "imagefiles/save_name.h"
#include "ui/faqja1.h"

namespace faqja1 {

void TForm1::saveas0Click(vcl::TObject*) {
  imagefiles::chooseSaveName(*this, {SaveDialog1, "*.dskraw | *.dskraw", ".dskraw", drivesize0, sizeinbytes0, image0});
}

void TForm1::saveas2Click(vcl::TObject*) {
  imagefiles::chooseSaveName(*this, {SaveDialog2, "*.iso | *.iso", ".iso", drivesize2, sizeinbytes2, image2});
}

}  // namespace faqja1
