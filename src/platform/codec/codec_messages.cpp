// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of the codec's codes. A format this build does not read is named, and so are the
// formats it does read.
#include <vector>

#include "platform/codec/codec_errors.h"
#include "platform/codec/image_codec.h"

namespace codec {

namespace {

// "It reads raw images and gzip (.gz) and zip (.zip) images here."
std::string formatsReadHere() {
  struct Named {
    Format format;
    const char* text;
  };
  // Raw has no row because both sentences below name raw images themselves. The rows' order is the
  // order in the text, and a format without a row is never listed as readable.
  static constexpr Named kAll[] = {{Format::Zstd, "zstd (.zst)"},
                                   {Format::Xz, "xz (.xz)"},
                                   {Format::Gzip, "gzip (.gz)"},
                                   {Format::Bzip2, "bzip2 (.bz2)"},
                                   {Format::Zip, "zip (.zip)"}};
  std::vector<std::string> read;
  for (const Named& named : kAll) {
    if (canRead(named.format)) read.emplace_back(named.text);
  }
  // An empty list would leave a gap in the last sentence: "raw images and  images".
  if (read.empty()) return "It reads raw images only here.";
  std::string list;
  for (std::size_t i = 0; i < read.size(); ++i) {
    // The last name is joined with " and ", the ones between with a comma: three names give "zstd
    // (.zst), gzip (.gz) and zip (.zip)", two give "gzip (.gz) and zip (.zip)", and one gets no
    // separator.
    if (i > 0) list += i + 1 == read.size() ? " and " : ", ";
    list += read[i];
  }
  return "It reads raw images and " + list + " images here.";
}

// The format is the bare name, put into the sentence as it is; the list of readable formats
// follows, so that the user learns what would work instead.
std::string unreadable(const char* format) {
  return std::string("This image is compressed with ") + format + ", which Sektoro cannot read on this system. " +
         formatsReadHere();
}

}  // namespace

// Codes come from two sets, the platform's shared ones and the codec's own. A code added to either
// without a case here gets the empty text.
std::string codecMessage(platform::ErrorCode code) {
  switch (code) {
    // The general text for damage. After a failed read, DecodingHandle::failureText holds the
    // exact reason; openDecodedAs also gives this code for a file of another format.
    case platform::kErrorImageDamaged:
      return "The compressed image is damaged: its data does not decode.";
    // DecodingHandle::length gives this where no size was found on opening, as with gzip and
    // bzip2, which measure() opens without one.
    case platform::kErrorSizeUnknown:
      return "The compressed image does not record its size.";
    case platform::kErrorCompressionUnavailable:
      // zstdEncoded fails with this code when the build cannot write zstd, so the second text
      // speaks of saving. Where zstd can be written it can also be read, and the first text's list
      // then includes it.
      return canWriteZstd() ? "Sektoro cannot use this kind of compression here. " + formatsReadHere()
                            : "Sektoro cannot save compressed images (.dskraw.zst) on this system: it saves raw "
                              "images here. " +
                                  formatsReadHere();
    case kErrorZstdUnavailable:
      return unreadable("zstd");
    case kErrorXzUnavailable:
      return unreadable("xz");
    case kErrorGzipUnavailable:
      return unreadable("gzip");
    case kErrorBzip2Unavailable:
      return unreadable("bzip2");
    case kErrorZipUnavailable:
      return unreadable("zip");
    case kErrorZipMembers:
      return "This zip archive does not hold exactly one file. Sektoro restores a zip that holds one image and "
             "nothing else.";
    case kErrorZipMethod:
      return "This zip archive's file is compressed with a method Sektoro does not read. It reads zip files that "
             "are stored or deflated.";
    case kErrorZipEncrypted:
      return "This zip archive's file is encrypted. Sektoro does not read encrypted images.";
    case kErrorZipDirectoryDamaged:
      return "The compressed image is damaged or truncated (zip: its central directory does not read).";
    case kErrorZipHeadersDisagree:
      return "The compressed image is damaged (zip: its file's local header does not agree with its central "
             "directory).";
    case kErrorZstdFramesDamaged:
      return "The compressed image is damaged (zstd: its frames do not read).";
    case kErrorZstdFramesTruncated:
      return "The compressed image is truncated: its zstd data ends before the image does.";
    case kErrorXzIndexDamaged:
      return "The compressed image is damaged or truncated (xz: its index does not read).";
    case kErrorXzIndexTooLarge:
      return "The compressed image is made of more xz streams or blocks than a disk image has (at most 1000 "
             "streams are read), so Sektoro does not read it. It may be damaged; xz -d decompresses it into a raw "
             "image.";
    case kErrorWriteOutOfOrder:
      return "A compressed image is written from its start on, in order; a write out of order was refused.";
    case kErrorCompressionFailed:
      return "The image could not be compressed.";
    // DecodingHandle::writeAt answers every write with this code.
    case kErrorNotSupported:
      return "A compressed image is either read or written, not both.";
    case kErrorHandleClosed:
      return "The compressed image is closed.";
    default:
      return {};
  }
}

}  // namespace codec
