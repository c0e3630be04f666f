// Copy benchmark: saves a source of at least 1 GiB to an image through the real copy engine (the
// main window on the real Linux I/O, headless) and copies the same source with dd bs=4M
// conv=fsync, both from a cold cache when run as root; prints both throughputs and their ratio,
// and checks that the image equals the source.
//
//   sektoro_bench [--dir DIR] [--mib N] [--rounds R]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/bench_steps.h"
#include "platform/fake/fake_platform.h"
#include "platform/linux/fd_handle.h"
#include "platform/linux/linux_device_io.h"
#include "ui/faqja1.h"

namespace {

namespace fs = std::filesystem;

// \\.\PhysicalDrive0 is the source; nothing else is a device here.
class SourceResolver : public linuxplatform::DeviceResolver {
 public:
  explicit SourceResolver(std::string source) : source_(std::move(source)) {}
  platform::Result<platform::BlockHandlePtr> openDevice(const std::string& deviceName,
                                                        platform::OpenMode mode) override {
    if (deviceName != "\\\\.\\PhysicalDrive0") return platform::Result<platform::BlockHandlePtr>::failure(ENOENT);
    return linuxplatform::openPath(source_, mode);
  }

 private:
  std::string source_;
};

struct Options {
  std::string dir = ".";
  std::uint64_t mib = 1024;
  int rounds = 2;
};

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--dir") options.dir = argv[i + 1];
    if (key == "--mib") options.mib = std::strtoull(argv[i + 1], nullptr, 10);
    if (key == "--rounds") options.rounds = std::atoi(argv[i + 1]);
  }
  if (options.mib < 1024) options.mib = 1024;
  if (options.rounds < 1) options.rounds = 1;
  return options;
}

// One save through the window: the source's row picked from the list, the file set, Start, the
// application served until the job has ended. Seconds from Start to the end handler.
double engineSave(const std::string& source, const std::string& image) {
  fake::FakePlatform headless;  // dialogs answer OK; shell, power and recording stand still
  SourceResolver resolver(source);
  linuxplatform::LinuxDeviceIo io(resolver);
  faqja1::TForm1 form(nullptr, platform::Platform{io, headless.shell, headless.power, headless.recording});
  headless.application.MainForm = &form;
  form.create();
  form.Show();
  int row = -1;
  for (int i = 0; i < form.drive0.Items.Count(); ++i) {
    if (form.drive0.Items[i].rfind("PhysicalDrive0", 0) == 0) row = i;
  }
  if (row < 0) throw std::runtime_error("the source is not listed");
  form.drive0.userPick(row);
  form.image0.Text = image;
  if (!form.start0.Enabled) throw std::runtime_error("Start is not enabled");

  const double start = bench::now();
  form.start0.Click();
  headless.application.waitUntil([&form]() { return !form.thread0.Active(); });
  const double seconds = bench::now() - start;
  const auto texts = headless.dialogs.texts();
  if (texts.size() != 1 || texts[0] != faqja1::kCompleted) {
    throw std::runtime_error("the job did not complete: " + (texts.empty() ? std::string("no message") : texts.back()));
  }
  form.windDown();
  return seconds;
}

double ddCopy(const std::string& source, const std::string& target) {
  const double start = bench::now();
  const int status =
      bench::run("dd if=" + bench::quoted(source) + " of=" + bench::quoted(target) + " bs=4M conv=fsync status=none");
  if (status != 0) throw std::runtime_error("dd failed");
  return bench::now() - start;
}

bool sameBytes(const std::string& a, const std::string& b) {
  return bench::run("cmp -s " + bench::quoted(a) + " " + bench::quoted(b)) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  const fs::path dir = fs::absolute(options.dir) / ("sektoro-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  int exitCode = 0;
  try {
    const std::uint64_t bytes = options.mib << 20;
    const std::string backing = (dir / "source.bin").string();
    std::printf("Writing %llu MiB of random data to %s\n", static_cast<unsigned long long>(options.mib),
                backing.c_str());
    bench::writeRandomFile(backing, bytes);
    const bench::LoopDevice loop(backing);
    const std::string source = loop.path().empty() ? backing : loop.path();
    std::printf("Source: %s%s\n", source.c_str(), loop.path().empty() ? " (a file: no root or no loop device)" : "");

    const double mib = static_cast<double>(options.mib);
    double engineTotal = 0;
    double ddTotal = 0;
    for (int round = 1; round <= options.rounds; ++round) {
      const std::string image = (dir / "engine.dskraw").string();
      const std::string ddImage = (dir / "dd.img").string();
      fs::remove(image);
      fs::remove(ddImage);
      const bool cold = bench::dropCaches();
      const double engineSeconds = engineSave(source, image);
      bench::dropCaches();
      const double ddSeconds = ddCopy(source, ddImage);
      const bool equal = sameBytes(image, source);
      std::printf("round %d%s: engine %.1f MiB/s (%.2f s), dd bs=4M %.1f MiB/s (%.2f s), engine/dd %.2f, image %s\n",
                  round, cold ? " (cold caches)" : " (warm caches: not root)", mib / engineSeconds, engineSeconds,
                  mib / ddSeconds, ddSeconds, ddSeconds / engineSeconds,
                  equal ? "equals the source" : "DIFFERS FROM THE SOURCE");
      if (!equal) exitCode = 1;
      engineTotal += engineSeconds;
      ddTotal += ddSeconds;
      fs::remove(image);
      fs::remove(ddImage);
    }
    std::printf("mean: engine %.1f MiB/s, dd %.1f MiB/s, ratio engine/dd %.2f\n", mib * options.rounds / engineTotal,
                mib * options.rounds / ddTotal, ddTotal / engineTotal);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "benchmark failed: %s\n", error.what());
    exitCode = 1;
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return exitCode;
}
