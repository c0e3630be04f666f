// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// liblzma gives codes, not texts: the words the xz tool shows for them.
#ifdef SEKTORO_HAVE_LZMA
#include <lzma.h>

namespace codec {

inline const char* xzWords(lzma_ret ret) {
  switch (ret) {
    case LZMA_MEM_ERROR:
      return "Cannot allocate memory";
    case LZMA_MEMLIMIT_ERROR:
      return "Memory usage limit reached";
    case LZMA_FORMAT_ERROR:
      return "File format not recognized";
    case LZMA_OPTIONS_ERROR:
      return "Unsupported options";
    case LZMA_DATA_ERROR:
      return "Compressed data is corrupt";
    case LZMA_BUF_ERROR:
      return "Unexpected end of input";
    case LZMA_UNSUPPORTED_CHECK:
      return "Unsupported type of integrity check";
    default:
      return "Internal error (bug)";
  }
}

}  // namespace codec
#endif
