#include "recording/detail_captions.h"

#include "ui/faqja1.h"

namespace recording {

void resetDetailCaptions(faqja1::TForm1& form) {
  form.sectors3.Caption = faqja1::kZero11;
  form.freesectors3.Caption = faqja1::kZero11;
  form.freespacebytes.Caption = faqja1::kZero15;
  form.imagesizebyte3.Caption = faqja1::kZero15;
  form.imagesize3.Caption = faqja1::kZero5;
  form.freespacegiga.Caption = faqja1::kZero5;
}

}  // namespace recording
