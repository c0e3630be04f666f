#include "platform/fake/fake_shell.h"

#include <cctype>

namespace fake {

namespace {

constexpr platform::ErrorCode kNotReady = 21;

}  // namespace

platform::Result<std::string> FakeShell::volumeLabel(char letter) {
  const auto it = volumes.find(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
  if (it == volumes.end() || !it->second.label) return platform::Result<std::string>::failure(kNotReady);
  return platform::Result<std::string>::success(*it->second.label);
}

platform::Result<std::uint64_t> FakeShell::freeBytes(const std::string& path) {
  if (path.empty()) return platform::Result<std::uint64_t>::failure(kNotReady);
  const auto it = volumes.find(static_cast<char>(std::toupper(static_cast<unsigned char>(path[0]))));
  if (it == volumes.end() || !it->second.freeBytes) return platform::Result<std::uint64_t>::failure(kNotReady);
  return platform::Result<std::uint64_t>::success(*it->second.freeBytes);
}

std::string FakeShell::volumeRootOf(const std::string& path) {
  return path.empty() ? std::string(":\\") : path.substr(0, 1) + ":\\";
}

std::uint64_t FakeShell::largestFile(const std::string& root) {
  const auto it =
      root.empty() ? volumes.end() : volumes.find(static_cast<char>(std::toupper(static_cast<unsigned char>(root[0]))));
  return it == volumes.end() ? UINT64_MAX : it->second.largestFile;
}

int FakeShell::driveType(int driveNumber) {
  if (driveNumber < 0 || driveNumber > 25) return platform::kDriveNoRootDir;
  const auto it = volumes.find(static_cast<char>('A' + driveNumber));
  return it == volumes.end() ? platform::kDriveNoRootDir : it->second.driveType;
}

}  // namespace fake
