// SPDX-License-Identifier: GPL-3.0-or-later
// Save As and Browse of the four pages: the dialogs, fields and captions, over the rules of
// imagefiles/.
#include <cstdint>
#include <string>

#include "imagefiles/save_name.h"
#include "platform/page_texts.h"
#include "platform/units.h"
#include "ui/faqja1.h"

namespace faqja1 {

namespace {

struct SaveTarget {
  vcl::TSaveDialog& dialog;
  const char* filter;     // "description|pattern"
  const char* extension;  // with its dot, in lower case
  // A second extension the name may end in instead (lower case), or nullptr.
  const char* alternative;
  const vcl::TStaticText& sourceSizeGb;
  const vcl::TStaticText& sourceSizeBytes;
  vcl::TEdit& field;
};

// Shows the dialog until the user picks an acceptable name or cancels; an accepted name, with the
// extension added when it does not end in it, becomes the field's text.
void chooseSaveName(platform::DeviceIo& devices, platform::Shell& shell, const SaveTarget& target) {
  // Each refusal opens the dialog anew; a cancel at any round leaves the field as it was.
  for (;;) {
    target.dialog.Filter = target.filter;
    if (!target.dialog.Execute() || target.dialog.FileName.empty()) return;
    const std::string name = target.dialog.FileName;
    // A name that ends in the alternative keeps it; any other gets the extension.
    const char* extension = target.alternative != nullptr && imagefiles::withExtension(name, target.alternative) == name
                                ? target.alternative
                                : target.extension;
    const char* refusal =
        imagefiles::saveNameRefusal(devices, shell, name, extension, vcl::StrToInt(target.sourceSizeGb.Caption),
                                    vcl::StrToFloat(target.sourceSizeBytes.Caption));
    if (refusal != nullptr) {
      vcl::Application->MessageBox(refusal, imagefiles::kRefusalCaption, platform::MsgButtons::Ok,
                                   platform::MsgIcon::Error);
      continue;
    }
    target.field.Text = imagefiles::withExtension(name, extension);
    return;
  }
}

struct BrowseTarget {
  vcl::TStaticText& sizeBytes;
  vcl::TStaticText& sizeGb;
  vcl::TStaticText& message;  // the hidden caption that keeps the open's system text
  int& chosen;                // the page's image flag
  vcl::TButton& start;
};

// Shows the open dialog; a picked name becomes the field's text (its change handler runs).
bool chooseImageName(vcl::TOpenDialog& dialog, const char* filter, vcl::TEdit& field) {
  dialog.Filter = filter;
  if (!dialog.Execute() || dialog.FileName.empty()) return false;
  field.Text = dialog.FileName;
  return true;
}

// What was measured, into the size captions (their zero texts when it could not be). An image
// that will not be read is said so in a box and leaves the page without an image: false.
bool showMeasure(const BrowseTarget& target, const imagefiles::ImageMeasure& measure) {
  target.message.Caption = measure.openText;
  if (!measure.unreadable.empty()) {
    // Said now, not after a size question and a Start.
    target.sizeBytes.Caption = platform::kZero15;
    target.sizeGb.Caption = platform::kZero5;
    target.chosen = 0;
    target.start.Enabled = false;
    vcl::Application->MessageBox(measure.unreadable, vcl::Application->Title, platform::MsgButtons::Ok,
                                 platform::MsgIcon::Error);
    return false;
  }
  if (measure.sizeUnknown) {
    // A compressed image that records no size: the restore asks nothing about sizes, and fails
    // where the image runs past the target's end.
    target.sizeBytes.Caption = std::string(platform::kSizeUnknown) + " (" + measure.compression + ")";
    target.sizeGb.Caption = "?";
  } else if (measure.bytes) {
    // Whole GB are kept in 32 bits.
    target.sizeBytes.Caption = std::to_string(*measure.bytes);
    target.sizeGb.Caption =
        std::to_string(static_cast<std::int32_t>(*measure.bytes / static_cast<std::int64_t>(platform::kGigabyte)));
  } else {
    // Unknown length: the captions show their zero texts, which stand for nothing measured.
    target.sizeBytes.Caption = platform::kZero15;
    target.sizeGb.Caption = platform::kZero5;
  }
  return true;
}

}  // namespace

void TForm1::saveas0Click(vcl::TObject*) {
  // A name in *.dskraw.zst is saved zstd-compressed, where this system can.
  const bool zstd = ports.devices.stores(platform::ImageStorage::Zstd);
  chooseSaveName(ports.devices, ports.shell,
                 {SaveDialog1, zstd ? "*.dskraw | *.dskraw | *.dskraw.zst | *.dskraw.zst" : "*.dskraw | *.dskraw",
                  ".dskraw", zstd ? ".dskraw.zst" : nullptr, drivesize0, sizeinbytes0, image0});
}

void TForm1::saveas2Click(vcl::TObject*) {
  chooseSaveName(ports.devices, ports.shell,
                 {SaveDialog2, "*.iso | *.iso", ".iso", nullptr, drivesize2, sizeinbytes2, image2});
}

void TForm1::browse1Click(vcl::TObject*) {
  // Compressed images are read as they are; what they are is told by their first bytes.
  if (!chooseImageName(OpenDialog1,
                       "*.dskraw | *.dskraw | Compressed images | *.zst;*.xz;*.gz;*.bz2;*.zip | All files | *",
                       image1)) {
    return;
  }
  // Measured off the main thread; nothing starts on the image until its measure has said what
  // it is.
  const std::string name = image1.Text;
  imagesizebyte1.Caption = platform::kMeasuring;
  imagesize1.Caption = "?";
  imagechosen1 = 0;
  start1.Enabled = false;
  imagemeasurer.measure(name, [this, name](imagefiles::ImageMeasure measure) {
    if (measure.opened) static_cast<void>(measure.opened->close());  // the job opens it again
    if (windowclosed || image1.Text.get() != name) return;
    if (showMeasure({imagesizebyte1, imagesize1, palidhje, imagechosen1, start1}, measure)) image1Change(nullptr);
  });
}

void TForm1::browse3Click(vcl::TObject*) {
  if (!chooseImageName(OpenDialog1, "*.iso | *.iso", image3)) return;
  // Only its length: at once.
  showMeasure({imagesizebyte3, imagesize3, palidhje, imagechosen3, start3},
              imagefiles::measureImage(ports.devices, image3.Text));
}

std::string TForm1::systemmessage(platform::ErrorCode code) { return imagefiles::systemmessage(ports.devices, code); }

}  // namespace faqja1
