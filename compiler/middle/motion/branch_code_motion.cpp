// The order of the steps of branch code motion, and the ifs that are worth sinking into.
#include "compiler/middle/motion/branch_code_motion.h"

#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// The instructions that depend on one that passes the test, by id.
template <typename Predicate>
SCBitVector FindDependents(SCShaderUnit& unit, Predicate isSeed) {
  SCBitVector dependents(unit.Compiler().PassArena(), unit.NumInstIds());
  SCArenaVector<const SCInst*> pending(unit.Compiler().PassArena());
  const auto reach = [&](const SCInst* inst) {
    if (dependents.Insert(inst->Id())) pending.push_back(inst);
  };
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (isSeed(inst)) reach(inst);
    }
  }
  while (!pending.empty()) {
    for (const SCInst* const user : pending.pop_back()->users) reach(user);
  }
  return dependents;
}

bool AccessesImage(const SCInst* inst) { return inst->Has(OpTrait::TexResource); }

bool HasImageAccess(const SCBlock* block) {
  const auto insts = block->Insts();
  return std::any_of(insts.begin(), insts.end(), AccessesImage);
}

bool ReadsWritableMemory(const SCInst* inst) {
  for (const u32 k : inst->Srcs()) {
    const RegType type = inst->GetSrcType(k);
    const bool isConstant = type == RegType::ConstBuffer || type == RegType::ConstBufferRef;
    if (inst->GetSrcDef(k) && InfoOf(type).symbolClass == SymbolClass::Memory && !isConstant) return true;
  }
  return inst->GetResourceSlot() >= 0 || inst->Has(OpTrait::Gds);
}

}  // namespace

bool IsMovable(const SCInst* inst) {
  if (!inst->Has(InstFlag::DstIsSymbol) || inst->ReturnsStatus() || inst->Next()->Is(IrOp::SecondaryResult))
    return false;
  if (inst->flags.HasAny(InstFlag::Root | InstFlag::Held | InstFlag::WritesNothing | InstFlag::TargetDstReg))
    return false;
  if (inst->Is(IrOp::FetchDescriptor)) return true;
  const bool computesValue =
      inst->Has(TargetOpFlag::Alu) || inst->Has(OpTrait::MemAccess) || inst->Has(OpTrait::Interpolation);
  return computesValue && inst->IsFlaggedTypeDst() && !ReadsWritableMemory(inst);
}

// A test of a texel that an input chose differs from pixel to pixel, so both arms tend to run, and what is sunk into
// one only starts later. That does not matter if the arms wait for texels anyway.
void ClassifyIfHeaders(SCShaderUnit& unit) {
  const SCBitVector onImages = FindDependents(unit, AccessesImage);
  const SCBitVector onInputs = FindDependents(unit, [](const SCInst* inst) { return inst->Is(IrOp::PixelInput); });
  for (SCBlock* const block : unit.Blocks()) {
    if (!block->Is(BlockKind::IfHeader)) continue;
    const auto* const header = block->As<SCIfHeaderBlock>();
    const bool diverges = onImages.Test(header->condition->Id()) && onInputs.Test(header->condition->Id());
    const bool armsWait =
        header->IsDiamond() && (HasImageAccess(header->thenBlock) || HasImageAccess(header->elseBlock));
    block->flags.Set(BlockFlag::SinkingRefused, diverges && !armsWait);
    block->flags.Set(BlockFlag::SinkingAllowed, !diverges || armsWait);
  }
}

void RunBranchCodeMotion(SCShaderUnit& unit) {
  const SCOptions& options = unit.Compiler().Options();
  if (!unit.KeepsUses()) return;
  // Every stage's ifs are classified; only pixels move code into them.
  ClassifyIfHeaders(unit);
  if (unit.Stage() != SCStage::Pixel) return;
  if (!options.Has(Option::SinkIntoBranches) || options.IfConversion() == IfConversionMode::Always) return;
  if (!options.Has(Option::IgnoreFetchInControlFlow)) HoistDerivativeInsts(unit);
  SinkIntoBranches(unit);
}

}  // namespace qor::sc
