// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ISO file a burn reads: opened for reading when made, so that a file that cannot be read
// fails before any drive is written.
#include <memory>
#include <string>

#include "platform/recording.h"

namespace linuxplatform {

class LibburnIsoStream {
 public:
  // The system's text when the file cannot be opened for reading.
  static platform::ServiceResult<std::unique_ptr<LibburnIsoStream>> open(const std::string& path);
  ~LibburnIsoStream();
  LibburnIsoStream(const LibburnIsoStream&) = delete;
  LibburnIsoStream& operator=(const LibburnIsoStream&) = delete;

  [[nodiscard]] const std::string& path() const { return path_; }
  // A new descriptor of the checked file, positioned at its start, for libburn to read and close;
  // -1 with errno set when none can be made.
  [[nodiscard]] int readerFromStart() const;

 private:
  LibburnIsoStream(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  std::string path_;
  int fd_;  // held open for the stream's life: the burn reads the very file that was checked
};

}  // namespace linuxplatform
