// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/copy_fixture.h"

#include <chrono>

namespace testsupport {

void CopyFixture::RecordingPower::shutdown() {
  const faqja1::TForm1& f = *fixture_.form;
  fixture_.shutdowns.push_back(
      {f.drive0.Text, f.drive1.Text, f.drive2.Text, fixture_.clock(), f.jobrunning, f.progresbar.Position});
}

void CopyFixture::SetUp() {
  form = std::make_unique<faqja1::TForm1>(
      nullptr, platform::Platform{fake.devices, fake.shell, power_, fake.recording, fake.hashing});
  about = std::make_unique<izoti::TForm2>(nullptr, fake.shell);
  form->Form2 = about.get();
  fake.application.MainForm = form.get();
  form->create();
  positionWatch = form->progresbar.Position.watch([this]() { positions.push_back(form->progresbar.Position); });
}

void CopyFixture::TearDown() {
  if (form && anyWorkerActive()) {
    ADD_FAILURE() << "a job was still running at the end of the test";
    form->thread0.Stop();
    form->thread1.Stop();
    form->thread2.Stop();
    waitForJobEnd();
  }
  FormFixture::TearDown();
}

bool CopyFixture::anyWorkerActive() const {
  return form->thread0.Active() || form->thread1.Active() || form->thread2.Active();
}

void CopyFixture::click(vcl::TButton& button) {
  button.Visible = true;
  button.Enabled = true;
  button.Click();
}

void CopyFixture::choosePage0(const std::string& entry, std::int64_t sectorSize, std::int64_t total,
                              const std::string& image) {
  form->drive0.Text = entry;
  form->drivechosen0 = 1;
  form->bytepersector0.Caption = std::to_string(sectorSize);
  form->sectors0.Caption = std::to_string(total);
  form->sizeinbytes0.Caption = std::to_string(sectorSize * total);
  form->image0.Text = image;
  form->imagechosen0 = 1;
}

void CopyFixture::choosePage1(const std::string& image, std::int64_t imageBytes, const std::string& entry,
                              std::int64_t sectorSize, std::int64_t total) {
  form->image1.Text = image;
  form->imagechosen1 = 1;
  form->imagesizebyte1.Caption = std::to_string(imageBytes);
  form->imagesize1.Caption = std::to_string(imageBytes >> 30);
  form->drive1.Text = entry;
  form->drivechosen1 = 1;
  form->bytepersector1.Caption = std::to_string(sectorSize);
  form->sectors1.Caption = std::to_string(total);
  form->sizeinbytes1.Caption = std::to_string(sectorSize * total);
}

void CopyFixture::choosePage2(const std::string& entry, std::int64_t sectorSize, std::int64_t total,
                              const std::string& iso) {
  form->drive2.Text = entry;
  form->drivechosen2 = 1;
  form->bytepersector2.Caption = std::to_string(sectorSize);
  form->sectors2.Caption = std::to_string(total);
  form->sizeinbytes2.Caption = std::to_string(sectorSize * total);
  form->image2.Text = iso;
  form->imagechosen2 = 1;
}

void CopyFixture::stepToEnd(RunGate& gate) {
  // The worker may go on only once the main thread has applied the previous chunk's position;
  // every chunk's figure is asked for.
  form->progressmailbox.setInterval(std::chrono::nanoseconds(0));
  const std::size_t base = positions.size();
  std::size_t allowed = 0;
  pumpUntil([&]() {
    if (positions.size() - base > allowed) {
      gate.allow();
      ++allowed;
    }
    return !anyWorkerActive();
  });
}

std::string CopyFixture::clock() const {
  return form->ora.Caption.get() + ":" + form->minuti.Caption.get() + ":" + form->sekonda.Caption.get();
}

std::vector<std::uint8_t> bytesOf(fake::FakeDeviceIo& io, const std::string& name, std::uint64_t offset,
                                  std::size_t count) {
  fake::Medium* medium = io.find(name);
  if (medium == nullptr) {
    ADD_FAILURE() << "no medium " << name;
    return {};
  }
  return medium->bytes(offset, count);
}

}  // namespace testsupport
