// SPDX-License-Identifier: GPL-3.0-or-later
// Save As and Browse of the four pages: each handler of the window forwards to imagefiles/.
#include "imagefiles/save_name.h"
#include "ui/faqja1.h"

namespace faqja1 {

void TForm1::saveas0Click(vcl::TObject*) {
  imagefiles::chooseSaveName(ports.devices, ports.shell,
                             {SaveDialog1, "*.dskraw | *.dskraw", ".dskraw", drivesize0, sizeinbytes0, image0});
}

void TForm1::saveas2Click(vcl::TObject*) {
  imagefiles::chooseSaveName(ports.devices, ports.shell,
                             {SaveDialog2, "*.iso | *.iso", ".iso", drivesize2, sizeinbytes2, image2});
}

void TForm1::browse1Click(vcl::TObject*) {
  imagefiles::browseImage(ports.devices,
                          {OpenDialog1, "*.dskraw | *.dskraw", image1, imagesizebyte1, imagesize1, palidhje});
}

void TForm1::browse3Click(vcl::TObject*) {
  imagefiles::browseImage(ports.devices, {OpenDialog1, "*.iso | *.iso", image3, imagesizebyte3, imagesize3, palidhje});
}

std::string TForm1::systemmessage(platform::ErrorCode code) { return imagefiles::systemmessage(ports.devices, code); }

}  // namespace faqja1
