// The assembly text of decoded DXBC instructions, for the comments that can go with the QORIL they become.
#pragma once

#include "driver/services/containers/vector.h"
#include "driver/shader/translator_b/dxbc_decoder.h"

namespace qor::translator {

// What the text of a declaration shows that its tokens do not hold, but the bindings do.
struct DeclarationMarks {
  bool staticSampler = false;  // a sampler declaration whose range the root signature fixes
};

// Appends the instruction's text and a newline; an immediate constant buffer takes a line for each row. False when
// the heap is exhausted.
[[nodiscard]] bool PrintDxbcInstruction(const DxbcInst& inst, dxbc::VersionToken version, Vector<char>& text,
                                        DeclarationMarks marks = {});

}  // namespace qor::translator
