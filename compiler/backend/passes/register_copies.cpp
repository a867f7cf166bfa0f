// The copy clean-up after register assignment. Each tracked register has an entry: the copy that last wrote it and is
// still a removal candidate, what that copy read, a version stamp of its contents, and whether it has been read since.
// A copy of register r remembers r's version at the time of the copy, so a later read can tell whether r still holds
// that value. Removed copies stay in their blocks until the walk ends, so operands can still lead to them.
#include "compiler/backend/passes/register_copies.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/ir/builder.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using Kind = OperandKind;

constexpr u32 kVgprs = SCIsaGeneration::kMaxVgprs;
constexpr u32 kSgprs = SCIsaGeneration::kMaxSgprs;
constexpr u32 kM0Entry = kVgprs + kSgprs;
constexpr u32 kEntries = kM0Entry + 1;

bool IsRegisterKind(Kind kind) {
  return (kind >= Kind::Vgpr && kind <= Kind::FlatScratch) || kind == Kind::LiveMask ||
         (kind >= Kind::Special35 && kind <= Kind::Special39);
}

// The entry of the register that the operand names, in a table of the VGPRs, then the SGPRs, then M0. Asked of every
// source and destination, it is made inline: called, it hands its answer back through memory, and the reader of the
// answer waits for the store.
[[gnu::always_inline]] inline std::optional<u32> IndexOf(const SCMachineOperand* operand) {
  if (!operand || operand->reg < 0) return std::nullopt;
  const u32 reg = u32(operand->reg);
  switch (operand->kind) {
    case Kind::Vgpr: return reg < kVgprs ? std::optional(reg) : std::nullopt;
    case Kind::Sgpr: return reg < kSgprs ? std::optional(kVgprs + reg) : std::nullopt;
    case Kind::M0: return kM0Entry;
    default: return std::nullopt;
  }
}

// Of the first dword that the slot reads.
[[gnu::always_inline]] inline std::optional<u32> SrcIndexOf(const SCMachineSrcSlot& slot) {
  const std::optional<u32> base = IndexOf(slot.operand);
  if (!base || *base + slot.offset / 4 >= kEntries) return std::nullopt;
  return *base + slot.offset / 4;
}

// The width of the unit in which a vector-ALU source of the kind is addressed.
u32 UnitOf(Kind kind) {
  return kind == Kind::Exec || kind == Kind::Vcc || kind == Kind::FlatScratch || kind == Kind::LaneMask ||
                 kind == Kind::LiveMask
             ? 8
             : 4;
}

bool CoversOneDword(const SCMachineSrcSlot& slot) { return slot.Dwords() == 1; }

bool IsClauseBegin(const SCMachineInst& inst) {
  const auto* const note = inst.As<SCMachineInstNote>();
  return note && (note->noteKind == ToUnderlying(NoteKind::VectorClauseBegin) ||
                  note->noteKind == ToUnderlying(NoteKind::ScalarClauseBegin));
}

bool IsClauseEnd(const SCMachineInst& inst) {
  const auto* const note = inst.As<SCMachineInstNote>();
  return note && (note->noteKind == ToUnderlying(NoteKind::VectorClauseEnd) ||
                  note->noteKind == ToUnderlying(NoteKind::ScalarClauseEnd));
}

// The register of a table entry, in the file that `kind` names.
MachineReg RegisterOf(u32 index, OperandKind kind, u16 size) {
  const i32 number = index < kVgprs ? i32(index) : index < kM0Entry ? i32(index - kVgprs) : 0;
  return MachineReg{kind, number, size};
}

// The copy that wrote an instruction's destination before it, for readers that still name the older copy's result.
struct SCRegPrevCopy {
  SCMachineInst* copy = nullptr;
};

}  // namespace

struct SCRegCopyOpt::Entry {
  SCMachineOperand* value = nullptr;  // What the copy read: a register, an immediate, or nothing known.
  u16 valueOffset = 0;
  u16 valueSize = 0;
  // Merges that read the whole result of the copy; made for the first of them.
  SCArenaVector<SCMachineInst*>* softUsers = nullptr;
  u32 version = 0;        // 0: not stamped yet.
  u32 sourceVersion = 0;  // Of the register that the copy read, when it read one.
  SCMachineInst* copy = nullptr;
  bool read = false;
  bool pinned = false;  // Written by a memory access inside a clause.
  u32 epoch = 0;        // The reset that the entry was last cleared for.
};

SCRegCopyOpt::SCRegCopyOpt(SCCompiler& compiler)
    : compiler_(compiler),
      entries_(compiler.PassArena(), kEntries),
      doomed_(compiler.PassArena()),
      withPrevCopy_(compiler.PassArena()) {}

