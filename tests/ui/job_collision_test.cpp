// SPDX-License-Identifier: GPL-3.0-or-later
// At most one job at a time: whatever the user does while a question is open, the running job
// stays untouched and nothing else starts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/page_texts.h"
#include "support/copy_fixture.h"

namespace {

using testsupport::bytesOf;
using testsupport::CopyFixture;
using testsupport::kCompleted;
using testsupport::kDisk1;
using testsupport::RunGate;

constexpr const char* kSmaller = "The Source is smaller than Destination! (Do you want to Continue?)";
constexpr const char* kCancelQuestion = "Are you sure to Cancel? (Click Yes to Cancel, click No to Continue)";
constexpr std::uint64_t kDiskBytes = 300 * 512;

class JobCollision : public CopyFixture {
 protected:
  void SetUp() override {
    CopyFixture::SetUp();
    fake.devices.addDevice(kDisk1, 512, kDiskBytes).seed = 3;
  }
  // Page 1: an image of 200 sectors onto the 300-sector disk, so Start asks its question.
  void choosePage1Smaller() {
    std::vector<std::uint8_t> image(200 * 512);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 1);
    fake.devices.addFile("D:\\in.dskraw", image);
    choosePage1("D:\\in.dskraw", 200 * 512, "PhysicalDrive1  0 GB", 512, 300);
  }
  // Runs action once, while the first box with this text is open.
  void whileFirstOpen(const std::string& text, std::function<void()> action) {
    fake.dialogs.whileOpen = [this, text, action = std::move(action),
                              done = false](const fake::ShownMessage& m) mutable {
      if (done || m.text != text) return;
      done = true;
      action();
    };
  }
};

// A second Start while the restore's question is open, or a Start on page 0: the answer Yes of
// the first question comes after the other job started, and starts nothing.
TEST_F(JobCollision, AStartWhileTheQuestionIsOpenLeavesOneJobRunning) {
  const struct {
    const char* what;
    bool secondIsSave;  // else: Start of page 1 again
  } cases[] = {{"Start1 again", false}, {"Start0 on page 0", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake.dialogs.shown.clear();
    fake.devices.remove("D:\\out.dskraw");
    fake.devices.find(kDisk1)->write(0, std::vector<std::uint8_t>(kDiskBytes, 0).data(), kDiskBytes);
    choosePage1Smaller();
    if (c.secondIsSave) choosePage0("PhysicalDrive1  0 GB", 512, 300, "D:\\out.dskraw");
    showPage(1);
    const std::vector<std::uint8_t> diskBefore = bytesOf(fake.devices, kDisk1, 0, kDiskBytes);
    RunGate gate(c.secondIsSave ? form->thread0 : form->thread1);
    fake.dialogs.answers = {platform::MsgResult::Yes, platform::MsgResult::Yes};
    whileFirstOpen(kSmaller, [&]() {
      if (c.secondIsSave) showPage(0);  // the window stays usable while the question is open
      click(c.secondIsSave ? form->start0 : form->start1);
      ASSERT_TRUE(anyWorkerActive());
    });
    click(form->start1);

    // The job started second is the only one, and it is the one that runs.
    EXPECT_TRUE((c.secondIsSave ? form->thread0 : form->thread1).Active());
    EXPECT_FALSE((c.secondIsSave ? form->thread1 : form->thread0).Active());
    gate.open();
    runToEnd();
    fake.dialogs.whileOpen = nullptr;
    const std::vector<std::string> questions = c.secondIsSave
                                                   ? std::vector<std::string>{kSmaller, kCompleted}
                                                   : std::vector<std::string>{kSmaller, kSmaller, kCompleted};
    EXPECT_EQ(fake.dialogs.texts(), questions);
    if (c.secondIsSave) {
      EXPECT_EQ(fake.devices.find("D:\\out.dskraw")->contents(), diskBefore);
      EXPECT_EQ(bytesOf(fake.devices, kDisk1, 0, kDiskBytes), diskBefore);  // no restore wrote
    } else {
      EXPECT_EQ(bytesOf(fake.devices, kDisk1, 0, 200 * 512), fake.devices.find("D:\\in.dskraw")->contents());
    }
    EXPECT_EQ(fake.devices.openHandleCount(), 0);
  }
}

// The Cancel question stays open while its job completes and a new one starts: the late Yes
// belongs to the ended job and stops nothing.
TEST_F(JobCollision, ALateCancelYesLeavesTheNextJobRunning) {
  auto gate = std::make_unique<RunGate>(form->thread0);
  choosePage0("PhysicalDrive1  0 GB", 512, 300, "D:\\first.dskraw");
  click(form->start0);
  pumpUntil([&]() { return gate->calls() >= 1; });

  fake.dialogs.answers = {platform::MsgResult::Yes};
  std::unique_ptr<RunGate> second;
  whileFirstOpen(kCancelQuestion, [&]() {
    gate->open();
    waitForJobEnd();
    gate.reset();
    second = std::make_unique<RunGate>(form->thread0);
    choosePage0("PhysicalDrive1  0 GB", 512, 300, "D:\\second.dskraw");
    click(form->start0);
    pumpUntil([&]() { return second->calls() >= 1; });
  });
  click(form->cancel0);

  EXPECT_TRUE(form->thread0.Active());
  EXPECT_FALSE(form->thread0.StopRequested());
  second->open();
  runToEnd();
  fake.dialogs.whileOpen = nullptr;
  EXPECT_EQ(fake.dialogs.texts(), (std::vector<std::string>{kCancelQuestion, kCompleted, kCompleted}));
  EXPECT_EQ(fake.devices.find("D:\\second.dskraw")->contents(), bytesOf(fake.devices, kDisk1, 0, kDiskBytes));
}

}  // namespace

