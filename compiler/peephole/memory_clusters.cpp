// Runs of narrow loads or stores of adjacent bytes of one buffer become one wider access. The pass works a block at a
// time and never moves an access across a fence, an atomic, or an access of the other direction; nor a store across
// any other store that it might overlap.
#include <bit>

#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/peephole/passes.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// Members further apart than this stay apart: merging would stretch what the registers must hold.
constexpr u32 kMaxPositionDistance = 16;
constexpr u32 kMaxVectorBytes = 16;
constexpr u32 kSmallScalarLimit = 16;  // Bytes of one scalar load when registers are few,
constexpr u32 kLargeScalarLimit = 32;  // and when they are not.
constexpr u32 kManyScalarRegisters = 90;

enum class GroupKind { ScalarBuffer, Scalar, TypedLoad, TypedStore, Load, Store };

struct KindOpcodes {
  GroupKind kind;
  MachineOp bySize[4];  // For 4, 8, 12 and 16 bytes; a scalar kind has its one opcode in each.
};
constexpr KindOpcodes kKinds[] = {
    {GroupKind::ScalarBuffer, {SBufferLoadDwordx, SBufferLoadDwordx, SBufferLoadDwordx, SBufferLoadDwordx}},
    {GroupKind::Scalar, {SLoadDwordx, SLoadDwordx, SLoadDwordx, SLoadDwordx}},
    {GroupKind::TypedLoad, {TbufferLoadFormatX, TbufferLoadFormatXy, TbufferLoadFormatXyz, TbufferLoadFormatXyzw}},
    {GroupKind::TypedStore, {TbufferStoreFormatX, TbufferStoreFormatXy, TbufferStoreFormatXyz, TbufferStoreFormatXyzw}},
    {GroupKind::Load, {BufferLoadDword, BufferLoadDwordx2, BufferLoadDwordx3, BufferLoadDwordx4}},
    {GroupKind::Store, {BufferStoreDword, BufferStoreDwordx2, BufferStoreDwordx3, BufferStoreDwordx4}},
};

const KindOpcodes* KindOf(const SCMachineInst& inst) {
  for (const KindOpcodes& kind : kKinds) {
    if (std::ranges::find(kind.bySize, inst.Opcode()) != std::end(kind.bySize)) return &kind;
  }
  return nullptr;
}

bool IsScalarKind(GroupKind kind) { return kind == GroupKind::ScalarBuffer || kind == GroupKind::Scalar; }
bool IsStoreKind(GroupKind kind) { return kind == GroupKind::TypedStore || kind == GroupKind::Store; }

// The source that holds a store's data.
constexpr u32 kStoreDataSrc = 2;

bool IsRegisterKind(OperandKind kind) {
  using enum OperandKind;
  return kind == Vgpr || kind == Sgpr || kind == VirtualVgpr || kind == VirtualSgpr || kind == LaneMask;
}

// The same register or immediate, read at the same bytes.
bool AreSameSlots(const SCMachineSrcSlot& a, const SCMachineSrcSlot& b) {
  if (!a.operand || !b.operand) return !a.operand && !b.operand;
  if (a.operand->kind != b.operand->kind || a.offset != b.offset || a.size != b.size) return false;
  if (a.operand->IsImmediate()) return a.operand->Imm32() == b.operand->Imm32();
  // Tokens of one register stand for one memory, however many stores have defined them.
  const bool byRegister = IsRegisterKind(a.operand->kind) || a.operand->IsMemoryToken();
  return byRegister ? a.operand->reg == b.operand->reg : a.operand == b.operand;
}

// An offset or a second address: a register or an immediate, the same in both. Anything else has no value to compare.
bool AreSameRegisterOrImmediate(const SCMachineSrcSlot& a, const SCMachineSrcSlot& b) {
  return a.operand && (a.operand->IsImmediate() || IsRegisterKind(a.operand->kind)) && AreSameSlots(a, b);
}

