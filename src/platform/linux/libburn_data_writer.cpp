#include "platform/linux/libburn_data_writer.h"

#include <libburn/libburn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/libburn_iso_stream.h"

namespace linuxplatform {

using platform::ServiceResult;
using platform::ServiceStatus;

namespace {

constexpr const char* kNoRecorder = "No recorder has been set for the write.";
constexpr const char* kCancelled = "The write was cancelled.";
constexpr std::int64_t kSectorBytes = 2048;

struct DiscDeleter {
  void operator()(burn::burn_disc* d) const { burn::burn_disc_free(d); }
};
struct SessionDeleter {
  void operator()(burn::burn_session* s) const { burn::burn_session_free(s); }
};
struct TrackDeleter {
  void operator()(burn::burn_track* t) const { burn::burn_track_free(t); }
};
struct SourceDeleter {
  void operator()(burn::burn_source* s) const { burn::burn_source_free(s); }
};
struct OptionsDeleter {
  void operator()(burn::burn_write_opts* o) const { burn::burn_write_opts_free(o); }
};

// Everything one write needs; members go in reverse order, the disc last. The file is read
// without libburn's fifo: its thread outlives the write and upsets the next drive scan.
struct WriteJob {
  std::unique_ptr<burn::burn_disc, DiscDeleter> disc{burn::burn_disc_create()};
  std::unique_ptr<burn::burn_session, SessionDeleter> session{burn::burn_session_create()};
  std::unique_ptr<burn::burn_track, TrackDeleter> track{burn::burn_track_create()};
  std::unique_ptr<burn::burn_source, SourceDeleter> file;
  std::unique_ptr<burn::burn_write_opts, OptionsDeleter> options;
};

}  // namespace

ServiceStatus LibburnDataWriter::setRecorder(platform::DiscRecorder& recorder) {
  recorder_ = asLibburnRecorder(recorder);
  return recorder_ != nullptr ? ServiceStatus::success() : ServiceStatus::failure(kNoRecorder);
}

ServiceStatus LibburnDataWriter::setClientName(const std::string&) { return ServiceStatus::success(); }

// In sectors per second; libburn speaks of 1000 bytes per second.
ServiceResult<std::int32_t> LibburnDataWriter::currentWriteSpeed() {
  const std::lock_guard guard(library_.lock());
  if (drive() == nullptr) return {ServiceStatus::failure(kNoRecorder), 0};
  const std::int64_t kilobytes = burn::burn_drive_get_write_speed(drive());
  return {ServiceStatus::success(), static_cast<std::int32_t>(kilobytes * 1000 / kSectorBytes)};
}

ServiceStatus LibburnDataWriter::setBufferUnderrunFreeDisabled(bool value) {
  underrunProtection_ = !value;
  return ServiceStatus::success();
}

// Has no counterpart here: libburn picks DVD compatibility by the media.
ServiceStatus LibburnDataWriter::setDisableConsumerDvdCompatibilityMode(bool) { return ServiceStatus::success(); }

ServiceStatus LibburnDataWriter::setForceMediaToBeClosed(bool value) {
  closeMedia_ = value;
  return ServiceStatus::success();
}

// Overwritable media count as blank here and are written from their start anyway.
ServiceStatus LibburnDataWriter::setForceOverwrite(bool) { return ServiceStatus::success(); }

// A data track has no postgap of its own here.
ServiceStatus LibburnDataWriter::setPostgapAlreadyInImage(bool) { return ServiceStatus::success(); }

// The rotation type is the drive's business with libburn.
ServiceStatus LibburnDataWriter::setWriteSpeed(std::int32_t sectorsPerSecond, bool) {
  const std::int64_t bytes = static_cast<std::int64_t>(sectorsPerSecond) * kSectorBytes;
  writeSpeedKilobytes_ = sectorsPerSecond > 0 ? static_cast<int>((bytes + 999) / 1000) : 0;
  return ServiceStatus::success();
}

ServiceResult<std::int32_t> LibburnDataWriter::totalSectorsOnMedia() {
  const std::lock_guard guard(library_.lock());
  const auto figures = mediaFigures(drive());
  return {figures.status, static_cast<std::int32_t>(figures.value.total)};
}

ServiceResult<std::int32_t> LibburnDataWriter::freeSectorsOnMedia() {
  const std::lock_guard guard(library_.lock());
  const auto figures = mediaFigures(drive());
  return {figures.status, static_cast<std::int32_t>(figures.value.free)};
}

ServiceResult<bool> LibburnDataWriter::isRecorderSupported(platform::DiscRecorder& recorder) {
  LibburnRecorder* r = asLibburnRecorder(recorder);
  const std::lock_guard guard(library_.lock());
  if (r == nullptr || r->drive() == nullptr) return {ServiceStatus::failure(kNoRecorder), false};
  switch (burn::burn_drive_get_drive_role(r->drive())) {
    case 1: {  // an MMC drive: it must write some kind of disc
      const burn::burn_drive_info& info = *r->info();
      if (info.write_cdr != 0 || info.write_cdrw != 0 || info.write_dvdr != 0 || info.write_dvdram != 0) {
        return {ServiceStatus::success(), true};
      }
      // DVD+R/RW and BD are announced only by their profiles.
      int count = 0;
      int profiles[64] = {};
      char current[64] = {};
      burn::burn_drive_get_all_profiles(r->drive(), &count, profiles, current);
      for (int i = 0; i < count && i < 64; ++i) {
        const int p = profiles[i];
        if ((p >= 0x09 && p <= 0x0a) || (p >= 0x11 && p <= 0x15) || (p >= 0x1a && p <= 0x1b) || p == 0x2b ||
            (p >= 0x41 && p <= 0x43)) {
          return {ServiceStatus::success(), true};
        }
      }
      return {ServiceStatus::success(), false};
    }
    case 2:  // a file or block device written at random
    case 3:  // a file written in sequence
    case 5:  // a random write-only file
      return {ServiceStatus::success(), true};
    default:
      return {ServiceStatus::success(), false};
  }
}

ServiceStatus LibburnDataWriter::write(platform::IsoStream& stream) {
  auto* iso = dynamic_cast<LibburnIsoStream*>(&stream);
  if (iso == nullptr) return ServiceStatus::failure("The ISO file has not been opened.");
  WriteJob job;
  burn::burn_drive* d = nullptr;
  std::string startComplaint;
  {
    std::unique_lock guard(library_.lock());
    d = drive();
    if (d == nullptr) return ServiceStatus::failure(kNoRecorder);
    if (cancelRequested_) return ServiceStatus::cancelledOnRequest(kCancelled);
    library_.dropMessages();
    if (!job.disc || !job.session || !job.track) return ServiceStatus::failure("Out of memory.");

    burn::burn_disc_add_session(job.disc.get(), job.session.get(), BURN_POS_END);
    // Whole 2048-byte sectors; a file that ends inside one is padded with zeros.
    burn::burn_track_define_data(job.track.get(), 0, 0, 1, BURN_MODE1);
    const int reader = iso->readerFromStart();
    if (reader < 0) return ServiceStatus::failure(std::strerror(errno));
    // The source closes the descriptor when it is freed; size 0: the file's own.
    job.file.reset(burn::burn_fd_source_new(reader, -1, 0));
    if (!job.file) {
      ::close(reader);
      return ServiceStatus::failure(library_.failureText("The ISO file cannot be read."));
    }
    if (burn::burn_track_set_source(job.track.get(), job.file.get()) != burn::BURN_SOURCE_OK) {
      return ServiceStatus::failure(library_.failureText("The ISO file cannot be read."));
    }
    burn::burn_session_add_track(job.session.get(), job.track.get(), BURN_POS_END);

    job.options.reset(burn::burn_write_opts_new(d));
    if (!job.options) return ServiceStatus::failure(library_.failureText("The write cannot be prepared."));
    burn::burn_write_opts_set_multi(job.options.get(), closeMedia_ ? 0 : 1);
    burn::burn_write_opts_set_simulate(job.options.get(), 0);
    burn::burn_write_opts_set_underrun_proof(job.options.get(), underrunProtection_ ? 1 : 0);
    burn::burn_drive_set_speed(d, 0, writeSpeedKilobytes_);
    // TAO or SAO, whichever the drive and the disc allow.
    std::vector<char> reasons(BURN_REASONS_LEN);
    if (burn::burn_write_opts_auto_write_type(job.options.get(), job.disc.get(), reasons.data(), 0) ==
        burn::BURN_WRITE_NONE) {
      return ServiceStatus::failure(
          library_.failureText(std::string("The disc cannot take this write: ") + reasons.data()));
    }
    const auto complaint =
        library_.startWhenFree(guard, [&]() { burn::burn_disc_write(job.options.get(), job.disc.get()); });
    if (complaint.driveBusy) return ServiceStatus::failure(complaint.text);
    startComplaint = complaint.text;
    writing_ = true;
  }
  waitUntilIdle(library_, d);

  const std::lock_guard guard(library_.lock());
  writing_ = false;
  if (cancelRequested_) return ServiceStatus::cancelledOnRequest(kCancelled);
  return jobOutcome(library_, d, startComplaint, "The write failed.");
}

ServiceStatus LibburnDataWriter::cancelWrite() {
  const std::lock_guard guard(library_.lock());
  // A cancel before the write starts keeps it from starting.
  cancelRequested_ = true;
  if (writing_ && drive() != nullptr) burn::burn_drive_cancel(drive());
  return ServiceStatus::success();
}

}  // namespace linuxplatform