// A Yes binds to the image and the target the question was asked about. Changed while it was
// open (another row picked, another image chosen, the same name found to mean another device
// after a Refresh), the answer starts nothing, writes nothing, and the page keeps the new choice;
// the next Start asks about it.
TEST_F(JobCollision, AYesAboutOneChoiceStartsNothingForAnother) {
  constexpr const char* kDisk2 = "\\\\.\\PhysicalDrive2";
  const struct {
    const char* what;
    std::function<void()> whileAsked;
  } cases[] = {
      {"another disk picked", [this]() { form->drive1.userPick(listedRow(1, "PhysicalDrive2", 512, 300)); }},
      {"another image chosen",
       [this]() {
         fake.devices.addFile("D:\\other.dskraw", std::vector<std::uint8_t>(100 * 512, 0x5A));
         chooseFile(form->browse1, "D:\\other.dskraw");
       }},
      {"the image replaced under its name",
       [this]() {
         fake.devices.remove("D:\\in.dskraw");
         fake.devices.addFile("D:\\in.dskraw", std::vector<std::uint8_t>(200 * 512, 0x5A));
       }},
      {"the disk's name bound to another device by a Refresh",
       [this]() {
         fake.devices.remove(kDisk1);
         fake.devices.addDevice(kDisk1, 512, kDiskBytes).seed = 9;
         click(form->refresh1);
         form->drive1.userPick(listedRow(1, "PhysicalDrive1", 512, 300));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake.dialogs.shown.clear();
    fake.devices.addDevice(kDisk1, 512, kDiskBytes).seed = 3;
    fake.devices.addDevice(kDisk2, 512, kDiskBytes).seed = 4;
    choosePage1Smaller();
    fake.dialogs.answers = {platform::MsgResult::Yes};
    whileFirstOpen(kSmaller, [&]() { c.whileAsked(); });
    click(form->start1);
    fake.dialogs.whileOpen = nullptr;

    EXPECT_FALSE(anyWorkerActive());
    EXPECT_FALSE(form->cancel1.Enabled);
    EXPECT_EQ(fake.dialogs.texts(), (std::vector<std::string>{kSmaller, platform::kChangedWhileAsked}));
    EXPECT_TRUE(fake.devices.find(kDisk1)->writes.empty());
    EXPECT_TRUE(fake.devices.find(kDisk2)->writes.empty());
    EXPECT_EQ(fake.devices.openHandleCount(), 0);
    for (const auto& open : fake.devices.opens()) {
      EXPECT_NE(open.mode, platform::OpenMode::ReadWriteShared) << open.name << " was opened to be written";
    }

    // A new Start asks again, and its Yes starts the job.
    choosePage1Smaller();
    fake.dialogs.shown.clear();
    fake.dialogs.answers = {platform::MsgResult::Yes};
    click(form->start1);
    runToEnd();
    EXPECT_EQ(fake.dialogs.texts().back(), kCompleted);
    fake.devices.remove("D:\\other.dskraw");
  }
}