// The merged access has its formats from its opcode and no status, LDS destination, atomic operation or scratch
// marking: a vector access with any of them neither joins a group nor opens one, whose first access the merged one is
// copied from. The passes that follow a scratch array's bytes take its accesses one at a time.
bool CarriesOnlyWhatAMergeKeeps(const SCMachineInst& inst) {
  const SCMachineInstBuffer& buffer = inst.Cast<SCMachineInstBuffer>();
  if (buffer.tfe || buffer.atomicOp != AtomicOp::None || buffer.scratchAccess) return false;
  if (const auto* const load = inst.As<SCMachineInstBufferLoad>(); load && load->toLds) return false;
  const auto* const typed = inst.As<SCMachineInstTbuffer>();
  return !typed ||
         (typed->dataFormat == BufferDataFormat::Natural && typed->numberFormat == BufferNumberFormat::Natural);
}

// What VectorMatches asks of every access before it compares one with a group.
bool HasVectorAddress(const SCMachineInst& inst) {
  const SCMachineOperand* const address = inst.GetSrc(0);
  return address && address->IsVgpr();
}

struct Member {
  SCMachineInst* inst;
  i32 offset;
  u32 size;
  u32 position;
};

class MemOpGroup {
 public:
  MemOpGroup(SCCompiler& compiler, const KindOpcodes& kind, SCMachineInst* first)
      : compiler_(compiler), kind_(kind), first_(first), members_(compiler.PassArena()) {}

  GroupKind Kind() const { return kind_.kind; }
  // The small code by which a group names its kind elsewhere: a store kind answers that of its loads.
  u32 KindCode() const {
    switch (kind_.kind) {
      case GroupKind::ScalarBuffer: return 1;
      case GroupKind::Scalar: return 2;
      case GroupKind::TypedLoad:
      case GroupKind::TypedStore: return 3;
      case GroupKind::Load:
      case GroupKind::Store: return 5;
    }
    return 0;
  }

  // Of an access whose kind is `kind`.
  bool Matches(const SCMachineInst& inst, const KindOpcodes& kind) const {
    if (&kind != &kind_) return false;
    return IsScalarKind(kind_.kind) ? ScalarMatches(inst) : VectorMatches(inst);
  }

  // Whether the access touches a byte that a member touches.
  bool Overlaps(const SCMachineInst& inst) const {
    const i32 offset = OffsetOf(inst);
    const i32 end = offset + i32(SizeOf(inst));
    return std::ranges::any_of(members_,
                               [&](const Member& m) { return offset < m.offset + i32(m.size) && m.offset < end; });
  }

  void Add(SCMachineInst* inst, u32 position) {
    const Member member{inst, OffsetOf(*inst), SizeOf(*inst), position};
    const auto later = std::ranges::find_if(members_, [&](const Member& m) { return m.offset > member.offset; });
    members_.InsertAt(u32(later - members_.begin()), member);
  }

  // The number of instructions that merging saved.
  u32 Process();

 private:
  static i32 OffsetOf(const SCMachineInst& inst) {
    if (const SCMachineInstBuffer* const buffer = inst.As<SCMachineInstBuffer>()) return i32(buffer->offset);
    return i32(inst.GetSrc(1)->Imm32());
  }
  u32 SizeOf(const SCMachineInst& inst) const {
    return IsStoreKind(kind_.kind) ? inst.GetSrcSlot(kStoreDataSrc).size : inst.GetDst()->size;
  }

  bool ScalarMatches(const SCMachineInst& inst) const;
  bool VectorMatches(const SCMachineInst& inst) const;
  u32 ScalarLimit() const {
    return compiler_.Isa().GetAvailableSgprs() < kManyScalarRegisters ? kSmallScalarLimit : kLargeScalarLimit;
  }
  bool Accepts(std::span<const Member> run, u32 total) const;
  void Merge(std::span<const Member> run, i32 offset, u32 total);
  SCMachineInst* Rewrite(i32 offset, u32 total, SCMachineInst* merge);
  static void RepairTokenChain(SCMachineInst& wide, const SCMachineInst& anchor);

  SCCompiler& compiler_;
  const KindOpcodes& kind_;
  SCMachineInst* first_;
  SCArenaVector<Member> members_;  // By offset; equal offsets in the order of their arrival.
};

// A register offset stays with its own load: merged with others it would be lost.
bool MemOpGroup::ScalarMatches(const SCMachineInst& inst) const {
  const u32 descriptorBytes = kind_.kind == GroupKind::ScalarBuffer ? 16 : 8;
  const SCMachineSrcSlot descriptor = inst.GetSrcSlot(0);
  return descriptor.operand && descriptor.operand->IsSgpr() && descriptor.size == descriptorBytes &&
         AreSameSlots(descriptor, first_->GetSrcSlot(0)) && inst.IsSrcImmediate(1) &&
         AreSameRegisterOrImmediate(inst.GetSrcSlot(2), first_->GetSrcSlot(2));
}

