// The recording service's parts that work without a recorder: the ISO read stream and the
// recorder list's answer. No disc is ever written or erased here.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/win32/system_message.h"
#include "platform/win32/text.h"
#include "platform/win32/win_device_io.h"
#include "platform/win32/win_recording.h"
#include "platform/win32/windows_macros.h"

namespace wintest {
namespace {

std::string tempPath(const char* name) {
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  return win32::narrow(folder) + name + std::to_string(GetCurrentProcessId());
}

TEST(WinRecording, IsoStreamOpensAnExistingFileAndNamesTheFailureOfAMissingOne) {
  win32::WinRecordingService service;
  win32::WinDeviceIo io;
  const std::string iso = tempPath("sektoro_stream_") + ".iso";
  ASSERT_EQ(io.createEmpty(iso), platform::kSuccess);
  auto stream = service.openIsoStream(iso);
  EXPECT_TRUE(stream.ok()) << stream.status.text;
  EXPECT_NE(stream.value, nullptr);
  stream.value.reset();
  DeleteFileW(win32::widen(iso).c_str());

  auto missing = service.openIsoStream(iso + ".none");
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.value, nullptr);
  EXPECT_FALSE(missing.status.text.empty());
}

TEST(WinRecording, RecorderListGivesIdsOrTheServicesText) {
  win32::WinRecordingService service;
  auto ids = service.recorderIds();
  if (!ids.ok()) {
    std::printf("recorder list: %s\n", ids.status.text.c_str());
    EXPECT_FALSE(ids.status.text.empty()) << "a failure reaches the logic with the system's text";
    return;
  }
  std::printf("recorder list: %zu recorders\n", ids.value.size());
  for (const std::string& id : ids.value) EXPECT_FALSE(id.empty());
}

}  // namespace
}  // namespace wintest
