// PLACEHOLDER: not yet built. Delete each definition as its real one lands in this folder;
// delete this file when it is empty.
#include "ui/faqja1.h"

namespace faqja1 {

void TForm1::saveas0Click(vcl::TObject*) {}
void TForm1::saveas2Click(vcl::TObject*) {}
void TForm1::browse1Click(vcl::TObject*) {}
void TForm1::browse3Click(vcl::TObject*) {}
std::string TForm1::systemmessage(platform::ErrorCode) { return {}; }

}  // namespace faqja1
