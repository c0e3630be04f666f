// SPDX-License-Identifier: GPL-3.0-or-later
// The recording service's parts that work without a recorder: the recorder list's answer, the
// list that skips what it cannot read, and the burn's event sink. No disc is ever written or
// erased here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/burn_events_sink.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/opc_iso_stream.h"
#include "platform/win32/text.h"
#include "platform/win32/win_device_io.h"
#include "platform/win32/win_recording.h"
#include "platform/win32/windows_macros.h"

namespace wintest {
namespace {

using platform::RecorderInfo;
using platform::ServiceResult;
using platform::ServiceStatus;

std::string tempPath(const char* name) {
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  return win32::narrow(folder) + name + std::to_string(GetCurrentProcessId());
}

TEST(WinRecording, IsoStreamOpensAnExistingFileAndNamesTheFailureOfAMissingOne) {
  win32::WinDeviceIo io;
  const std::string iso = tempPath("sektoro_stream_") + ".iso";
  ASSERT_EQ(io.createNew(iso).error, platform::kSuccess);
  {
    const auto stream = win32::openIsoStream(iso);
    EXPECT_TRUE(stream.ok()) << stream.status.text;
    EXPECT_TRUE(stream.value.stream);
  }
  DeleteFileW(win32::widen(iso).c_str());

  const auto missing = win32::openIsoStream(iso + ".none");
  EXPECT_FALSE(missing.ok());
  EXPECT_FALSE(missing.value.stream);
  EXPECT_FALSE(missing.status.text.empty());
}

TEST(WinRecording, RecorderListGivesRecordersOrTheServicesText) {
  win32::WinRecordingService service;
  const auto listed = service.listRecorders("Sektoro");
  if (!listed.ok()) {
    std::printf("recorder list: %s\n", listed.status.text.c_str());
    EXPECT_FALSE(listed.status.text.empty()) << "a failure reaches the logic with the system's text";
    return;
  }
  std::printf("recorder list: %zu recorders\n", listed.value.size());
  for (const RecorderInfo& r : listed.value) EXPECT_FALSE(r.uniqueId.empty());
}

// One index whose get_Item fails, and one recorder that cannot be described, leave the others.
TEST(WinRecording, ARecorderThatCannotBeReadIsSkippedNotTheWholeList) {
  const std::vector<std::string> ids{"id-0", "", "id-2", "id-gone", "id-4"};
  const auto itemAt = [&ids](std::int32_t index) -> ServiceResult<std::string> {
    if (ids[static_cast<std::size_t>(index)].empty()) return {ServiceStatus::failure("Item failed"), {}};
    return {ServiceStatus::success(), ids[static_cast<std::size_t>(index)]};
  };
  const auto describe = [](const std::string& id) -> std::optional<RecorderInfo> {
    if (id == "id-gone") return std::nullopt;
    RecorderInfo info;
    info.uniqueId = id;
    return info;
  };
  const std::vector<RecorderInfo> listed = win32::collectRecorders(5, itemAt, describe);
  std::vector<std::string> listedIds;
  for (const RecorderInfo& r : listed) listedIds.push_back(r.uniqueId);
  EXPECT_EQ(listedIds, (std::vector<std::string>{"id-0", "id-2", "id-4"}));
}

struct SinkRelease {
  void operator()(IDispatch* sink) const { sink->Release(); }
};

// The service calls the sink through IDispatch, as it does for DDiscFormat2DataEvents::Update.
HRESULT update(IDispatch* sink) {
  DISPPARAMS none{};
  return sink->Invoke(0x200, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
}

TEST(WinRecording, TheBurnSinkCancelsTheWriteOnceAtTheFirstUpdateAfterACancel) {
  platform::CancelToken cancel;
  int cancelWrites = 0;
  auto* made = new win32::BurnEventsSink(cancel, [&cancelWrites]() { ++cancelWrites; });
  const std::unique_ptr<IDispatch, SinkRelease> owner(made);

  // It is the data writer's event interface the service asks for.
  win32::ComPtr<IDispatch> asEvents;
  ASSERT_EQ(made->QueryInterface(win32::kDiscFormat2DataEvents, reinterpret_cast<void**>(asEvents.put())), S_OK);
  win32::ComPtr<IUnknown> other;
  EXPECT_EQ(made->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(other.put())), E_NOINTERFACE);

  EXPECT_EQ(update(asEvents.get()), S_OK);
  EXPECT_EQ(cancelWrites, 0) << "no cancel asked: the write goes on";
  cancel.request();
  EXPECT_EQ(update(asEvents.get()), S_OK);
  EXPECT_EQ(update(asEvents.get()), S_OK);
  EXPECT_EQ(cancelWrites, 1);
  EXPECT_EQ(made->updates(), 3);

  // After the write, a late event does nothing.
  made->detach();
  EXPECT_EQ(update(asEvents.get()), S_OK);
  EXPECT_EQ(made->updates(), 3);
}

// Under Wine no recorder exists: the burn fails with a text and never reports success.
TEST(WinRecording, ABurnOnANameThatIsNoRecorderFailsWithAText) {
  win32::WinRecordingService service;
  const platform::CancelToken cancel;
  const platform::JobOutcome burnt = service.burn({"no-such-recorder", "C:\\no.iso", "Sektoro"}, cancel);
  EXPECT_EQ(burnt.end, platform::JobEnd::Failed);
  EXPECT_FALSE(burnt.text.empty());
}

}  // namespace
}  // namespace wintest
