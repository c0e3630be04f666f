// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rescue of a failing source, after GNU ddrescue's algorithm: the readable areas first, in
// large reads, then ever closer around what failed, sector by sector:
//   copying   pass 1 forwards in large reads; a failed read marks its block NonTrimmed and the
//             pass skips ahead, further while failures follow each other, leaving what it
//             skipped NonTried; pass 2 backwards over what was skipped, each block up to its
//             first failure; pass 3 forwards over what is left, skipping nothing;
//   trimming  each NonTrimmed block is read sector by sector inward from its leading edge, then
//             from its trailing edge, until a bad sector is met on each side; the rest of it
//             is NonScraped;
//   scraping  each NonScraped sector is read once;
//   retrying  every bad sector is read again, `retries` passes, the direction alternating.
// Where the rescue stands is in the map itself (its phase, pass and current position), so a map
// that was saved, by this program or by ddrescue, carries on where it was left.
//
// Each step makes one read through the job's handles: what reads is written to the image at the
// same offset, what does not stays unwritten (zero, a hole in a sparse image).
#include <chrono>
#include <cstdint>

#include "copyengine/copy_job.h"
#include "copyengine/rescue_map.h"
#include "platform/outcome.h"

namespace copyengine {

struct RescueSettings {
  std::uint32_t sectorBytes = 512;
  std::uint64_t clusterBytes = 65536;  // the copying phase's reads; a whole number of sectors
  int retries = 0;                     // passes of the retrying phase
};

// What a rescue shows while it runs and at its end.
struct RescueSummary {
  std::uint64_t size = 0;
  std::uint64_t rescued = 0;      // bytes read
  std::uint64_t unread = 0;       // bytes not read (yet): every status but Finished
  std::uint64_t unreadAreas = 0;  // runs of unread bytes
  std::uint64_t badBytes = 0;     // of them, known bad: NonTrimmed, NonScraped and BadSector
  std::uint64_t currentPos = 0;
  RescuePhase phase = RescuePhase::Copying;
  int pass = 1;
  std::uint64_t readErrors = 0;  // reads that failed in this run
  double secondsSinceGoodRead = 0;
};

[[nodiscard]] RescueSummary summarize(const RescueMap& map);

class RescuePasses {
 public:
  struct Step {
    enum class Kind { Continue, Finished, Failed };
    Kind kind = Kind::Continue;
    platform::Outcome failure;  // Failed only: the image could not be written, or the source is gone
  };

  // map: where a rescue of this source starts, or carries on; its size is the source's.
  RescuePasses(RescueMap map, RescueSettings settings);

  // One read of the current pass, or the move to the next pass; Finished once every phase ran.
  Step step(CopyJob& job);

  [[nodiscard]] const RescueMap& map() const { return map_; }
  [[nodiscard]] RescueSummary summary() const;

 private:
  enum class Read { Good, Bad, Fatal };

  Step copying(CopyJob& job);
  Step trimming(CopyJob& job);
  Step scraping(CopyJob& job);
  Step retrying(CopyJob& job);
  // Past the current pass: the next pass of the phase, or the next phase's first.
  void nextPass();
  // Starts in the earliest phase that still has work: a map left with NonTried areas in a later
  // phase (or a finished one given more retries) is taken up where the work is.
  void resumePoint();

  // Reads [begin, end) (widened to whole sectors) into the image; on failure marks within
  // [areaBegin, areaEnd) as failed (the caller's status). Fatal: failure_ says why.
  Read read(CopyJob& job, std::uint64_t begin, std::uint64_t end, const RescueArea& area, AreaStatus failed);
  Step afterRead(Read read);
  [[nodiscard]] std::uint64_t sectorDown(std::uint64_t pos) const;
  [[nodiscard]] std::uint64_t sectorUp(std::uint64_t pos) const;

  RescueMap map_;
  RescueSettings settings_;
  std::uint64_t skip_ = 0;  // the copying pass's skip after a failure; 0 after a good read
  std::uint64_t readErrors_ = 0;
  std::chrono::steady_clock::time_point lastGoodRead_ = std::chrono::steady_clock::now();
  platform::Outcome failure_;
};

}  // namespace copyengine
