// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/engine_run.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/program_windows.h"
#include "platform/event_loop.h"
#include "platform/fake/fake_dialogs.h"
#include "platform/fake/fake_power.h"
#include "platform/fake/fake_recording.h"
#include "platform/fake/fake_shell.h"
#include "platform/linux/blockio/linux_device_io.h"
#include "platform/linux/blockio/open_path.h"
#include "platform/linux/openssl_sha256.h"
#include "platform/vcl/forms.h"
#include "ui/faqja1.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;
// Drives the program's main form without a display through one save or restore, and measures the
// copy from outside the engine. Device calls pass from TimedDeviceIo to the Linux I/O, which asks
// OneDevice for the path behind the single device name. Handles come back wrapped in TimedHandle,
// and all of them stamp one shared WriteClock, while CountingLoop counts wake-ups. engineRun owns
// these objects, destroys the windows first and only then reads the clock and prints.
constexpr const char* kDevice = "\\\\.\\PhysicalDrive0";

// \\.\PhysicalDrive0 is the benchmark's device; nothing else is a device here.
class OneDevice : public linuxplatform::DeviceResolver {
 public:
  explicit OneDevice(std::string path) : path_(std::move(path)) {}
  platform::Result<platform::BlockHandlePtr> openDevice(const std::string& deviceName,
                                                        platform::OpenMode mode) override {
    // Other drive names fail with ENOENT, so a probe of PhysicalDrive1, for example, finds nothing
    // to open.
    if (deviceName != kDevice) return platform::Result<platform::BlockHandlePtr>::failure(ENOENT);
    return linuxplatform::openPath(path_, mode);
  }

 private:
  std::string path_;
};

// Counts the main thread's wake-ups: every post and send of a worker is one.
class CountingLoop : public platform::EventLoop {
 public:
  // Relaxed order is enough because the counter publishes no other data; the atomic add keeps
  // wake-ups from several threads from being lost.
  void wake() override { wakes.fetch_add(1, std::memory_order_relaxed); }
  // No message loop is entered here: engineRun serves the application through waitUntil, so run
  // and quit have nothing to do.
  void run() override {}
  void quit() override {}
  std::atomic<long> wakes{0};
};

// When the last write ended and when the flush ended, on every handle opened for writing.
struct WriteClock {
  // Counts writeAt calls that have returned, failed ones included. Both time points start at the
  // clock's epoch, so a run with neither write nor flush gives a tail of 0.
  std::atomic<long> writes{0};
  Clock::time_point lastWrite;
  Clock::time_point flushEnd;
};

// Owns the real handle and forwards every call to it; just writeAt and flush add something. The
// other answers pass through unchanged so that the engine makes the same choices as with the bare
// handle. The clock is borrowed and must outlive the handle.
class TimedHandle : public platform::BlockHandle {
 public:
  TimedHandle(platform::BlockHandlePtr inner, WriteClock& clock) : inner_(std::move(inner)), clock_(clock) {}
  platform::Result<std::uint32_t> bytesPerSector() override { return inner_->bytesPerSector(); }
  platform::Result<std::uint64_t> length() override { return inner_->length(); }
  platform::Result<std::uint32_t> diskNumber() override { return inner_->diskNumber(); }
  platform::Status lock() override { return inner_->lock(); }
  platform::Status dismount() override { return inner_->dismount(); }
  platform::Result<std::size_t> readAt(std::uint64_t offset, void* buffer, std::size_t bytes) override {
    return inner_->readAt(offset, buffer, bytes);
  }
  platform::Result<std::size_t> writeAt(std::uint64_t offset, const void* buffer, std::size_t bytes) override {
    auto result = inner_->writeAt(offset, buffer, bytes);
    // Taken after the inner write returns, so it marks the end of the write; each later write
    // replaces it.
    clock_.lastWrite = Clock::now();
    clock_.writes.fetch_add(1, std::memory_order_relaxed);
    return result;
  }
  void* writeSpace(std::uint64_t offset, std::size_t bytes) override { return inner_->writeSpace(offset, bytes); }
  platform::Status flush() override {
    // The result is held back until the end time is taken, and a failed flush is stamped too. With
    // several flushes the last one counts.
    const platform::ErrorCode result = inner_->flush();
    clock_.flushEnd = Clock::now();
    return result;
  }
  platform::Status close() override { return inner_->close(); }
  [[nodiscard]] bool readsBackInPlace() const override { return inner_->readsBackInPlace(); }
  void completed() override { inner_->completed(); }
  [[nodiscard]] std::optional<platform::StoredImage> storedImage() const override { return inner_->storedImage(); }
  void watchStored(std::function<void(const std::uint8_t*, std::size_t)> watcher) override {
    inner_->watchStored(std::move(watcher));
  }
  [[nodiscard]] std::string failureText() const override { return inner_->failureText(); }
  void expectLength(std::uint64_t bytes) override { inner_->expectLength(bytes); }

 private:
  platform::BlockHandlePtr inner_;
  WriteClock& clock_;
};

