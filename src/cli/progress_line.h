// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The progress of a job on standard error: on a terminal one line redrawn a few times a second,
// elsewhere a plain line at every tenth of the job, nothing when asked to be quiet.
#include <cstdint>
#include <string>
#include <utility>

#include "platform/console.h"

namespace cli {

// "1.50 GiB", "512 B".
std::string byteText(std::uint64_t bytes);
// Hours, minutes and seconds: "0:03:07".
std::string clockText(double seconds);
// "42%  1.26 GiB of 3.00 GiB  85.3 MiB/s  0:00:21 left  0:00:15 elapsed"; a job of no known total
// (a burn) shows its elapsed time only.
std::string progressText(std::uint64_t doneBytes, std::uint64_t totalBytes, double elapsedSeconds);

class ProgressLine {
 public:
  enum class Mode { Redrawn, Plain, Quiet };

  // label goes before every figure ("Verifying: ").
  ProgressLine(platform::Console& console, Mode mode, std::uint64_t totalBytes, std::string label = {});

  // The job's figure at that time since its start. Shown when the mode and the time allow.
  void update(std::uint64_t doneBytes, double elapsedSeconds);
  // Figures of the job's own shown after the progress (a rescue's), from the next drawing on.
  void setDetail(std::string detail) { detail_ = std::move(detail); }
  // The job has ended: the redrawn line shows its last figure and is closed.
  void finish();

 private:
  void draw(const std::string& text);

  platform::Console& console_;
  Mode mode_;
  std::uint64_t total_;
  std::string label_;
  std::string detail_;
  std::uint64_t lastDone_ = 0;
  double lastElapsed_ = 0;
  double lastDrawn_ = -1;
  int lastTenth_ = 0;
  std::size_t drawnWidth_ = 0;
  bool pending_ = false;
};

}  // namespace cli
