// Phis whose value is the same in every lane become scalar before the patterns run, so that the patterns see scalar
// values. Afterwards each such phi either gets its remaining vector sources read into scalars in its predecessors, or
// goes back to a vector phi whose scalar readers read a converted copy.
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/cfg/region.h"
#include "compiler/machine/cfg/waterfall.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/peephole/matcher.h"

namespace qor::sc {
namespace {

bool IsVectorKind(OperandKind kind) { return kind == OperandKind::Vgpr || kind == OperandKind::VirtualVgpr; }

// Both sides of a per-lane branch run, the one that no lane takes with no lanes, and so do the scalar copies into the
// phis of their join: a scalar phi would hold what the side that ran last gave it, even when the condition is the same
// in every lane. Only the joins of wave-wide branches, and blocks that join nothing, can hold scalar phis.
bool JoinsOnlyWaveBranches(const SCMachineBlock* block) {
  using enum MachineOp;
  const SCRegion* const region = block->region;
  if (!region || region->exit != block) return true;
  const SCMachineInst* const branch = region->IsIf() ? region->header->GetLastInst() : nullptr;
  return branch && branch->Is(IfWvBit0, IfWvBit1, IfWvF32, IfWvF64, IfWvI32, IfWvI64, IfWvU32, IfWvU64);
}

}  // namespace

void SCPatternMatcherPass::ScalarizeUniformPhis() {
  // Compares bytes with a register count: a block converts at most this many bytes of phis.
  const u32 budget = u32(i32(compiler_.Isa().GetAvailableSgprs()) / 2);
  for (SCMachineBlock* block : cfg_.Blocks()) {
    if (!JoinsOnlyWaveBranches(block)) continue;
    u32 total = 0;
    for (SCMachineInst* phi : block->Insts()) {
      if (!phi->IsPhi()) break;
      if (IsDivergent(phi)) continue;
      SCMachineOperand* const dst = phi->GetDst();
      if (dst->kind != OperandKind::VirtualVgpr) continue;
      total += dst->size;
      if (total > budget) break;
      phi->SetDst(0, OperandKind::VirtualSgpr, NewVirtualRegister(compiler_, OperandKind::VirtualSgpr), dst->size);
    }
  }
}

void SCPatternMatcherPass::FixPhiUses() {
  for (SCMachineBlock* block : cfg_.Blocks()) {
    for (SCMachineInst* phi : block->Insts().Early()) {
      if (!phi->IsPhi()) break;
      RepairPhi(phi);
    }
  }
}

void SCPatternMatcherPass::RepairPhi(SCMachineInst* phi) {
  if (phi->GetDstKind() != OperandKind::VirtualSgpr || CountVectorSrcs(phi) == 0) return;
  const bool hasScalarUse = HasScalarUse(phi);
  const u32 vectorSrcs = CountVectorSrcs(phi);
  if (!hasScalarUse || vectorSrcs == phi->GetNumSrcSlots()) {
    RevertPhi(phi, hasScalarUse);
    return;
  }
  for (u32 k = 0; k < phi->GetNumSrcSlots(); ++k) {
    if (!IsVectorKind(phi->GetSrcKind(k))) continue;
    SCMachineBlock* const incoming = phi->Block()->IncomingBlock(k);
    if (!incoming) continue;
    SCMachineInst* const last = incoming->GetLastInst();
    ConvertToScalar(phi, k, incoming, last && last->IsBranch() ? last : nullptr);
  }
}

// Scalar readers of one starting dword share a conversion when it is wide enough for them. A conversion reads whole
// dwords, and a reader of a part of one reads that part of the conversion.
void SCPatternMatcherPass::RevertPhi(SCMachineInst* phi, bool hasScalarUse) {
  SCMachineOperand* const dst = phi->GetDst();
  phi->SetDst(0, OperandKind::VirtualVgpr, NewVirtualRegister(compiler_, OperandKind::VirtualVgpr), dst->size);
  if (!hasScalarUse) return;
  SCArenaVector<SCMachineInst*> byFirstDword(arena_, dst->Dwords(), nullptr);
  const auto uses = uses_.UsesOf(dst);
  useScratch_.assign(uses);
  for (const SCUse use : useScratch_) {
    if (!use.inst->IsScalar()) continue;
    const SCMachineSrcSlot slot = use.inst->GetSrcSlot(use.srcIndex);
    const u32 first = slot.offset / 4;
    const u32 within = slot.offset % 4;
    SCMachineInst*& conversion = byFirstDword[first];
    if (conversion && conversion->GetDst()->size >= within + slot.size) {
      use.inst->ReplaceSrcOperand(use.srcIndex, conversion->GetDst());
      use.inst->MutableSrcSlot(use.srcIndex).offset = u16(within);
      uses_.RemoveUse(dst, use);
      uses_.AddUse(conversion->GetDst(), use);
      continue;
    }
    SCMachineSrcSlot& read = use.inst->MutableSrcSlot(use.srcIndex);
    read.offset = u16(4 * first);
    read.size = u16(4 * ((within + slot.size + 3) / 4));
    conversion = ConvertToScalar(use.inst, use.srcIndex, phi->Block(), phi->Block()->GetFirstNonPhi());
    SCMachineSrcSlot& converted = use.inst->MutableSrcSlot(use.srcIndex);
    converted.offset = u16(within);
    converted.size = slot.size;
  }
}

SCMachineInst* SCPatternMatcherPass::ConvertToScalar(SCMachineInst* inst, u32 index, SCMachineBlock* block,
                                                     SCMachineInst* before) {
  uses_.RemoveUse(inst->GetSrc(index), {inst, index});
  const MachineBuilder where = before ? MachineBuilder::Before(before) : MachineBuilder::AtEnd(block);
  SCMachineInst* const conversion = ReadVgprIntoSgprs(inst, index, where);
  if (conversion->Is(MachineOp::Merge)) {
    for (const SCMachineSrcSlot& read : conversion->Srcs()) {
      uses_.AddInstUses(read.operand->def);
      UpdateDivergence(read.operand->def);
    }
  }
  uses_.AddInstUses(conversion);
  UpdateDivergence(conversion);
  uses_.AddUse(inst->GetSrc(index), {inst, index});
  return conversion;
}

bool SCPatternMatcherPass::HasScalarUse(const SCMachineInst* inst) const {
  for (const SCMachineOperand* dst : inst->Dsts()) {
    if (!dst) continue;
    for (const SCUse use : uses_.UsesOf(dst)) {
      if (use.inst->IsScalar()) return true;
    }
  }
  return false;
}

u32 SCPatternMatcherPass::CountVectorSrcs(const SCMachineInst* inst) {
  return u32(std::ranges::count_if(
      inst->Srcs(), [](const SCMachineSrcSlot& slot) { return slot.operand && IsVectorKind(slot.operand->kind); }));
}

}  // namespace qor::sc
