#include "platform/win32/win_recording.h"

#include <msopc.h>

#include <array>

#include "platform/win32/com_apartment.h"
#include "platform/win32/dispatch.h"
#include "platform/win32/text.h"
#include "platform/win32/windows_macros.h"

namespace win32 {

namespace {

// The OPC factory's class and interface, as the system's msopc.h gives them.
constexpr GUID kOpcFactoryClass = {0x6b2d6ba0, 0x9f3e, 0x4f27, {0x92, 0x0b, 0x31, 0x3c, 0xc4, 0x26, 0xa3, 0x9e}};
constexpr GUID kOpcFactoryInterface = {0x6d0b4446, 0xcd73, 0x4ab3, {0x94, 0xf4, 0x8c, 0xcd, 0xf6, 0x11, 0x61, 0x54}};

// The recording service's classes, as its public documentation gives them.
constexpr GUID kDiscMaster2 = {0x2735412E, 0x7F64, 0x5B0F, {0x8F, 0x00, 0x5D, 0x77, 0xAF, 0xBE, 0x26, 0x1E}};
constexpr GUID kDiscRecorder2 = {0x2735412D, 0x7F64, 0x5B0F, {0x8F, 0x00, 0x5D, 0x77, 0xAF, 0xBE, 0x26, 0x1E}};
constexpr GUID kDiscFormat2Data = {0x2735412A, 0x7F64, 0x5B0F, {0x8F, 0x00, 0x5D, 0x77, 0xAF, 0xBE, 0x26, 0x1E}};
constexpr GUID kDiscFormat2Erase = {0x2735412B, 0x7F64, 0x5B0F, {0x8F, 0x00, 0x5D, 0x77, 0xAF, 0xBE, 0x26, 0x1E}};

// GetVolumePathNamesForVolumeNameW's buffer, as the list asks for it.
constexpr DWORD kMountPathCharacters = 261;

template <class T>
platform::ServiceResult<std::unique_ptr<T>> failure(platform::ServiceStatus status) {
  return {std::move(status), nullptr};
}

class WinDiscRecorder final : public platform::DiscRecorder {
 public:
  explicit WinDiscRecorder(DispatchObject object) : object_(std::move(object)) {}

  platform::ServiceStatus initialize(const std::string& uniqueId) override {
    const Bstr id(uniqueId);
    return object_.call(L"InitializeDiscRecorder", {textArg(id)});
  }
  platform::ServiceStatus acquireExclusiveAccess(bool force, const std::string& clientName) override {
    const Bstr client(clientName);
    return object_.call(L"AcquireExclusiveAccess", {boolArg(force), textArg(client)});
  }
  platform::ServiceResult<std::string> mountPath() override {
    platform::ServiceResult<std::string> volume = object_.getText(L"VolumeName");
    if (!volume.ok()) return volume;
    std::array<wchar_t, kMountPathCharacters> paths{};
    DWORD needed = 0;
    // An empty list, or a failure, gives an empty path: the row then starts with " [".
    if (!GetVolumePathNamesForVolumeNameW(widen(volume.value).c_str(), paths.data(), kMountPathCharacters, &needed)) {
      return {platform::ServiceStatus::success(), {}};
    }
    return {platform::ServiceStatus::success(), narrow(paths.data())};
  }
  platform::ServiceResult<std::string> vendorId() override { return object_.getText(L"VendorId"); }
  platform::ServiceResult<std::string> productId() override { return object_.getText(L"ProductId"); }
  platform::ServiceStatus ejectMedia() override { return object_.call(L"EjectMedia", {}); }

  [[nodiscard]] IDispatch* dispatch() const { return object_.get(); }

 private:
  DispatchObject object_;
};

IDispatch* dispatchOf(platform::DiscRecorder& recorder) {
  auto* own = dynamic_cast<WinDiscRecorder*>(&recorder);
  return own == nullptr ? nullptr : own->dispatch();
}

class WinIsoStream final : public platform::IsoStream {
 public:
  WinIsoStream(ComPtr<IOpcFactory> factory, ComPtr<IStream> stream)
      : factory_(std::move(factory)), stream_(std::move(stream)) {}
  [[nodiscard]] IStream* stream() const { return stream_.get(); }

