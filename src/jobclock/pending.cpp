// PLACEHOLDER: not yet built. Delete each definition as its real one lands in this folder;
// delete this file when it is empty.
#include "ui/faqja1.h"

namespace faqja1 {

void TForm1::Timer1Timer(vcl::TObject*) {}
void TForm1::resetclock() {}
void TForm1::shutdownmachine() {}

}  // namespace faqja1
