#pragma once
// The burn's data writer as the window holds it: it remembers that a cancel was asked for, so a
// write that then ends in failure counts as cancelled whatever the service reports for it (a
// recording service may report a cancelled write as an ordinary failure).
#include <atomic>
#include <memory>

#include "platform/recording.h"

namespace recording {

class CancelAwareWriter : public platform::DataWriter {
 public:
  explicit CancelAwareWriter(std::unique_ptr<platform::DataWriter> writer) : writer_(std::move(writer)) {}

  platform::ServiceStatus setRecorder(platform::DiscRecorder& recorder) override {
    return writer_->setRecorder(recorder);
  }
  platform::ServiceStatus setClientName(const std::string& clientName) override {
    return writer_->setClientName(clientName);
  }
  platform::ServiceResult<std::int32_t> currentWriteSpeed() override { return writer_->currentWriteSpeed(); }
  platform::ServiceStatus setBufferUnderrunFreeDisabled(bool value) override {
    return writer_->setBufferUnderrunFreeDisabled(value);
  }
  platform::ServiceStatus setDisableConsumerDvdCompatibilityMode(bool value) override {
    return writer_->setDisableConsumerDvdCompatibilityMode(value);
  }
  platform::ServiceStatus setForceMediaToBeClosed(bool value) override {
    return writer_->setForceMediaToBeClosed(value);
  }
  platform::ServiceStatus setForceOverwrite(bool value) override { return writer_->setForceOverwrite(value); }
  platform::ServiceStatus setPostgapAlreadyInImage(bool value) override {
    return writer_->setPostgapAlreadyInImage(value);
  }
  platform::ServiceStatus setWriteSpeed(std::int32_t sectorsPerSecond, bool rotationTypeIsPureCav) override {
    return writer_->setWriteSpeed(sectorsPerSecond, rotationTypeIsPureCav);
  }
  platform::ServiceResult<std::int32_t> totalSectorsOnMedia() override { return writer_->totalSectorsOnMedia(); }
  platform::ServiceResult<std::int32_t> freeSectorsOnMedia() override { return writer_->freeSectorsOnMedia(); }
  platform::ServiceResult<bool> isRecorderSupported(platform::DiscRecorder& recorder) override {
    return writer_->isRecorderSupported(recorder);
  }
  platform::ServiceStatus write(platform::IsoStream& stream) override {
    platform::ServiceStatus status = writer_->write(stream);
    if (!status.ok && cancelRequested_) status.cancelled = true;
    return status;
  }
  platform::ServiceStatus cancelWrite() override {
    cancelRequested_ = true;
    return writer_->cancelWrite();
  }

 private:
  std::unique_ptr<platform::DataWriter> writer_;
  std::atomic<bool> cancelRequested_{false};
};

}  // namespace recording