SCArenaVector<SCMachineInst*>& SCRegCopyOpt::SoftUsersOf(Entry& entry) {
  if (!entry.softUsers) {
    entry.softUsers = compiler_.PassArena().New<SCArenaVector<SCMachineInst*>>(compiler_.PassArena());
  }
  return *entry.softUsers;
}

// Visits the entries of the dwords that `size` bytes of the operand from `byteOffset` cover, within its file.
void SCRegCopyOpt::ForEachIndex(const SCMachineOperand* operand, u32 byteOffset, u32 size, auto visit) {
  if (const std::optional<u32> base = IndexOf(operand)) ForEachIndexFrom(operand, *base + byteOffset / 4, size, visit);
}

// The same from the entry of the first dword, `first`.
void SCRegCopyOpt::ForEachIndexFrom(const SCMachineOperand* operand, u32 first, u32 size, auto visit) {
  const u32 fileEnd = operand->kind == Kind::Vgpr ? kVgprs : kEntries - (operand->kind == Kind::Sgpr);
  for (u32 i = first, end = std::min(i + (size + 3) / 4, fileEnd); i < end; ++i) visit(i);
}

bool SCRegCopyOpt::IsCopy(const SCMachineInst& inst) const {
  if (inst.Has(MachineInstFlag::Elidable)) return false;
  if (inst.Is(SMovB32)) return true;
  if (!inst.Is(VMovB32) || inst.IsCrossLane()) return false;
  const SCMachineInstValu* const valu = inst.AsValu();
  if (!valu || valu->GetSrcSext(0) || valu->GetSrcNeg(0) || valu->GetSrcAbs(0) || valu->HasPartialDst() ||
      valu->HasOutputModifiers()) {
    return false;
  }
  const SCMachineSrcSlot slot = inst.GetSrcSlot(0);
  const u32 expected = inst.GetSrcSize(0);
  if (expected <= 4 && slot.size < expected) return false;
  return !(expected < 4 && slot.size < 4 && slot.offset % 4 != 0);
}

// Instructions whose sources or destinations the walk cannot reason about: they read what they read and clobber what
// they write, but forward nothing and remove no copy. Among them are those that must find a source in the register
// they write: a two-address accumulator, the old value of v_writelane, the bytes that a partial write keeps.
bool SCRegCopyOpt::IsBarrier(const SCMachineInst& inst) const {
  if (inst.Is(VWritelaneB32)) return true;
  if (const SCMachineInstValu* const valu = inst.AsValu(); valu && valu->HasPartialDst()) return true;
  if (inst.IsAtomic() && inst.GetNumDsts() >= 2 && !inst.IsDs() && !inst.IsFlatForm()) return true;
  if (inst.Is(VInterpP2F32, Merge, VMacF16, VMacF32, VMacLegacyF32, VQsadPkU16U8, VMqsadPkU16U8, VMqsadU32U8)) {
    return true;
  }
  if (const auto* const image = inst.As<SCMachineInstImage>(); image && (image->tfe || image->lwe)) return true;
  if (const auto* const buffer = inst.As<SCMachineInstBuffer>(); buffer && buffer->tfe) return true;
  return inst.Has(MachineInstFlag::Elidable);
}

// Most programs lose no copy, and most of the rest only late in the walk: the list answers for them at once.
bool SCRegCopyOpt::IsDoomed(const SCMachineInst* inst) const {
  return !doomed_.empty() && inst && inst->Id() < doomedInsts_.size() && doomedInsts_.Test(inst->Id());
}

void SCRegCopyOpt::Doom(SCMachineInst* inst) {
  doomed_.push_back(inst);
  if (inst->Id() >= doomedInsts_.size()) doomedInsts_.Resize(compiler_.PassArena(), compiler_.counters.machineInst);
  doomedInsts_.Set(inst->Id());
}

void SCRegCopyOpt::ClearEntry(Entry& entry) {
  entry.value = nullptr;
  entry.valueOffset = entry.valueSize = 0;
  entry.version = entry.sourceVersion = 0;
  entry.copy = nullptr;
  if (entry.softUsers) entry.softUsers->clear();
  entry.read = entry.pinned = false;
}

// An entry is cleared when it is next reached, so that a reset costs the same however few registers a block used.
void SCRegCopyOpt::ResetAll() { ++epoch_; }

// Reached for every dword that an instruction reads or writes, so made inline.
[[gnu::always_inline]] inline SCRegCopyOpt::Entry& SCRegCopyOpt::At(u32 index) const {
  Entry& entry = entries_[index];
  if (entry.epoch != epoch_) {
    ClearEntry(entry);
    entry.epoch = epoch_;
  }
  return entry;
}

