// SPDX-License-Identifier: GPL-3.0-or-later
#include "copyengine/rescue_passes.h"

#include <algorithm>
#include <utility>

#include "copyengine/chunk_step.h"

namespace copyengine {

namespace {

// Carries a rescue forward one small step at a time. Each step looks up the map's phase, and that
// phase's method finds an area of the status it works on, sends it through read, which fills the
// image and marks the map, and sets the position for the next step. When no such area is left,
// nextPass changes the pass or phase, and that step ends without a read. Phase, pass and position
// live in map_, so resumePoint can take up a saved map; the skip, error count and time of the last
// good read belong to this run.
constexpr int kCopyingPasses = 3;
// The copying pass skips at most this much of the source, or 1/100 of it where that is more.
constexpr std::uint64_t kMaxSkip = std::uint64_t{1} << 30;

bool forward(int pass) { return pass % 2 == 1; }

}  // namespace

// Unread bytes are found by subtraction, so they include NonTried areas, which badBytes leaves
// out. The error count and seconds keep their defaults here, since a map alone does not hold them.
RescueSummary summarize(const RescueMap& map) {
  RescueSummary summary;
  summary.size = map.size();
  summary.rescued = map.total(AreaStatus::Finished).bytes;
  summary.unread = summary.size - summary.rescued;
  summary.badBytes = map.total(AreaStatus::NonTrimmed).bytes + map.total(AreaStatus::NonScraped).bytes +
                     map.total(AreaStatus::BadSector).bytes;
  bool inUnread = false;
  for (const RescueArea& area : map.areas()) {
    const bool unread = area.status != AreaStatus::Finished;
    // Neighbouring areas of different unread statuses form one run: Finished, NonTried, BadSector,
    // Finished, NonTrimmed counts 2.
    if (unread && !inUnread) ++summary.unreadAreas;
    inUnread = unread;
  }
  summary.currentPos = map.currentPos;
  summary.phase = map.phase;
  summary.pass = map.pass;
  return summary;
}

RescuePasses::RescuePasses(RescueMap map, RescueSettings settings) : map_(std::move(map)), settings_(settings) {
  // Must come first: sectorDown divides by this, on the next line and in every read.
  if (settings_.sectorBytes == 0) settings_.sectorBytes = 512;
  // Whole sectors, and at least one: with 512-byte sectors, 1000 becomes 512 and so does 100.
  settings_.clusterBytes = std::max<std::uint64_t>(sectorDown(settings_.clusterBytes), settings_.sectorBytes);
  resumePoint();
}

RescueSummary RescuePasses::summary() const {
  RescueSummary summary = summarize(map_);
  summary.readErrors = readErrors_;
  // Until a read succeeds, this counts from the construction of the object.
  summary.secondsSinceGoodRead =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - lastGoodRead_).count();
  return summary;
}

RescuePasses::Step RescuePasses::step(CopyJob& job) {
  switch (map_.phase) {
    case RescuePhase::Copying:
      return copying(job);
    case RescuePhase::Trimming:
      return trimming(job);
    case RescuePhase::Scraping:
      return scraping(job);
    case RescuePhase::Retrying:
      return retrying(job);
    case RescuePhase::Finished:
      break;
  }
  return {Step::Kind::Finished, {}};
}

