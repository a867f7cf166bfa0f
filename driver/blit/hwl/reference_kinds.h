// The kinds of patch location that only the blit library's packets have.
#pragma once

#include "driver/memory/stream/reference.h"

namespace qor::blit_reference {

inline constexpr ReferenceKind kSkipBlock{21};
inline constexpr ReferenceKind kCondition{69}, kConditionHigh{109};

// Of the draw and compute paths.
inline constexpr ReferenceKind kVertexCode{35}, kPixelCode{36}, kComputeCode{126};
inline constexpr ReferenceKind kVertexCodeHigh{164}, kPixelCodeHigh{163}, kComputeCodeHigh{165};
// The code whose exports the command processor patches is written, as a colour target is.
inline constexpr ReferenceKind kPatchedCode{1};
inline constexpr ReferenceKind kHierDepth{51}, kFragmentMask{54}, kClearMask{55};

// Of the copy engine.
inline constexpr ReferenceKind kCopyRead{84}, kCopyReadHigh{115};
inline constexpr ReferenceKind kCopyWrite{85}, kCopyWriteHigh{116};
inline constexpr ReferenceKind kOldFill{120}, kOldFillHigh{121};
inline constexpr ReferenceKind kByteRead{134}, kByteReadHigh{135};
inline constexpr ReferenceKind kByteWrite{136}, kByteWriteHigh{137};
inline constexpr ReferenceKind kCopyCondition{184}, kCopyConditionHigh{185};

}  // namespace qor::blit_reference
