#pragma once
// A recording service with scripted recorders, media and outcomes; every call is recorded.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/recording.h"

namespace fake {

enum class Outcome { Success, Failure, WaitForCancel };

struct FakeRecorder {
  std::string uniqueId;
  std::string mountPath;  // e.g. "E:\\"; empty when the volume has none
  std::string vendorId;
  std::string productId;
  std::int32_t totalSectors = 0;  // 0 with freeSectors 0: no medium
  std::int32_t freeSectors = 0;
  bool supported = true;
  bool mediaPresent = true;  // false: the sector queries fail
  Outcome writeOutcome = Outcome::Success;
  Outcome eraseOutcome = Outcome::Success;
  std::string failureText = "The media is not writable.";
  // What happened to it.
  int ejects = 0;
  int erases = 0;
  bool lastEraseWasFull = false;
  std::vector<std::string> writtenIsos;
};

class FakeRecordingService : public platform::RecordingService {
 public:
  std::vector<FakeRecorder> recorders;
  // Every call made on the service's objects, e.g. "setForceOverwrite(1)", in order.
  std::vector<std::string> calls;
  std::string clientNameSeen;
  // How many times the recorder list was asked for (each listing asks once).
  int listings = 0;
  // ISO paths that cannot be opened as a stream.
  std::vector<std::string> unreadableIsos;
  bool writeRunning = false;  // true while a write waits for its cancel

  platform::ServiceResult<std::vector<std::string>> recorderIds() override;
  platform::ServiceResult<std::unique_ptr<platform::DiscRecorder>> makeRecorder() override;
  platform::ServiceResult<std::unique_ptr<platform::DataWriter>> makeDataWriter() override;
  platform::ServiceResult<std::unique_ptr<platform::DiscEraser>> makeEraser() override;
  platform::ServiceResult<std::unique_ptr<platform::IsoStream>> openIsoStream(const std::string& path) override;

  // For the objects: a recorder by id (null if none), the log, the cancel signal.
  FakeRecorder* find(const std::string& uniqueId);
  void log(const std::string& call);
  [[nodiscard]] std::vector<std::string> callLog();
  // Blocks until cancel() is called (the write that waits for its cancel).
  void waitForCancel();
  void cancel();
  // Lets a test wait until a write is in progress.
  void waitUntilWriting();
  int liveObjects = 0;  // recorder, writer, eraser and stream objects not yet released

  std::mutex mutex;

 private:
  std::condition_variable changed_;
  bool cancelled_ = false;
};

}  // namespace fake
