// SPDX-License-Identifier: GPL-3.0-or-later
// The compressor of a save within its memory budget on a machine of any size, and zstd taking no
// more than the budget's account of a shape says, measured on zstd's own contexts.
#include "platform/codec/zstd_encoder_shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "support/pattern_bytes.h"

#ifdef SEKTORO_HAVE_ZSTD
#include <zstd.h>
#endif

namespace {

TEST(ZstdEncoderShape, EveryMachineGetsWorkersWithinTheBudget) {
#ifndef SEKTORO_HAVE_ZSTD
  GTEST_SKIP() << "no zstd in this build";
#endif
  for (const unsigned cores : {0U, 1U, 2U, 3U, 8U, 64U, 1024U}) {
    SCOPED_TRACE(cores);
    const codec::EncoderShape shape = codec::encoderShape(cores);
    EXPECT_GE(shape.workers, 1);
    EXPECT_LE(shape.workers, static_cast<int>(std::max(1U, cores)));
    EXPECT_LE(codec::encoderMemory(shape), codec::kEncoderMemory);
  }
  // Within the budget, still more than one worker where there are cores for them.
  EXPECT_GE(codec::encoderShape(2).workers, 2);
  // And the budget is what stops them: one more would not fit.
  codec::EncoderShape more = codec::encoderShape(1024);
  ++more.workers;
  EXPECT_GT(codec::encoderMemory(more), codec::kEncoderMemory);
}

#ifdef SEKTORO_HAVE_ZSTD
constexpr std::size_t kMiB = std::size_t{1} << 20U;

// Data that compresses as a disk does, in parts: noise, text and zeros.
std::vector<std::uint8_t> diskLike(std::size_t bytes) {
  std::vector<std::uint8_t> data = testsupport::patternBytes(9, bytes);
  for (std::size_t at = 0; at + 4 * kMiB <= bytes; at += 4 * kMiB) {
    for (std::size_t i = 0; i < kMiB; ++i) data[at + 2 * kMiB + i] = static_cast<std::uint8_t>("sector copy\n"[i % 12]);
    std::fill_n(data.begin() + static_cast<std::ptrdiff_t>(at + 3 * kMiB), kMiB, 0);
  }
  return data;
}

TEST(ZstdEncoderShape, ZstdTakesNoMoreThanTheShapesAccount) {
  const std::vector<std::uint8_t> data = diskLike(24 * kMiB);
  std::vector<std::uint8_t> out(256 * 1024);
  for (const int workers : {1, 2, 3}) {
    SCOPED_TRACE(workers);
    codec::EncoderShape shape = codec::encoderShape(static_cast<unsigned>(workers));
    shape.workers = workers;
    const std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> context(ZSTD_createCCtx(), &ZSTD_freeCCtx);
    ASSERT_TRUE(codec::configureEncoder(context.get(), shape));
    // In the save's chunks, the output taken as it comes, as the encoder does.
    std::size_t compressed = 0;
    for (std::size_t at = 0; at < data.size(); at += 40960) {
      ZSTD_inBuffer input{data.data() + at, std::min<std::size_t>(40960, data.size() - at), 0};
      while (input.pos < input.size) {
        ZSTD_outBuffer output{out.data(), out.size(), 0};
        ASSERT_EQ(ZSTD_isError(ZSTD_compressStream2(context.get(), &output, &input, ZSTD_e_continue)), 0U);
        compressed += output.pos;
      }
    }
    for (std::size_t left = 1; left != 0;) {
      ZSTD_inBuffer none{nullptr, 0, 0};
      ZSTD_outBuffer output{out.data(), out.size(), 0};
      left = ZSTD_compressStream2(context.get(), &output, &none, ZSTD_e_end);
      ASSERT_EQ(ZSTD_isError(left), 0U);
      compressed += output.pos;
    }
    EXPECT_LT(compressed, data.size());
    // What zstd holds now is all it allocated for the frame: the jobs' ring, the output buffers
    // it keeps for reuse and the workers' contexts. More than one job's worth: the workers ran.
    const std::size_t held = ZSTD_sizeof_CCtx(context.get());
    EXPECT_LE(held, codec::encoderMemory(shape));
    EXPECT_GT(held, static_cast<std::size_t>(workers) * shape.jobBytes);
  }
}
#endif

}  // namespace