RescuePasses::Step RescuePasses::copying(CopyJob& job) {
  const std::uint64_t pos = map_.currentPos;
  if (map_.pass == 2) {
    // Backwards, up to the first failure of each block the first pass skipped.
    const RescueArea* area = map_.lastBefore(pos, AreaStatus::NonTried);
    // Changing the pass takes a step of its own; the empty Step means Continue, so the caller
    // simply calls again.
    if (area == nullptr) return nextPass(), Step{};
    // Copied, because read marks the map while the block's bounds are still needed.
    const RescueArea block = *area;
    const std::uint64_t end = std::min(pos, block.end());
    // The test keeps the unsigned subtraction from wrapping near the start: an end of 40000 with
    // 65536-byte clusters gives 0, then the block's own start applies.
    const std::uint64_t begin = std::max(block.pos, end > settings_.clusterBytes ? end - settings_.clusterBytes : 0);
    const Read got = read(job, begin, end, block, AreaStatus::NonTrimmed);
    // After a failure the position drops to the block's start, so what lies below the failed read
    // stays NonTried for pass 3.
    map_.currentPos = got == Read::Good ? sectorDown(begin) : block.pos;
    return afterRead(got);
  }
  // Forwards: pass 1 skips after failures, pass 3 sweeps what is left.
  const RescueArea* area = map_.nextFrom(pos, AreaStatus::NonTried);
  if (area == nullptr) return nextPass(), Step{};
  const RescueArea block = *area;
  const std::uint64_t begin = std::max(pos, block.pos);
  // Counted from the sector's start, so that the widened read stays one cluster: from 700, with
  // 512-byte sectors and 65536-byte clusters, the end is 66048 and the read runs from 512.
  const std::uint64_t end = std::min(block.end(), sectorDown(begin) + settings_.clusterBytes);
  const Read got = read(job, begin, end, block, AreaStatus::NonTrimmed);
  std::uint64_t next = sectorUp(end);
  if (got == Read::Good) {
    skip_ = 0;
  } else if (map_.pass == 1) {
    // Out of a bad region fast: each failure that follows another doubles the skip.
    const std::uint64_t most = std::max(kMaxSkip, sectorDown(map_.size() / 100));
    // With 65536-byte clusters, failures in a row skip 65536, 131072, 262144 bytes and so on up to
    // the limit. Only the position moves; the skipped bytes keep their status.
    skip_ = skip_ == 0 ? settings_.clusterBytes : std::min(skip_ * 2, most);
    next += skip_;
  }
  map_.currentPos = std::min(next, map_.size());
  return afterRead(got);
}

// Progress is read off the map, not remembered: a bad edge sector leaves the NonTrimmed block and
// becomes its neighbour, which tells the next step that this side is done. A good edge sector
// becomes Finished, so the same side is read again, one sector further in.
RescuePasses::Step RescuePasses::trimming(CopyJob& job) {
  const RescueArea* area = map_.nextFrom(map_.currentPos, AreaStatus::NonTrimmed);
  if (area == nullptr) return nextPass(), Step{};
  const RescueArea block = *area;
  map_.currentPos = block.pos;
  // An edge that touches a bad sector is trimmed already.
  const bool leadingTrimmed = block.pos > 0 && map_.statusAt(block.pos - 1) == AreaStatus::BadSector;
  const bool trailingTrimmed = block.end() < map_.size() && map_.statusAt(block.end()) == AreaStatus::BadSector;
  if (!leadingTrimmed) {
    const std::uint64_t sector = sectorDown(block.pos);
    return afterRead(read(job, sector, sector + settings_.sectorBytes, block, AreaStatus::BadSector));
  }
  if (!trailingTrimmed) {
    // The end is exclusive, hence the 1: a block ending at 4096 has its last 512-byte sector at
    // 3584.
    const std::uint64_t sector = sectorDown(block.end() - 1);
    return afterRead(read(job, sector, sector + settings_.sectorBytes, block, AreaStatus::BadSector));
  }
  // Bad sectors on both sides: the rest changes status without a read in this step.
  map_.mark(block.pos, block.size, AreaStatus::NonScraped);
  return {};
}

RescuePasses::Step RescuePasses::scraping(CopyJob& job) {
  const RescueArea* area = map_.nextFrom(map_.currentPos, AreaStatus::NonScraped);
  if (area == nullptr) return nextPass(), Step{};
  const RescueArea block = *area;
  const std::uint64_t sector = sectorDown(std::max(map_.currentPos, block.pos));
  const Read got = read(job, sector, sector + settings_.sectorBytes, block, AreaStatus::BadSector);
  // Moves on whether the read was good or bad; the limit matters when the last sector is shorter
  // than the others.
  map_.currentPos = std::min(sector + settings_.sectorBytes, map_.size());
  return afterRead(got);
}

