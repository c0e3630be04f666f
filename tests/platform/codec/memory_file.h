// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A stored file in memory behind a BlockHandle, as strict as a read-back handle: reads take
// aligned buffers, offsets and lengths (and may come back short at the end). The test keeps the
// contents and what the handle saw after the codec has taken the handle over. It may offer room to
// build writes in, as a write ring does.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/device_io.h"

namespace codectest {

struct MemoryFileState {
  std::vector<std::uint8_t> contents;
  bool alignedOnly = true;
  int misalignedReads = 0;
  std::uint64_t bytesRead = 0;                                                 // asked for by reads, whatever they gave
  std::optional<std::pair<std::uint64_t, platform::ErrorCode>> failReadsFrom;  // offset, code
  struct Write {
    std::uint64_t offset;
    std::size_t bytes;
    bool builtInRoom = false;  // taken from the room writeSpace gave, without a copy
  };
  std::vector<Write> writes;
  // Whether writeSpace offers room, as a write ring does; a room is good only until the next call.
  bool offersRoom = false;
  int staleRoomWrites = 0;  // writes from a room that had gone, or larger than it
  int flushes = 0;
  bool closed = false;
};

class MemoryFile : public platform::BlockHandle {
 public:
  explicit MemoryFile(std::shared_ptr<MemoryFileState> state) : state_(std::move(state)) {}

  platform::Result<std::uint32_t> bytesPerSector() override { return platform::Result<std::uint32_t>::success(512); }
  platform::Result<std::uint64_t> length() override {
    return platform::Result<std::uint64_t>::success(state_->contents.size());
  }
  platform::Result<std::uint32_t> diskNumber() override { return platform::Result<std::uint32_t>::failure(22); }
  platform::Status lock() override { return 22; }
  platform::Status dismount() override { return 22; }

  platform::Result<std::size_t> readAt(std::uint64_t offset, void* buffer, std::size_t bytes) override {
    constexpr std::size_t kAlign = platform::kReadBackAlignment;
    if (state_->closed) return platform::Result<std::size_t>::failure(9);
    if (state_->alignedOnly &&
        (offset % kAlign != 0 || bytes % kAlign != 0 || reinterpret_cast<std::uintptr_t>(buffer) % kAlign != 0)) {
      ++state_->misalignedReads;
      return platform::Result<std::size_t>::failure(22);
    }
    // pread's offset is signed: a place beyond it is "Invalid argument", as on a real file.
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) return platform::Result<std::size_t>::failure(22);
    state_->bytesRead += bytes;
    if (state_->failReadsFrom && offset + bytes > state_->failReadsFrom->first) {
      return platform::Result<std::size_t>::failure(state_->failReadsFrom->second);
    }
    const std::uint64_t size = state_->contents.size();
    const auto count = static_cast<std::size_t>(offset >= size ? 0 : std::min<std::uint64_t>(bytes, size - offset));
    if (count > 0) std::memcpy(buffer, state_->contents.data() + offset, count);
    return platform::Result<std::size_t>::success(count);
  }

  platform::Result<std::size_t> writeAt(std::uint64_t offset, const void* buffer, std::size_t bytes) override {
    if (state_->closed) return platform::Result<std::size_t>::failure(9);
    const auto* from = static_cast<const std::uint8_t*>(buffer);
    const bool inRoom = !room_.empty() && from >= room_.data() && from < room_.data() + room_.size();
    const bool built = inRoom && roomGood_ && from == room_.data() && offset == roomOffset_ && bytes <= room_.size();
    if (inRoom && !built) ++state_->staleRoomWrites;
    auto& contents = state_->contents;
    if (contents.size() < offset + bytes) contents.resize(static_cast<std::size_t>(offset + bytes));
    std::memcpy(contents.data() + offset, buffer, bytes);
    state_->writes.push_back({offset, bytes, built});
    spoilRoom();
    return platform::Result<std::size_t>::success(bytes);
  }

  void* writeSpace(std::uint64_t offset, std::size_t bytes) override {
    if (!state_->offersRoom) return nullptr;
    // A new room each time, filled with what no image holds, so a write of bytes not built there
    // shows in the image.
    room_.assign(bytes, kRoomByte);
    roomGood_ = true;
    roomOffset_ = offset;
    return room_.data();
  }

  platform::Status flush() override {
    spoilRoom();
    ++state_->flushes;
    return platform::kSuccess;
  }

  platform::Status close() override {
    if (state_->closed) return 9;
    state_->closed = true;
    return platform::kSuccess;
  }

 private:
  static constexpr std::uint8_t kRoomByte = 0xA5;
  void spoilRoom() {
    std::fill(room_.begin(), room_.end(), kRoomByte);
    roomGood_ = false;
  }
  std::shared_ptr<MemoryFileState> state_;
  std::vector<std::uint8_t> room_;
  bool roomGood_ = false;
  std::uint64_t roomOffset_ = 0;
};

inline std::shared_ptr<MemoryFileState> memoryState(std::vector<std::uint8_t> contents) {
  auto state = std::make_shared<MemoryFileState>();
  state->contents = std::move(contents);
  return state;
}

inline platform::BlockHandlePtr memoryFile(const std::shared_ptr<MemoryFileState>& state) {
  return std::make_unique<MemoryFile>(state);
}

}  // namespace codectest
