// The assembly text of decoded DXBC instructions, for the comments that can go with the QORIL they become.
#pragma once

#include "driver/front/containers/vector.h"
#include "driver/shader/translator_b/dxbc_decoder.h"

namespace qor::translator {

// Appends the instruction's text and a newline; an immediate constant buffer takes a line for each row. False when
// the heap is exhausted.
[[nodiscard]] bool PrintDxbcInstruction(const DxbcInst& inst, dxbc::VersionToken version, Vector<char>& text);

}  // namespace qor::translator
