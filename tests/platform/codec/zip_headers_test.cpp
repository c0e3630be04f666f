// SPDX-License-Identifier: GPL-3.0-or-later
// A zip's file as its local header and its central directory both describe it: where they
// disagree, a reader that goes by one gives other bytes than one that goes by the other, so the
// image is damaged. A directory that points past the file's end is damaged too, and never read
// there.
#include <gtest/gtest.h>

#include <string>

#include "platform/codec/codec_errors.h"
#include "platform/codec/image_codec.h"
#include "platform/codec/memory_file.h"
#include "platform/codec/read_all.h"
#include "platform/codec/sample_images.h"

namespace codectest {
namespace {

struct Header {
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0x3610A686;  // of "hello"
  std::uint32_t compressed = 5;
  std::uint32_t size = 5;
  std::string name = "disk.img";
};

struct ZipShape {
  Header local;
  Header directory;
  std::uint64_t localOffset = 0;  // above 32 bits: in the directory's zip64 field
  bool zip64Locator = false;      // the end record sends the reader to a zip64 locator
  std::uint64_t zip64RecordOffset = 0;
};

void put(Bytes& out, std::uint64_t value, unsigned bytes) {
  for (unsigned i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void putFields(Bytes& out, const Header& h) {
  put(out, 20, 2);  // version needed
  put(out, h.flags, 2);
  put(out, h.method, 2);
  put(out, 0, 4);  // time, date
  put(out, h.crc, 4);
  put(out, h.compressed, 4);
  put(out, h.size, 4);
  put(out, h.name.size(), 2);
}

// One stored file "hello" with its local header, central directory and end record as given.
Bytes buildZip(const ZipShape& shape) {
  Bytes zip;
  put(zip, 0x04034B50, 4);
  putFields(zip, shape.local);
  put(zip, 0, 2);  // extra
  zip.insert(zip.end(), shape.local.name.begin(), shape.local.name.end());
  for (const char c : std::string("hello")) zip.push_back(static_cast<std::uint8_t>(c));

  const std::uint64_t directoryAt = zip.size();
  const bool wideOffset = shape.localOffset > 0xFFFFFFFEU;
  put(zip, 0x02014B50, 4);
  put(zip, 20, 2);  // made by
  putFields(zip, shape.directory);
  put(zip, wideOffset ? 12 : 0, 2);  // extra
  put(zip, 0, 2);                    // comment
  put(zip, 0, 8);                    // disk, attributes
  put(zip, wideOffset ? 0xFFFFFFFFU : shape.localOffset, 4);
  zip.insert(zip.end(), shape.directory.name.begin(), shape.directory.name.end());
  if (wideOffset) {
    put(zip, 0x0001, 2);
    put(zip, 8, 2);
    put(zip, shape.localOffset, 8);
  }
  const std::uint64_t directoryBytes = zip.size() - directoryAt;

  if (shape.zip64Locator) {
    put(zip, 0x07064B50, 4);
    put(zip, 0, 4);
    put(zip, shape.zip64RecordOffset, 8);
    put(zip, 1, 4);
  }
  put(zip, 0x06054B50, 4);
  put(zip, 0, 4);  // disks
  put(zip, 1, 2);
  put(zip, 1, 2);
  put(zip, directoryBytes, 4);
  put(zip, shape.zip64Locator ? 0xFFFFFFFFU : directoryAt, 4);
  put(zip, 0, 2);  // comment
  return zip;
}

TEST(ZipHeaders, TheLocalHeaderMustSayWhatTheDirectorySays) {
  if (!codec::canRead(codec::Format::Zip)) GTEST_SKIP();
  struct Case {
    const char* name;
    void (*harm)(ZipShape&);
    platform::ErrorCode error;  // kSuccess: it opens and decodes to "hello"
  };
  const Case cases[] = {
      {"whole", [](ZipShape&) {}, platform::kSuccess},
      {"a data descriptor's zero fields", [](ZipShape& s) { s.local = {0x0008, 0, 0, 0, 0, "disk.img"}; },
       platform::kSuccess},
      // The one seen: stored 5 bytes locally, deflate of 1 MiB in the directory.
      {"method and sizes",
       [](ZipShape& s) {
         s.directory.method = 8;
         s.directory.size = 1U << 20U;
       },
       codec::kErrorZipHeadersDisagree},
      {"method", [](ZipShape& s) { s.local.method = 8; }, codec::kErrorZipHeadersDisagree},
      {"compressed size", [](ZipShape& s) { s.local.compressed = 4; }, codec::kErrorZipHeadersDisagree},
      {"size", [](ZipShape& s) { s.local.size = 6; }, codec::kErrorZipHeadersDisagree},
      {"CRC-32", [](ZipShape& s) { s.local.crc ^= 1U; }, codec::kErrorZipHeadersDisagree},
      {"name", [](ZipShape& s) { s.local.name = "disk.imh"; }, codec::kErrorZipHeadersDisagree},
      {"encryption", [](ZipShape& s) { s.local.flags = 0x0001; }, codec::kErrorZipHeadersDisagree},
      {"a data descriptor's wrong size", [](ZipShape& s) { s.local = {0x0008, 0, 0, 0, 7, "disk.img"}; },
       codec::kErrorZipHeadersDisagree},
      {"a local header past the end", [](ZipShape& s) { s.localOffset = 0x7FFFFFFFFFFFFFF0U; },
       codec::kErrorZipDirectoryDamaged},
      {"a zip64 record past pread's reach",
       [](ZipShape& s) {
         s.zip64Locator = true;
         s.zip64RecordOffset = 0x7FFFFFFFFFFFFFFFU;
       },
       codec::kErrorZipDirectoryDamaged},
      {"a zip64 record past the end",
       [](ZipShape& s) {
         s.zip64Locator = true;
         s.zip64RecordOffset = 0xFFFFFFFFFFFFFFF0U;
       },
       codec::kErrorZipDirectoryDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZipShape shape;
    c.harm(shape);
    const auto state = memoryState(buildZip(shape));
    auto opened = codec::openDecoded(memoryFile(state));
    if (c.error != platform::kSuccess) {
      ASSERT_FALSE(opened.ok());
      EXPECT_EQ(opened.error, c.error) << codec::codecMessage(opened.error);
      EXPECT_NE(codec::codecMessage(opened.error).find("(zip: "), std::string::npos);
      continue;
    }
    ASSERT_TRUE(opened.ok()) << codec::codecMessage(opened.error);
    const ReadOutcome outcome = readAll(*opened.value);
    EXPECT_TRUE(outcome.reachedEnd) << opened.value->failureText();
    EXPECT_EQ(std::string(outcome.bytes.begin(), outcome.bytes.end()), "hello");
  }
}

}  // namespace
}  // namespace codectest
