// The elements of typed views as the executor's fetches read them: a format from the view's descriptor or from the
// word, and each channel converted to what the ALU reads.
#pragma once

#include <optional>

#include "host/grouped/executor.h"

namespace qor::grouped::exec {

// The format that a typed read takes: the view's, or the whole dwords that the word names in place of it. Nothing when
// the view has no format or the word names one that is not of whole dwords.
std::optional<ElementFormat> TypedFormatOf(const Buffer& view, bool formatFromDescriptor, u32 dataFormat);

u32 ElementBytes(const ElementFormat& format);

// The element that starts at `firstByte`, its fractions and floats as floats, its integers as integers; past the
// view's end every channel reads 0. Nothing for a format whose channels are not whole bytes together, or whose floats
// are of other than 16 or 32 bits, or with a signed fraction of one bit.
std::optional<Vec4> ReadElement(const Buffer& view, const ElementFormat& format, u64 firstByte);

}  // namespace qor::grouped::exec
