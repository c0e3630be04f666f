// SPDX-License-Identifier: GPL-3.0-or-later
// `burn` and `erase`: the recording sessions run on a thread of their own, the disc out after
// them, and Ctrl+C handed to them as the window's close hands it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "cli/printable.h"
#include "cli/session.h"
#include "copyengine/size_question.h"
#include "platform/main_thread.h"
#include "platform/page_texts.h"
#include "recording/burn_session.h"
#include "recording/erase_session.h"
#include "recording/outcome_text.h"

namespace cli {

namespace {

constexpr const char* kNoSuchRecorder = "' is no recorder listed now. `sektoro-cli list` shows them.";

// The terminal serves no queue of its own: what a session hands the main thread runs at once on
// the session's thread. The observers below only record, and what they record is read after the
// job's thread has been joined.
class CallingThread final : public platform::MainThread {
 public:
  void post(std::function<void()> work) override { work(); }
  void send(const std::function<void()>& work) override { work(); }
};

class BurnRecord final : public recording::BurnObserver {
 public:
  explicit BurnRecord(bool verify) : verify_(verify) {}
  [[nodiscard]] bool verifyWanted() override { return verify_; }
  void readBack(std::int64_t, std::int64_t) override {}
  void notVerified(recording::Unverified why) override { unverified = why; }
  void burnFinished(const platform::Outcome& ended) override { outcome = ended; }

  recording::Unverified unverified = recording::Unverified::No;
  platform::Outcome outcome = platform::Outcome::cancelled();  // a job that never reported did not finish

 private:
  bool verify_;
};

class EraseRecord final : public recording::EraseObserver {
 public:
  void eraseFinished(const platform::Outcome& ended) override { outcome = ended; }
  platform::Outcome outcome = platform::Outcome::cancelled();
};

// Runs job on a thread of its own while this one shows the elapsed time and passes Ctrl+C on to
// cancel.
void runService(const Session& session, jobclock::JobKind kind, const std::function<void()>& job,
                const std::function<void()>& cancel) {
  const auto awake = session.stayAwake(kind);
  std::atomic<bool> ended{false};
  bool cancelled = false;
  // Ctrl+C before the job began keeps it from beginning.
  if (session.console().interrupted()) {
    cancel();
    cancelled = true;
  }
  std::thread worker([&]() {
    job();
    ended.store(true);
  });
  const auto started = std::chrono::steady_clock::now();
  ProgressLine line(session.console(), session.progressMode(), 0);
  while (!ended.load()) {
    if (!cancelled && session.console().interrupted()) {
      cancel();
      cancelled = true;
    }
    line.update(0, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  worker.join();
  line.finish();
}

int reportOutcome(const Session& session, const platform::Outcome& outcome, const char* done,
                  const std::string& cancelled = "Cancelled.\n") {
  switch (outcome.kind) {
    case platform::Outcome::Kind::Done:
      session.note(done);
      return kExitSuccess;
    case platform::Outcome::Kind::Cancelled:
      session.console().writeError(cancelled);
      return kExitCancelled;
    case platform::Outcome::Kind::Mismatch:
      // The disc does not hold the ISO file: a verify that failed, not a read refused.
      static_cast<void>(session.fail(recording::failureText(outcome, session.ports().devices)));
      return kExitVerifyMismatch;
    case platform::Outcome::Kind::Refused:
    case platform::Outcome::Kind::Io:
    case platform::Outcome::Kind::ImageDamaged:
    case platform::Outcome::Kind::ShortTransfer:
    case platform::Outcome::Kind::Incomplete:
      break;
  }
  return session.fail(recording::failureText(outcome, session.ports().devices));
}

}  // namespace

int burnIso(const Session& session, const std::string& iso, const std::string& recorder) {
  if (namesADevice(iso)) {
    session.console().writeError("'" + iso + "' names a device, not a file: give the path of an ISO file.\n");
    return kExitUsage;
  }
  const auto rows = discovery::listRecorderRows(session.ports().recording, kClientName);
  const discovery::RecorderRow* row = findRecorderRow(rows, recorder);
  if (row == nullptr) return session.fail("'" + recorder + kNoSuchRecorder);
  const std::string isoSeen = session.ports().devices.identityOf(iso);

  platform::Result<platform::BlockHandlePtr> file = session.ports().devices.open(iso, platform::OpenMode::ReadShared);
  platform::Result<std::uint64_t> length = platform::Result<std::uint64_t>::failure(file.error);
  if (file.ok()) {
    length = file.value->length();
    static_cast<void>(file.value->close());  // only measured
  }
  if (!length.ok()) return session.fail(session.ports().devices.systemMessage(length.error));
  switch (recording::questionBeforeBurn(row->figures.sectors != 0, static_cast<std::int64_t>(length.value),
                                        row->figures.freebytes)) {
    case recording::BurnQuestion::SelectDisc:
      // The window's "Select Disc!": a recorder without a medium it can write.
      return session.fail("There is no disc to write in " + printable(row->text) + ".");
    case recording::BurnQuestion::SourceBigger:
      if (const int answer = session.ask(copyengine::kSourceBigger); answer != kExitSuccess) return answer;
      // The answer was about this ISO: one replaced while it was asked burns nothing.
      if (session.ports().devices.identityOf(iso) != isoSeen) return session.fail(platform::kChangedWhileAsked);
      break;
    case recording::BurnQuestion::None:
      break;
  }

  session.note("Burning " + printable(iso) + " onto the disc in " + printable(row->text));
  const bool verify = session.options().verify;
  CallingThread calling;
  BurnRecord record(verify);
  recording::BurnSession burn(session.ports().recording, session.ports().devices, session.ports().hashing, calling,
                              record, kClientName);
  burn.begin(row->figures.uniqueid, iso, verify);
  runService(
      session, jobclock::JobKind::Burn, [&burn]() { burn.run(); }, [&burn]() { burn.cancelWrite(); });
  burn.end();
  // Asked for and not done: said even with --quiet.
  if (record.unverified != recording::Unverified::No) {
    session.console().writeError(recording::unverifiedText(record.unverified) + "\n");
  }
  const bool verified = verify && record.unverified == recording::Unverified::No;
  const int code =
      reportOutcome(session, record.outcome, verified ? "The disc is written and verified." : "The disc is written.",
                    // What a cancelled burn leaves: see kBurnCancelNote.
                    std::string("Cancelled. ") + recording::kBurnCancelNote + "\n");
  session.shutdownIfAsked();
  return code;
}

int eraseDisc(const Session& session, const std::string& recorder) {
  const auto rows = discovery::listRecorderRows(session.ports().recording, kClientName);
  const discovery::RecorderRow* row = findRecorderRow(rows, recorder);
  if (row == nullptr) return session.fail("'" + recorder + kNoSuchRecorder);

  session.note("Erasing the disc in " + printable(row->text));
  CallingThread calling;
  EraseRecord record;
  recording::EraseSession erase(session.ports().recording, calling, record, kClientName);
  erase.begin(row->figures.uniqueid);
  runService(
      session, jobclock::JobKind::Erase, [&erase]() { erase.run(); }, [&erase]() { erase.cancel(); });
  erase.end();
  return reportOutcome(session, record.outcome, "The disc is erased.");
}

}  // namespace cli