bool MemOpGroup::VectorMatches(const SCMachineInst& inst) const {
  if (!HasVectorAddress(inst) || !CarriesOnlyWhatAMergeKeeps(inst)) return false;
  const SCMachineInstBuffer& buffer = inst.Cast<SCMachineInstBuffer>();
  const SCMachineInstBuffer& first = first_->Cast<SCMachineInstBuffer>();
  if (buffer.scope != first.scope || buffer.ordering != first.ordering) return false;
  if (inst.GetNumSrcSlots() != first_->GetNumSrcSlots()) return false;
  if (buffer.glc != first.glc || buffer.slc != first.slc || buffer.idxen != first.idxen ||
      buffer.offen != first.offen || buffer.addr64 != first.addr64 || buffer.stride != first.stride ||
      buffer.rangeCheck != first.rangeCheck) {
    return false;
  }
  const SCMachineSrcSlot address = inst.GetSrcSlot(0);
  if (!AreSameSlots(address, first_->GetSrcSlot(0))) return false;
  const auto isRingOrScratch = [](const SCMachineSrcSlot& slot) {
    return slot.operand &&
           (slot.operand->kind == OperandKind::RingToken || slot.operand->kind == OperandKind::ScratchToken);
  };
  if (std::ranges::any_of(inst.Srcs(), isRingOrScratch)) return false;
  const i32 resource = inst.GetResourceSrcIndex();
  if (resource < 0 || !AreSameSlots(inst.GetSrcSlot(u32(resource)), first_->GetSrcSlot(u32(resource)))) return false;
  if (!AreSameRegisterOrImmediate(inst.GetSrcSlot(1), first_->GetSrcSlot(1))) return false;
  // Every other source but the data: the memory tokens above all.
  for (u32 s = 0; s < inst.GetNumSrcSlots(); ++s) {
    if (s <= 1 || i32(s) == resource || (IsStoreKind(kind_.kind) && s == kStoreDataSrc)) continue;
    if (!AreSameSlots(inst.GetSrcSlot(s), first_->GetSrcSlot(s))) return false;
  }
  return true;
}

bool MemOpGroup::Accepts(std::span<const Member> run, u32 total) const {
  const u32 distance = u32(std::abs(i32(run.back().position) - i32(run.front().position)));
  if (distance > kMaxPositionDistance) return false;
  if (IsScalarKind(kind_.kind)) return total <= ScalarLimit() && std::has_single_bit(total);
  return total <= kMaxVectorBytes && total % 4 == 0;
}

u32 MemOpGroup::Process() {
  u32 merged = 0;
  for (u32 i = 0; i < members_.size();) {
    u32 count = 1;
    u32 total = members_[i].size;
    while (i + count < members_.size()) {
      const Member& next = members_[i + count];
      if (next.offset != members_[i].offset + i32(total) || total % next.size != 0) break;
      total += next.size;
      ++count;
    }
    while (count >= 2 && !Accepts(std::span(members_).subspan(i, count), total)) total -= members_[i + --count].size;
    if (count >= 2) {
      Merge(std::span(members_).subspan(i, count), members_[i].offset, total);
      merged += count - 1;
    }
    i += count;
  }
  return merged;
}

SCMachineInst* MemOpGroup::Rewrite(i32 offset, u32 total, SCMachineInst* merge) {
  SCMachineInst* const wide = first_->CreateEmptyCopy();
  const u32 sources = first_->GetNumSrcSlots();
  for (u32 s = 0; s < sources; ++s) wide->CopySrcFrom(s, s, first_);
  if (IsScalarKind(kind_.kind)) {
    wide->SetNewDst(0, OperandKind::VirtualSgpr, total);
    wide->SetSrcImm32(1, u32(offset));
    return wide;
  }
  wide->SetOpcode(kind_.bySize[total / 4 - 1]);
  wide->Cast<SCMachineInstBuffer>().offset = u32(offset);
  if (!merge) {
    wide->SetNewDst(0, OperandKind::VirtualVgpr, total);
    return wide;
  }
  merge->SetNewDst(0, OperandKind::VirtualVgpr, total);
  wide->SetSrc(kStoreDataSrc, merge->GetDst());
  if (kind_.kind == GroupKind::Store && wide->GetSrcKind(sources - 1) == OperandKind::LaneMask) {
    wide->RemoveSrc(sources - 1);
  }
  return wide;
}

