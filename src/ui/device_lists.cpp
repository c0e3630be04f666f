// SPDX-License-Identifier: GPL-3.0-or-later
// The device lists of the four pages: each handler of the window forwards to discovery/.
#include "ui/faqja1.h"

namespace faqja1 {

discovery::DiskPages TForm1::diskpages() {
  return {drive0, image0,     drivesize0, sectors0,       bytepersector0, freespace0,   sizeinbytes0,   drive1,
          image1, drivesize1, sectors1,   bytepersector1, freespace1,     sizeinbytes1, imagesizebyte1, imagesize1};
}

discovery::DiscPage TForm1::discpage() { return {drive2, drivesize2, sectors2, bytepersector2, sizeinbytes2}; }

discovery::RecorderPage TForm1::recorderpage() {
  return {drive3, sectors3, freesectors3, freespacebytes, freespacegiga};
}

void TForm1::listpartitions() { disks.listpartitions(); }
void TForm1::listphysicaldrives() { disks.listphysicaldrives(); }
void TForm1::listcdroms() { discs.listcdroms(); }
void TForm1::listrecorders() { recorders.listrecorders(); }

void TForm1::refresh0Click(vcl::TObject*) { disks.refresh(); }
void TForm1::refresh1Click(vcl::TObject*) { disks.refresh(); }
void TForm1::refresh2Click(vcl::TObject*) { discs.refresh(); }
void TForm1::refresh3Click(vcl::TObject*) { recorders.listrecorders(); }

void TForm1::drive0Click(vcl::TObject*) { disks.click(0); }
void TForm1::drive1Click(vcl::TObject*) { disks.click(1); }
void TForm1::drive2Click(vcl::TObject*) { discs.click(); }
void TForm1::drive3Click(vcl::TObject*) { recorders.click(); }

}  // namespace faqja1