// A sector that fails again keeps the status BadSector, so only the moving position keeps a pass
// from reading it forever.
RescuePasses::Step RescuePasses::retrying(CopyJob& job) {
  const std::uint64_t pos = map_.currentPos;
  if (forward(map_.pass)) {
    const RescueArea* area = map_.nextFrom(pos, AreaStatus::BadSector);
    if (area == nullptr) return nextPass(), Step{};
    const RescueArea block = *area;
    const std::uint64_t sector = sectorDown(std::max(pos, block.pos));
    const Read got = read(job, sector, sector + settings_.sectorBytes, block, AreaStatus::BadSector);
    map_.currentPos = std::min(sector + settings_.sectorBytes, map_.size());
    return afterRead(got);
  }
  const RescueArea* area = map_.lastBefore(pos, AreaStatus::BadSector);
  if (area == nullptr) return nextPass(), Step{};
  const RescueArea block = *area;
  const std::uint64_t sector = sectorDown(std::min(pos, block.end()) - 1);
  const Read got = read(job, sector, sector + settings_.sectorBytes, block, AreaStatus::BadSector);
  // The sector's start is the upper bound of the next search, which takes the pass downwards.
  map_.currentPos = sector;
  return afterRead(got);
}

// Copying and retrying return early with a start at 0 or, for even passes, at the end of the
// source. A change of phase falls through to pass 1 at position 0. A phase without work is left
// again in one step.
void RescuePasses::nextPass() {
  skip_ = 0;
  switch (map_.phase) {
    case RescuePhase::Copying:
      if (map_.pass < kCopyingPasses) {
        ++map_.pass;
        map_.currentPos = forward(map_.pass) ? 0 : map_.size();
        return;
      }
      map_.phase = RescuePhase::Trimming;
      break;
    case RescuePhase::Trimming:
      map_.phase = RescuePhase::Scraping;
      break;
    case RescuePhase::Scraping:
      map_.phase = settings_.retries > 0 ? RescuePhase::Retrying : RescuePhase::Finished;
      break;
    case RescuePhase::Retrying:
      if (map_.pass < settings_.retries) {
        ++map_.pass;
        map_.currentPos = forward(map_.pass) ? 0 : map_.size();
        return;
      }
      map_.phase = RescuePhase::Finished;
      break;
    case RescuePhase::Finished:
      return;
  }
  map_.pass = 1;
  map_.currentPos = 0;
}

void RescuePasses::resumePoint() {
  struct Work {
    RescuePhase phase;
    AreaStatus status;
  };
  constexpr Work kWork[] = {{RescuePhase::Copying, AreaStatus::NonTried},
                            {RescuePhase::Trimming, AreaStatus::NonTrimmed},
                            {RescuePhase::Scraping, AreaStatus::NonScraped},
                            {RescuePhase::Retrying, AreaStatus::BadSector}};
  auto order = [](RescuePhase phase) {
    switch (phase) {
      case RescuePhase::Copying:
        return 0;
      case RescuePhase::Trimming:
        return 1;
      case RescuePhase::Scraping:
        return 2;
      case RescuePhase::Retrying:
        return 3;
      case RescuePhase::Finished:
        break;
    }
    return 4;
  };
  if (map_.pass < 1) map_.pass = 1;
  if (map_.currentPos > map_.size()) map_.currentPos = 0;
  // ddrescue's further copying passes are this program's last, the sweep.
  if (map_.phase == RescuePhase::Copying) map_.pass = std::min(map_.pass, kCopyingPasses);
  // More passes than are now asked for count as finished; the loop below then judges by the areas
  // left.
  if (map_.phase == RescuePhase::Retrying && map_.pass > settings_.retries) map_.phase = RescuePhase::Finished;
  for (const Work& work : kWork) {
    // Only phases before the saved one are looked at, so without earlier work the saved pass and
    // position stand. A map saved while scraping that still has NonTried areas goes back to
    // copying.
    if (order(work.phase) >= order(map_.phase)) break;
    if (map_.total(work.status).areas == 0) continue;
    if (work.phase == RescuePhase::Retrying && settings_.retries == 0) continue;
    map_.phase = work.phase;
    map_.pass = 1;
    map_.currentPos = 0;
    return;
  }
  if (map_.phase == RescuePhase::Finished && settings_.retries > 0 && map_.total(AreaStatus::BadSector).areas > 0) {
    map_.phase = RescuePhase::Retrying;
    map_.pass = 1;
    map_.currentPos = 0;
  }
}

