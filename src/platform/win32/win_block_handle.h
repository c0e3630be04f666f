// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A volume, disk, optical drive or file opened through the kernel calls; closes its handle once.
#include "platform/device_io.h"
#include "platform/win32/kernel_calls.h"

namespace win32 {

enum class HandleKind {
  File,
  Volume,
  Disk,  // a whole disk: once a job wrote it whole, the system reads its partition table again at the close
  Other,
};

class WinBlockHandle final : public platform::BlockHandle {
 public:
  // writable: opened to be written (a restore's target), which reads back in place.
  WinBlockHandle(KernelCalls& calls, HANDLE handle, HandleKind kind, bool writable = false)
      : calls_(calls), handle_(handle), kind_(kind), writable_(writable) {}
  ~WinBlockHandle() override { static_cast<void>(close()); }
  WinBlockHandle(const WinBlockHandle&) = delete;
  WinBlockHandle& operator=(const WinBlockHandle&) = delete;

  [[nodiscard]] HANDLE native() const { return handle_; }

  platform::Result<std::uint32_t> bytesPerSector() override;
  platform::Result<std::uint64_t> length() override;
  // A disk's own number, asked of the handle; a volume's: the disk of its first extent, however
  // many extents it has.
  platform::Result<std::uint32_t> diskNumber() override;
  platform::Status lock() override;
  platform::Status dismount() override;
  platform::Result<std::size_t> readAt(std::uint64_t offset, void* buffer, std::size_t bytes) override;
  platform::Result<std::size_t> writeAt(std::uint64_t offset, const void* buffer, std::size_t bytes) override;
  platform::Status flush() override;
  // A volume or disk written through this handle is read back through it while it still holds
  // its lock: a second open is refused then, and once it is closed the system may mount the
  // volume again and write to it. Volume and disk handles are not cached by the system.
  [[nodiscard]] bool readsBackInPlace() const override {
    return writable_ && (kind_ == HandleKind::Volume || kind_ == HandleKind::Disk);
  }
  void completed() override { completed_ = true; }
  platform::Status close() override;

 private:
  DWORD control(DWORD code, void* out, DWORD outBytes);
  DWORD seek(std::uint64_t offset);

  KernelCalls& calls_;
  HANDLE handle_;
  HandleKind kind_;
  bool writable_;
  bool written_ = false;
  bool completed_ = false;
};

}  // namespace win32