 private:
  ComPtr<IOpcFactory> factory_;
  ComPtr<IStream> stream_;
};

// The global interface table lets the cancel reach the writer from the main thread's apartment
// while the worker's apartment waits in Write.
class InterfaceTableEntry {
 public:
  explicit InterfaceTableEntry(IDispatch* object) {
    HRESULT hr = CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IGlobalInterfaceTable, reinterpret_cast<void**>(table_.put()));
    if (!failed(hr) && object != nullptr) {
      hr = table_->RegisterInterfaceInGlobal(object, IID_IDispatch, &cookie_);
      if (failed(hr)) cookie_ = 0;
    }
  }
  ~InterfaceTableEntry() {
    if (table_ && cookie_ != 0) table_->RevokeInterfaceFromGlobal(cookie_);
  }
  InterfaceTableEntry(const InterfaceTableEntry&) = delete;
  InterfaceTableEntry& operator=(const InterfaceTableEntry&) = delete;

  // The object as the calling thread may use it.
  platform::ServiceResult<DispatchObject> here() const {
    if (!table_ || cookie_ == 0) return {platform::ServiceStatus::failure("CancelWrite: no writer"), {}};
    ComPtr<IDispatch> object;
    const HRESULT hr = table_->GetInterfaceFromGlobal(cookie_, IID_IDispatch, reinterpret_cast<void**>(object.put()));
    if (failed(hr)) return {statusOf(hr, "CancelWrite"), {}};
    return {platform::ServiceStatus::success(), DispatchObject(std::move(object))};
  }

 private:
  ComPtr<IGlobalInterfaceTable> table_;
  DWORD cookie_ = 0;
};

class WinDataWriter final : public platform::DataWriter {
 public:
  explicit WinDataWriter(DispatchObject object) : object_(std::move(object)), shared_(object_.get()) {}

  platform::ServiceStatus setRecorder(platform::DiscRecorder& recorder) override {
    return object_.put(L"Recorder", objectArg(dispatchOf(recorder)));
  }
  platform::ServiceStatus setClientName(const std::string& clientName) override {
    const Bstr client(clientName);
    return object_.put(L"ClientName", textArg(client));
  }
  platform::ServiceResult<std::int32_t> currentWriteSpeed() override { return object_.getInt(L"CurrentWriteSpeed"); }
  platform::ServiceStatus setBufferUnderrunFreeDisabled(bool value) override {
    return object_.put(L"BufferUnderrunFreeDisabled", boolArg(value));
  }
  platform::ServiceStatus setDisableConsumerDvdCompatibilityMode(bool value) override {
    return object_.put(L"DisableConsumerDvdCompatibilityMode", boolArg(value));
  }
  platform::ServiceStatus setForceMediaToBeClosed(bool value) override {
    return object_.put(L"ForceMediaToBeClosed", boolArg(value));
  }
  platform::ServiceStatus setForceOverwrite(bool value) override {
    return object_.put(L"ForceOverwrite", boolArg(value));
  }
  platform::ServiceStatus setPostgapAlreadyInImage(bool value) override {
    return object_.put(L"PostgapAlreadyInImage", boolArg(value));
  }
  platform::ServiceStatus setWriteSpeed(std::int32_t sectorsPerSecond, bool rotationTypeIsPureCav) override {
    return object_.call(L"SetWriteSpeed", {intArg(sectorsPerSecond), boolArg(rotationTypeIsPureCav)});
  }
  platform::ServiceResult<std::int32_t> totalSectorsOnMedia() override {
    return object_.getInt(L"TotalSectorsOnMedia");
  }
  platform::ServiceResult<std::int32_t> freeSectorsOnMedia() override { return object_.getInt(L"FreeSectorsOnMedia"); }
  platform::ServiceResult<bool> isRecorderSupported(platform::DiscRecorder& recorder) override {
    return object_.callBool(L"IsRecorderSupported", {objectArg(dispatchOf(recorder))});
  }
  platform::ServiceStatus write(platform::IsoStream& stream) override {
    auto* own = dynamic_cast<WinIsoStream*>(&stream);
    if (own == nullptr || own->stream() == nullptr) return platform::ServiceStatus::failure("Write: no stream");
    return object_.call(L"Write", {unknownArg(own->stream())});
  }
  platform::ServiceStatus cancelWrite() override {
    ensureComOnThisThread();
    platform::ServiceResult<DispatchObject> writer = shared_.here();
    if (!writer.ok()) return writer.status;
    return writer.value.call(L"CancelWrite", {});
  }

