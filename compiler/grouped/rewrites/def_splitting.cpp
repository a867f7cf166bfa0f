// A definition split from its readers by a move, for the code generator's grouped registers.
#include "compiler/grouped/rewrites/value_rewrites.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

void SplitDefWithMove(SCInst* user, u32 k, SCInst* def, SCShaderUnit&) {
  const u32 uses = def->GetUseCount();
  const bool needed = def->Has(InstFlag::Needed);
  // The copy computes the value and takes over the uses of the sources; the definition becomes a move of the copy.
  SCInst* const copy = def->Clone();
  def->Block()->InsertBefore(def, copy);
  // The copy keeps the kind of what it writes: a constant-cache read stays one, and only the move takes a register.
  if (!copy->Has(InstFlag::TargetDstReg)) copy->SetOperandReg(0, def->DstType(), i32(copy->Id()));
  copy->AddSrcUses();
  for (const u32 j : def->Srcs()) def->ResetOperand(j);
  def->numSrcs = 0;
  def->Clear(InstFlag::HasExtraSrc | InstFlag::Clamp | InstFlag::TargetDstReg);
  def->SetOpcode(IrOp::Mov);
  def->numSrcs = 1;
  def->outputScale = 0;
  def->modes = {};
  // A partial write's readers also read the channels of its previous values, which the move must pass on.
  ChannelSet provided;
  for (const SCInst* member = copy; member; member = member->GetExtraSrcDef()) provided |= member->WrittenChannels();
  def->mask = ChannelMask(provided);
  def->SetDstToOwnTemp();
  def->SetOperandFrom(1, {.regNum = i32(copy->Id()), .regType = copy->DstType()});
  def->SetSrcDef(1, copy);
  copy->SetUseCount(1);
  def->SetUseCount(uses);
  if (user->GetSrcDef(k) != def) user->SetSrcDefCounted(k, def);
  def->Set(InstFlag::Needed, needed);
  def->ClearSwizzlesOfUnwrittenChannels();
}

SCInst* GetSrcDefOr(const SCInst* inst, u32 k, SCInst* fallback) { return inst ? inst->GetSrcDef(k) : fallback; }

}  // namespace qor::sc
