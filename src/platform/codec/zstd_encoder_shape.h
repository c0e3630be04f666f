// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a save's zstd compressor is set up, and what memory that setup may take. zstd's workers
// each compress a job of the input; the context keeps the jobs' input in a ring of its own, a
// buffer of compressed output per job in flight, and a compression context per worker. All of it
// scales with the job's size and the number of workers, so both are chosen to fit a fixed budget:
// the save's rings and the encoder together stay within the memory a compressed save may take.
#include <cstddef>

struct ZSTD_CCtx_s;

namespace codec {

// What the encoder may hold, zstd's own allocations only.
inline constexpr std::size_t kEncoderMemory = std::size_t{13} << 20U;

struct EncoderShape {
  int level = 3;
  int workers = 1;           // zstd's worker threads (the output does not depend on how many)
  std::size_t jobBytes = 0;  // input compressed by one job
  int overlapLog = 0;        // how much of the job before a job sees (9: the whole window)
};

// The shape for a machine of `cores` processors: 1 MiB jobs, each seeing as much of the one before
// as the level does, and as many workers as the cores, at most as many as fit kEncoderMemory (never fewer than one:
// the image's bytes are then the same on every machine).
[[nodiscard]] EncoderShape encoderShape(unsigned cores);

// The most memory zstd takes for a shape, from zstd's own estimate of one worker's context and
// the job ring's size: the ring of jobs' input, one output buffer per job the ring can hold, and
// each worker's context.
[[nodiscard]] std::size_t encoderMemory(const EncoderShape& shape);

// Sets a context up for the shape: its level, a checksum, the decoded size in the frame's header
// once it is told. False where zstd refuses a setting it needs; a library built without threads
// keeps its one thread.
[[nodiscard]] bool configureEncoder(ZSTD_CCtx_s* context, const EncoderShape& shape);

}  // namespace codec