void MemOpGroup::Merge(std::span<const Member> run, i32 offset, u32 total) {
  const bool isStore = IsStoreKind(kind_.kind);
  const auto byPosition = [](const Member& a, const Member& b) { return a.position < b.position; };
  SCMachineInst* const anchor =
      (isStore ? std::ranges::max_element(run, byPosition) : std::ranges::min_element(run, byPosition))->inst;
  SCMachineInst* const merge = isStore ? SCMachineInst::CreateByOpcode(compiler_, MachineOp::Merge) : nullptr;
  SCMachineInst* const wide = Rewrite(offset, total, merge);
  SCMachineBlock* const block = anchor->Block();
  block->InsertAfter(anchor, wide);
  wide->origin = anchor->origin;
  if (merge) {
    block->InsertAfter(anchor, merge);
    merge->origin = anchor->origin;
    // The merged store is the last of the run: what followed the anchor's store reads its token.
    if (SCMachineOperand* const token = anchor->GetDst()) wide->SetDstOperand(0, token);
  }
  if (std::ranges::any_of(run, [](const Member& m) { return m.inst->IsKept(); })) wide->SetKept();
  // The graph's register of instructions by id holds the wide access in the place of any member that it held.
  SCCfg& cfg = block->Cfg();
  if (std::ranges::any_of(run, [&](const Member& m) { return cfg.HoldsOperand(m.inst); })) cfg.AddOperand(wide);
  // What any member was marked with holds of the access that does its work: needed, held, or waited for when its
  // descriptor may be null.
  for (const Member& member : run) wide->flags |= member.inst->flags;
  SCMachineInst* previous = wide;
  u32 byteOffset = 0;
  for (const Member& member : run) {
    if (merge) {
      merge->CopySrcFrom(merge->GetNumSrcSlots(), kStoreDataSrc, member.inst);
    } else {
      SCMachineInst* const part = SCMachineInst::CreateByOpcode(compiler_, MachineOp::Merge);
      part->SetSrcPart(0, wide->GetDst(), byteOffset, member.size);
      part->SetDstOperand(0, member.inst->GetDst());
      block->InsertAfter(previous, part);
      part->origin = member.inst->origin;
      previous = part;
      byteOffset += member.size;
    }
    member.inst->SetKept(false);
    cfg.RemoveOperand(member.inst);
    member.inst->Unlink();
  }
  if (merge) RepairTokenChain(*wide, *anchor);
}

i32 FindSrcOfKind(const SCMachineInst& inst, OperandKind kind) {
  for (u32 s = 0; s < inst.GetNumSrcSlots(); ++s) {
    if (inst.GetSrcKind(s) == kind) return i32(s);
  }
  return -1;
}

// The token that an access reads, past the stores that merging removed.
SCMachineOperand* LiveToken(SCMachineOperand* token) {
  while (token && token->def && !token->def->IsLinked() && !token->def->Is(InitOpnd)) {
    const i32 index = FindSrcOfKind(*token->def, token->kind);
    if (index < 0) break;
    token = token->def->GetSrc(u32(index));
  }
  return token;
}

// Where every store defines a token of its own, the merged store, which stands where the last store of its run stood,
// reads the token of the nearest store before that which is left; and each access before it in its block that read a
// removed store's token reads the nearest one left before it.
void MemOpGroup::RepairTokenChain(SCMachineInst& wide, const SCMachineInst& anchor) {
  const SCMachineOperand* const written = wide.GetDst();
  if (!written || !written->IsMemoryToken()) return;
  const i32 index = FindSrcOfKind(anchor, written->kind);
  if (index < 0 || FindSrcOfKind(wide, written->kind) != index) return;
  SCMachineOperand* const token = LiveToken(anchor.GetSrc(u32(index)));
  if (token && token != wide.GetSrc(u32(index))) wide.ReplaceSrcOperand(u32(index), token);
  for (SCMachineInst* definer = token ? token->def : nullptr;
       definer && definer->IsLinked() && !definer->Is(InitOpnd) && definer->Block() == wide.Block();) {
    const i32 read = FindSrcOfKind(*definer, written->kind);
    if (read < 0) break;
    SCMachineOperand* const live = LiveToken(definer->GetSrc(u32(read)));
    if (live && live != definer->GetSrc(u32(read))) definer->ReplaceSrcOperand(u32(read), live);
    definer = live ? live->def : nullptr;
  }
}

