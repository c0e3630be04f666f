#pragma once
// Port: the optical recording service, shaped as the logic uses it (disc master, recorder, data
// writer, erase, and a read stream on an ISO file). Every call reports failure as a value with
// the service's own text.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct ServiceStatus {
  bool ok = true;
  std::string text;  // the service's text for a failure
  // The failure is the end of a write that cancelWrite() asked for: no fault of the service.
  bool cancelled = false;

  static ServiceStatus success() { return {}; }
  static ServiceStatus failure(std::string why) { return {false, std::move(why), false}; }
  static ServiceStatus cancelledOnRequest(std::string why) { return {false, std::move(why), true}; }
};

template <class T>
struct ServiceResult {
  ServiceStatus status;
  T value{};
  [[nodiscard]] bool ok() const { return status.ok; }
};

class DiscRecorder {
 public:
  virtual ~DiscRecorder() = default;
  // Binds the object to the drive of that unique id.
  virtual ServiceStatus initialize(const std::string& uniqueId) = 0;
  virtual ServiceStatus acquireExclusiveAccess(bool force, const std::string& clientName) = 0;
  // The first mount path of the drive's volume; empty when it has none.
  virtual ServiceResult<std::string> mountPath() = 0;
  virtual ServiceResult<std::string> vendorId() = 0;
  virtual ServiceResult<std::string> productId() = 0;
  virtual ServiceStatus ejectMedia() = 0;
};

// A stream that reads an ISO file from its start.
class IsoStream {
 public:
  virtual ~IsoStream() = default;
};

class DataWriter {
 public:
  virtual ~DataWriter() = default;
  virtual ServiceStatus setRecorder(DiscRecorder& recorder) = 0;
  virtual ServiceStatus setClientName(const std::string& clientName) = 0;
  virtual ServiceResult<std::int32_t> currentWriteSpeed() = 0;
  virtual ServiceStatus setBufferUnderrunFreeDisabled(bool value) = 0;
  virtual ServiceStatus setDisableConsumerDvdCompatibilityMode(bool value) = 0;
  virtual ServiceStatus setForceMediaToBeClosed(bool value) = 0;
  virtual ServiceStatus setForceOverwrite(bool value) = 0;
  virtual ServiceStatus setPostgapAlreadyInImage(bool value) = 0;
  virtual ServiceStatus setWriteSpeed(std::int32_t sectorsPerSecond, bool rotationTypeIsPureCav) = 0;
  // Counts of 2048-byte sectors on the medium in the recorder set.
  virtual ServiceResult<std::int32_t> totalSectorsOnMedia() = 0;
  virtual ServiceResult<std::int32_t> freeSectorsOnMedia() = 0;
  virtual ServiceResult<bool> isRecorderSupported(DiscRecorder& recorder) = 0;
  // Returns once the stream is written, the write failed, or cancelWrite() was called.
  virtual ServiceStatus write(IsoStream& stream) = 0;
  // From another thread while write() runs.
  virtual ServiceStatus cancelWrite() = 0;
};

class DiscEraser {
 public:
  virtual ~DiscEraser() = default;
  virtual ServiceStatus setRecorder(DiscRecorder& recorder) = 0;
  virtual ServiceStatus setClientName(const std::string& clientName) = 0;
  virtual ServiceStatus setFullErase(bool value) = 0;
  // Returns when the erase has ended.
  virtual ServiceStatus eraseMedia() = 0;
};

class RecordingService {
 public:
  virtual ~RecordingService() = default;
  // The disc master: the unique ids of the recorders, in the service's order.
  virtual ServiceResult<std::vector<std::string>> recorderIds() = 0;
  virtual ServiceResult<std::unique_ptr<DiscRecorder>> makeRecorder() = 0;
  virtual ServiceResult<std::unique_ptr<DataWriter>> makeDataWriter() = 0;
  virtual ServiceResult<std::unique_ptr<DiscEraser>> makeEraser() = 0;
  virtual ServiceResult<std::unique_ptr<IsoStream>> openIsoStream(const std::string& path) = 0;
};

}  // namespace platform
