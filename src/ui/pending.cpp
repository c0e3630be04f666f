// PLACEHOLDER: not yet built. Delete each definition as its real one lands in this folder;
// delete this file when it is empty.
#include "ui/faqja1.h"

namespace faqja1 {

void TForm1::FormCreate(vcl::TObject*) {}
void TForm1::FormShow(vcl::TObject*) {}
void TForm1::FormClose(vcl::TObject*, vcl::TCloseAction&) {}
void TForm1::msheleClick(vcl::TObject*) {}
void TForm1::IZOTIClick(vcl::TObject*) {}
void TForm1::TabControl1Change(vcl::TObject*) {}
void TForm1::drive0KeyPress(vcl::TObject*, char&) {}
void TForm1::drive1KeyPress(vcl::TObject*, char&) {}
void TForm1::drive2KeyPress(vcl::TObject*, char&) {}
void TForm1::drive0Change(vcl::TObject*) {}
void TForm1::image0Change(vcl::TObject*) {}
void TForm1::drive1Change(vcl::TObject*) {}
void TForm1::image1Change(vcl::TObject*) {}
void TForm1::drive2Change(vcl::TObject*) {}
void TForm1::image2Change(vcl::TObject*) {}
void TForm1::drive3Change(vcl::TObject*) {}
void TForm1::image3Change(vcl::TObject*) {}
void TForm1::windDown() {}

}  // namespace faqja1
#include "ui/izoti.h"

namespace izoti {

TForm2::TForm2(vcl::TComponent* owner, platform::Shell& shell) : vcl::TForm(owner, "Form2"), shell_(shell) {}
void TForm2::Button1Click(vcl::TObject*) {}
void TForm2::Button2Click(vcl::TObject*) {}

}  // namespace izoti
