// Brings the output writes of the exit block into the shape that the hardware wants.
#include "compiler/il/build_unit.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/target/target.h"

namespace qor::sc {
namespace {

bool WritesPixelOutput(const SCShaderUnit& unit) {
  const StageOutputs& outputs = unit.outputs;
  const auto& colors = unit.StageTarget().ColorWrites();
  // One write of any kind is enough; a null entry among the colors counts as no write.
  return outputs.depth || outputs.sampleMask || outputs.stencil || outputs.stencilOp ||
         std::any_of(colors.begin(), colors.end(), [](const SCInst* write) { return write != nullptr; });
}

void AddDefaultPixelOutput(SCShaderUnit& unit) {
  if (WritesPixelOutput(unit)) return;
  SCInst* const move = SCCreateInst(unit, IrOp::Mov, unit.symbols.GetOrCreate(RegType::Color, 0), {FloatLiteral(0)});
  unit.AppendInst(move, unit.Entry());

  SCInst* const write = unit.outputs.color;
  if (SCIlSymbol* const kill = unit.symbols.Find(RegType::Kill, 0)) {
    write->AppendSrcSymbol(kill);
    // Operand 0 is the destination, so after the append numSrcs is the operand number of the new
    // source: a write that had one source gets the kill symbol as operand 2.
    kill->AddUse(write->numSrcs, write);
  }
}

// A write of the same value to some of the channels goes in front.
void SplitOff(SCInst* write, ChannelSet channels) {
  SCInst* const part = write->Clone();
  // Taken from the mask before the next line removes these channels from it; in the reverse order
  // the part would write nothing.
  part->mask = write->mask.RestrictedTo(channels);
  write->mask.Remove(channels);
  write->Block()->InsertBefore(write, part);
  // The clone is a further definition and a further user, so the symbols' def and use lists must
  // take it in as well.
  part->GetDstSymbol()->AddDef(part);
  for (const u32 k : part->Srcs()) part->GetOperandSymbol(k)->AddUse(k, part);
}

void SplitOffAllButW(SCInst* write) {
  const bool staysWhole = write->DstType() == RegType::Position || write->DstType() == RegType::Memory;
  // A write of xyzw becomes xyz in front and w behind. One of w alone, or one without w, has
  // nothing to separate and stays whole.
  if (!staysWhole && write->mask.Writes(kW) && write->WrittenChannels().HasAny(kChannelsXYZ))
    SplitOff(write, kChannelsXYZ);
}

// Each turn takes the first channel away, so the loop ends with one left: xyzw gives parts x, y
// and z in that order, and the original keeps w.
void SplitByChannel(SCInst* write) {
  while (write->WrittenChannels().Count() > 1) SplitOff(write, ChannelSet::Of(write->WrittenChannels().First()));
}

}  // namespace

void CompleteOutputs(SCShaderUnit& unit) {
  if (unit.Stage() == SCStage::Pixel) AddDefaultPixelOutput(unit);
  unit.StageTarget().CompletePositionOutput();
}

void SplitOutputWrites(SCShaderUnit& unit) {
  const SCCompiler& compiler = unit.Compiler();
  // With both options on, the split of w wins and the split by channel is not done.
  SplitOutputWritesBy(unit, compiler.IsOptionEnabled(Option::SplitFixedRegisterW)        ? OutputWriteSplit::OffW
                            : compiler.IsOptionEnabled(Option::SplitFixedRegisterWrites) ? OutputWriteSplit::ByChannel
                                                                                         : OutputWriteSplit::None);
}

void SplitOutputWritesBy(SCShaderUnit& unit, OutputWriteSplit split) {
  if (split == OutputWriteSplit::None) return;
  // Parts go in front of the write being visited, so the walk moves on without meeting them.
  for (SCInst* const write : unit.Exit()->Insts()) {
    if (!write->IsOutputWrite() || write->DstType() == RegType::PointSize) continue;
    if (split == OutputWriteSplit::OffW) {
      SplitOffAllButW(write);
    } else {
      SplitByChannel(write);
    }
  }
}

}  // namespace qor::sc
