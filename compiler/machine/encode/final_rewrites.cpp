// The fetch-shader call, the mask of pixel exports, memory ordering and range checks.
#include "compiler/machine/encode/final_rewrites.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/cfg/region_builders.h"
#include "compiler/machine/ir/builder.h"
#include "compiler/machine/ir/source_positions.h"
#include "compiler/machine/ir/user_data_id.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// The dword of a buffer descriptor that SkipIfOffset compares with the scalar offset.
constexpr u32 kRecordCountDword = 2;

// Searches from the end of the block, so the last of several inputs with the same id is found.
// Null means that the shader has no such input, and the caller has to deal with that.
SCMachineInst* FindLastInput(const SCMachineBlock* entry, UserDataId id) {
  for (SCMachineInst* const inst : entry->Insts().EarlyReversed()) {
    if (inst->Is(InitOpnd) && inst->Cast<SCMachineInstInitValue>().inputKind == ToUnderlying(id)) return inst;
  }
  return nullptr;
}

class MemoryOrderingLowering {
 public:
  MemoryOrderingLowering(SCCompiler& compiler, SCMachineInstSet& drainsVm)
      : isa_(compiler.Isa()),
        drainsVm_(drainsVm),
        waitsAfterRelease_(compiler.IsOptionEnabled(Option::WaitAfterRelease)) {}

  void Lower(SCMachineInstMemory& inst) {
    // Relies on the order of the MemoryScope values: anything below Device is left as it is.
    // Data-share accesses are handled at exactly Device and stay unchanged at wider scopes.
    if (inst.scope < MemoryScope::Device) return;
    if (inst.Is(Fence)) {
      LowerFence(inst);
    } else if (inst.IsVectorMemory()) {
      LowerVectorAccess(inst);
    } else if (inst.IsDs() && inst.scope == MemoryScope::Device) {
      LowerDataShareAccess(inst);
    }
  }

 private:
  using enum MemoryOrdering;

  // An atomic that both acquires and releases counts here and not in OnlyReleases. No access
  // satisfies both tests, so the order in which callers make them does not matter.
  static bool Acquires(const SCMachineInstMemory& inst) {
    return inst.IsAtomic() ? inst.ordering == Acquire || inst.ordering == AcquireRelease
                           : inst.IsLoad() && inst.ordering == Acquire;
  }
  static bool OnlyReleases(const SCMachineInstMemory& inst) {
    return (inst.IsStore() || inst.IsAtomic()) && inst.ordering == Release;
  }

  // Membership in the set means that no vector memory access may be outstanding when the
  // instruction starts. No wait is emitted here; the set is read when the waits are computed.
  SCMachineInst* Drained(SCMachineInst* inst) {
    drainsVm_.Insert(inst);
    return inst;
  }
  SCMachineInst* InvalidateAfter(SCMachineInst& inst) const {
    return MachineBuilder::After(&inst).EmitVoid(isa_.HasOpcode(BufferWbinvl1Vol) ? BufferWbinvl1Vol : BufferWbinvl1);
  }
  // The new fence is there to carry the drain, which then falls directly behind `inst` whatever
  // instruction follows.
  void DrainAfter(SCMachineInst* inst) { Drained(MachineBuilder::After(inst).EmitVoid(Fence)); }

  void LowerFence(SCMachineInstMemory& inst) {
    if (inst.ordering == Release) Drained(&inst);
    // For AcquireRelease the drain on the invalidation is enough: it stands behind the fence and
    // so also covers every access before the fence.
    if (inst.ordering == Acquire || inst.ordering == AcquireRelease) Drained(InvalidateAfter(inst));
  }

