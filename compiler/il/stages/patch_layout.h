// Where the data of a patch lie. LDS holds the input control points of all the patches of a group, then their output
// control points, then their patch constants; the ring to the domain stage repeats that layout.
#pragma once

#include "compiler/il/stages/translators.h"
#include "compiler/il/translate/context.h"

namespace qor::sc {

// What is emitted while this lives goes to the end of the block that dominates the whole program.
class InSetupBlock {
 public:
  explicit InSetupBlock(SCIlTranslationContext& context)
      : context_(context), resumed_(std::exchange(context.currentBlock, context.SetupBlock())) {}
  ~InSetupBlock() { context_.currentBlock = resumed_; }
  InSetupBlock(const InSetupBlock&) = delete;
  InSetupBlock& operator=(const InSetupBlock&) = delete;

 private:
  SCIlTranslationContext& context_;
  SCBlock* resumed_;
};

inline constexpr u32 kRegisterBytesLog2 = 4;
inline constexpr u32 kRegisterBytes = 1 << kRegisterBytesLog2;

// Where the patches of the group lie between the stages. The earlier chips have no such place, and the compile fails
// naming it.
TessRingMode PatchRingMode(const SCIlTranslationContext& context);
// Within its group.
SCIlSource PatchIndex(SCIlTranslationContext& context);
SCIlSource ControlPointId(SCIlTranslationContext& context);
// One of `tess_layout`.
SCIlSource LayoutValue(SCIlTranslationContext& context, ConstLocation location);

// These are computed once, in the first block. The first is of the control points that the stage gets.
SCIlSource InputPatchAddress(SCIlTranslationContext& context);
SCIlSource PatchConstantsAddress(SCIlTranslationContext& context);

// The dword behind the group's data, in which the threads of a hull shader count.
SCIlSource CounterAddress(SCIlTranslationContext& context);

// Copies from LDS to the ring whatever the domain stage will look for there and the phases have not written there.
void CopyOutputsToRing(SCIlTranslationContext& context);

}  // namespace qor::sc