class MemOpClusterPass {
 public:
  explicit MemOpClusterPass(SCCompiler& compiler)
      : compiler_(compiler), loadGroups_(compiler.PassArena()), storeGroups_(compiler.PassArena()) {}

  u32 Run() {
    for (SCMachineBlock* block : compiler_.Cfg().Blocks()) RunBlock(*block);
    return loadRunsMerged_ + storeRunsMerged_;
  }

 private:
  void RunBlock(SCMachineBlock& block) {
    u32 position = 0;
    for (SCMachineInst* inst : block.Insts().Early()) {
      ++position;
      if (inst->IsAtomic() || inst->Class() == MachineClass::Fence || inst->Class() == MachineClass::BufferInvalidate) {
        Flush(loadGroups_, loadRunsMerged_);
        Flush(storeGroups_, storeRunsMerged_);
      } else if (inst->IsStore()) {
        Flush(loadGroups_, loadRunsMerged_);
        OfferStore(inst, position);
      } else if (inst->IsLoad()) {
        Flush(storeGroups_, storeRunsMerged_);
        Offer(loadGroups_, inst, position);
      }
    }
    Flush(loadGroups_, loadRunsMerged_);
    Flush(storeGroups_, storeRunsMerged_);
  }

  void Offer(SCArenaVector<MemOpGroup*>& groups, SCMachineInst* inst, u32 position) {
    const KindOpcodes* const kind = KindOf(*inst);
    if (!kind) return;
    for (MemOpGroup* group : groups) {
      if (!group->Matches(*inst, *kind)) continue;
      group->Add(inst, position);
      return;
    }
    NewGroup(groups, *kind, inst, position);
  }

  // A store joins its group only where it overlaps none of it; any other store may overlap everything open, since
  // addresses of other buffers or registers may alias, and merging would sink earlier stores past it.
  void OfferStore(SCMachineInst* inst, u32 position) {
    const KindOpcodes* const kind = KindOf(*inst);
    if (kind) {
      for (MemOpGroup* group : storeGroups_) {
        if (!group->Matches(*inst, *kind) || group->Overlaps(*inst)) continue;
        group->Add(inst, position);
        return;
      }
    }
    Flush(storeGroups_, storeRunsMerged_);
    if (kind) NewGroup(storeGroups_, *kind, inst, position);
  }

  // No group is opened that nothing could join: one of a scalar load whose offset is in a register, or of a vector
  // access whose address is no vector register, since another access must have the same, or that carries what a
  // merged access would not.
  void NewGroup(SCArenaVector<MemOpGroup*>& groups, const KindOpcodes& kind, SCMachineInst* inst, u32 position) {
    if (IsScalarKind(kind.kind) ? !inst->IsSrcImmediate(1)
                                : !HasVectorAddress(*inst) || !CarriesOnlyWhatAMergeKeeps(*inst)) {
      return;
    }
    MemOpGroup* const group = compiler_.PassArena().New<MemOpGroup>(compiler_, kind, inst);
    group->Add(inst, position);
    groups.push_back(group);
  }

  static void Flush(SCArenaVector<MemOpGroup*>& groups, u32& counter) {
    for (MemOpGroup* group : groups) {
      if (group->Process() != 0) ++counter;
    }
    groups.clear();
  }

  SCCompiler& compiler_;
  u32 loadRunsMerged_ = 0;
  u32 storeRunsMerged_ = 0;
  SCArenaVector<MemOpGroup*> loadGroups_;
  SCArenaVector<MemOpGroup*> storeGroups_;
};

}  // namespace

u32 ClusterMemoryOps(SCCompiler& compiler) { return MemOpClusterPass(compiler).Run(); }

}  // namespace qor::sc