// Wraps the handles from open, createNew and createImage, so source and target report to the same
// clock. Both references are borrowed and must outlive this object.
class TimedDeviceIo : public platform::DeviceIo {
 public:
  TimedDeviceIo(platform::DeviceIo& inner, WriteClock& clock) : inner_(inner), clock_(clock) {}
  platform::Result<platform::BlockHandlePtr> open(const std::string& name, platform::OpenMode mode) override {
    auto opened = inner_.open(name, mode);
    // A failure goes back untouched: the caller sees the original error and no wrapper is built
    // around a missing handle.
    if (!opened.ok()) return opened;
    return platform::Result<platform::BlockHandlePtr>::success(
        std::make_unique<TimedHandle>(std::move(opened.value), clock_));
  }
  platform::Result<platform::BlockHandlePtr> createNew(const std::string& path) override {
    auto created = inner_.createNew(path);
    if (!created.ok()) return created;
    return platform::Result<platform::BlockHandlePtr>::success(
        std::make_unique<TimedHandle>(std::move(created.value), clock_));
  }
  bool stores(platform::ImageStorage storage) override { return inner_.stores(storage); }
  platform::Result<platform::BlockHandlePtr> createImage(const std::string& path,
                                                         platform::ImageStorage storage) override {
    auto created = inner_.createImage(path, storage);
    if (!created.ok()) return created;
    return platform::Result<platform::BlockHandlePtr>::success(
        std::make_unique<TimedHandle>(std::move(created.value), clock_));
  }
  platform::Result<std::string> readSmallFile(const std::string& path, std::size_t limit) override {
    return inner_.readSmallFile(path, limit);
  }
  std::string identityOf(const std::string& name) override { return inner_.identityOf(name); }
  int diskNumbers() override { return inner_.diskNumbers(); }
  bool fileExists(const std::string& path) override { return inner_.fileExists(path); }
  std::string systemMessage(platform::ErrorCode code) override { return inner_.systemMessage(code); }

 private:
  platform::DeviceIo& inner_;
  WriteClock& clock_;
};

int diskRow(const vcl::TComboBox& list) {
  for (int i = 0; i < list.Items.Count(); ++i) {
    // With a start position of 0, rfind tests the beginning of the row only, so text after the
    // drive's name does not matter.
    if (list.Items[i].rfind("PhysicalDrive0", 0) == 0) return i;
  }
  throw std::runtime_error("the device is not listed");
}

}  // namespace

int engineRun(const std::string& kind, const std::string& from, const std::string& to) {
  // "save-verify": a save with Verify ticked (hashed, read back past the cache, NAME.sha256 written).
  const bool verify = kind == "save-verify";
  // Any kind other than "save" and "save-verify" runs as a restore.
  const bool save = kind == "save" || verify;
  fake::FakeDialogs dialogs;  // boxes answer OK; nothing else is asked
  fake::FakeShell shell;
  fake::FakePower power;
  fake::FakeRecordingService recording;
  linuxplatform::OpenSslHashing hashing;
  CountingLoop loop;
  vcl::TApplication application(dialogs, &loop);
  vcl::Application = &application;

  // The device is the source of a save and the target of a restore; the other path goes to the
  // form as the image.
  OneDevice resolver(save ? from : to);
  linuxplatform::LinuxDeviceIo io(resolver);
  WriteClock clock;
  TimedDeviceIo timed(io, clock);
  int status = 1;
  {
    // The inner scope destroys the windows while the application, the ports and the clock they use
    // still exist, and before the global pointer is cleared.
    app::ProgramWindows windows(platform::Platform{timed, shell, power, recording, hashing}, application);
    faqja1::TForm1& form = windows.main();
    form.Show();
    if (save) {
      form.drive0.userPick(diskRow(form.drive0));
      form.image0.Text = to;
    } else {
      form.TabControl1.userSelect(1);
      form.drive1.userPick(diskRow(form.drive1));
      // Queued before the click, because the click is what asks for the file.
      dialogs.fileAnswers.push_back(from);
      form.browse1.Click();
      // The image is measured on a worker of its own; Start is offered once it is.
      application.waitUntil([&form]() { return !form.imagemeasurer.measuring(); });
    }
    form.CheckBox2.Checked = verify;
    vcl::TButton& start = save ? form.start0 : form.start1;
    // Stops with an exception rather than printing figures for a copy that never began.
    if (!start.Enabled) throw std::runtime_error("Start is not enabled");
    // Reset just before the start, so wake-ups from listing drives or measuring the image are left
    // out.
    loop.wakes = 0;
    start.Click();
    worker::TIdThreadComponent& thread = save ? form.thread0 : form.thread1;
    application.waitUntil([&thread]() { return !thread.Active(); });
    const auto texts = dialogs.texts();
    // Success means exactly one box, holding the completion text. If another message came before
    // it, texts has two entries and the status stays 1.
    if (texts.size() == 1 && texts[0] == faqja1::kCompleted) {
      status = 0;
    } else {
      std::fprintf(stderr, "the job did not complete: %s\n", texts.empty() ? "no message" : texts.back().c_str());
    }
  }
  vcl::Application = nullptr;
  // If the last write ends at 10.00 s and the flush at 10.25 s, the tail is 0.250000. The line is
  // printed for a job that did not complete as well, so the return value must be checked.
  const double tail = std::chrono::duration<double>(clock.flushEnd - clock.lastWrite).count();
  std::printf("wakes %ld chunks %ld tail %.6f\n", loop.wakes.load(), clock.writes.load(), tail);
  std::fflush(stdout);
  return status;
}

}  // namespace bench
