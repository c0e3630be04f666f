// PLACEHOLDER: not yet built. Delete each definition as its real one lands in this folder;
// delete this file when it is empty.
#include "ui/faqja1.h"

namespace faqja1 {

void TForm1::start3Click(vcl::TObject*) {}
void TForm1::startburn() {}
void TForm1::threadrecRun(TIdThreadComponent*) {}
void TForm1::threadrecTerminate(vcl::TObject*) {}
void TForm1::cancel3Click(vcl::TObject*) {}
void TForm1::erase3Click(vcl::TObject*) {}
void TForm1::erasethreadRun(TIdThreadComponent*) {}
void TForm1::erasethreadTerminate(vcl::TObject*) {}

}  // namespace faqja1
