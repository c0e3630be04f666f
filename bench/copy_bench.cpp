// SPDX-License-Identifier: GPL-3.0-or-later
// Copy benchmark: the real copy engine (the main window on the real Linux I/O, headless) side by
// side with dd on the same random data, in rounds whose order turns each time, with the same
// preparation before every run. Three paths:
//   save warm: a loop device over memory, held open so its cache stays full; the image in memory;
//   save cold: a loop device over a file on disk, the cache dropped; the image on disk, flushed;
//   restore:   the image on disk to a loop device over a file on disk, re-allocated before each run;
//              its fitting limit is fio reading the image and writing the target at once (both on
//              one disk), beside fio's write and read alone;
//   per-request: (only when asked) a save from storage that waits a fixed time on every request
//              (a FUSE file system of its own), against a synchronous loop of 40 KiB requests;
//   verify:    (only when asked) save cold with Verify ticked, against dd and then sha256sum of the
//              image into NAME.sha256, the way a user checks a copy by hand.
// Prints one table: engine ÷ reference (median, min-max of the paired rounds), the engine's
// main-thread wake-ups, its CPU time and context switches against dd's, its peak memory, and the
// time from its last chunk to the end of its final flush. Every copy is compared with cmp.
//
//   zst-restore, zst-save: (only when asked) a zstd image restored, and a save to .dskraw.zst,
//              of disk-like data, against zstd and dd piped into each other.
//
//   sektoro_bench [--dir DIR] [--mib N] [--rounds R] [--paths
//   warm,cold,restore,verify,per-request,zst-restore,zst-save]
// Needs root (loop devices, dropping the cache). DIR must be on a disk (not a tmpfs).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_steps.h"
#include "bench/engine_run.h"

namespace {

namespace fs = std::filesystem;

struct Options {
  std::string dir = "/var/tmp";
  std::string memoryDir = "/dev/shm";
  std::uint64_t mib = 1024;
  int rounds = 5;
  std::string paths = "warm,cold,restore";
};

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--dir") options.dir = argv[i + 1];
    if (key == "--memory-dir") options.memoryDir = argv[i + 1];
    if (key == "--mib") options.mib = std::strtoull(argv[i + 1], nullptr, 10);
    if (key == "--rounds") options.rounds = std::atoi(argv[i + 1]);
    if (key == "--paths") options.paths = argv[i + 1];
  }
  if (options.mib < 16) options.mib = 16;
  if (options.rounds < 1) options.rounds = 1;
  return options;
}

// One contender of a path: the engine, a peer that copies (dd, ddrescue, dcfldd), or fio measuring
// the device's own limit (it copies nothing, so cmp does not look at it).
struct Contender {
  std::string name;
  std::vector<std::string> argv;
  bool engine = false;
  bool copies = true;
};

struct Path {
  std::string name;
  // Before every run, the same for all; returns what the run copies (and the copy must equal).
  std::function<std::string()> prepare;
  std::string copy;  // what a run writes
  std::vector<Contender> contenders;
  // Whether what a run wrote holds the original, where it is not the original's bytes as they
  // are (a compressed image); unset: cmp of the copy and the original.
  std::function<bool(const std::string& original)> holds;
};

struct Figures {
  std::vector<double> seconds, cpu, peak, switches, wakes, chunks, tail, stored;
};

// Stand in an argument for what the run copies, and for that original's zstd file.
const std::string kOriginal = "@ORIGINAL@";
const std::string kCompressed = "@COMPRESSED@";

std::string selfPath() { return fs::read_symlink("/proc/self/exe").string(); }

