// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Storage that fails where the test says: a folder served by the faulty FUSE file system
// (tests/platform/linux/faulty_fuse.cpp), whose files fail reads or writes in chosen ranges, or
// every request once the medium is gone; and a loop device (direct I/O) over one of its files, a
// block device that fails as a failing disk does. Everything is undone by the destructor, also when
// the test fails: the loop device detached, the file system unmounted, its process ended by its id,
// the folders removed. Needs root and FUSE.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace testsupport {

// Why the faulty storage cannot be had on this machine, or empty when it can.
std::string faultyStorageUnavailable(const std::string& program);

class FaultyStorage {
 public:
  // program: the FUSE program; rules: its rules ("write:FROM:TO:ERRNO", "read:…", "gone:read:BYTES",
  // "gone:write:BYTES"), in bytes of every file it serves; parent: where its folders go (a folder the users who copy
  // may enter). Throws std::runtime_error saying what did not start.
  FaultyStorage(const std::string& program, const std::vector<std::string>& rules,
                const std::string& parent = std::filesystem::temp_directory_path().string());
  ~FaultyStorage();
  FaultyStorage(const FaultyStorage&) = delete;
  FaultyStorage& operator=(const FaultyStorage&) = delete;

  // A file of the served folder, as the copy sees it (through the faults) and as it is stored.
  [[nodiscard]] std::string served(const std::string& name) const { return mountPoint_ + "/" + name; }
  [[nodiscard]] std::string stored(const std::string& name) const { return backing_ + "/" + name; }
  [[nodiscard]] const std::string& folder() const { return mountPoint_; }

  // Makes a file of size bytes in the served folder (stored directly, not through the faults),
  // filled with bytes that differ at every offset, or zeros.
  void makeFile(const std::string& name, std::uint64_t size, std::uint32_t seed, bool zeros = false) const;
  // Attaches a loop device (direct I/O, 512-byte sectors) over a file of the folder: /dev/loopN.
  std::string attachLoop(const std::string& name);

 private:
  void undo();

  TempDir dir_;
  std::string backing_;
  std::string mountPoint_;
  pid_t pid_ = -1;
  bool mounted_ = false;
  std::vector<std::string> loops_;
};

}  // namespace testsupport
