// PLACEHOLDER: not yet built. Delete each definition as its real one lands in this folder;
// delete this file when it is empty.
#include "ui/faqja1.h"

namespace faqja1 {

void TForm1::listpartitions() {}
void TForm1::listphysicaldrives() {}
void TForm1::listcdroms() {}
void TForm1::refresh0Click(vcl::TObject*) {}
void TForm1::refresh1Click(vcl::TObject*) {}
void TForm1::refresh2Click(vcl::TObject*) {}
void TForm1::drive0Click(vcl::TObject*) {}
void TForm1::drive1Click(vcl::TObject*) {}
void TForm1::drive2Click(vcl::TObject*) {}

}  // namespace faqja1