 private:
  DispatchObject object_;
  InterfaceTableEntry shared_;
};

class WinDiscEraser final : public platform::DiscEraser {
 public:
  explicit WinDiscEraser(DispatchObject object) : object_(std::move(object)) {}

  platform::ServiceStatus setRecorder(platform::DiscRecorder& recorder) override {
    return object_.put(L"Recorder", objectArg(dispatchOf(recorder)));
  }
  platform::ServiceStatus setClientName(const std::string& clientName) override {
    const Bstr client(clientName);
    return object_.put(L"ClientName", textArg(client));
  }
  platform::ServiceStatus setFullErase(bool value) override { return object_.put(L"FullErase", boolArg(value)); }
  platform::ServiceStatus eraseMedia() override { return object_.call(L"EraseMedia", {}); }

 private:
  DispatchObject object_;
};

}  // namespace

platform::ServiceResult<std::vector<std::string>> WinRecordingService::recorderIds() {
  platform::ServiceResult<DispatchObject> master =
      DispatchObject::create(kDiscMaster2, CLSCTX_INPROC_SERVER, "MsftDiscMaster2");
  if (!master.ok()) return {master.status, {}};
  platform::ServiceResult<std::int32_t> count = master.value.getInt(L"Count");
  if (!count.ok()) return {count.status, {}};
  std::vector<std::string> ids;
  for (std::int32_t index = 0; index < count.value; ++index) {
    Variant id;
    platform::ServiceStatus status = master.value.get(L"Item", id, {intArg(index)});
    if (!status.ok) return {status, ids};
    if (id.value.vt == VT_BSTR) ids.push_back(narrow(id.value.bstrVal));
  }
  return {platform::ServiceStatus::success(), ids};
}

platform::ServiceResult<std::unique_ptr<platform::DiscRecorder>> WinRecordingService::makeRecorder() {
  platform::ServiceResult<DispatchObject> object =
      DispatchObject::create(kDiscRecorder2, CLSCTX_INPROC_SERVER, "MsftDiscRecorder2");
  if (!object.ok()) return failure<platform::DiscRecorder>(object.status);
  return {platform::ServiceStatus::success(), std::make_unique<WinDiscRecorder>(std::move(object.value))};
}

platform::ServiceResult<std::unique_ptr<platform::DataWriter>> WinRecordingService::makeDataWriter() {
  platform::ServiceResult<DispatchObject> object =
      DispatchObject::create(kDiscFormat2Data, CLSCTX_INPROC_SERVER, "MsftDiscFormat2Data");
  if (!object.ok()) return failure<platform::DataWriter>(object.status);
  return {platform::ServiceStatus::success(), std::make_unique<WinDataWriter>(std::move(object.value))};
}

platform::ServiceResult<std::unique_ptr<platform::DiscEraser>> WinRecordingService::makeEraser() {
  platform::ServiceResult<DispatchObject> object =
      DispatchObject::create(kDiscFormat2Erase, CLSCTX_ALL, "MsftDiscFormat2Erase");
  if (!object.ok()) return failure<platform::DiscEraser>(object.status);
  return {platform::ServiceStatus::success(), std::make_unique<WinDiscEraser>(std::move(object.value))};
}

platform::ServiceResult<std::unique_ptr<platform::IsoStream>> WinRecordingService::openIsoStream(
    const std::string& path) {
  ensureComOnThisThread();
  ComPtr<IOpcFactory> factory;
  HRESULT hr = CoCreateInstance(kOpcFactoryClass, nullptr, CLSCTX_INPROC_SERVER, kOpcFactoryInterface,
                                reinterpret_cast<void**>(factory.put()));
  if (failed(hr)) return failure<platform::IsoStream>(statusOf(hr, "OpcFactory"));
  ComPtr<IStream> stream;
  hr = factory->CreateStreamOnFile(widen(path).c_str(), OPC_STREAM_IO_READ, nullptr, 0, stream.put());
  if (failed(hr)) return failure<platform::IsoStream>(statusOf(hr, "CreateStreamOnFile"));
  return {platform::ServiceStatus::success(), std::make_unique<WinIsoStream>(std::move(factory), std::move(stream))};
}

}  // namespace win32
