// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefiles/save_name.h"

#include <algorithm>
#include <cctype>

#include "platform/units.h"

namespace imagefiles {

namespace {

constexpr const char* kFileExists = "File name exists!";
constexpr const char* kNoRoom = "Not enough free space!";
constexpr const char* kTooBigForFat =
    "The image is 4 GB or larger, more than one file on a FAT or FAT32 volume can hold. Choose a folder on an "
    "NTFS or exFAT volume.";

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  return text;
}

}  // namespace

std::string withExtension(const std::string& name, const std::string& extension) {
  const std::string ending = name.size() <= extension.size() ? name : name.substr(name.size() - extension.size());
  return lowerCase(ending) == extension ? name : name + extension;
}

std::int32_t wholeGigabytes(std::uint64_t bytes) {
  // Kept in 32 bits and compared as a signed number, as the check has always done.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes / platform::kGigabyte));
}

const char* saveNameRefusal(platform::DeviceIo& devices, platform::Shell& shell, const std::string& name,
                            const std::string& extension, std::int32_t sourceSizeGb, double sourceSizeBytes) {
  if (devices.fileExists(name) || devices.fileExists(name + extension)) return kFileExists;
  // A volume whose free space cannot be learnt counts as full: the image would not be known to fit.
  const std::string root = shell.volumeRootOf(name);
  const platform::Result<std::uint64_t> freeBytes = shell.freeBytes(root);
  const std::int32_t freeGb = freeBytes.ok() ? wholeGigabytes(freeBytes.value) : 0;
  if (sourceSizeGb >= freeGb) return kNoRoom;
  // Refused now rather than at the 4 GiB mark of the copy.
  if (sourceSizeBytes > static_cast<double>(shell.largestFile(root))) return kTooBigForFat;
  return nullptr;
}

}  // namespace imagefiles
