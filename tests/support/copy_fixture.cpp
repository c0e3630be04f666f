// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/copy_fixture.h"

#include <cctype>
#include <chrono>

#include "platform/page_texts.h"

namespace testsupport {

// Turns nothing off: it records the window's state at the moment of the call, so a test can check
// what was already reset or still running by then.
void CopyFixture::RecordingPower::shutdown() {
  const faqja1::TForm1& f = *fixture_.form;
  fixture_.shutdowns.push_back(
      {f.drive0.Text, f.drive1.Text, f.drive2.Text, fixture_.clock(), f.jobrunning, f.progresbar.Position});
}

void CopyFixture::SetUp() {
  build(platform::Platform{fake.devices, fake.shell, power_, fake.recording, fake.hashing, &fake.stayAwake,
                           &fake.doneSignal});
  // The form exists only after build. stepToEnd relies on this list growing as the main thread
  // applies positions.
  positionWatch = form->progresbar.Position.watch([this]() { positions.push_back(form->progresbar.Position); });
}

void CopyFixture::TearDown() {
  // The form may be missing when the set-up failed. Running workers are stopped and waited for
  // before the base class tears down, so that none outlives the test's objects.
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

// A hidden or disabled button fails the test instead of being clicked, as a user could not click
// it either.
void CopyFixture::click(vcl::TButton& button) {
  if (!button.Visible.get() || !button.Enabled.get()) {
    ADD_FAILURE() << button.Name() << " cannot be clicked: " << (button.Visible.get() ? "disabled" : "hidden");
    return;
  }
  button.Click();
  // The image is measured beyond the click; pumping until that is done lets choosePage1 read the
  // final size caption.
  if (&button == &form->browse1) pumpUntil([this]() { return !form->imagemeasurer.measuring(); });
}

void CopyFixture::showPage(int page) {
  if (form->TabControl1.TabIndex.get() != page) form->TabControl1.userSelect(page);
  EXPECT_EQ(form->TabControl1.TabIndex.get(), page) << "the tab could not be selected";
}

namespace {

// The first word of an entry as the tests name it: "PhysicalDrive1  0 GB" -> "PhysicalDrive1".
std::string firstWord(const std::string& entry) { return entry.substr(0, entry.find(' ')); }

// Compares whole first words, so PhysicalDrive1 does not match PhysicalDrive10. Gives the first
// matching row, or -1.
int rowOf(const vcl::TComboBox& combo, const std::string& word) {
  for (int i = 0; i < combo.Items.Count(); ++i) {
    if (firstWord(combo.Items[i]) == word) return i;
  }
  return -1;
}

}  // namespace

// Looks in the list as it stands, then refreshes once and looks again, and fails the test if the
// entry is still not there with the asked sector size and count. Only the entry's first word is
// matched, so its size text may differ.
int CopyFixture::listedRow(int page, const std::string& entry, std::int64_t sectorSize, std::int64_t total) {
  const vcl::TComboBox& combo = page == 0 ? form->drive0 : page == 1 ? form->drive1 : form->drive2;
  const auto listedAsAsked = [&](int row) {
    // Rejects -1 before the cast, which would turn it into a huge index.
    if (row < 0) return false;
    const auto index = static_cast<std::size_t>(row);
    // A combo row is also the index into the list behind it: disclist for page 2, disklist for the
    // other two.
    if (page == 2) {
      return index < form->disclist.size() && form->disclist[index].bytepersector == sectorSize &&
             form->disclist[index].sectors == total;
    }
    return index < form->disklist.size() && form->disklist[index].bytepersector == sectorSize &&
           form->disklist[index].sectors == total;
  };
  int row = rowOf(combo, firstWord(entry));
  if (listedAsAsked(row)) return row;
  click(page == 0 ? form->refresh0 : page == 1 ? form->refresh1 : form->refresh2);
  // The refresh may have moved the entry, so the earlier row is not reused.
  row = rowOf(combo, firstWord(entry));
  if (listedAsAsked(row)) return row;
  ADD_FAILURE() << "the window does not list " << entry << " with " << total << " sectors of " << sectorSize
                << " bytes";
  return -1;
}

void CopyFixture::chooseFile(vcl::TButton& button, const std::string& name) {
  // The cast to unsigned char is needed because toupper is undefined for negative char values. A
  // name starting with e gives the volume letter E.
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name.empty() ? ' ' : name[0])));
  // Adds a volume only for an unknown letter, so one the test has set up itself stays as it is.
  if (fake.shell.letters.find(letter) == fake.shell.letters.end()) {
    fake.shell.letters[letter] = fake::FakeVolume{"", std::uint64_t{1} << 40};
  }
  // Set before the click, because the file dialog asks for its answer during it.
  fake.dialogs.fileAnswers = {name};
  click(button);
}

void CopyFixture::choosePage0(const std::string& entry, std::int64_t sectorSize, std::int64_t total,
                              const std::string& image) {
  showPage(0);
  const int row = listedRow(0, entry, sectorSize, total);
  if (row < 0) return;
  form->drive0.userPick(row);
  chooseFile(form->saveas0, image);
  EXPECT_EQ(form->image0.Text.get(), image) << "Save As refused the name";
  // Drops what choosing left in the device records, so that they start with the job itself.
  fake.devices.forgetRecords();
}

void CopyFixture::choosePage1(const std::string& image, std::int64_t imageBytes, const std::string& entry,
                              std::int64_t sectorSize, std::int64_t total) {
  showPage(1);
  const int row = listedRow(1, entry, sectorSize, total);
  if (row < 0) return;
  chooseFile(form->browse1, image);
  const std::string caption = form->imagesizebyte1.Caption.get();
  // A negative imageBytes stands for a size that cannot be told: the caption then only has to
  // begin with the unknown-size text and an opening bracket. rfind from position 0 tests just that
  // beginning.
  if (imageBytes < 0) {
    EXPECT_EQ(caption.rfind(std::string(platform::kSizeUnknown) + " (", 0), 0U) << caption;
  } else {
    EXPECT_EQ(caption, std::to_string(imageBytes)) << "the image measured otherwise";
  }
  form->drive1.userPick(row);
  fake.devices.forgetRecords();
}

void CopyFixture::choosePage2(const std::string& entry, std::int64_t sectorSize, std::int64_t total,
                              const std::string& iso) {
  showPage(2);
  const int row = listedRow(2, entry, sectorSize, total);
  if (row < 0) return;
  form->drive2.userPick(row);
  chooseFile(form->saveas2, iso);
  EXPECT_EQ(form->image2.Text.get(), iso) << "Save As refused the name";
  fake.devices.forgetRecords();
}

// Runs the job to its end, letting the worker through the gate once for each position applied.
void CopyFixture::stepToEnd(RunGate& gate) {
  // The worker may go on only once the main thread has applied the previous chunk's position;
  // every chunk's figure is asked for.
  form->progressmailbox.setInterval(std::chrono::nanoseconds(0));
  // Positions of an earlier job do not count. With 3 recorded before, the fourth gives 1 > 0 and
  // one allow; the next allow waits for the fifth, as 1 > 1 is false.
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
  // An unknown name fails the test and gives no bytes, so a comparison with an empty vector alone
  // would not reveal it.
  if (medium == nullptr) {
    ADD_FAILURE() << "no medium " << name;
    return {};
  }
  return medium->bytes(offset, count);
}

}  // namespace testsupport
