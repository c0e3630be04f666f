// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/form_fixture.h"

namespace testsupport {

void FormFixture::create() {
  form = std::make_unique<faqja1::TForm1>(nullptr, fake.ports());
  about = std::make_unique<izoti::TForm2>(nullptr, fake.shell);
  form->Form2 = about.get();
  fake.application.MainForm = form.get();
  form->create();
}

void FormFixture::show() { form->Show(); }

void FormFixture::waitForJobEnd() {
  auto* f = form.get();
  pumpUntil([f]() {
    return !f->thread0.Active() && !f->thread1.Active() && !f->thread2.Active() && !f->threadrec.Active() &&
           !f->erasethread.Active();
  });
}

void FormFixture::TearDown() {
  if (form) {
    // A test that failed while a fake job was held leaves it held: let it end, so that winding
    // the window down cannot hang.
    fake.recording.release();
    fake.recording.resumeWrite();
    form->windDown();
    form.reset();
  }
  about.reset();
}

int FormFixture::rowStartingWith(const vcl::TComboBox& combo, const std::string& prefix) {
  for (int i = 0; i < combo.Items.Count(); ++i) {
    if (combo.Items[i].rfind(prefix, 0) == 0) return i;
  }
  ADD_FAILURE() << "no row starts with " << prefix;
  return -1;
}

}  // namespace testsupport
