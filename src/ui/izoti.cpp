// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/izoti.h"

#include <string>

#include "sektoro_version.h"
#include "ui/links.h"

namespace izoti {

// Lays out the fixed-size About window, then wires its buttons and its closing. OK and the title
// bar both hide the form rather than destroy it, so the same object can be shown again. The
// donation button goes out through the shell kept from construction.
TForm2::TForm2(vcl::TComponent* owner, platform::Shell& shell) : vcl::TForm(owner, "Form2"), shell_(shell) {
  Caption = "About";
  BorderStyle = vcl::TFormBorderStyle::bsDialog;
  FormStyle = vcl::TFormStyle::fsStayOnTop;
  Position = vcl::TPosition::poMainFormCenter;
  ClientWidth = 587;
  ClientHeight = 256;
  Color = vcl::TColor::clBtnFace;

  Image1.Picture = "about_logo";
  Image1.SetBounds(0, 0, 256, 256);
  Image2.Picture = "about_banner";
  Image2.SetBounds(256, 6, 332, 117);
  RadioGroup1.Caption = "About";
  RadioGroup1.SetBounds(262, 123, 317, 94);
  // The std::string on the left makes + join text; two plain literals cannot be added.
  StaticText1.Caption = std::string("Sektoro   V.") + SEKTORO_VERSION;
  StaticText1.SetBounds(268, 140, 84, 17);
  StaticText2.Caption = "Sector by sector copies of disks and discs.";
  StaticText2.SetBounds(268, 156, 216, 17);
  StaticText3.Caption = "Images, ISO files, burning and erasing.";
  StaticText3.SetBounds(268, 173, 204, 17);
  StaticText4.Caption = SEKTORO_LICENCE;
  // The last text ends at 192 + 17 = 209, inside the group box, whose bottom is 123 + 94 = 217.
  StaticText4.SetBounds(268, 192, 101, 17);
  Button1.Caption = "OK";
  Button1.SetBounds(262, 223, 75, 25);
  Button2.Caption = "Donate with Paypal.";
  // Ends at 343 + 236 = 579, level with the group box's right edge, 262 + 317.
  Button2.SetBounds(343, 223, 236, 25);

  Button1.OnClick = [this](vcl::TObject* sender) { Button1Click(sender); };
  Button2.OnClick = [this](vcl::TObject* sender) { Button2Click(sender); };
  // Closing by the title bar hides the window, as OK does: it lives until the program ends.
  OnClose = [](vcl::TObject*, vcl::TCloseAction& action) { action = vcl::TCloseAction::caHide; };
}

void TForm2::Button1Click(vcl::TObject*) { Hide(); }

void TForm2::Button2Click(vcl::TObject*) { shell_.openLink(ui::kDonationAddress); }

}  // namespace izoti
