// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Port: the optical recording service, as the logic needs it: the recorders with the figures of
// their media, a burn, an erase and an eject. How a backend drives its service (IMAPI2's objects,
// libburn's drives) stays inside the backend.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/cancel_token.h"

namespace platform {

struct [[nodiscard]] ServiceStatus {
  bool ok = true;
  std::string text;  // the service's text for a failure

  static ServiceStatus success() { return {}; }
  static ServiceStatus failure(std::string why) { return {false, std::move(why)}; }
};

template <class T>
struct [[nodiscard]] ServiceResult {
  ServiceStatus status;
  T value{};
  [[nodiscard]] bool ok() const { return status.ok; }
};

// One recorder as the service reports it, with the figures of the medium in it.
struct RecorderInfo {
  std::string uniqueId;   // the key by which a job opens the drive
  std::string mountPath;  // the first mount path of the drive's volume; empty when it has none
  std::string vendorId;
  std::string productId;
  // Counts of 2048-byte sectors on the medium; 0 when the service does not deliver them (no disc).
  std::int64_t totalSectors = 0;
  std::int64_t freeSectors = 0;
  bool supported = false;  // the service accepts the recorder for data writing
};

struct BurnRequest {
  std::string recorderId;
  std::string isoPath;
  std::string clientName;
  // For a service that checks a disc while it writes it (verifiesWhileWriting): read the whole
  // written disc back and compare it with the ISO file before the burn counts as done.
  bool verify = false;
};

// Sectors on a disc hold this many bytes of data.
constexpr std::int64_t kDiscSectorBytes = 2048;

// The disc in a recorder, opened to read back what a burn wrote on it.
class DiscReader {
 public:
  virtual ~DiscReader() = default;
  // Reads count sectors from sector first into buffer (count * kDiscSectorBytes bytes); the
  // service's text when any of them cannot be read.
  virtual ServiceStatus read(std::int64_t first, std::int32_t count, std::uint8_t* buffer) = 0;
};

struct EraseRequest {
  std::string recorderId;
  std::string clientName;
};

enum class JobEnd { Done, Failed, Cancelled };

struct [[nodiscard]] JobOutcome {
  JobEnd end = JobEnd::Done;
  std::string text;             // the service's text when the job failed
  std::int32_t writeSpeed = 0;  // a burn's write speed in sectors per second, as set before it wrote

  static JobOutcome done() { return {}; }
  static JobOutcome failed(std::string why) { return {JobEnd::Failed, std::move(why), 0}; }
  static JobOutcome cancelled() { return {JobEnd::Cancelled, {}, 0}; }
};

class RecordingService {
 public:
  virtual ~RecordingService() = default;

  // Every recorder in the service's order, supported or not. A recorder the service cannot
  // describe is left out; the others are still listed.
  virtual ServiceResult<std::vector<RecorderInfo>> listRecorders(const std::string& clientName) = 0;

  // Writes the ISO file as one closed session onto the disc, with the service's safe settings, and
  // returns when it is written, the write failed, or cancel was asked for. A cancel asked before
  // the write begins keeps it from beginning. Every object the burn makes is made and released on
  // the calling thread.
  virtual JobOutcome burn(const BurnRequest& request, const CancelToken& cancel) = 0;

  // A quick erase of the disc. A cancel asked before it begins keeps it from beginning; one asked
  // later is honoured where the service can stop an erase.
  virtual JobOutcome erase(const EraseRequest& request, const CancelToken& cancel) = 0;

  // Opens the drive's tray.
  virtual ServiceStatus eject(const std::string& recorderId, const std::string& clientName) = 0;

  // True where the service checks a disc itself while it burns it (BurnRequest::verify): a disc
  // that does not hold the image then fails the burn with the service's text, which names no
  // sector. Such a service need not read discs back.
  [[nodiscard]] virtual bool verifiesWhileWriting() const { return false; }

  // Opens the disc just burnt in the recorder to read it back, past the caches where the service
  // allows it. Success with no reader: the service cannot read that recorder's disc back.
  virtual ServiceResult<std::unique_ptr<DiscReader>> openReadBack(const std::string& recorderId,
                                                                  const std::string& clientName) = 0;
};

}  // namespace platform
