// Puts the whole body of a domain shader under an if.
#include "compiler/cfg/structure/block_editing.h"
#include "compiler/target/lowering/steps.h"

namespace qor::sc {
namespace {

BlockRange BodyOf(SCShaderUnit& unit) { return {unit.Entry()->Next(), unit.Exit()->Prev()}; }

// The body runs if the value, which the entry block computes, is not zero. The else-arm is returned.
SCBlock* GuardBody(SCShaderUnit& unit, const SCIlSource& value) {
  const BlockRange body = BodyOf(unit);
  return WrapInIf(NewIfTest(unit, Condition::NonZero, value.symbol), body.first, body.last)->elseBlock;
}

// The address is the load's second source; the first names the memory. Only the channels that the load writes are
// read, so that the others keep what they held.
void ReadFromLds(SCInst* load) {
  const SCSymbolBuilder b = SCSymbolBuilder::Before(load);
  for (const u32 channel : load->WrittenChannels()) {
    const SCIlSource address = b.ComputeScalar(IrOp::IAdd, {SourceOf(load, 2), IntLiteral(channel * sizeof(u32))});
    const SCInst* const read = b.Emit(IrOp::LdsRead, {load->GetDstSymbol(), ChannelMask::Of(channel)}, {address});
    b.Unit().CopyInstRecords(load->Id(), read->Id());
  }
  load->Block()->EraseInst(load);
}

SCIlSource LoadLayoutValue(const SCSymbolBuilder& b, ConstLocation location) {
  return b.LoadConstant(b.Unit().Target().GetHsConstBuffer(), IntLiteral(location.vector)).Channel(location.channel);
}

SCIlSource LoadPatchConstantsAddress(const SCSymbolBuilder& b) {
  const SCTarget& target = b.Unit().Target();
  const InputLocation location = target.LocatePatchIndex();
  SCIlSource patch(b.Unit().symbols.GetOrCreate(RegType::VertexOffset, location.reg), location.swizzle);
  if (target.GetTessRingMode() != TessRingMode::Lds) patch = b.ComputeScalar(IrOp::And, {patch, IntLiteral(INT32_MAX)});
  return b.ComputeScalar(IrOp::IMad24, {patch, LoadLayoutValue(b, tess_layout::kPatchConstantsStride),
                                        LoadLayoutValue(b, tess_layout::kPatchConstantsStart)});
}

}  // namespace

void SplitByPatchLocation(SCShaderUnit& unit) {
  constexpr i32 kPatchLocationRegister = 2;
  const u32 inRingBit = unit.Target().RunsAsExportStage() ? 1 : 1 << 23;
  const SCIlSource location(unit.symbols.GetOrCreate(RegType::VertexOffset, kPatchLocationRegister), kZZZZ);
  const SCIlSource isInRing =
      SCSymbolBuilder::AtEnd(unit.Entry()).ComputeScalar(IrOp::And, {location, IntLiteral(inRingBit)});

  const BlockRange body = BodyOf(unit);
  const BlockRange copy = InsertCloneAfter(body, GuardBody(unit, isInRing));
  for (const SCBlock* block = copy.first; block != copy.last->Next(); block = block->Next()) {
    for (SCInst* const inst : block->Insts()) {
      if (inst->IsLive() && inst->Has(OpTrait::MemoryLoad) && inst->GetSrcType(1) == RegType::Global) {
        ReadFromLds(inst);
      }
    }
  }
}

// The hull shader has cleared the first factor of a culled patch. A position that is no number discards its primitives.
// A program without a position output is given one, written by the body, so that the output exists on every path;
// nothing rasterises that position.
void GuardProgramWithMemoryTest(SCShaderUnit& unit) {
  constexpr u32 kNotANumber = 0xFFE00000;
  const SCSymbolBuilder b = SCSymbolBuilder::AtEnd(unit.Entry());
  const SCIlSource factorRegister = LoadLayoutValue(b, tess_layout::kFirstFactorRegister);
  const SCIlSource address = b.ComputeScalar(
      IrOp::IMad24, {factorRegister, IntLiteral(kNumChannels * sizeof(u32)), LoadPatchConstantsAddress(b)});
  const SCIlSource factor = b.ComputeScalar(IrOp::LdsRead, {address});

  // Making the output's symbol records its write as the position output.
  const bool hadPosition = unit.outputs.position;
  SCIlSymbol* const position = unit.symbols.GetOrCreate(RegType::Position, 0);
  if (!hadPosition) {
    SCSymbolBuilder::AtEnd(BodyOf(unit).last).Emit(IrOp::Mov, position, {IntLiteral(kNotANumber)});
    unit.outputs.position->Io().noStreamOut = true;
  }
  SCBlock* const culled = GuardBody(unit, factor);
  if (hadPosition) SCSymbolBuilder::AtEnd(culled).Emit(IrOp::Mov, position, {IntLiteral(kNotANumber)});
}

}  // namespace qor::sc