RescuePasses::Read RescuePasses::read(CopyJob& job, std::uint64_t begin, std::uint64_t end, const RescueArea& area,
                                      AreaStatus failed) {
  const std::uint64_t from = sectorDown(begin);
  // The last sector may be partial: in a source of 1000 bytes, the read from 512 ends at 1000, not
  // 1024.
  const std::uint64_t to = std::min(sectorUp(end), map_.size());
  const auto bytes = static_cast<std::size_t>(to - from);
  platform::BlockHandle& source = *job.devicehandle;
  const platform::Result<std::size_t> got = source.readAt(from, job.chunkbuffer.data(), bytes);
  // A short read counts as a failure, and none of it is written.
  if (got.ok() && got.value == bytes) {
    const platform::Result<std::size_t> written = job.imagehandle->writeAt(from, job.chunkbuffer.data(), bytes);
    if (!written.ok() || written.value != bytes) {
      failure_ = written.ok() ? platform::Outcome::shortTransfer() : platform::Outcome::io(written.error);
      return Read::Fatal;
    }
    // Marked only after the write succeeded, so a failed write leaves these bytes to be read
    // again.
    map_.mark(from, to - from, AreaStatus::Finished);
    lastGoodRead_ = std::chrono::steady_clock::now();
    return Read::Good;
  }
  // A read ended by the job's cancel says nothing of the medium.
  if (job.cancel && job.cancel->requested()) {
    failure_ = platform::Outcome::cancelled();
    return Read::Fatal;
  }
  ++readErrors_;
  // A source that is gone (pulled out) fails every read from now on, or tells another length: the
  // rescue ends here with its map, instead of marking the rest of the medium bad.
  const platform::Result<std::uint64_t> length = source.length();
  if (!length.ok() || length.value != map_.size()) {
    failure_ = got.ok() ? platform::Outcome::shortTransfer() : readFailure(source, got.error);
    return Read::Fatal;
  }
  // Only the asked part inside the area is marked, never what the widening added: for an area
  // starting at 700, a failed sector at 512 leaves 512 to 700 as it was.
  const std::uint64_t failBegin = std::max(begin, area.pos);
  const std::uint64_t failEnd = std::min(end, area.end());
  if (failEnd > failBegin) map_.mark(failBegin, failEnd - failBegin, failed);
  return Read::Bad;
}

// A bad read is normal progress, already marked in the map; only Fatal ends the rescue, with the
// reason read left in failure_.
RescuePasses::Step RescuePasses::afterRead(Read read) {
  if (read == Read::Fatal) return {Step::Kind::Failed, failure_};
  return {};
}

std::uint64_t RescuePasses::sectorDown(std::uint64_t pos) const { return pos - pos % settings_.sectorBytes; }

// With 512-byte sectors, 1000 goes up to 1024, and 1024 stays.
std::uint64_t RescuePasses::sectorUp(std::uint64_t pos) const { return sectorDown(pos + settings_.sectorBytes - 1); }

}  // namespace copyengine
