// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/codec/zip_directory.h"

#include <algorithm>
#include <vector>

#include "platform/codec/codec_errors.h"
#include "platform/codec/little_endian.h"

namespace codec {

namespace {

using EntryResult = platform::Result<ZipEntry>;

// Fields are little-endian, so kEndSignature stands in the file as the bytes 50 4B 05 06. Each
// record must show its signature before its other fields are used.
constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr std::uint32_t kZip64EndSignature = 0x06064B50;
constexpr std::uint32_t kDirectorySignature = 0x02014B50;
constexpr std::uint32_t kLocalSignature = 0x04034B50;
// The records' fixed parts only; names, extra fields and comments come after them.
constexpr std::size_t kEndBytes = 22;
constexpr std::size_t kZip64LocatorBytes = 20;
constexpr std::size_t kZip64EndBytes = 56;
constexpr std::size_t kDirectoryEntryBytes = 46;
constexpr std::size_t kLocalHeaderBytes = 30;
constexpr std::size_t kMaxComment = 0xFFFF;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
// All ones in a directory or end record field says that the true value stands in a zip64
// structure.
constexpr std::uint32_t kOverflow32 = 0xFFFFFFFF;
constexpr std::uint16_t kOverflow16 = 0xFFFF;
// Directories hold a few entries; a bound keeps a damaged count from reading for ever.
constexpr std::uint64_t kMaxDirectoryBytes = std::uint64_t{64} << 20U;

// Where the central directory lies in the stored file; entries is only a claim until readZipEntry
// has walked that many records within bytes.
struct Directory {
  std::uint64_t offset = 0;
  std::uint64_t bytes = 0;
  std::uint64_t entries = 0;
};

// Reads exactly bytes at offset, or the directory is damaged (a place past the file's end, which
// the stored file is never asked for).
platform::Status readExact(StoredPages& pages, std::uint64_t length, std::uint64_t offset, std::uint8_t* dest,
                           std::size_t bytes) {
  // Written as a subtraction because offset + bytes could wrap for an offset out of a damaged
  // record. With length 100 and offset 90, 11 bytes are refused: only 10 are left.
  if (offset > length || bytes > length - offset) return kErrorZipDirectoryDamaged;
  const platform::Result<std::size_t> read = pages.read(offset, dest, bytes);
  if (!read.ok()) return read.error;
  return read.value == bytes ? platform::kSuccess : kErrorZipDirectoryDamaged;
}

// The end of central directory record, searched from the end back over a comment's length, and
// the zip64 record it points to where its fields overflow.
platform::Result<Directory> findDirectory(StoredPages& pages, std::uint64_t length) {
  using DirectoryResult = platform::Result<Directory>;
  if (length < kEndBytes) return DirectoryResult::failure(kErrorZipDirectoryDamaged);
  // At most 22 + 65535 = 65557 bytes, the furthest back the record can start; a shorter file is
  // read whole.
  const std::uint64_t tailStart = length - std::min<std::uint64_t>(length, kEndBytes + kMaxComment);
  std::vector<std::uint8_t> tail(static_cast<std::size_t>(length - tailStart));
  if (const platform::Status read = readExact(pages, length, tailStart, tail.data(), tail.size()); !read.ok()) {
    return DirectoryResult::failure(read);
  }
  // Goes from the last place a whole record fits down to 0. A 22-byte tail starts at 1, which the
  // test lowers to 0 for its single pass.
  for (std::size_t at = tail.size() - kEndBytes + 1; at-- > 0;) {
    const std::uint8_t* end = tail.data() + at;
    if (little32(end) != kEndSignature) continue;
    // Signature bytes may also occur inside a comment or data, so the lengths must add up: in a
    // 30-byte tail, a record at 3 needs a 5-byte comment, 3 + 22 + 5 = 30.
    if (at + kEndBytes + little16(end + 20) != tail.size()) continue;  // its comment must reach the end
    // This disk's number and the directory's first disk: anything but 0 means a zip split over
    // several disks.
    if (little16(end + 4) != 0 || little16(end + 6) != 0) return DirectoryResult::failure(kErrorZipMembers);
    Directory directory{little32(end + 16), little32(end + 12), little16(end + 10)};
    // One overflowed field is enough to take all three from the zip64 record.
    const bool zip64 =
        directory.offset == kOverflow32 || directory.bytes == kOverflow32 || directory.entries == kOverflow16;
    if (!zip64) return DirectoryResult::success(directory);
    const std::uint64_t endOffset = tailStart + at;
    // The locator stands directly before the end record; this keeps the subtraction below from
    // wrapping.
    if (endOffset < kZip64LocatorBytes) return DirectoryResult::failure(kErrorZipDirectoryDamaged);
    std::uint8_t locator[kZip64LocatorBytes];
    if (const platform::Status read = readExact(pages, length, endOffset - kZip64LocatorBytes, locator, sizeof locator);
        !read.ok()) {
      return DirectoryResult::failure(read);
    }
    if (little32(locator) != kZip64LocatorSignature) return DirectoryResult::failure(kErrorZipDirectoryDamaged);
    std::uint8_t record[kZip64EndBytes];
    // The locator gives the record's offset as 64 bits, which readExact refuses where it points
    // past the file.
    if (const platform::Status read = readExact(pages, length, little64(locator + 8), record, sizeof record);
        !read.ok()) {
      return DirectoryResult::failure(read);
    }
    if (little32(record) != kZip64EndSignature) return DirectoryResult::failure(kErrorZipDirectoryDamaged);
    return DirectoryResult::success(Directory{little64(record + 48), little64(record + 40), little64(record + 32)});
  }
  return DirectoryResult::failure(kErrorZipDirectoryDamaged);
}

// The zip64 extra field's values, in their order, for the fields that overflowed.
bool readZip64Extra(const std::uint8_t* extra, std::size_t bytes, ZipEntry& entry, std::uint64_t& localOffset,
                    bool sizeOverflow, bool compressedOverflow, bool offsetOverflow) {
  // Each block is a 2-byte id, a 2-byte size and that many bytes; fewer than 4 bytes left over end
  // the walk without failing.
  for (std::size_t at = 0; at + 4 <= bytes;) {
    const std::uint16_t id = little16(extra + at);
    const std::uint16_t size = little16(extra + at + 2);
    if (at + 4 + size > bytes) return false;
    if (id == kZip64ExtraId) {
      const std::uint8_t* field = extra + at + 4;
      std::size_t left = size;
      // Values are packed without gaps, and fields that did not overflow take no room. If only
      // compressedSize and the offset overflowed, they are bytes 0 to 7 and 8 to 15.
      for (auto [overflowed, value] : {std::pair<bool, std::uint64_t*>{sizeOverflow, &entry.size},
                                       {compressedOverflow, &entry.compressedSize},
                                       {offsetOverflow, &localOffset}}) {
        if (!overflowed) continue;
        if (left < 8) return false;
        *value = little64(field);
        field += 8;
        left -= 8;
      }
      return true;
    }
    at += 4 + size;
  }
  // Without a zip64 block, an overflowed field has no true value to take, so this succeeds only
  // where none was needed.
  return !sizeOverflow && !compressedOverflow && !offsetOverflow;
}

// Whether the file's local header says what the directory says of it, so that a reader that goes
// by either reads the same file: its name, flags that change how it reads, method, and (unless
// they follow the data in a descriptor, where the header may leave them zero) CRC-32 and sizes.
bool localHeaderAgrees(const std::uint8_t* local, const std::vector<std::uint8_t>& fields, const ZipEntry& entry,
                       std::uint16_t flags, const std::vector<std::uint8_t>& name) {
  constexpr std::uint16_t kEncrypted = 0x0001;
  constexpr std::uint16_t kDescriptor = 0x0008;
  const std::uint16_t localFlags = little16(local + 6);
  const std::size_t nameBytes = little16(local + 26);
  // The XOR leaves the flags that differ, and of those only the encryption bit counts here.
  if (((localFlags ^ flags) & kEncrypted) != 0 || little16(local + 8) != entry.method) return false;
  // Lengths are compared first, so that std::equal stays within fields, which starts with the
  // local name.
  if (nameBytes != name.size() || !std::equal(name.begin(), name.end(), fields.begin())) return false;
  ZipEntry said;
  said.crc32 = little32(local + 14);
  said.compressedSize = little32(local + 18);
  said.size = little32(local + 22);
  // A zip64 local header holds both sizes in its extra field where either overflows.
  if (said.size == kOverflow32 || said.compressedSize == kOverflow32) {
    ZipEntry wide;
    std::uint64_t unused = 0;
    // Both sizes are asked for even if one overflowed, so the block must hold 16 bytes; the
    // directory's own entry is left untouched.
    if (!readZip64Extra(fields.data() + nameBytes, fields.size() - nameBytes, wide, unused, true, true, false)) {
      return false;
    }
    if (said.size == kOverflow32) said.size = wide.size;
    if (said.compressedSize == kOverflow32) said.compressedSize = wide.compressedSize;
  }
  // With the descriptor flag, a zero passes for each value on its own, but a value that is filled
  // in must still match.
  const auto agrees = [&localFlags](std::uint64_t inHeader, std::uint64_t directory) {
    return inHeader == directory || ((localFlags & kDescriptor) != 0 && inHeader == 0);
  };
  return agrees(said.crc32, entry.crc32) && agrees(said.compressedSize, entry.compressedSize) &&
         agrees(said.size, entry.size);
}

}  // namespace

// Finds the directory, walks its records to prove there is one file, then checks that file's local
// header. dataOffset is set last, from the local header's own lengths.
EntryResult readZipEntry(StoredPages& pages, std::uint64_t storedLength) {
  const platform::Result<Directory> directory = findDirectory(pages, storedLength);
  if (!directory.ok()) return EntryResult::failure(directory.error);
  const Directory& found = directory.value;
  // Checked before the allocation below, so that a damaged size cannot ask for more than 64 MiB or
  // more than the file holds.
  if (found.bytes > kMaxDirectoryBytes || found.offset > storedLength || found.bytes > storedLength - found.offset) {
    return EntryResult::failure(kErrorZipDirectoryDamaged);
  }
  std::vector<std::uint8_t> records(static_cast<std::size_t>(found.bytes));
  if (const platform::Status read = readExact(pages, storedLength, found.offset, records.data(), records.size());
      !read.ok()) {
    return EntryResult::failure(read);
  }

  ZipEntry entry;
  std::uint64_t localOffset = 0;
  std::uint16_t flags = 0;
  std::vector<std::uint8_t> name;
  int files = 0;
  std::size_t at = 0;
  for (std::uint64_t i = 0; i < found.entries; ++i) {
    // The fixed part must fit before its lengths are read; the test of next then covers the name,
    // extra field and comment.
    if (at + kDirectoryEntryBytes > records.size()) return EntryResult::failure(kErrorZipDirectoryDamaged);
    const std::uint8_t* record = records.data() + at;
    if (little32(record) != kDirectorySignature) return EntryResult::failure(kErrorZipDirectoryDamaged);
    const std::size_t nameBytes = little16(record + 28);
    const std::size_t extraBytes = little16(record + 30);
    const std::size_t commentBytes = little16(record + 32);
    const std::size_t next = at + kDirectoryEntryBytes + nameBytes + extraBytes + commentBytes;
    if (next > records.size()) return EntryResult::failure(kErrorZipDirectoryDamaged);
    const std::uint8_t* recordName = record + kDirectoryEntryBytes;
    // Folder entries carry no data and are not counted; an entry with an empty name counts as a
    // file.
    const bool folder = nameBytes > 0 && recordName[nameBytes - 1] == '/';
    // Only the first file's fields are kept. Later ones are just counted, and the walk goes on
    // checking their bounds.
    if (!folder && ++files == 1) {
      name.assign(recordName, recordName + nameBytes);
      flags = little16(record + 8);
      entry.method = little16(record + 10);
      entry.crc32 = little32(record + 16);
      entry.compressedSize = little32(record + 20);
      entry.size = little32(record + 24);
      localOffset = little32(record + 42);
      // The three flags are worked out from the 32-bit values before the call overwrites those
      // values with the 64-bit ones.
      if (!readZip64Extra(recordName + nameBytes, extraBytes, entry, localOffset, entry.size == kOverflow32,
                          entry.compressedSize == kOverflow32, localOffset == kOverflow32)) {
        return EntryResult::failure(kErrorZipDirectoryDamaged);
      }
    }
    at = next;
  }
  // A zip with no file, or with folders alone, is refused just as one with several.
  if (files != 1) return EntryResult::failure(kErrorZipMembers);
  if ((flags & 0x0001U) != 0) return EntryResult::failure(kErrorZipEncrypted);
  if (entry.method != 0 && entry.method != 8) return EntryResult::failure(kErrorZipMethod);
  // Stored data is copied as it is, so its two sizes must be the same.
  if (entry.method == 0 && entry.compressedSize != entry.size) return EntryResult::failure(kErrorZipDirectoryDamaged);

  // The data starts past the local header, whose extra field may differ from the directory's.
  if (localOffset >= found.offset) return EntryResult::failure(kErrorZipDirectoryDamaged);
  std::uint8_t local[kLocalHeaderBytes];
  if (const platform::Status read = readExact(pages, storedLength, localOffset, local, sizeof local); !read.ok()) {
    return EntryResult::failure(read);
  }
  if (little32(local) != kLocalSignature) return EntryResult::failure(kErrorZipDirectoryDamaged);
  // Two 16-bit lengths, so at most 131070 bytes, name first and extra field after it.
  std::vector<std::uint8_t> localFields(std::size_t{little16(local + 26)} + little16(local + 28));
  if (const platform::Status read =
          readExact(pages, storedLength, localOffset + kLocalHeaderBytes, localFields.data(), localFields.size());
      !read.ok()) {
    return EntryResult::failure(read);
  }
  if (!localHeaderAgrees(local, localFields, entry, flags, name)) return EntryResult::failure(kErrorZipHeadersDisagree);
  // For a header at 0 with a 9-byte name and a 28-byte extra field, the data starts at 0 + 30 + 37
  // = 67.
  entry.dataOffset = localOffset + kLocalHeaderBytes + localFields.size();
  // The data must end by the directory's start. This also keeps dataOffset + compressedSize, which
  // ZipDecoder adds up, from overflowing.
  if (entry.dataOffset > found.offset || entry.compressedSize > found.offset - entry.dataOffset) {
    return EntryResult::failure(kErrorZipDirectoryDamaged);
  }
  return EntryResult::success(entry);
}

}  // namespace codec
