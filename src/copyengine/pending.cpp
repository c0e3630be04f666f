// PLACEHOLDER: not yet built. Delete each definition as its real one lands in this folder;
// delete this file when it is empty.
#include "ui/faqja1.h"

namespace faqja1 {

void TForm1::start0Click(vcl::TObject*) {}
void TForm1::start1Click(vcl::TObject*) {}
void TForm1::start2Click(vcl::TObject*) {}
void TForm1::thread0Run(TIdThreadComponent*) {}
void TForm1::thread1Run(TIdThreadComponent*) {}
void TForm1::thread2Run(TIdThreadComponent*) {}
void TForm1::thread0Terminate(vcl::TObject*) {}
void TForm1::thread1Terminate(vcl::TObject*) {}
void TForm1::thread2Terminate(vcl::TObject*) {}
void TForm1::cancel0Clic(vcl::TObject*) {}
void TForm1::cancel1Click(vcl::TObject*) {}
void TForm1::cancel2Click(vcl::TObject*) {}

}  // namespace faqja1
