// Small routines that the if and loop emitters share with selection.
#include "compiler/grouped/emission/code_generator.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"

namespace qor::sc {

u32 SourceSelectorOf(const SCInst& inst, u32 operand, u32 component) {
  const Swizzle swizzle = inst.GetSwizzle(operand);
  // An operation that computes one value reads its sources at w.
  if (inst.HasScalarLayout() && OpcodeClassOf(inst.Opcode()) != OpcodeClass::PairedXy) return swizzle[kW];
  return swizzle.WithUnusedFilled()[component];
}

bool IsSingleChannelFromX(const SCInst& inst) {
  const ChannelSet written = inst.WrittenChannels();
  if (written.Count() != 1) return false;
  const u32 channel = written.First();
  // A fetch lands the channels of what it reads where its result swizzle says.
  if (inst.Has(OpTrait::TexResource)) return inst.Image().resultSwizzle[channel] == kX;
  if (inst.Has(OpTrait::BufResource)) return inst.Buffer().resultSwizzle[channel] == kX;
  if (inst.Is(IrOp::UavLoad)) return inst.Uav().resultSwizzle[channel] == kX;
  return channel == kX;
}

u32 WindowSizeOf(grouped::WindowMode mode) {
  switch (mode) {
    case grouped::WindowMode::Unused: return 0;
    case grouped::WindowMode::OneLine: return 16;
    default: return 32;
  }
}

bool SCCodeGeneratorClassic::HoistToBlockHead(SCBlock& block, SCInst& inst) {
  // A read through a constant window must stay in the group whose clause declares the window.
  for (u32 k : inst.Srcs()) {
    const SCInst* const def = inst.GetSrcDef(k);
    if (def && (def->DstType() == RegType::Kc || def->DstType() == RegType::KcAl)) return false;
  }
  SCInst* first = block.BeginMarker()->Next();
  while (first && !first->IsMarker() && !first->IsLive()) first = first->Next();
  if (first && !first->IsMarker()) {
    // The group that the hoisted instruction goes before: none of its members may reach memory.
    for (SCInst* member = first; member && !member->IsMarker(); member = member->Next()) {
      if (member->Has(OpTrait::MemAccess)) return false;
      if (!member->Has(InstFlag::JoinNext)) break;
    }
    for (SCInst* member = first; member && !member->IsMarker(); member = member->Next()) {
      member->Clear(InstFlag::GroupStart);
      if (!member->Has(InstFlag::JoinNext)) break;
    }
  }
  if (inst.Block()) inst.Remove(false);
  block.PrependInst(&inst);
  inst.Set(InstFlag::GroupStart);
  return true;
}

void SCCodeGeneratorClassic::EmitAsOwnClause(SCInst& inst) {
  CloseGroup();
  EmitAluInst(inst);
  CloseGroup();
  CloseClause();
  ++aluGroupCount;
}

u32 SCCodeGeneratorClassic::EncodeAluSourceSelector(SCInst& inst, u32 operand, u32 component) {
  return EncodeAluSource(inst, operand, component).selector;
}

}  // namespace qor::sc
