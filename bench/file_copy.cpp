// SPDX-License-Identifier: GPL-3.0-or-later
// One save of a file to a new image file through the copy core on this platform's own I/O, as a
// save from a device runs: the engine's chunks of 512-byte sectors, read from the source's handle
// and written to the image's, each with its streams. Built for Linux and for Windows from this one
// source, so the two builds copy the same way; under Wine the Windows build reaches storage that
// has no device of its own (a FUSE file) by its Unix path (Z:\...). bench/wine_per_request.sh runs
// both.
//
//   sektoro_file_copy FROM TO      prints "seconds S" (from the first open to the image's close)
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "copyengine/chunk_table.h"
#include "copyengine/copy_core.h"
#if defined(_WIN32)
#include "platform/win32/win_device_io.h"
#else
#include <cerrno>

#include "platform/linux/blockio/linux_device_io.h"
#endif

namespace {

#if defined(_WIN32)
std::unique_ptr<platform::DeviceIo> platformIo() { return std::make_unique<win32::WinDeviceIo>(); }
#else
// Files only: no name here stands for a device.
class NoDevices : public linuxplatform::DeviceResolver {
 public:
  platform::Result<platform::BlockHandlePtr> openDevice(const std::string& /*deviceName*/,
                                                        platform::OpenMode /*mode*/) override {
    return platform::Result<platform::BlockHandlePtr>::failure(ENOENT);
  }
};

std::unique_ptr<platform::DeviceIo> platformIo() {
  static NoDevices resolver;
  return std::make_unique<linuxplatform::LinuxDeviceIo>(resolver);
}
#endif

int fail(const char* what, platform::ErrorCode code) {
  std::fprintf(stderr, "%s failed: %u\n", what, static_cast<unsigned>(code));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FROM TO\n", argv[0]);
    return 2;
  }
  constexpr std::int32_t kSector = 512;
  const auto start = std::chrono::steady_clock::now();
  const std::unique_ptr<platform::DeviceIo> io = platformIo();
  copyengine::CopyJob job;
  platform::Result<platform::BlockHandlePtr> source = io->open(argv[1], platform::OpenMode::ReadShared);
  if (!source.ok()) return fail("opening the source", source.error);
  const platform::Result<std::uint64_t> length = source.value->length();
  if (!length.ok()) return fail("measuring the source", length.error);
  if (length.value % kSector != 0) return fail("the source is no whole number of sectors", 0);
  platform::Result<platform::BlockHandlePtr> image = io->createImage(argv[2], platform::ImageStorage::Plain);
  if (!image.ok()) return fail("creating the image", image.error);
  job.devicehandle = std::move(source.value);
  job.imagehandle = std::move(image.value);
  job.sectorbytes = kSector;
  job.chunksectors = copyengine::chunkSectors(copyengine::CopyKind::Save, kSector);
  job.totalsectors = static_cast<std::int64_t>(length.value / kSector);
  job.chunkbuffer.resize(static_cast<std::size_t>(job.chunkbytes()));
  copyengine::StepOutcome step;
  do {
    step = copyengine::copyStep(job, copyengine::Direction::DeviceToFile);
  } while (step.kind == copyengine::StepOutcome::Kind::Continue);
  copyengine::closeJob(job);
  if (step.kind != copyengine::StepOutcome::Kind::Complete) return fail("the copy", step.failure.code);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("seconds %.3f\n", seconds);
  return 0;
}
