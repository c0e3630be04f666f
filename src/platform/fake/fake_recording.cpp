#include "platform/fake/fake_recording.h"

#include <algorithm>

namespace fake {

using platform::ServiceResult;
using platform::ServiceStatus;

namespace {

class LiveCount {
 public:
  explicit LiveCount(FakeRecordingService& service) : service_(service) {
    const std::lock_guard lock(service_.mutex);
    ++service_.liveObjects;
  }
  ~LiveCount() {
    const std::lock_guard lock(service_.mutex);
    --service_.liveObjects;
  }
  LiveCount(const LiveCount&) = delete;
  LiveCount& operator=(const LiveCount&) = delete;

 private:
  FakeRecordingService& service_;
};

class Recorder : public platform::DiscRecorder {
 public:
  explicit Recorder(FakeRecordingService& service) : service_(service), live_(service) {}

  ServiceStatus initialize(const std::string& uniqueId) override {
    service_.log("initialize(" + uniqueId + ")");
    if (service_.find(uniqueId) == nullptr) return ServiceStatus::failure("No such recorder.");
    id_ = uniqueId;
    return {};
  }
  ServiceStatus acquireExclusiveAccess(bool force, const std::string& clientName) override {
    service_.log("acquireExclusiveAccess(" + std::to_string(force) + "," + clientName + ")");
    return bound() ? ServiceStatus{} : ServiceStatus::failure("Not initialized.");
  }
  ServiceResult<std::string> mountPath() override { return text(&FakeRecorder::mountPath); }
  ServiceResult<std::string> vendorId() override { return text(&FakeRecorder::vendorId); }
  ServiceResult<std::string> productId() override { return text(&FakeRecorder::productId); }
  ServiceStatus ejectMedia() override {
    service_.log("ejectMedia");
    FakeRecorder* r = bound();
    if (r == nullptr) return ServiceStatus::failure("Not initialized.");
    ++r->ejects;
    return {};
  }

  FakeRecorder* bound() { return id_.empty() ? nullptr : service_.find(id_); }

 private:
  ServiceResult<std::string> text(std::string FakeRecorder::*field) {
    FakeRecorder* r = bound();
    if (r == nullptr) return {ServiceStatus::failure("Not initialized."), {}};
    return {{}, r->*field};
  }

  FakeRecordingService& service_;
  LiveCount live_;
  std::string id_;
};

class Stream : public platform::IsoStream {
 public:
  Stream(FakeRecordingService& service, std::string isoPath) : path(std::move(isoPath)), live_(service) {}
  std::string path;

 private:
  LiveCount live_;
};

class Writer : public platform::DataWriter {
 public:
  explicit Writer(FakeRecordingService& service) : service_(service), live_(service) {}

  ServiceStatus setRecorder(platform::DiscRecorder& recorder) override {
    service_.log("setRecorder");
    recorder_ = dynamic_cast<Recorder*>(&recorder);
    return {};
  }
  ServiceStatus setClientName(const std::string& clientName) override {
    service_.log("setClientName(" + clientName + ")");
    return {};
  }
  ServiceResult<std::int32_t> currentWriteSpeed() override {
    service_.log("currentWriteSpeed");
    return {{}, 3600};
  }
  ServiceStatus setBufferUnderrunFreeDisabled(bool v) override { return flag("setBufferUnderrunFreeDisabled", v); }
  ServiceStatus setDisableConsumerDvdCompatibilityMode(bool v) override {
    return flag("setDisableConsumerDvdCompatibilityMode", v);
  }
  ServiceStatus setForceMediaToBeClosed(bool v) override { return flag("setForceMediaToBeClosed", v); }
  ServiceStatus setForceOverwrite(bool v) override { return flag("setForceOverwrite", v); }
  ServiceStatus setPostgapAlreadyInImage(bool v) override { return flag("setPostgapAlreadyInImage", v); }
  ServiceStatus setWriteSpeed(std::int32_t speed, bool pureCav) override {
    service_.log("setWriteSpeed(" + std::to_string(speed) + "," + std::to_string(pureCav) + ")");
    return {};
  }
  ServiceResult<std::int32_t> totalSectorsOnMedia() override { return sectors(&FakeRecorder::totalSectors); }
  ServiceResult<std::int32_t> freeSectorsOnMedia() override { return sectors(&FakeRecorder::freeSectors); }
  ServiceResult<bool> isRecorderSupported(platform::DiscRecorder& recorder) override {
    auto* r = dynamic_cast<Recorder*>(&recorder);
    FakeRecorder* fr = r != nullptr ? r->bound() : nullptr;
    return {{}, fr != nullptr && fr->supported};
  }
  ServiceStatus write(platform::IsoStream& stream) override {
    service_.log("write");
    FakeRecorder* r = recorder_ != nullptr ? recorder_->bound() : nullptr;
    if (r == nullptr) return ServiceStatus::failure("No recorder.");
    switch (r->writeOutcome) {
      case Outcome::Success:
        r->writtenIsos.push_back(dynamic_cast<Stream&>(stream).path);
        return {};
      case Outcome::Failure:
        return ServiceStatus::failure(r->failureText);
      case Outcome::WaitForCancel:
        service_.waitForCancel();
        return ServiceStatus::failure("The request was cancelled.");  // as a plain failure, like some services
    }
    return {};
  }
  ServiceStatus cancelWrite() override {
    service_.log("cancelWrite");
    service_.cancel();
    return {};
  }

