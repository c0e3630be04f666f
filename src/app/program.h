// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's entry, the same on every platform: builds the two windows on the given ports,
// lets the view attach to them, runs the message loop, and ends only when every worker has.
#include <functional>

#include "platform/platform.h"
#include "platform/vcl/forms.h"

namespace faqja1 {
class TForm1;
}
namespace izoti {
class TForm2;
}

namespace app {

using AttachView = std::function<void(faqja1::TForm1& main, izoti::TForm2& about)>;

// application must be vcl::Application. Returns the program's exit code, 0.
int runProgram(platform::Platform ports, vcl::TApplication& application, const AttachView& attachView);

}  // namespace app
