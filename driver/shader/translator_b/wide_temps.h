// Which temporaries surely hold 32-bit values. When the HLSL compiler folds a narrowing move into a select, it labels
// the select's source as 16 bits wide although the register was written in full.
#pragma once

#include "driver/shader/translator_b/dxbc_decoder.h"

namespace qor::translator {

class WideTemps {
 public:
  // Takes the instructions in their order, and corrects the precision of their sources.
  void Correct(DxbcInst& inst);

 private:
  static constexpr u32 kTrackedTemps = 256;

  void CorrectSource(DxbcOperand& source) const;
  void NoteWrite(const DxbcOperand& destination);
  void ForgetFrom(u32 depth);

  u32 depth_ = 1;
  // For each channel, the depth of the construct that holds its last write, if that is wide and the construct still
  // open; else 0.
  std::array<std::array<u32, 4>, kTrackedTemps> writtenAt_{};
  u32 tempsWritten_ = 0;
};

}  // namespace qor::translator