// The per-request storage (sektoro_slow_fuse, built beside the benchmark) mounted on a folder of
// the run's own, over a backing file; unmounted, and its process ended by its id, when this goes.
class SlowStorage {
 public:
  SlowStorage(const std::string& backing, long delayMicroseconds, const fs::path& mountPoint)
      : mountPoint_(mountPoint.string()) {
    fs::create_directories(mountPoint);
    const std::string program = (fs::path(selfPath()).parent_path() / "sektoro_slow_fuse").string();
    pid_ = ::fork();
    if (pid_ == 0) {
      const std::string delay = std::to_string(delayMicroseconds);
      ::execl(program.c_str(), program.c_str(), backing.c_str(), delay.c_str(), mountPoint_.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (pid_ < 0) throw std::runtime_error("cannot start " + program);
    for (int i = 0; i < 100 && !fs::exists(mountPoint / "data"); ++i) ::usleep(50 * 1000);
    if (!fs::exists(mountPoint / "data")) throw std::runtime_error("the per-request storage did not mount");
  }
  ~SlowStorage() {
    bench::run("fusermount3 -u " + bench::quoted(mountPoint_) + " 2>/dev/null");
    if (pid_ > 0) {
      int status = 0;
      for (int i = 0; i < 40; ++i) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) return;
        ::usleep(50 * 1000);
      }
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, &status, 0);
    }
  }
  SlowStorage(const SlowStorage&) = delete;
  SlowStorage& operator=(const SlowStorage&) = delete;
  [[nodiscard]] std::string file() const { return mountPoint_ + "/data"; }

 private:
  std::string mountPoint_;
  pid_t pid_ = -1;
};

Contender dd(const std::string& name, const std::string& from, const std::string& to, const std::string& flags) {
  std::vector<std::string> argv{"dd", "if=" + from, "of=" + to, "status=none"};
  std::string word;
  for (const char c : flags + " ") {
    if (c != ' ') {
      word += c;
    } else if (!word.empty()) {
      argv.push_back(word);
      word.clear();
    }
  }
  return {name, argv, false};
}

// fio's limit on a device or file: 4 MiB blocks, 16 in flight, direct I/O, the same size as the
// copy; a write limit includes the final flush, as a copy's does. Timed by fio itself (its job's
// runtime, which holds the final fsync, read from its JSON report), not by the process: fio's own
// start and end take about a second here, which no copy pays.
std::vector<std::string> fioJob(const std::string& name, const std::string& file, bool write, std::uint64_t mib) {
  std::vector<std::string> argv{"--name=" + name,
                                "--filename=" + file,
                                "--bs=4M",
                                "--iodepth=16",
                                "--ioengine=libaio",
                                "--direct=1",
                                "--size=" + std::to_string(mib) + "M",
                                write ? "--rw=write" : "--rw=read"};
  if (write) argv.emplace_back("--end_fsync=1");
  return argv;
}

Contender fio(const std::string& name, const std::string& file, bool write, std::uint64_t mib) {
  std::vector<std::string> argv{"fio", "--output-format=json"};
  for (std::string& option : fioJob("limit", file, write, mib)) argv.push_back(std::move(option));
  return {name, argv, false, false};
}

// The limit of a copy that reads one file and writes another at the same time, both on the same
// disk (a restore of an image stored beside its target): fio reads the one and writes the other
// at once, and takes as long as the slower of the two.
Contender fioAtOnce(const std::string& name, const std::string& from, const std::string& to, std::uint64_t mib) {
  std::vector<std::string> argv{"fio", "--output-format=json"};
  for (std::string& option : fioJob("read", from, false, mib)) argv.push_back(std::move(option));
  for (std::string& option : fioJob("write", to, true, mib)) argv.push_back(std::move(option));
  return {name, argv, false, false};
}

// GNU ddrescue with direct reads, its output stored at the end as every other copy's is.
Contender ddrescue(const std::string& from, const std::string& to) {
  const std::string command =
      "ddrescue -d -f -q " + bench::quoted(from) + " " + bench::quoted(to) + " && sync " + bench::quoted(to);
  return {"ddrescue -d", {"sh", "-c", command}, false};
}

// dcfldd hashing what it copies (SHA-256), its output stored at the end.
Contender dcfldd(const std::string& from, const std::string& to) {
  const std::string command = "dcfldd if=" + bench::quoted(from) + " of=" + bench::quoted(to) +
                              " bs=4M hash=sha256 hashlog=/dev/null status=off conv=notrunc && sync " +
                              bench::quoted(to);
  return {"dcfldd hash=sha256", {"sh", "-c", command}, false};
}

