// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/win_recording.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "platform/win32/burn_events_sink.h"
#include "platform/win32/burn_settings.h"
#include "platform/win32/burn_verification.h"
#include "platform/win32/dispatch.h"
#include "platform/win32/long_path.h"
#include "platform/win32/opc_iso_stream.h"
#include "platform/win32/text.h"
#include "platform/win32/windows_macros.h"

namespace win32 {

using platform::JobOutcome;
using platform::ServiceResult;
using platform::ServiceStatus;

namespace {

// The recording service's classes, as its public documentation gives them.
constexpr GUID kDiscMaster2 = {0x2735412E, 0x7F64, 0x5B0F, {0x8F, 0x00, 0x5D, 0x77, 0xAF, 0xBE, 0x26, 0x1E}};
constexpr GUID kDiscRecorder2 = {0x2735412D, 0x7F64, 0x5B0F, {0x8F, 0x00, 0x5D, 0x77, 0xAF, 0xBE, 0x26, 0x1E}};
constexpr GUID kDiscFormat2Data = {0x2735412A, 0x7F64, 0x5B0F, {0x8F, 0x00, 0x5D, 0x77, 0xAF, 0xBE, 0x26, 0x1E}};
constexpr GUID kDiscFormat2Erase = {0x2735412B, 0x7F64, 0x5B0F, {0x8F, 0x00, 0x5D, 0x77, 0xAF, 0xBE, 0x26, 0x1E}};

// GetVolumePathNamesForVolumeNameW's buffer, as the list asks for it.
constexpr DWORD kMountPathCharacters = 261;

enum class Access { Shared, Exclusive };

// A recorder object bound to the drive of that id; for a burn or an erase also taken, by force,
// for the client. A listing or an eject takes nothing from other programs.
ServiceResult<DispatchObject> openRecorder(const std::string& uniqueId, const std::string& clientName, Access access) {
  auto recorder = DispatchObject::create(kDiscRecorder2, CLSCTX_INPROC_SERVER, "MsftDiscRecorder2");
  if (!recorder.ok()) return recorder;
  const Bstr id(uniqueId);
  const ServiceStatus bound = recorder.value.call(L"InitializeDiscRecorder", {textArg(id)});
  if (!bound.ok) return {bound, {}};
  if (access == Access::Exclusive) {
    // A refusal is no reason to stop (the service speaks up at the write if it is).
    const Bstr client(clientName);
    (void)recorder.value.call(L"AcquireExclusiveAccess", {boolArg(true), textArg(client)});
  }
  return recorder;
}

// The ISO file's length, asked by its long name; nothing when it cannot be asked (the stream's
// open then says why).
std::optional<std::uint64_t> fileLength(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(longPath(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  return (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

// The first mount path of the recorder's volume; empty when it has none or it cannot be read.
std::string mountPathOf(DispatchObject& recorder) {
  const ServiceResult<std::string> volume = recorder.getText(L"VolumeName");
  if (!volume.ok()) return {};
  std::array<wchar_t, kMountPathCharacters> paths{};
  DWORD needed = 0;
  if (!GetVolumePathNamesForVolumeNameW(widen(volume.value).c_str(), paths.data(), kMountPathCharacters, &needed)) {
    return {};
  }
  return narrow(paths.data());
}

template <class T>
T valueOr(const ServiceResult<T>& result, T fallback) {
  return result.ok() ? result.value : fallback;
}

std::optional<platform::RecorderInfo> describe(const std::string& uniqueId, const std::string& clientName) {
  auto recorder = openRecorder(uniqueId, clientName, Access::Shared);
  if (!recorder.ok()) return std::nullopt;
  platform::RecorderInfo info;
  info.uniqueId = uniqueId;
  info.mountPath = mountPathOf(recorder.value);
  info.productId = valueOr(recorder.value.getText(L"ProductId"), std::string());
  info.vendorId = valueOr(recorder.value.getText(L"VendorId"), std::string());
  auto writer = DispatchObject::create(kDiscFormat2Data, CLSCTX_INPROC_SERVER, "MsftDiscFormat2Data");
  if (!writer.ok()) return std::nullopt;
  (void)writer.value.put(L"Recorder", objectArg(recorder.value.get()));
  // A figure the service does not deliver (no disc) counts as 0.
  info.totalSectors = valueOr(writer.value.getInt(L"TotalSectorsOnMedia"), std::int32_t{0});
  info.freeSectors = valueOr(writer.value.getInt(L"FreeSectorsOnMedia"), std::int32_t{0});
  info.supported = valueOr(writer.value.callBool(L"IsRecorderSupported", {objectArg(recorder.value.get())}), false);
  return info;
}

// The sink advised on the data writer for as long as the object lives.
class AdvisedSink {
 public:
  AdvisedSink(IDispatch* writer, BurnEventsSink* sink) : sink_(sink) {
    ComPtr<IConnectionPointContainer> container;
    if (failed(writer->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container.put())))) {
      return;
    }
    if (failed(container->FindConnectionPoint(kDiscFormat2DataEvents, point_.put()))) return;
    if (failed(point_->Advise(sink, &cookie_))) cookie_ = 0;
  }
  ~AdvisedSink() {
    if (cookie_ != 0) point_->Unadvise(cookie_);
    sink_->detach();
  }
  AdvisedSink(const AdvisedSink&) = delete;
  AdvisedSink& operator=(const AdvisedSink&) = delete;

  // The service will tell the sink of the write's progress, so a cancel can reach the write.
  [[nodiscard]] bool advised() const { return cookie_ != 0; }

 private:
  BurnEventsSink* sink_;
  ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

struct SinkReleaser {
  void operator()(BurnEventsSink* sink) const { sink->Release(); }
};

}  // namespace

std::vector<platform::RecorderInfo> collectRecorders(
    std::int32_t count, const std::function<ServiceResult<std::string>(std::int32_t)>& itemAt,
    const std::function<std::optional<platform::RecorderInfo>(const std::string&)>& describeOne) {
  std::vector<platform::RecorderInfo> recorders;
  for (std::int32_t index = 0; index < count; ++index) {
    const ServiceResult<std::string> id = itemAt(index);
    if (!id.ok()) continue;
    if (std::optional<platform::RecorderInfo> info = describeOne(id.value)) recorders.push_back(std::move(*info));
  }
  return recorders;
}

ServiceResult<std::vector<platform::RecorderInfo>> WinRecordingService::listRecorders(const std::string& clientName) {
  auto master = DispatchObject::create(kDiscMaster2, CLSCTX_INPROC_SERVER, "MsftDiscMaster2");
  if (!master.ok()) return {master.status, {}};
  const ServiceResult<std::int32_t> count = master.value.getInt(L"Count");
  if (!count.ok()) return {count.status, {}};
  const auto itemAt = [&master](std::int32_t index) -> ServiceResult<std::string> {
    Variant id;
    const ServiceStatus status = master.value.get(L"Item", id, {intArg(index)});
    if (!status.ok) return {status, {}};
    if (id.value.vt != VT_BSTR) return {ServiceStatus::failure("Item: not a text"), {}};
    return {ServiceStatus::success(), narrow(id.value.bstrVal)};
  };
  return {ServiceStatus::success(), collectRecorders(count.value, itemAt, [&clientName](const std::string& id) {
            return describe(id, clientName);
          })};
}

JobOutcome WinRecordingService::burn(const platform::BurnRequest& request, const platform::CancelToken& cancel) {
  if (const std::optional<std::uint64_t> bytes = fileLength(request.isoPath)) {
    if (std::optional<std::string> refused = isoSizeRefusal(*bytes)) return JobOutcome::failed(*refused);
  }
  auto recorder = openRecorder(request.recorderId, request.clientName, Access::Exclusive);
  if (!recorder.ok()) return JobOutcome::failed(recorder.status.text);
  auto made = DispatchObject::create(kDiscFormat2Data, CLSCTX_INPROC_SERVER, "MsftDiscFormat2Data");
  if (!made.ok()) return JobOutcome::failed(made.status.text);
  DispatchObject& writer = made.value;
  // The settings of every burn, in this order.
  const Bstr client(request.clientName);
  (void)writer.put(L"Recorder", objectArg(recorder.value.get()));
  (void)writer.put(L"ClientName", textArg(client));
  const std::int32_t writeSpeed = valueOr(writer.getInt(L"CurrentWriteSpeed"), std::int32_t{0});
  for (const WriterSetting& setting : burnSettings()) (void)writer.put(setting.property, boolArg(setting.value));
  // The recorder's own speed, its rotation left to it (pure CAV off, the documented default). A
  // recorder that does not take it fails the burn before anything is written to the disc.
  if (const ServiceStatus speed = writer.call(L"SetWriteSpeed", {intArg(writeSpeed), boolArg(false)}); !speed.ok) {
    return JobOutcome::failed(writeSpeedRefusal(speed.text));
  }
  // Verify: the service reads the written session back at the end of Write; without it the
  // service's own level stays as it is.
  if (request.verify) {
    if (const ServiceStatus verifying = requestFullVerification(writer.get()); !verifying.ok) {
      return JobOutcome::failed(verifying.text);
    }
  }

  auto iso = openIsoStream(request.isoPath);
  if (!iso.ok()) return JobOutcome::failed(iso.status.text);

  ServiceStatus written;
  {
    DispatchObject canceller = writer;  // the sink's own reference to the writer
    const std::unique_ptr<BurnEventsSink, SinkReleaser> sink(
        new BurnEventsSink(cancel, [canceller]() mutable { (void)canceller.call(L"CancelWrite", {}); }));
    const AdvisedSink advised(writer.get(), sink.get());
    if (!advised.advised()) return JobOutcome::failed(kNoCancelWithoutSink);
    // A close that came before this point keeps the disc untouched; one that comes later reaches
    // the write at the service's next Update.
    if (cancel.requested()) return JobOutcome::cancelled();
    written = writer.call(L"Write", {unknownArg(iso.value.stream.get())});
  }
  JobOutcome outcome = written.ok ? JobOutcome::done()
                                  : (cancel.requested() ? JobOutcome::cancelled() : JobOutcome::failed(written.text));
  outcome.writeSpeed = writeSpeed;
  // Released here, on the thread that made them, in this order: recorder, writer, factory, stream.
  recorder.value = DispatchObject();
  made.value = DispatchObject();
  iso.value.factory.reset();
  iso.value.stream.reset();
  return outcome;
}

JobOutcome WinRecordingService::erase(const platform::EraseRequest& request, const platform::CancelToken& cancel) {
  auto recorder = openRecorder(request.recorderId, request.clientName, Access::Exclusive);
  if (!recorder.ok()) return JobOutcome::failed(recorder.status.text);
  auto eraser = DispatchObject::create(kDiscFormat2Erase, CLSCTX_ALL, "MsftDiscFormat2Erase");
  if (!eraser.ok()) return JobOutcome::failed(eraser.status.text);
  const Bstr client(request.clientName);
  (void)eraser.value.put(L"Recorder", objectArg(recorder.value.get()));
  (void)eraser.value.put(L"ClientName", textArg(client));
  (void)eraser.value.put(L"FullErase", boolArg(false));
  // The service has no cancel for an erase: only one asked before it begins is honoured.
  if (cancel.requested()) return JobOutcome::cancelled();
  const ServiceStatus erased = eraser.value.call(L"EraseMedia", {});
  // The recorder goes first, then the eraser.
  recorder.value = DispatchObject();
  eraser.value = DispatchObject();
  return erased.ok ? JobOutcome::done() : JobOutcome::failed(erased.text);
}

ServiceResult<std::unique_ptr<platform::DiscReader>> WinRecordingService::openReadBack(const std::string&,
                                                                                       const std::string&) {
  return {ServiceStatus::success(), nullptr};
}

ServiceStatus WinRecordingService::eject(const std::string& recorderId, const std::string& clientName) {
  auto recorder = openRecorder(recorderId, clientName, Access::Shared);
  if (!recorder.ok()) return recorder.status;
  return recorder.value.call(L"EjectMedia", {});
}

}  // namespace win32
