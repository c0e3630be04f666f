// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/recording/libburn_jobs.h"

#include <libburn/libburn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace linuxplatform {

using platform::JobOutcome;

namespace {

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

// A job that was told to stop and did not finish well ended on the cancel, whatever libburn says
// of it; one that finished well before the cancel reached it is done.
JobOutcome judged(const platform::ServiceStatus& status, const platform::CancelToken& cancel) {
  if (status.ok) return JobOutcome::done();
  if (cancel.requested()) return JobOutcome::cancelled();
  return JobOutcome::failed(status.text);
}

}  // namespace

JobOutcome writeIso(LibburnDrive& drive, const LibburnIsoStream& iso, const platform::CancelToken& cancel) {
  LibburnLibrary& library = drive.library();
  burn::burn_drive* d = drive.drive();
  WriteJob job;
  std::int32_t writeSpeed = 0;
  std::string startComplaint;
  {
    std::unique_lock guard(library.lock());
    library.dropMessages();
    if (!job.disc || !job.session || !job.track) return JobOutcome::failed("Out of memory.");

    burn::burn_disc_add_session(job.disc.get(), job.session.get(), BURN_POS_END);
    // Whole 2048-byte sectors; a file that ends inside one is padded with zeros.
    burn::burn_track_define_data(job.track.get(), 0, 0, 1, BURN_MODE1);
    const int reader = iso.readerFromStart();
    if (reader < 0) return JobOutcome::failed(std::strerror(errno));
    // The source closes the descriptor when it is freed; size 0: the file's own.
    job.file.reset(burn::burn_fd_source_new(reader, -1, 0));
    if (!job.file) {
      ::close(reader);
      return JobOutcome::failed(library.failureText("The ISO file cannot be read."));
    }
    if (burn::burn_track_set_source(job.track.get(), job.file.get()) != burn::BURN_SOURCE_OK) {
      return JobOutcome::failed(library.failureText("The ISO file cannot be read."));
    }
    burn::burn_session_add_track(job.session.get(), job.track.get(), BURN_POS_END);

    job.options.reset(burn::burn_write_opts_new(d));
    if (!job.options) return JobOutcome::failed(library.failureText("The write cannot be prepared."));
    // One closed session, no simulation, no underrun protection.
    burn::burn_write_opts_set_multi(job.options.get(), 0);
    burn::burn_write_opts_set_simulate(job.options.get(), 0);
    burn::burn_write_opts_set_underrun_proof(job.options.get(), 0);
    // The drive's current speed, kept as it is (libburn counts 1000 bytes per second).
    const int kilobytes = burn::burn_drive_get_write_speed(d);
    writeSpeed = static_cast<std::int32_t>(static_cast<std::int64_t>(kilobytes) * 1000 / kSectorBytes);
    burn::burn_drive_set_speed(d, 0, kilobytes);
    // TAO or SAO, whichever the drive and the disc allow.
    std::vector<char> reasons(BURN_REASONS_LEN);
    if (burn::burn_write_opts_auto_write_type(job.options.get(), job.disc.get(), reasons.data(), 0) ==
        burn::BURN_WRITE_NONE) {
      return JobOutcome::failed(library.failureText(std::string("The disc cannot take this write: ") + reasons.data()));
    }
    // The last moment a cancel keeps the disc untouched.
    if (cancel.requested()) return JobOutcome::cancelled();
    const auto complaint =
        library.startWhenFree(guard, [&]() { burn::burn_disc_write(job.options.get(), job.disc.get()); });
    if (complaint.driveBusy) return JobOutcome::failed(complaint.text);
    startComplaint = complaint.text;
  }
  waitUntilIdle(library, d, &cancel);

  const std::lock_guard guard(library.lock());
  JobOutcome outcome = judged(jobOutcome(library, d, startComplaint, "The write failed."), cancel);
  outcome.writeSpeed = writeSpeed;
  return outcome;
}

JobOutcome eraseDisc(LibburnDrive& drive, const platform::CancelToken& cancel) {
  LibburnLibrary& library = drive.library();
  burn::burn_drive* d = drive.drive();
  std::string startComplaint;
  {
    std::unique_lock guard(library.lock());
    library.dropMessages();
    const burn::burn_disc_status status = burn::burn_disc_get_status(d);
    // libburn blanks only written rewritable media; blank or overwritable ones need no erase.
    const bool written = status == burn::BURN_DISC_FULL || status == burn::BURN_DISC_APPENDABLE;
    if (!written || burn::burn_disc_erasable(d) == 0) {
      return JobOutcome::failed(library.failureText("The disc in the recorder cannot be erased."));
    }
    if (cancel.requested()) return JobOutcome::cancelled();
    const auto complaint = library.startWhenFree(guard, [&]() { burn::burn_disc_erase(d, 1); });
    if (complaint.driveBusy) return JobOutcome::failed(complaint.text);
    startComplaint = complaint.text;
  }
  waitUntilIdle(library, d, nullptr);
  const std::lock_guard guard(library.lock());
  const platform::ServiceStatus status = jobOutcome(library, d, startComplaint, "The erase failed.");
  return status.ok ? JobOutcome::done() : JobOutcome::failed(status.text);
}

}  // namespace linuxplatform
