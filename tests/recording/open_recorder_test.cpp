/*
 * Runs openRecorder on a fake recording service and checks what it hands back together with the
 * calls it made. The first failure is collected in an object the caller passes in, apart from the
 * returned recorder and its ready flag.
 */
#include "recording/open_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_recording.h"
#include "support/recorders.h"

namespace {

TEST(OpenRecorderTest, AKnownDriveIsInitialisedAndTakenForTheClient) {
  fake::FakeRecordingService service;
  service.recorders.push_back(testsupport::recorder("id-a", "E:\\", "V", "P", 1000, 1000));
  recording::FirstFailure failure;

  const recording::OpenedRecorder opened = recording::openRecorder(service, "id-a", "Sektoro", failure);

  ASSERT_NE(opened.recorder, nullptr);
  EXPECT_TRUE(opened.ready);
  EXPECT_FALSE(failure.any());
  // The whole log is compared, so a swapped order or an extra call fails as well.
  EXPECT_EQ(service.callLog(), (std::vector<std::string>{"initialize(id-a)", "acquireExclusiveAccess(1,Sektoro)"}));
}

// The recorder is still handed back so that the job can eject; nothing is asked of the drive.
TEST(OpenRecorderTest, AnUnknownDriveIsNotReadyAndItsFailureIsKept) {
  // No recorder is added, so no id can match.
  fake::FakeRecordingService service;
  recording::FirstFailure failure;

  const recording::OpenedRecorder opened = recording::openRecorder(service, "id-gone", "Sektoro", failure);

  EXPECT_NE(opened.recorder, nullptr);
  EXPECT_FALSE(opened.ready);
  EXPECT_TRUE(failure.any());
  EXPECT_EQ(failure.text(), "No such recorder.");
  EXPECT_EQ(service.callLog(), std::vector<std::string>{"initialize(id-gone)"});
}

}  // namespace
