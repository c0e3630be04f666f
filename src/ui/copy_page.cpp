// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/copy_page.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "copyengine/device_name.h"
#include "copyengine/outcome_text.h"
#include "copyengine/prepare.h"
#include "copyengine/size_question.h"
#include "copyengine/verify.h"
#include "platform/bar_scale.h"
#include "platform/page_texts.h"

namespace faqja1 {

namespace {

using copyengine::CopyKind;
using copyengine::opticalPath;
using copyengine::volumeOrDiskPath;

constexpr const char* kCancelQuestion = "Are you sure to Cancel? (Click Yes to Cancel, click No to Continue)";

// The restore's question when the image and the target differ in size; true to go on.
bool sizesAccepted(const CopyPage& page) {
  if (page.imagesizebyte == nullptr || page.sizeinbytes == nullptr) return true;
  // A compressed image that records no size: nothing to compare (its restore fails instead where
  // the image runs past the target's end).
  if (page.imagesizebyte->Caption.get().rfind(platform::kSizeUnknown, 0) == 0) return true;
  const std::int64_t image = vcl::Trunc(vcl::StrToFloat(page.imagesizebyte->Caption));
  const std::int64_t target = vcl::Trunc(vcl::StrToFloat(page.sizeinbytes->Caption));
  const char* question = copyengine::sizeQuestion(image, target);
  if (question == nullptr) return true;
  return vcl::Application->MessageBox(question, vcl::Application->Title, platform::MsgButtons::YesNo,
                                      platform::MsgIcon::Error) == platform::MsgResult::Yes;
}

// What a question about the page's job was asked about: the names shown, what they reach, and the
// figures the question compared.
struct ChoiceSeen {
  std::string drive, image, driveIdentity, imageIdentity, imageBytes, targetBytes;
  bool operator==(const ChoiceSeen&) const = default;
};

ChoiceSeen choiceSeen(const CopyWindow& window, const CopyPage& page) {
  ChoiceSeen seen{page.drive.Text, page.image.Text, {}, {}, {}, {}};
  seen.driveIdentity = window.devices.identityOf(volumeOrDiskPath(page.drive.Text));
  seen.imageIdentity = window.devices.identityOf(page.image.Text);
  if (page.imagesizebyte != nullptr) seen.imageBytes = page.imagesizebyte->Caption;
  if (page.sizeinbytes != nullptr) seen.targetBytes = page.sizeinbytes->Caption;
  return seen;
}

// The figures the page shows, parsed as the library parses; a caption that does not parse raises
// its error, which the application's handler shows.
copyengine::CopyFigures figuresOf(const CopyPage& page) {
  return {vcl::StrToInt(page.bytepersector.Caption), vcl::StrToInt64(page.sectors.Caption)};
}

copyengine::Prepared preparedJob(const CopyWindow& window, const CopyPage& page, const copyengine::CopyFigures& figures,
                                 const std::string& imageSeen) {
  switch (page.kind) {
    case CopyKind::Save:
      return prepareFileSave(window.devices, page.kind, volumeOrDiskPath(page.drive.Text), figures, page.image.Text);
    case CopyKind::IsoSave:
      return prepareFileSave(window.devices, page.kind, opticalPath(page.drive.Text), figures, page.image.Text);
    case CopyKind::Restore:
      return prepareRestore(window.devices, page.image.Text, page.drive.Text, figures, imageSeen);
  }
  return {};
}

}  // namespace

bool prepareCopy(const CopyWindow& window, const CopyPage& page, const std::string& imageSeen) {
  if (window.runner.running()) return false;
  const copyengine::CopyFigures figures = figuresOf(page);
  const bool ticked = window.verify != nullptr && window.verify->Checked;
  const bool restore = page.kind == CopyKind::Restore;
  // The plan first: a restore reads the image's checksum file before its target is touched.
  copyengine::VerifyPlan plan;
  if (!restore) {
    plan = copyengine::saveVerifyPlan(page.image.Text, copyengine::imageStorageFor(page.kind, page.image.Text));
  } else if (ticked && window.hashing != nullptr) {
    plan = copyengine::restoreVerifyPlan(window.devices, page.image.Text, volumeOrDiskPath(page.drive.Text));
  } else {
    plan.destination = volumeOrDiskPath(page.drive.Text);
  }
  copyengine::Prepared prepared = preparedJob(window, page, figures, imageSeen);
  if (!prepared.job) {
    showCopyFailure(window.devices, prepared.outcome);
    return false;
  }
  std::optional<copyengine::CopyJob>& job = prepared.job;
  std::unique_ptr<copyengine::Verifier> verifier;
  if (window.hashing != nullptr) {
    verifier = std::make_unique<copyengine::Verifier>(window.devices, *window.hashing, std::move(plan));
    if (ticked) verifier->hashFromStart(*job);
  }
  window.progresbar.Max = platform::BarScale(job->progressTotal()).max();
  window.progresbar.Position = 0;
  window.clock.Enabled = true;
  const copyengine::Direction direction =
      restore ? copyengine::Direction::FileToDevice : copyengine::Direction::DeviceToFile;
  return window.runner.start(std::move(*job), direction, page.worker, window.mainThread, std::move(verifier));
}

bool startCopy(const CopyWindow& window, const CopyPage& page) {
  if (window.jobs.jobActive()) return false;
  std::string imageSeen;
  if (page.kind == CopyKind::Restore) {
    const ChoiceSeen asked = choiceSeen(window, page);
    imageSeen = asked.imageIdentity;
    if (!sizesAccepted(page)) return false;
    // The window stayed usable while the question was open: another job may have started, and
    // the Yes was given about the image and target shown when it was asked, not about others.
    if (window.jobs.jobActive()) return false;
    if (choiceSeen(window, page) != asked) {
      vcl::Application->MessageBox(platform::kChangedWhileAsked, vcl::Application->Title, platform::MsgButtons::Ok,
                                   platform::MsgIcon::Information);
      return false;
    }
  }
  if (!prepareCopy(window, page, imageSeen)) return false;

  page.cancel.Enabled = true;
  window.jobrunning = true;
  window.tabs.Enabled = false;
  for (vcl::TControl* control : page.lockedWhileRunning) control->Enabled = false;
  return true;
}

void showCopyFailure(platform::DeviceIo& devices, const platform::Outcome& outcome) {
  vcl::Application->MessageBox(copyengine::outcomeText(devices, outcome), vcl::Application->Title,
                               platform::MsgButtons::Ok, platform::MsgIcon::Error);
}

void cancelCopy(CopyRunner& runner) {
  const std::uint64_t asked = runner.ticket();
  const platform::MsgResult answer = vcl::Application->MessageBox(
      kCancelQuestion, vcl::Application->Title, platform::MsgButtons::YesNoCancel, platform::MsgIcon::Error);
  if (answer == platform::MsgResult::Yes) runner.cancel(asked);
}

}  // namespace faqja1
