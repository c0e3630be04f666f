// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/codec/zstd_encoder_shape.h"

#ifdef SEKTORO_HAVE_ZSTD
#define ZSTD_STATIC_LINKING_ONLY  // the estimates of a context's size and a level's parameters
#include <zstd.h>

#include <algorithm>

namespace codec {

namespace {

// 1 MiB jobs: each job in flight takes its input and its output, so the job's size sets the
// memory. Each job sees the end of the job before it as zstd's level does by default (an eighth of
// the window): more would keep more of the ratio on real disks (about 1.5 % of the size) but cost
// a third more processor time on data that does not compress, and the workers are few.
constexpr std::size_t kJobBytes = std::size_t{1} << 20U;
constexpr int kOverlapLog = 0;

}  // namespace

EncoderShape encoderShape(unsigned cores) {
  EncoderShape shape;
  shape.jobBytes = kJobBytes;
  shape.overlapLog = kOverlapLog;
  const int most = static_cast<int>(std::max(1U, cores));
  while (shape.workers < most) {
    EncoderShape more = shape;
    ++more.workers;
    if (encoderMemory(more) > kEncoderMemory) break;
    shape = more;
  }
  return shape;
}

std::size_t encoderMemory(const EncoderShape& shape) {
  // An image of any size: the parameters of an unknown length are the largest of the level.
  const ZSTD_compressionParameters parameters = ZSTD_getCParams(shape.level, 0, 0);
  const std::size_t window = std::size_t{1} << parameters.windowLog;
  const auto workers = static_cast<std::size_t>(std::max(1, shape.workers));
  // The input ring: a job for each worker (or the window, if larger), and room for the jobs being
  // filled and the one whose end the next job sees.
  const std::size_t ring = std::max(window, workers * shape.jobBytes) + 3 * shape.jobBytes;
  const std::size_t jobs = ring / shape.jobBytes;
  return ring + jobs * ZSTD_compressBound(shape.jobBytes) + workers * ZSTD_estimateCCtxSize_usingCParams(parameters);
}

bool configureEncoder(ZSTD_CCtx* context, const EncoderShape& shape) {
  const auto set = [context](ZSTD_cParameter parameter, int value) {
    return ZSTD_isError(ZSTD_CCtx_setParameter(context, parameter, value)) == 0U;
  };
  if (!set(ZSTD_c_compressionLevel, shape.level) || !set(ZSTD_c_checksumFlag, 1) || !set(ZSTD_c_contentSizeFlag, 1)) {
    return false;
  }
  // A library built without threads refuses workers (and the jobs' settings with them) and
  // compresses on the caller's thread.
  if (set(ZSTD_c_nbWorkers, shape.workers)) {
    if (!set(ZSTD_c_jobSize, static_cast<int>(shape.jobBytes)) || !set(ZSTD_c_overlapLog, shape.overlapLog)) {
      return false;
    }
  }
  return true;
}

}  // namespace codec

#else

namespace codec {
EncoderShape encoderShape(unsigned /*cores*/) { return {}; }
std::size_t encoderMemory(const EncoderShape& /*shape*/) { return 0; }
bool configureEncoder(ZSTD_CCtx_s* /*context*/, const EncoderShape& /*shape*/) { return false; }
}  // namespace codec

#endif
