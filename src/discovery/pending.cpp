// PLACEHOLDER: not yet built. Delete each definition as its real one lands in this folder;
// delete this file when it is empty.
#include "ui/faqja1.h"

namespace faqja1 {

void TForm1::listrecorders() {}
void TForm1::refresh3Click(vcl::TObject*) {}
void TForm1::drive3Click(vcl::TObject*) {}

}  // namespace faqja1