u32 SCRegCopyOpt::Run() {
  u32 removed = 0;
  const SCMachineBlock* previous = nullptr;
  for (SCMachineBlock* block : compiler_.Cfg().Blocks()) {
    const bool fallsThrough = previous && previous->succs.size() == 1 && previous->succs[0] == block &&
                              previous->secondarySuccs.empty() && block->preds.size() == 1 &&
                              block->preds[0] == previous && block->secondaryPreds.empty() && !block->IsFunctionEntry();
    if (!fallsThrough) ResetAll();
    for (SCMachineInst* inst = block->GetFirstInst(); inst;) {
      SCMachineInst* const next = inst->Next();
      inst->passData = nullptr;
      if (!IsDoomed(inst)) {
        ++stamp_;
        if (IsCopy(*inst)) {
          removed += HandleCopy(*inst);
        } else if (inst->Is(Merge, MemMerge)) {
          HandleMerge(*inst);
        } else {
          removed += HandleInst(*inst);
        }
      }
      inst = next;
    }
    previous = block;
  }
  for (SCMachineInst* inst : doomed_) inst->Unlink();
  // The walk cleared every other instruction's record as it passed.
  for (SCMachineInst* inst : withPrevCopy_) inst->passData = nullptr;
  return removed;
}

u32 SCRegCopyOpt::HandleCopy(SCMachineInst& copy) {
  const SCMachineSrcSlot slot = copy.GetSrcSlot(0);
  const std::optional<u32> d = IndexOf(copy.GetDst());
  const std::optional<u32> s = SrcIndexOf(slot);
  if (!d) {
    if (s) At(*s).read = true;
    return 0;
  }
  Entry& dst = At(*d);
  SCMachineOperand* value = slot.operand;
  u16 valueSize = slot.size, valueOffset = slot.offset;
  u32 sourceVersion = 0;
  if (dst.copy) {
    copy.passData = compiler_.PassArena().New<SCRegPrevCopy>(dst.copy);
    withPrevCopy_.push_back(&copy);
  }

  if (!s) {
    if (value && value->IsImmediate()) {
      if (dst.value && dst.value->IsImmediate() && dst.value->value == value->value) {
        if (dst.read) {
          Doom(&copy);
          return 1;
        }
        ReplaceSoftUses(*d);
      }
    } else {
      value = nullptr;
      valueSize = valueOffset = 0;
    }
  } else {
    Entry& src = At(*s);
    if (*s == *d && dst.copy) {
      Doom(&copy);
      return 1;
    }
    if (CanForward(slot, s)) {
      copy.SetSrc(0, src.value);
      copy.MutableSrcSlot(0).size = src.valueSize;
      copy.MutableSrcSlot(0).offset = src.valueOffset;
      sourceVersion = src.sourceVersion;
      value = src.value;
      valueSize = src.valueSize;
      valueOffset = src.valueOffset;
      if (const std::optional<u32> q = IndexOf(value)) At(*q + valueOffset / 4).read = true;
    } else {
      if (IsDoomed(slot.operand->def) && src.copy) copy.SetSrc(0, src.copy->GetDst());
      src.read = true;
      if (src.version == 0) src.version = stamp_++;
      sourceVersion = src.version;
    }
  }

  const u32 count = KillUnreadCopy(*d);
  dst.copy = &copy;
  dst.value = value;
  dst.valueSize = valueSize;
  dst.valueOffset = valueOffset;
  dst.read = s == d;
  dst.version = stamp_;
  dst.sourceVersion = sourceVersion;
  if (dst.softUsers) dst.softUsers->clear();
  return count;
}

// A merge names the registers it joins and emits nothing, so it reads nothing that a copy must keep: the copies that
// it joins stay removal candidates, and it reads an undefined value where one of them goes. So does the join of
// memory versions of a scratch array whose words became registers: it neither reads its sources nor writes the
// register that it names, which still holds what the copy before it wrote.
void SCRegCopyOpt::HandleMerge(SCMachineInst& merge) {
  for (u32 i = 0; i < merge.GetNumSrcSlots(); ++i) {
    RebindDeletedSource(merge, i, merge.GetSrcSlot(i));
    const SCMachineSrcSlot slot = merge.GetSrcSlot(i);
    if (!slot.operand || !IsRegisterKind(slot.operand->kind)) continue;
    const SCMachineInst* const def = slot.operand->def;
    if (!def || def->GetNumDsts() != 1 || def->Is(Merge) || slot.offset != 0 || slot.size != def->GetDst()->size) {
      continue;
    }
    if (const std::optional<u32> r = IndexOf(slot.operand)) SoftUsersOf(At(*r)).push_back(&merge);
  }
}