Contender engine(const std::string& kind, const std::string& from, const std::string& to) {
  return {"engine", {selfPath(), "--engine", kind, from, to}, true};
}

double field(const std::string& output, const std::string& key) {
  const std::size_t at = output.find(key + " ");
  return at == std::string::npos ? 0 : std::strtod(output.c_str() + at + key.size() + 1, nullptr);
}

// Runs every contender of the path once per round, turning the order each round. False when a
// run failed or a copy differs from its original.
bool measure(const Path& path, int rounds, std::map<std::string, Figures>& figures) {
  bool allEqual = true;
  const std::size_t count = path.contenders.size();
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < count; ++k) {
      const Contender& contender = path.contenders[(k + static_cast<std::size_t>(round)) % count];
      const std::string original = path.prepare();
      std::vector<std::string> argv = contender.argv;
      for (std::string& arg : argv) {
        if (const std::size_t at = arg.find(kCompressed); at != std::string::npos)
          arg.replace(at, kCompressed.size(), original + ".zst");
        if (const std::size_t at = arg.find(kOriginal); at != std::string::npos)
          arg.replace(at, kOriginal.size(), original);
      }
      bench::Measured run = bench::runMeasured(argv);
      if (!contender.copies) {
        // fio's JSON: the longest "runtime" (ms) of its directions.
        double ms = 0;
        for (std::size_t at = run.output.find("\"runtime\""); at != std::string::npos;
             at = run.output.find("\"runtime\"", at + 1)) {
          const std::size_t colon = run.output.find(':', at);
          if (colon != std::string::npos) ms = std::max(ms, std::strtod(run.output.c_str() + colon + 1, nullptr));
        }
        if (ms > 0) run.seconds = ms / 1000.0;
      }
      const bool equal =
          run.status == 0 &&
          (!contender.copies || (path.holds ? path.holds(original) : bench::sameBytes(path.copy, original)));
      std::error_code unknown;
      const auto stored = contender.copies ? fs::file_size(path.copy, unknown) : 0;
      std::fprintf(stderr, "  %-10s round %d %-28s %7.2f s %s\n", path.name.c_str(), round + 1, contender.name.c_str(),
                   run.seconds,
                   run.status != 0     ? "FAILED"
                   : !contender.copies ? "(limit, no copy)"
                   : equal             ? "cmp equal"
                                       : "DIFFERS (cmp)");
      allEqual = allEqual && equal;
      Figures& f = figures[contender.name];
      f.seconds.push_back(run.seconds);
      f.cpu.push_back(run.cpuSeconds);
      f.peak.push_back(run.peakMiB);
      f.switches.push_back(static_cast<double>(run.voluntarySwitches));
      if (!unknown) f.stored.push_back(static_cast<double>(stored));
      if (contender.engine) {
        f.wakes.push_back(field(run.output, "wakes"));
        f.chunks.push_back(field(run.output, "chunks"));
        f.tail.push_back(field(run.output, "tail"));
      }
    }
  }
  return allEqual;
}

// "median (min-max)" with that many decimals.
std::string range(const bench::Spread& s, int decimals) {
  std::array<char, 96> text{};
  std::snprintf(text.data(), text.size(), "%.*f (%.*f-%.*f)", decimals, s.median, decimals, s.min, decimals, s.max);
  return text.data();
}

std::vector<double> perGib(const std::vector<double>& values, double gib) {
  std::vector<double> out;
  for (const double v : values) out.push_back(v / gib);
  return out;
}

// printf onto the end of text.
void appendf(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string& text, const char* format, ...) {
  std::array<char, 512> line{};
  va_list args;
  va_start(args, format);
  std::vsnprintf(line.data(), line.size(), format, args);
  va_end(args);
  text += line.data();
}

