// Image loads and samples write one dword for each enabled component, and a status dword after them when asked to.
// Where only some of those dwords are read, the others are disabled, the result shrinks, and the readers of the later
// dwords move down.
#include <bit>

#include "compiler/core/compiler.h"
#include "compiler/core/hash_table.h"
#include "compiler/machine/cfg/block_order.h"
#include "compiler/peephole/passes.h"

namespace qor::sc {
namespace {

constexpr u32 kMaxComponents = 4;
constexpr u32 kComponentBits = (1u << kMaxComponents) - 1;
constexpr u32 kTrackedBits = kComponentBits << 1 | 1;  // The components and a status dword.

// Bit d: dword d of a result.
struct UsedDwords {
  SCMachineInstImage* image = nullptr;
  u8 defined = 0;  // Written, and removable.
  u8 used = 0;     // Read by some instruction.

  bool IsTrimmable() const { return defined != 0 && defined != used; }
};

bool IsTrimmedOpcode(const SCMachineInst& inst) {
  using enum MachineOp;
  return inst.Is(ImageLoad, ImageLoadMip, ImageSample, ImageSampleCd, ImageSampleD, ImageSampleL, ImageSampleLz);
}

// The dwords that a slot reads, from the one that holds its first byte to the one that holds its last.
u8 DwordsRead(const SCMachineSrcSlot& slot) {
  if (slot.size == 0) return 0;
  const u32 first = slot.offset / 4;
  const u32 last = (slot.offset + slot.size - 1u) / 4;
  return u8(((2u << (last - first)) - 1) << first);
}

// Of a load: the dwords of its result that may be removed. Packed 16-bit results hold two components a dword, so
// dwords are no components there.
u8 DefinedDwords(const SCMachineInst& inst) {
  const SCMachineInstImage* const image = inst.As<SCMachineInstImage>();
  if (!image || !IsTrimmedOpcode(inst) || image->d16) return 0;
  return u8((1u << inst.GetDst()->Dwords()) - 1);
}

bool HasVgprDst(const SCMachineInst& inst) {
  return std::ranges::any_of(inst.Dsts(), [](const SCMachineOperand* dst) { return dst && dst->IsVgpr(); });
}

bool HasTrimmableResult(const SCCfg& cfg) {
  for (const SCMachineBlock* block : cfg.Blocks()) {
    for (const SCMachineInst* inst : block->Insts()) {
      if (inst->IsLoad() && DefinedDwords(*inst) != 0 && HasVgprDst(*inst)) return true;
    }
  }
  return false;
}

class ImageResultTrim {
 public:
  explicit ImageResultTrim(SCCompiler& compiler)
      : arena_(compiler.PassArena()), order_(arena_), records_(arena_), deferredPhis_(arena_) {
    CollectRegionsPostOrder(EdgeSet::Ordinary, compiler.Cfg(), order_);
  }

  void CollectUses() {
    for (u32 i = order_.size(); i-- > 0;) {
      for (SCMachineInst* inst : order_[i]->Insts()) Collect(*inst);
    }
    // Loop-carried reads, once every result of the loop has its record.
    for (const SCMachineInst* phi : deferredPhis_) AddUse(phi->GetSrcSlot(1));
  }

  void Shrink() {
    for (auto& [dst, record] : records_) {
      if (record.IsTrimmable()) KeepWhatTheHardwareWrites(record);
    }
    for (u32 i = order_.size(); i-- > 0;) {
      for (SCMachineInst* inst : order_[i]->Insts()) {
        for (SCMachineSrcSlot& slot : inst->Srcs()) MoveReader(slot);
        if (SCMachineInstImage* const image = inst->As<SCMachineInstImage>()) TrimResult(*image);
      }
    }
  }

 private:
  void AddUse(const SCMachineSrcSlot& slot) {
    if (!IsRegisterOrToken(slot.operand)) return;
    if (UsedDwords* const record = records_.Find(slot.operand)) record->used |= DwordsRead(slot);
  }

  void Collect(SCMachineInst& inst) {
    for (u32 s = 0; s < inst.GetNumSrcSlots(); ++s) {
      if (inst.IsPhi() && s == 1 && inst.Block()->IsLoopHeader()) {
        deferredPhis_.push_back(&inst);
        continue;
      }
      AddUse(inst.GetSrcSlot(s));
    }
    // The results of other loads stay as they are, so nothing needs to know how they are read.
    const u8 defined = inst.IsLoad() ? DefinedDwords(inst) : 0;
    if (defined == 0) return;
    for (const SCMachineOperand* dst : inst.Dsts()) {
      if (dst && dst->IsVgpr()) records_.Insert(dst, {&inst.Cast<SCMachineInstImage>(), defined, 0});
    }
  }

  void MoveReader(SCMachineSrcSlot& slot) {
    if (!IsRegisterOrToken(slot.operand)) return;
    const UsedDwords* const record = records_.Find(slot.operand);
    if (!record || !record->IsTrimmable()) return;
    const u32 removed = record->defined & ~record->used;
    const u32 below = removed & ((1u << (slot.offset / 4)) - 1);
    // The slot keeps its place within its dword.
    if (below != 0) slot.offset = u16(slot.offset - 4 * std::popcount(below & kComponentBits));
  }

  static void KeepWhatTheHardwareWrites(UsedDwords& record) {
    const SCMachineInstImage& image = *record.image;
    const u32 componentCount = u32(std::popcount(image.channelMask & kComponentBits));
    if (image.tfe || image.lwe) {
      // The status dword follows the components; with only it read, the hardware still writes the last component.
      const u32 status = 1u << (image.GetDst()->Dwords() - 1);
      record.used |= status;
      if (record.used == status && componentCount > 0) record.used |= 1u << (componentCount - 1);
    } else if (record.used == 0) {
      // A result must keep a component: a load of none has no encoding.
      record.used = 1;
    }
  }

  void TrimResult(SCMachineInstImage& image) {
    SCMachineOperand* const dst = image.GetDst();
    const UsedDwords* const record = dst ? records_.Find(dst) : nullptr;
    if (!record || !record->IsTrimmable()) return;
    u32 cursor = 0;
    for (u32 channel = 0; channel < kMaxComponents; ++channel) {
      if (!(image.channelMask >> channel & 1)) continue;
      if (!(record->used >> cursor & 1)) image.channelMask &= u8(~(1u << channel));
      ++cursor;
    }
    dst->size = u16(4 * std::popcount(record->used & kTrackedBits));
  }

  SCArena& arena_;
  SCMachineBlock::BlockVector order_;
  SCHashMap<const SCMachineOperand*, UsedDwords> records_;
  SCArenaVector<const SCMachineInst*> deferredPhis_;
};

}  // namespace

void TrimImageResults(SCCompiler& compiler) {
  if (!HasTrimmableResult(compiler.Cfg())) return;
  ImageResultTrim trim(compiler);
  trim.CollectUses();
  trim.Shrink();
}

}  // namespace qor::sc
