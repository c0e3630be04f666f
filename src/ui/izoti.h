// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Module IZoti: the About window TForm2.
#include "platform/platform.h"
#include "platform/vcl/vcl.h"

namespace izoti {

// Holds the About window's controls as direct members, so they live exactly as long as the form.
// Each takes the form as its owner and is built before the constructor's body sets captions and
// positions.
class TForm2 : public vcl::TForm {
 public:
  TForm2(vcl::TComponent* owner, platform::Shell& shell);

  vcl::TImage Image1{this, "Image1"};
  vcl::TImage Image2{this, "Image2"};
  vcl::TRadioGroup RadioGroup1{this, "RadioGroup1"};
  vcl::TStaticText StaticText1{this, "StaticText1"};
  vcl::TStaticText StaticText2{this, "StaticText2"};
  vcl::TStaticText StaticText3{this, "StaticText3"};
  vcl::TStaticText StaticText4{this, "StaticText4"};
  vcl::TButton Button1{this, "Button1"};
  vcl::TButton Button2{this, "Button2"};

  void Button1Click(vcl::TObject* Sender);
  void Button2Click(vcl::TObject* Sender);

 private:
  // A reference, not a copy: the shell must outlive this window.
  platform::Shell& shell_;
};

}  // namespace izoti