void report(std::string& table, const Path& path, const std::map<std::string, Figures>& figures, double mib) {
  const double gib = mib / 1024.0;
  const Figures& e = figures.at("engine");
  std::vector<double> engineRates;
  for (const double seconds : e.seconds) engineRates.push_back(mib / seconds);
  appendf(table, "%-10s engine %s MiB/s\n", path.name.c_str(), range(bench::spread(engineRates), 0).c_str());
  for (const Contender& c : path.contenders) {
    if (c.engine) continue;
    const Figures& r = figures.at(c.name);
    std::vector<double> ratios;
    std::vector<double> rates;
    for (std::size_t i = 0; i < r.seconds.size() && i < e.seconds.size(); ++i) {
      ratios.push_back(r.seconds[i] / e.seconds[i]);
      rates.push_back(mib / r.seconds[i]);
    }
    appendf(table, "%-10s   engine / %-34s %s   (%s MiB/s)\n", "", c.name.c_str(),
            range(bench::spread(ratios), 2).c_str(), range(bench::spread(rates), 0).c_str());
  }
  // Against the device's limits: the slower of fio's read and write for a save, fio's write for a
  // restore, and one write pass plus one read pass at fio's rates for a save with Verify.
  const auto limit = [&figures](const char* name) -> const Figures* {
    const auto found = figures.find(name);
    return found == figures.end() ? nullptr : &found->second;
  };
  const Figures* read = limit("fio read limit");
  const Figures* write = limit("fio write limit");
  if (read != nullptr && write != nullptr) {
    std::vector<double> slower;
    std::vector<double> passes;
    for (std::size_t i = 0; i < e.seconds.size() && i < read->seconds.size() && i < write->seconds.size(); ++i) {
      slower.push_back(std::max(read->seconds[i], write->seconds[i]) / e.seconds[i]);
      passes.push_back(e.seconds[i] / (read->seconds[i] + write->seconds[i]));
    }
    appendf(table, "%-10s   engine / slower of the fio limits %s; engine time / (fio write + fio read) %s\n", "",
            range(bench::spread(slower), 2).c_str(), range(bench::spread(passes), 2).c_str());
  }
  appendf(table, "%-10s   main-thread wake-ups per GiB %s, chunks per GiB %.0f\n", "",
          range(bench::spread(perGib(e.wakes, gib)), 0).c_str(), bench::spread(perGib(e.chunks, gib)).median);
  appendf(table, "%-10s   CPU s per GiB: engine %s", "", range(bench::spread(perGib(e.cpu, gib)), 3).c_str());
  for (const Contender& c : path.contenders) {
    if (!c.engine)
      appendf(table, ", %s %.3f", c.name.c_str(), bench::spread(perGib(figures.at(c.name).cpu, gib)).median);
  }
  appendf(table, "\n%-10s   voluntary context switches per GiB: engine %.0f", "",
          bench::spread(perGib(e.switches, gib)).median);
  for (const Contender& c : path.contenders) {
    if (!c.engine) {
      appendf(table, ", %s %.0f", c.name.c_str(), bench::spread(perGib(figures.at(c.name).switches, gib)).median);
    }
  }
  appendf(table, "\n%-10s   peak resident MiB: engine %.1f, %s %.1f\n", "", bench::spread(e.peak).max,
          path.contenders[1].name.c_str(), bench::spread(figures.at(path.contenders[1].name).peak).max);
  appendf(table, "%-10s   last chunk to the end of the final flush: %s s\n", "",
          range(bench::spread(e.tail), 3).c_str());
  if (path.holds && !e.stored.empty()) {
    // A compressed save: how large the engine's file is against the peer's.
    for (const Contender& c : path.contenders) {
      const Figures& r = figures.at(c.name);
      if (c.engine || !c.copies || r.stored.empty()) continue;
      appendf(table, "%-10s   stored size: engine %.0f bytes, %s %.0f bytes, engine / %s %.4f\n", "",
              bench::spread(e.stored).median, c.name.c_str(), bench::spread(r.stored).median, c.name.c_str(),
              bench::spread(e.stored).median / bench::spread(r.stored).median);
    }
  }
}