u32 SCRegCopyOpt::HandleInst(SCMachineInst& inst) {
  if (IsClauseBegin(inst)) PinClause(inst, true);
  // The data-share accesses that spilling makes read M0 without naming it.
  if (inst.IsDs() && compiler_.Isa().LdsNeedsM0()) At(kM0Entry).read = true;
  if (IsBarrier(inst)) {
    HandleBarrier(inst);
    return 0;
  }

  ForwardSrcs(inst);
  if (inst.Is(Call, Callrtn, STrap)) {
    ResetAll();
    return 0;
  }
  u32 removed = 0;
  for (const SCMachineOperand* dst : inst.Dsts()) {
    if (!dst) continue;
    if (dst->kind == Kind::Exec) {
      ResetAll();
      break;
    }
    ForEachIndex(dst, 0, dst->size, [&](u32 index) {
      removed += KillUnreadCopy(index);
      ClearEntry(At(index));
    });
  }

  if (inst.Is(VMadF32)) {
    ShrinkMadToMac(inst, VMacF32);
  } else if (inst.Is(VMadF16)) {
    ShrinkMadToMac(inst, VMacF16);
  } else if (inst.Is(VMadLegacyF32)) {
    const bool noLegacyMac = !compiler_.Isa().HasOpcode(VMacLegacyF32);
    ShrinkMadToMac(inst,
                   noLegacyMac && compiler_.IsOptionEnabled(Option::RelaxedMultiplyZero) ? VMacF32 : VMacLegacyF32);
  }
  if (IsClauseEnd(inst)) PinClause(inst, false);
  return removed;
}

void SCRegCopyOpt::ForwardSrcs(SCMachineInst& inst) {
  for (u32 i = 0; i < inst.GetNumSrcSlots(); ++i) {
    const SCMachineSrcSlot slot = inst.GetSrcSlot(i);
    const std::optional<u32> r = SrcIndexOf(slot);
    if (!r) {
      RebindDeletedSource(inst, i, slot);
      continue;
    }
    Entry& entry = At(*r);
    if (entry.value && CanForward(slot, r) && !inst.Is(VMovB32) && CoversOneDword(slot) &&
        entry.value->kind == slot.operand->kind) {
      const u16 size = std::min(entry.valueSize, slot.size);
      u16 offset = entry.valueOffset;
      SrcExtension width = SrcExtension::None;
      SCMachineInstValu* const valu = inst.AsValu();
      if (valu) {
        offset = u16(offset + slot.offset % UnitOf(slot.operand->kind));
        width = inst.ClassifySrcWidth(i);
      }
      const u32 target = *IndexOf(entry.value) + offset / UnitOf(entry.value->kind);
      if (target < kEntries && !At(target).pinned) {
        inst.SetSrc(i, entry.value);
        inst.MutableSrcSlot(i).size = size;
        inst.MutableSrcSlot(i).offset = offset;
        if (valu) valu->UpdateSrcWidthMask(i, width);
        At(target).read = true;
      } else {
        RebindDeletedSource(inst, i, slot);
        entry.read = true;
      }
      continue;
    }
    RebindDeletedSource(inst, i, slot);
    ForEachIndexFrom(slot.operand, *r, slot.size, [&](u32 index) { At(index).read = true; });
  }
}

void SCRegCopyOpt::HandleBarrier(const SCMachineInst& inst) {
  for (const SCMachineSrcSlot& slot : inst.Srcs()) {
    ForEachIndex(slot.operand, slot.offset, slot.size, [&](u32 index) { At(index).read = true; });
  }
  for (const SCMachineOperand* dst : inst.Dsts()) {
    if (dst) ForEachIndex(dst, 0, dst->size, [&](u32 index) { ClearEntry(At(index)); });
  }
}

// The registers that memory accesses of a clause write are not read early: the clause's loads may still be in flight.
void SCRegCopyOpt::PinClause(const SCMachineInst& edge, bool pinned) {
  for (const SCMachineInst* inst = pinned ? edge.Next() : edge.Prev(); inst;
       inst = pinned ? inst->Next() : inst->Prev()) {
    if (pinned ? IsClauseEnd(*inst) : IsClauseBegin(*inst)) break;
    if (!inst->IsMemory()) continue;
    for (const SCMachineOperand* dst : inst->Dsts()) {
      if (dst) ForEachIndex(dst, 0, dst->size, [&](u32 index) { At(index).pinned = pinned; });
    }
  }
}

