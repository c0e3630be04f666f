// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/progress_line.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

namespace cli {

namespace {

// A terminal line is redrawn at most this often.
constexpr double kRedrawSeconds = 0.25;

// snprintf is bounded by the buffer, so a longer number would be cut, not overflow.
std::string fixed(double value, int decimals) {
  std::array<char, 64> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, value);
  return buffer.data();
}

}  // namespace

std::string byteText(std::uint64_t bytes) {
  static constexpr std::array<const char*, 5> kUnits{"KiB", "MiB", "GiB", "TiB", "PiB"};
  if (bytes < 1024) return std::to_string(bytes) + " B";
  // The first division is done here, which is why the units start at KiB. 1610612736 bytes go
  // through 1572864 KiB and 1536 MiB to 1.50 GiB.
  auto value = static_cast<double>(bytes) / 1024.0;
  std::size_t unit = 0;
  // Stops at the last unit, so larger values just grow as PiB.
  while (value >= 1024.0 && unit + 1 < kUnits.size()) {
    value /= 1024.0;
    ++unit;
  }
  return fixed(value, 2) + " " + kUnits[unit];
}

std::string clockText(double seconds) {
  // Negative times and NaN both fail the comparison and count as 0, since converting them to
  // unsigned would be undefined. Fractions are dropped.
  const auto whole = static_cast<std::uint64_t>(seconds > 0 ? seconds : 0);
  const std::uint64_t minutes = whole / 60 % 60;
  const std::uint64_t secs = whole % 60;
  // Hours are neither padded nor wrapped at a day: 90000 seconds read 25:00:00.
  return std::to_string(whole / 3600) + ":" + (minutes < 10 ? "0" : "") + std::to_string(minutes) + ":" +
         (secs < 10 ? "0" : "") + std::to_string(secs);
}

std::string progressText(std::uint64_t doneBytes, std::uint64_t totalBytes, double elapsedSeconds) {
  std::string elapsed = clockText(elapsedSeconds) + " elapsed";
  if (totalBytes == 0) return elapsed;
  // Capping at the total keeps the percentage within 100 and stops the unsigned subtraction for
  // the time left from wrapping.
  const std::uint64_t done = doneBytes < totalBytes ? doneBytes : totalBytes;
  // Whole percent, rounded down: 100% only when everything is through.
  const auto percent = static_cast<unsigned>(done * 100 / totalBytes);
  // Pads the percentage to three digits so the rest of a redrawn line stays in place.
  std::string text = (percent < 10    ? "  "
                      : percent < 100 ? " "
                                      : "") +
                     std::to_string(percent) + "%  " + byteText(done) + " of " + byteText(totalBytes) + "  ";
  // Both must be above zero, or the rate or the time left would divide by zero.
  if (elapsedSeconds > 0 && done > 0) {
    const double rate = static_cast<double>(done) / elapsedSeconds;
    text += byteText(static_cast<std::uint64_t>(rate)) + "/s  ";
    // Uses the average rate since the start: 1 GiB of 3 done in 10 seconds leaves 20 seconds.
    text += clockText(static_cast<double>(totalBytes - done) / rate) + " left  ";
  } else {
    text += "-- B/s  -:--:-- left  ";
  }
  return text + elapsed;
}

ProgressLine::ProgressLine(platform::Console& console, Mode mode, std::uint64_t totalBytes, std::string label)
    : console_(console), mode_(mode), total_(totalBytes), label_(std::move(label)) {}

void ProgressLine::update(std::uint64_t doneBytes, double elapsedSeconds) {
  // Remembered before the mode is looked at, so that finish can draw a figure the redraw limit
  // held back.
  lastDone_ = doneBytes;
  lastElapsed_ = elapsedSeconds;
  pending_ = true;
  switch (mode_) {
    case Mode::Quiet:
      return;
    case Mode::Redrawn:
      // lastDrawn_ starts at -1, so the first update is drawn at once. A skipped one leaves
      // pending_ set.
      if (lastDrawn_ >= 0 && elapsedSeconds - lastDrawn_ < kRedrawSeconds) return;
      lastDrawn_ = elapsedSeconds;
      draw(progressText(doneBytes, total_, elapsedSeconds));
      pending_ = false;
      return;
    case Mode::Plain: {
      if (total_ == 0) return;
      const auto tenth = static_cast<int>((doneBytes < total_ ? doneBytes : total_) * 10 / total_);
      // One line per tenth at most: a jump from 12% to 47% prints once. As lastTenth_ starts at 0,
      // nothing appears below 10%.
      if (tenth <= lastTenth_) return;
      lastTenth_ = tenth;
      console_.writeError(label_ + progressText(doneBytes, total_, elapsedSeconds) + detail_ + "\n");
      pending_ = false;
      return;
    }
  }
}

void ProgressLine::finish() {
  if (mode_ != Mode::Redrawn) return;
  if (pending_) draw(progressText(lastDone_, total_, lastElapsed_));
  // Closes the line only if one was drawn. Resetting the width below keeps a second call from
  // adding another line break.
  if (drawnWidth_ > 0) console_.writeError("\n");
  drawnWidth_ = 0;
  pending_ = false;
}

void ProgressLine::draw(const std::string& text) {
  // Back to the line's start; what a longer line left is blanked.
  const std::string shown = label_ + text + detail_;
  std::string line = "\r" + shown;
  // If 64 characters were shown and 60 follow, 4 spaces cover the rest. The width kept excludes
  // these blanks.
  if (shown.size() < drawnWidth_) line += std::string(drawnWidth_ - shown.size(), ' ');
  drawnWidth_ = shown.size();
  console_.writeError(line);
}

}  // namespace cli