  void LowerVectorAccess(SCMachineInstMemory& inst) {
    if (inst.IsLoad() && (inst.ordering == Relaxed || inst.ordering == Acquire)) {
      (inst.IsBuffer() ? inst.Cast<SCMachineInstBuffer>().glc : inst.Cast<SCMachineInstFlatAddress>().glc) = true;
    }
    if (OnlyReleases(inst)) {
      Drained(&inst);
      if (waitsAfterRelease_) DrainAfter(&inst);
    } else if (Acquires(inst)) {
      // With waitsAfterRelease_ set, the drain moves from the front of an acquire to the back of a
      // release. A buffer access that does both keeps the one in front.
      if (!waitsAfterRelease_ || (inst.IsBuffer() && inst.ordering == AcquireRelease)) Drained(&inst);
      // The invalidation has to wait for the access itself. If it ran earlier, the cache could be
      // filled with old data again before the acquired value arrives.
      SCMachineInst* const invalidate = Drained(InvalidateAfter(inst));
      if (inst.IsFlatForm() && inst.IsAtomic() && inst.ordering == Acquire) DrainAfter(invalidate);
    }
  }

  void LowerDataShareAccess(SCMachineInstMemory& inst) {
    if (OnlyReleases(inst) || (Acquires(inst) && !waitsAfterRelease_)) Drained(&inst);
    if (Acquires(inst)) InvalidateAfter(inst);
  }

  const SCIsaGeneration& isa_;
  SCMachineInstSet& drainsVm_;
  bool waitsAfterRelease_;
};

bool WantsRangeCheck(const SCMachineInst* inst) {
  return inst->IsBuffer() && inst->Cast<SCMachineInstBuffer>().rangeCheck && (inst->IsLoad() || inst->IsStore());
}

// `b` may be null, at the end of a block. Its own rangeCheck flag is not looked at: direction,
// offset and descriptor alone decide. The direction is compared first because the descriptor's
// index is taken from `a` and then used on `b` too.
bool SharesRangeCheck(const SCMachineInst* a, const SCMachineInst* b) {
  if (!b || !b->IsBuffer() || a->IsLoad() != b->IsLoad() || a->IsStore() != b->IsStore()) return false;
  const u32 descriptor = a->GetResourceSrcIndex();
  return a->GetSrcSlot(memory_src::kOffset) == b->GetSrcSlot(memory_src::kOffset) &&
         a->GetSrcSlot(descriptor) == b->GetSrcSlot(descriptor);
}

// Vector instructions are skipped from here on if the access's offset compares so with its record count.
void SkipIfOffset(MachineBuilder& b, SCCompareCond condition, const SCMachineInst* access) {
  const MachineSrc records = Dword(Src(access, access->GetResourceSrcIndex()), kRecordCountDword);
  b.EmitVoid(SSetvskip, b.Compare(SCmpU32, condition, Src(access, memory_src::kOffset), records), 0);
}

// Brackets the accesses from `first` on that share its check, and gives the last instruction of the bracket.
SCMachineInst* BracketAccesses(SCMachineInst* first) {
  SCMachineInst* last = first;
  while (SharesRangeCheck(first, last->Next())) last = last->Next();

  MachineBuilder before = MachineBuilder::Before(first);
  // Accesses are skipped when offset >= records. With 16 records, offset 15 runs and offset 16 is
  // skipped.
  SkipIfOffset(before, SCCompareCond::Ge, first);
  MachineBuilder after = MachineBuilder::After(last);
  if (first->IsLoad()) {
    // The opposite condition now guards the moves of 0, so they run just where the loads did not.
    // With 16 records, offset 4 skips the moves and keeps the loaded data; offset 16 lets them run
    // and the results become 0.
    SkipIfOffset(after, SCCompareCond::Lt, first);
    // `last->Next()` is by now the first instruction inserted behind the bracket, so the walk
    // still covers the accesses alone.
    for (const SCMachineInst* load = first; load != last->Next(); load = load->Next()) {
      // A load without a VGPR destination has no register to clear.
      if (load->GetDstKind() != OperandKind::Vgpr) continue;
      for (u32 i = 0; i < load->GetDst()->Dwords(); ++i) {
        after.EmitTo(MachineReg::Vgpr(load->GetDstRegister() + i), VMovB32, 0);
      }
    }
  }
  // Bit 0 of the constant 0 is clear, which ends the skipping. Without this, later vector
  // instructions would be skipped as well.
  return after.EmitVoid(SSetvskip, 0, 0);
}

}  // namespace