 private:
  ServiceStatus flag(const std::string& name, bool v) {
    service_.log(name + "(" + std::to_string(v) + ")");
    return {};
  }
  ServiceResult<std::int32_t> sectors(std::int32_t FakeRecorder::*field) {
    FakeRecorder* r = recorder_ != nullptr ? recorder_->bound() : nullptr;
    if (r == nullptr || !r->mediaPresent) return {ServiceStatus::failure("No media."), 0};
    return {{}, r->*field};
  }

  FakeRecordingService& service_;
  LiveCount live_;
  Recorder* recorder_ = nullptr;
};

class Eraser : public platform::DiscEraser {
 public:
  explicit Eraser(FakeRecordingService& service) : service_(service), live_(service) {}

  ServiceStatus setRecorder(platform::DiscRecorder& recorder) override {
    service_.log("eraser.setRecorder");
    recorder_ = dynamic_cast<Recorder*>(&recorder);
    return {};
  }
  ServiceStatus setClientName(const std::string& clientName) override {
    service_.log("eraser.setClientName(" + clientName + ")");
    return {};
  }
  ServiceStatus setFullErase(bool value) override {
    service_.log("eraser.setFullErase(" + std::to_string(value) + ")");
    full_ = value;
    return {};
  }
  ServiceStatus eraseMedia() override {
    service_.log("eraser.eraseMedia");
    FakeRecorder* r = recorder_ != nullptr ? recorder_->bound() : nullptr;
    if (r == nullptr) return ServiceStatus::failure("No recorder.");
    ++r->erases;
    r->lastEraseWasFull = full_;
    if (r->eraseOutcome == Outcome::Failure) return ServiceStatus::failure(r->failureText);
    if (r->eraseOutcome == Outcome::WaitForCancel) service_.waitForCancel();
    r->freeSectors = r->totalSectors;
    return {};
  }

 private:
  FakeRecordingService& service_;
  LiveCount live_;
  Recorder* recorder_ = nullptr;
  bool full_ = true;
};

}  // namespace

ServiceResult<std::vector<std::string>> FakeRecordingService::recorderIds() {
  ++listings;
  std::vector<std::string> ids;
  for (const auto& r : recorders) ids.push_back(r.uniqueId);
  return {{}, ids};
}

ServiceResult<std::unique_ptr<platform::DiscRecorder>> FakeRecordingService::makeRecorder() {
  return {{}, std::make_unique<Recorder>(*this)};
}

ServiceResult<std::unique_ptr<platform::DataWriter>> FakeRecordingService::makeDataWriter() {
  return {{}, std::make_unique<Writer>(*this)};
}

ServiceResult<std::unique_ptr<platform::DiscEraser>> FakeRecordingService::makeEraser() {
  return {{}, std::make_unique<Eraser>(*this)};
}

ServiceResult<std::unique_ptr<platform::IsoStream>> FakeRecordingService::openIsoStream(const std::string& path) {
  log("openIsoStream(" + path + ")");
  if (std::find(unreadableIsos.begin(), unreadableIsos.end(), path) != unreadableIsos.end()) {
    return {ServiceStatus::failure("The system cannot find the file specified."), nullptr};
  }
  return {{}, std::make_unique<Stream>(*this, path)};
}

FakeRecorder* FakeRecordingService::find(const std::string& uniqueId) {
  const auto it = std::find_if(recorders.begin(), recorders.end(),
                               [&uniqueId](const FakeRecorder& r) { return r.uniqueId == uniqueId; });
  return it == recorders.end() ? nullptr : &*it;
}

void FakeRecordingService::log(const std::string& call) {
  const std::lock_guard lock(mutex);
  calls.push_back(call);
  if (call == "write") {
    writeRunning = true;
    changed_.notify_all();
  }
}

std::vector<std::string> FakeRecordingService::callLog() {
  const std::lock_guard lock(mutex);
  return calls;
}

void FakeRecordingService::waitForCancel() {
  std::unique_lock lock(mutex);
  changed_.wait(lock, [this]() { return cancelled_; });
  cancelled_ = false;
  writeRunning = false;
}

void FakeRecordingService::cancel() {
  const std::lock_guard lock(mutex);
  cancelled_ = true;
  changed_.notify_all();
}

void FakeRecordingService::waitUntilWriting() {
  std::unique_lock lock(mutex);
  changed_.wait(lock, [this]() { return writeRunning; });
}

}  // namespace fake
