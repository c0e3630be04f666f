// SPDX-License-Identifier: GPL-3.0-or-later
// "Browse..." of pages 1 and 3: the file to read, and its size.
#include <string>

#include "platform/units.h"
#include "ui/faqja1.h"

namespace faqja1 {

namespace {

struct BrowseTarget {
  const char* filter;
  vcl::TEdit& field;
  vcl::TStaticText& sizeBytes;
  vcl::TStaticText& sizeGb;
};

void browse(TForm1& form, const BrowseTarget& target) {
  form.OpenDialog1.Filter = target.filter;
  if (!form.OpenDialog1.Execute() || form.OpenDialog1.FileName.empty()) return;
  target.field.Text = form.OpenDialog1.FileName;

  // The field's change handler has run; the file is opened under the field's text.
  const std::string name = target.field.Text;
  platform::Result<platform::BlockHandlePtr> file = form.ports.devices.open(name, platform::OpenMode::ReadShared);
  const std::string text = form.systemmessage(file.error);
  platform::Result<std::uint64_t> length = platform::Result<std::uint64_t>::failure(file.error);
  if (file.ok()) length = file.value->length();

  if (length.ok()) {
    // The length is a signed 64-bit figure; whole GB are kept in 32 bits.
    const auto bytes = static_cast<std::int64_t>(length.value);
    target.sizeBytes.Caption = std::to_string(bytes);
    target.sizeGb.Caption =
        std::to_string(static_cast<std::int32_t>(bytes / static_cast<std::int64_t>(platform::kGigabyte)));
  } else {
    // Unknown length: the captions show their zero texts, which stand for nothing measured.
    target.sizeBytes.Caption = kZero15;
    target.sizeGb.Caption = kZero5;
  }
  form.palidhje.Caption = text;
  // Only read from: its close has nothing to lose.
  if (file.ok()) static_cast<void>(file.value->close());
}

}  // namespace

void TForm1::browse1Click(vcl::TObject*) { browse(*this, {"*.dskraw | *.dskraw", image1, imagesizebyte1, imagesize1}); }

void TForm1::browse3Click(vcl::TObject*) { browse(*this, {"*.iso | *.iso", image3, imagesizebyte3, imagesize3}); }

}  // namespace faqja1