void EndBlocksAtTakenAddresses(SCCfg& cfg) {
  for (SCMachineBlock* block = cfg.Blocks().First(); block; block = block->Next()) {
    for (SCMachineInst* const inst : block->Insts()) {
      if (!inst->Is(LabelAddrOf) || inst->GetSrcKind(0) != OperandKind::BlockRef || !inst->Next()) continue;
      SplitBlockBefore(block, inst->Next());
      // The rest of the instructions now belong to another block, so the walk over this one must
      // stop.
      break;
    }
  }
}

void InsertVertexEntryCall(SCCfg& cfg) {
  SCMachineBlock* const entry = cfg.MainEntry();
  SCMachineInst* const address = FindLastInput(entry, UserDataId::FetchShader);
  SCMachineInst* const vertexBuffers = FindLastInput(entry, UserDataId::VertexBufferTable);
  if (!address || !vertexBuffers) cfg.Compiler().Fail(SCError::UserDataOverflow, "the fetch shader has no user data");
  // Each input is put at the very front, so the address ends up first and the vertex buffers
  // second. Placing the call behind the second one keeps it after both definitions.
  for (SCMachineInst* const input : {vertexBuffers, address}) {
    input->Unlink();
    entry->Prepend(input);
  }
  SCMachineInst* const anchor = cfg.Compiler().shader.vertexEntryAnchor;
  if (anchor && anchor->Block() != entry)
    cfg.Compiler().Fail(SCError::Internal, "the fetch call's place is outside the entry");
  // The return address is written over the SGPR pair that held the fetch shader's address. That
  // address is therefore gone after the call, and the fetch shader can return through the same
  // pair.
  MachineBuilder::After(anchor ? anchor : vertexBuffers)
      .EmitTo(MachineReg::Sgpr(address->GetDstRegister(), 8), SSwappcB64, address);
}

void ApplyExportExecMask(SCCfg& cfg) {
  // Only the first export that carries a live mask is acted on. The mask then holds for the
  // exports behind it too, so one move is enough.
  for (SCMachineInst* const inst : cfg.MainExit()->Insts()) {
    if (inst->IsEndProgram()) return;
    if (!inst->IsExport() || !inst->GetSrc(kExportLiveMaskSrc)) continue;
    MachineBuilder::Before(inst).EmitTo(kExecReg, SMovB64, Src(inst, kExportLiveMaskSrc));
    return;
  }
}

void LowerMemoryOrdering(SCCfg& cfg, SCMachineInstSet& drainsVm) {
  MemoryOrderingLowering lowering(cfg.Compiler(), drainsVm);
  for (const SCMachineBlock* const block : cfg.Blocks()) {
    for (SCMachineInst* const inst : block->Insts().Early()) {
      if (auto* const access = inst->As<SCMachineInstMemory>()) lowering.Lower(*access);
    }
  }
}

void DrainBeforeRangeChecks(SCCfg& cfg, SCMachineInstSet& drainsVm) {
  for (const SCMachineBlock* const block : cfg.Blocks()) {
    for (SCMachineInst* inst = block->GetFirstInst(); inst; inst = inst->Next()) {
      if (!WantsRangeCheck(inst)) continue;
      // A skipped access is not counted, so no wait for an earlier one may count on it. The accesses that share the
      // check are skipped with it, or run with it.
      drainsVm.Insert(inst);
      while (SharesRangeCheck(inst, inst->Next())) inst = inst->Next();
    }
  }
}

void InsertRangeChecks(SCMachineBlock& block) {
  for (SCMachineInst* inst = block.GetFirstInst(); inst; inst = inst->Next()) {
    // Goes on from the instruction that closes the bracket; otherwise the accesses inside would be
    // bracketed again.
    if (WantsRangeCheck(inst)) inst = BracketAccesses(inst);
  }
}

}  // namespace qor::sc