bool SCRegCopyOpt::CanForward(const SCMachineSrcSlot& slot, std::optional<u32> index) const {
  if (!index || !CoversOneDword(slot)) return false;
  const Entry& entry = At(*index);
  if (!entry.value) return false;
  if (const std::optional<u32> q = IndexOf(entry.value)) {
    const u32 source = *q + entry.valueOffset / 4;
    return source < kEntries && At(source).version == entry.sourceVersion;
  }
  return entry.value->IsImmediate();
}

// A source that still names the result of a removed copy names the copy that now holds the register instead.
void SCRegCopyOpt::RebindDeletedSource(SCMachineInst& inst, u32 index, const SCMachineSrcSlot& slot) {
  if (!doomed_.empty() && slot.operand && IsRegisterKind(slot.operand->kind) && IsDoomed(slot.operand->def))
    RebindSource(inst, index, slot);
}

void SCRegCopyOpt::RebindSource(SCMachineInst& inst, u32 index, const SCMachineSrcSlot& slot) {
  const std::optional<u32> r = SrcIndexOf(slot);
  if (!r) return;
  SCMachineInst* replacement = At(*r).copy;
  if (!replacement) {
    const auto* const previous = static_cast<const SCRegPrevCopy*>(slot.operand->def->passData);
    replacement = previous ? previous->copy : nullptr;
  }
  if (!replacement) return;
  inst.SetSrc(index, replacement->GetDst());
  inst.MutableSrcSlot(index).size = slot.size;
  inst.MutableSrcSlot(index).offset = slot.offset % 4;
}

u32 SCRegCopyOpt::KillUnreadCopy(u32 index) {
  Entry& entry = At(index);
  if (!entry.copy || entry.read) return 0;
  Doom(entry.copy);
  ReplaceSoftUses(index);
  ClearEntry(entry);
  return 1;
}

void SCRegCopyOpt::ReplaceSoftUses(u32 index) {
  Entry& entry = At(index);
  if (!entry.copy) return;
  if (!entry.softUsers) return;
  const SCMachineOperand* const result = entry.copy->GetDst();
  for (SCMachineInst* merge : *entry.softUsers) {
    for (u32 i = 0; i < merge->GetNumSrcSlots(); ++i) {
      if (merge->GetSrc(i) != result) continue;
      const u16 size = merge->GetSrcSlot(i).size;
      SCMachineInst* const undefined =
          MachineBuilder::Before(merge).EmitTo(RegisterOf(index, merge->GetDstKind(), size), Undefined);
      merge->SetSrc(i, undefined->GetDst());
    }
  }
}

// v_mad d, a, b, d is v_mac d, a, b: the two-address form reads its accumulator from its destination.
bool SCRegCopyOpt::ShrinkMadToMac(SCMachineInst& mad, MachineOp target) {
  const SCIsaGeneration& isa = compiler_.Isa();
  if (!isa.HasOpcode(target)) return false;
  const SCMachineSrcSlot accumulator = mad.GetSrcSlot(2);
  const SCMachineOperand* const dst = mad.GetDst();
  if (!accumulator.operand || !dst || accumulator.operand->kind != dst->kind || accumulator.offset % 4 != 0 ||
      dst->reg != accumulator.FirstReg()) {
    return false;
  }
  const bool firstIsVgpr = mad.IsSrcVgpr(0);
  if (!firstIsVgpr && !mad.IsSrcVgpr(1)) return false;
  const SCMachineInstValu& valu = *mad.AsValu();
  for (u32 i = 0; i < 3; ++i) {
    if (valu.GetSrcNeg(i) || valu.GetSrcAbs(i)) return false;
  }
  if (valu.HasOutputModifiers() || valu.HasPartialDst()) return false;
  if (compiler_.IsOptionEnabled(Option::FmaForMad)) return false;

  MachineBuilder b = MachineBuilder::After(&mad);
  b.origin = mad.origin;
  SCMachineInst* const mac = b.EmitVoid(target);
  const bool swap = firstIsVgpr && !mad.IsSrcVgpr(1);
  mac->CopySrcFrom(0, swap ? 1 : 0, &mad);
  mac->CopySrcFrom(1, swap ? 0 : 1, &mad);
  mac->CopySrcFrom(2, 2, &mad);
  mac->flags = mad.flags;
  SCMachineInstValu& macValu = *mac->AsValu();
  macValu.CopyModesFrom(valu);
  b.Replace(&mad, mac);
  return true;
}

void OptimizeRegisterCopies(SCCompiler& compiler) { SCRegCopyOpt(compiler).Run(); }

}  // namespace qor::sc
