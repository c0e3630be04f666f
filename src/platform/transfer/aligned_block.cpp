// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/transfer/aligned_block.h"

#include <new>

namespace transfer {

// Allocates raw, uninitialised bytes with the aligned operator new[]; the deleter stores the
// alignment because the matching delete[] must be given the same value.
AlignedBlock::AlignedBlock(std::size_t bytes, std::size_t alignment)
    : data_(static_cast<std::byte*>(::operator new[](bytes, std::align_val_t{alignment})), Free{alignment}) {}

void AlignedBlock::Free::operator()(std::byte* p) const { ::operator delete[](p, std::align_val_t{alignment}); }

}  // namespace transfer