// Data as a disk holds it, so that it compresses as a disk does: in each 4 MiB, 2 MiB of random
// bytes (media, encrypted or compressed files), 1 MiB of a repeated text (programs, documents)
// and 1 MiB of zeros (free space).
void writeDiskLikeFile(const std::string& path, std::uint64_t bytes, std::uint64_t seed) {
  constexpr std::uint64_t kBlock = 4 << 20;
  bench::writeRandomFile(path, bytes, seed);
  std::string text;
  while (text.size() < (1 << 20)) text += "the quick brown fox " + std::to_string(text.size() * seed) + " jumps\n";
  text.resize(1 << 20);
  const std::string zeros(1 << 20, '\0');
  std::FILE* file = std::fopen(path.c_str(), "r+b");
  if (file == nullptr) throw std::runtime_error("cannot open " + path);
  for (std::uint64_t at = 0; at + kBlock <= bytes; at += kBlock) {
    std::fseek(file, static_cast<long>(at + (2 << 20)), SEEK_SET);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fwrite(zeros.data(), 1, zeros.size(), file);
  }
  std::fclose(file);
  bench::run("sync " + bench::quoted(path));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--engine") {
    try {
      return bench::engineRun(argv[2], argv[3], argv[4]);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "engine run failed: %s\n", error.what());
      return 1;
    }
  }
  const Options options = parse(argc, argv);
  if (::geteuid() != 0) {
    std::fprintf(stderr, "The benchmark needs root: loop devices, and dropping the page cache.\n");
    return 2;
  }
  const std::string tag = "sektoro-bench-" + std::to_string(::getpid());
  const fs::path dir = fs::absolute(options.dir) / tag;
  const fs::path memory = fs::path(options.memoryDir) / tag;
  fs::create_directories(dir);
  fs::create_directories(memory);
  int exitCode = 0;
  try {
    const std::uint64_t bytes = options.mib << 20;
    const double mib = static_cast<double>(options.mib);
    const std::string source = (dir / "source.bin").string();
    std::fprintf(stderr, "Writing %llu MiB of random data\n", static_cast<unsigned long long>(options.mib));
    bench::writeRandomFile(source, bytes, 1);
    std::string table;
    bool equal = true;
    const auto wants = [&options](const char* name) { return options.paths.find(name) != std::string::npos; };
    const std::string dd4m = "bs=4M";
    const std::string dd40k = "bs=40960";

    if (wants("warm")) {
      const std::string memorySource = (memory / "source.bin").string();
      fs::copy_file(source, memorySource);
      const bench::LoopDevice loop(memorySource);
      if (loop.path().empty()) throw std::runtime_error("no loop device");
      const bench::HeldWarm held(loop.path());
      const std::string image = (memory / "image.dskraw").string();
      const Path path{"save warm",
                      [&image, &memorySource]() {
                        fs::remove(image);
                        return memorySource;
                      },
                      image,
                      {engine("save", loop.path(), image), dd("dd bs=4M", loop.path(), image, dd4m),
                       dd("dd bs=40960", loop.path(), image, dd40k)},
                      {}};
      std::map<std::string, Figures> figures;
      equal = measure(path, options.rounds, figures) && equal;
      report(table, path, figures, mib);
      fs::remove(image);
      fs::remove(memorySource);
    }
    if (wants("cold")) {
      const bench::LoopDevice loop(source, true);
      if (loop.path().empty()) throw std::runtime_error("no loop device");
      const std::string image = (dir / "image.dskraw").string();
      const std::string dirName = dir.string();
      const Path path{
          "save cold",
          [&image, &dirName, &source]() {
            fs::remove(image);
            bench::settle(dirName);
            bench::dropCaches();
            return source;
          },
          image,
          {engine("save", loop.path(), image), fio("fio read limit", loop.path(), false, options.mib),
           fio("fio write limit", image, true, options.mib),
           dd("dd bs=4M conv=fsync", loop.path(), image, dd4m + " conv=fsync"),
           dd("dd bs=4M direct in+out conv=fsync", loop.path(), image, dd4m + " iflag=direct oflag=direct conv=fsync"),
           ddrescue(loop.path(), image), dcfldd(loop.path(), image)},
          {}};
      std::map<std::string, Figures> figures;
      equal = measure(path, options.rounds, figures) && equal;
      report(table, path, figures, mib);
      fs::remove(image);
    }
    if (wants("verify")) {
      const bench::LoopDevice loop(source, true);
      if (loop.path().empty()) throw std::runtime_error("no loop device");
      const std::string image = (dir / "image.dskraw").string();
      const std::string dirName = dir.string();
      const std::string byHand = "dd if=" + bench::quoted(loop.path()) + " of=" + bench::quoted(image) +
                                 " bs=4M conv=fsync status=none && sha256sum " + bench::quoted(image) + " > " +
                                 bench::quoted(image + ".sha256");
      const Path path{"verify",
                      [&image, &dirName, &source]() {
                        fs::remove(image);
                        fs::remove(image + ".sha256");
                        bench::settle(dirName);
                        bench::dropCaches();
                        return source;
                      },
                      image,
                      {engine("save-verify", loop.path(), image),
                       fio("fio read limit", loop.path(), false, options.mib),
                       fio("fio write limit", image, true, options.mib),
                       {"dd bs=4M conv=fsync, sha256sum", {"sh", "-c", byHand}, false}},
                      {}};
      std::map<std::string, Figures> figures;
      equal = measure(path, options.rounds, figures) && equal;
      report(table, path, figures, mib);
      fs::remove(image);
      fs::remove(image + ".sha256");
    }
    if (wants("per-request")) {
      // A save from storage that waits 300 us on every request, to an image in memory: the
      // engine's requests (size and depth) against a plain synchronous loop of 40 KiB requests.
      const SlowStorage storage(source, 300, dir / "slow");
      const std::string image = (memory / "image.dskraw").string();
      const Path path{"per-request",
                      [&image, &source]() {
                        fs::remove(image);
                        return source;
                      },
                      image,
                      {engine("save", storage.file(), image),
                       dd("sync 40 KiB loop (dd bs=40960 direct)", storage.file(), image, "bs=40960 iflag=direct"),
                       dd("dd bs=4M direct", storage.file(), image, "bs=4M iflag=direct")},
                      {}};
      std::map<std::string, Figures> figures;
      equal = measure(path, options.rounds, figures) && equal;
      report(table, path, figures, mib);
      fs::remove(image);
    }
    if (wants("restore")) {
      // Two images restored by turns: each run writes data other than what the target holds, so
      // cmp proves every byte of it. The target's file is written in full first, so every run
      // writes over allocated, written blocks.
      const std::string other = (dir / "other.bin").string();
      bench::writeRandomFile(other, bytes, 2);
      const std::string backing = (dir / "target.bin").string();
      fs::copy_file(source, backing);
      const bench::LoopDevice loop(backing, true);
      if (loop.path().empty()) throw std::runtime_error("no loop device");
      const std::string dirName = dir.string();
      std::string held = source;
      const Path path{
          "restore",
          [&held, &source, &other, &dirName]() {
            held = held == source ? other : source;
            bench::settle(dirName);
            bench::dropCaches();
            return held;
          },
          loop.path(),
          {engine("restore", kOriginal, loop.path()), fio("fio write limit", loop.path(), true, options.mib),
           fio("fio read limit", kOriginal, false, options.mib),
           fioAtOnce("fio read image + write target at once", kOriginal, loop.path(), options.mib),
           dd("dd bs=4M conv=fsync", kOriginal, loop.path(), dd4m + " conv=notrunc,fsync"),
           dd("dd bs=4M oflag=direct conv=fsync", kOriginal, loop.path(), dd4m + " oflag=direct conv=notrunc,fsync"),
           ddrescue(kOriginal, loop.path()), dcfldd(kOriginal, loop.path())},
          {}};
      std::map<std::string, Figures> figures;
      equal = measure(path, options.rounds, figures) && equal;
      report(table, path, figures, mib);
    }
    if (wants("zst-restore")) {
      // Two disk-like images, each compressed as images are handed out (zstd -3, the size
      // recorded), restored by turns onto a loop device with direct I/O over a file on disk;
      // against what users type instead: zstd -dc into dd.
      const std::string first = (dir / "disk-a.bin").string();
      const std::string second = (dir / "disk-b.bin").string();
      for (const auto& [file, seed] : {std::pair{first, 3}, std::pair{second, 4}}) {
        writeDiskLikeFile(file, bytes, static_cast<std::uint64_t>(seed));
        if (bench::run("zstd -q -3 -T0 -f " + bench::quoted(file) + " -o " + bench::quoted(file + ".zst")) != 0) {
          throw std::runtime_error("zstd did not compress the image");
        }
      }
      const std::string backing = (dir / "zst-target.bin").string();
      fs::copy_file(first, backing);
      const bench::LoopDevice loop(backing, true);
      if (loop.path().empty()) throw std::runtime_error("no loop device");
      const std::string dirName = dir.string();
      std::string held = first;
      const std::string target = bench::quoted(loop.path());
      const std::string pipe =
          "zstd -q -dc " + kCompressed + " | dd of=" + target + " bs=4M oflag=direct conv=fsync status=none";
      const std::string fullBlocks = "zstd -q -dc " + kCompressed + " | dd of=" + target +
                                     " bs=4M iflag=fullblock oflag=direct conv=fsync status=none";
      const Path path{"zst-restore",
                      [&held, &first, &second, &dirName]() {
                        held = held == first ? second : first;
                        bench::settle(dirName);
                        bench::dropCaches();
                        return held;
                      },
                      loop.path(),
                      {engine("restore", kCompressed, loop.path()),
                       fio("fio write limit", loop.path(), true, options.mib),
                       {"zstd -dc | dd bs=4M oflag=direct conv=fsync", {"sh", "-c", pipe}, false},
                       {"the same, dd iflag=fullblock", {"sh", "-c", fullBlocks}, false}},
                      {}};
      std::map<std::string, Figures> figures;
      equal = measure(path, options.rounds, figures) && equal;
      report(table, path, figures, mib);
    }
    if (wants("zst-save")) {
      // A disk-like loop device with direct I/O over a file on disk, saved to .dskraw.zst; against
      // dd into zstd -T0 -3 (stored at the end, as the engine's file is). Each file must decode
      // to the disk.
      const std::string disk = (dir / "disk-like.bin").string();
      writeDiskLikeFile(disk, bytes, 5);
      const bench::LoopDevice loop(disk, true);
      if (loop.path().empty()) throw std::runtime_error("no loop device");
      const std::string image = (dir / "image.dskraw.zst").string();
      const std::string dirName = dir.string();
      const std::string byHand = "dd if=" + bench::quoted(loop.path()) + " bs=4M status=none | zstd -q -T0 -3 > " +
                                 bench::quoted(image) + " && sync " + bench::quoted(image);
      const Path path{
          "zst-save",
          [&image, &dirName, &disk]() {
            fs::remove(image);
            bench::settle(dirName);
            bench::dropCaches();
            return disk;
          },
          image,
          {engine("save", loop.path(), image),
           fio("fio read limit", loop.path(), false, options.mib),
           {"dd bs=4M | zstd -T0 -3", {"sh", "-c", byHand}, false}},
          [&image](const std::string& original) {
            return bench::run("zstd -q -dc " + bench::quoted(image) + " | cmp -s - " + bench::quoted(original)) == 0;
          }};
      std::map<std::string, Figures> figures;
      equal = measure(path, options.rounds, figures) && equal;
      report(table, path, figures, mib);
      fs::remove(image);
    }
    std::printf(
        "Copy benchmark: %llu MiB of random data, %d rounds (order turned each round); engine / dd is dd's "
        "time over the engine's in the same round, median (min-max)\n%s",
        static_cast<unsigned long long>(options.mib), options.rounds, table.c_str());
    std::printf("every copy equals its original (cmp): %s\n", equal ? "yes" : "NO");
    if (!equal) exitCode = 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "benchmark failed: %s\n", error.what());
    exitCode = 1;
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  fs::remove_all(memory, ignored);
  return exitCode;
}
