// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/form_fixture.h"

namespace testsupport {

void FormFixture::create() { build(fake.ports()); }

void FormFixture::build(const platform::Platform& ports) {
  windows = std::make_unique<app::ProgramWindows>(ports, fake.application);
  form = &windows->main();
  about = &windows->about();
}

void FormFixture::destroy() {
  form = nullptr;
  about = nullptr;
  windows.reset();
}

void FormFixture::show() { form->Show(); }

void FormFixture::waitForJobEnd(std::chrono::milliseconds limit) {
  auto* f = form;
  serveUntil(
      fake.application,
      [f]() {
        return !f->thread0.Active() && !f->thread1.Active() && !f->thread2.Active() && !f->threadrec.Active() &&
               !f->erasethread.Active();
      },
      limit);
}

void FormFixture::TearDown() {
  if (form) {
    // A test that failed while a fake job was held leaves it held: let it end, so that winding
    // the window down cannot hang.
    fake.recording.release();
    fake.recording.resumeWrite();
  }
  destroy();
}

int FormFixture::rowStartingWith(const vcl::TComboBox& combo, const std::string& prefix) {
  for (int i = 0; i < combo.Items.Count(); ++i) {
    if (combo.Items[i].rfind(prefix, 0) == 0) return i;
  }
  ADD_FAILURE() << "no row starts with " << prefix;
  return -1;
}

}  // namespace testsupport
