// The Start buttons of pages 0 to 2.
#include <initializer_list>

#include "ui/faqja1.h"

namespace faqja1 {

namespace {

// Answers the Start clicks of three pages. Each runs its page's prepare method and, only when that
// returns true, switches the form to its running state, with cancel enabled and the tabs and the
// page's own controls disabled. The restore first compares two sizes and asks when they differ.
constexpr const char* kBigger = "The Source is bigger than Destination! (Do you want to Continue?)";
constexpr const char* kSmaller = "The Source is smaller than Destination! (Do you want to Continue?)";

// The page's running state, set once its job has started.
void runningState(TForm1& form, vcl::TButton& cancel, std::initializer_list<vcl::TControl*> locked) {
  cancel.Enabled = true;
  form.jobrunning = true;
  form.TabControl1.Enabled = false;
  for (vcl::TControl* control : locked) control->Enabled = false;
}

}  // namespace

void TForm1::start0Click(vcl::TObject*) {
  if (preparesave()) runningState(*this, cancel0, {&refresh0, &saveas0, &start0});
}

void TForm1::start1Click(vcl::TObject*) {
  // Both sizes come from the captions on the page, cut to whole numbers before they are compared.
  const std::int64_t image = vcl::Trunc(vcl::StrToFloat(imagesizebyte1.Caption));
  const std::int64_t target = vcl::Trunc(vcl::StrToFloat(sizeinbytes1.Caption));
  if (image != target) {
    const platform::MsgResult answer =
        vcl::Application->MessageBox(image > target ? kBigger : kSmaller, vcl::Application->Title,
                                     platform::MsgButtons::YesNo, platform::MsgIcon::Error);
    // Any other answer leaves before preparerestore, with the form unchanged.
    if (answer != platform::MsgResult::Yes) return;
  }
  if (preparerestore()) runningState(*this, cancel1, {&browse1, &refresh1, &start1});
}

void TForm1::start2Click(vcl::TObject*) {
  if (prepareisosave()) runningState(*this, cancel2, {&refresh2, &saveas2, &start2});
}

}  // namespace faqja1
