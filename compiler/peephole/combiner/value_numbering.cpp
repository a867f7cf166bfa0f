// Value keys and value numbers of the combiner, and the order of its rewrites.
#include <cstring>

#include "compiler/core/compiler.h"
#include "compiler/machine/isa/evaluate/evaluator.h"
#include "compiler/peephole/combiner/code_motion.h"
#include "compiler/peephole/combiner/combiner.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u32 kMaxAttributeBytes = 256;

// The rewrite steps that only instructions of some opcodes can take. The chain asks such a step about no other
// instruction.
enum class OpcodeStep : u8 {
  ConstantSelect = 1 << 0,
  RelativeMove = 1 << 1,
  Merge = 1 << 2,
  ConstantAdd = 1 << 3,  // Only a shift left or a low multiply distributes over an add.
  NarrowMultiply = 1 << 4,
  KillUnderIf = 1 << 5,
  MadF16WithZero = 1 << 6,
};
QOR_FLAGS(OpcodeStep)

// clang-format off
constexpr std::pair<MachineOp, OpcodeStep> kOpcodeSteps[] = {
    {VCndmaskB32, OpcodeStep::ConstantSelect},
    {VMovrelsB32, OpcodeStep::RelativeMove}, {VMovreldB32, OpcodeStep::RelativeMove},
    {Merge, OpcodeStep::Merge},
    {VLshlrevB32, OpcodeStep::ConstantAdd}, {VLshlB32, OpcodeStep::ConstantAdd},
    {VMulLoI32, OpcodeStep::ConstantAdd}, {VMulLoU32, OpcodeStep::ConstantAdd},
    {VMulHiI32, OpcodeStep::NarrowMultiply}, {VMulHiU32, OpcodeStep::NarrowMultiply},
    {VMulI32I24, OpcodeStep::NarrowMultiply}, {VMulLoI32, OpcodeStep::NarrowMultiply},
    {VMulLoU32, OpcodeStep::NarrowMultiply},
    {Killnz, OpcodeStep::KillUnderIf}, {Killz, OpcodeStep::KillUnderIf},
    {VMadF16, OpcodeStep::MadF16WithZero},
};
// clang-format on

constexpr auto kStepsByOpcode = [] {
  std::array<Flags<OpcodeStep>, kNumMachineOps> steps{};
  for (const auto& [opcode, step] : kOpcodeSteps) steps[ToUnderlying(opcode)] |= step;
  return steps;
}();

bool MayTake(const SCMachineInst& inst, OpcodeStep step) {
  return kStepsByOpcode[ToUnderlying(inst.Opcode())].Has(step);
}
constexpr u32 kObjectConstantType = 1;
constexpr u32 kObjectConstantSize = 8;

// The class fields that change what an instruction computes, as words that two keys compare. Each field takes the
// bytes of its type, one after the other: which fields there are follows from the opcode, which two keys compare first.
class AttributeWriter {
 public:
  // The fields of one call are put together in a block of their own, whose offsets are known, and the block is added
  // at once: added field by field, each store of a byte would make the next field wait for the size to be read back.
  void Add(auto... values) {
    constexpr size_t kBytes = (sizeof(FieldOf(values)) + ...);
    alignas(u64) std::array<std::byte, kBytes> block;
    size_t offset = 0;
    ((PutField(block.data(), offset, FieldOf(values))), ...);
    assert(size_ + kBytes <= kMaxAttributeBytes);
    std::memcpy(bytes_.data() + size_, block.data(), kBytes);
    size_ += kBytes;
  }

  // The words, in the arena, each also folded into `hash` as SCValueKey::ComputeFixedHash folds them: the few words
  // are copied and hashed in one pass, where a call to copy them would cost more than the copy.
  std::span<const u64> Copy(SCArena& arena, u64& hash) {
    const u32 count = (size_ + sizeof(u64) - 1) / sizeof(u64);
    if (count == 0) return {};
    // The last word's bytes after the fields are zero. The buffer has a word to spare for this store.
    constexpr u64 kZero = 0;
    std::memcpy(bytes_.data() + size_, &kZero, sizeof(kZero));
    u64* const copy = arena.Alloc<u64>(count);
    for (u32 i = 0; i < count; ++i) {
      std::memcpy(&copy[i], bytes_.data() + i * sizeof(u64), sizeof(u64));
      hash = HashCombine(hash, copy[i]);
    }
    return {copy, count};
  }

 private:
  // What a field is stored as: an enumeration as its underlying value, a pointer as its address.
  template <typename T>
  static auto FieldOf(T value) {
    if constexpr (std::is_enum_v<T>) {
      return ToUnderlying(value);
    } else if constexpr (std::is_pointer_v<T>) {
      return reinterpret_cast<std::uintptr_t>(value);
    } else {
      static_assert(std::is_integral_v<T>);
      return value;
    }
  }
  template <typename T>
  static void PutField(std::byte* block, size_t& offset, T value) {
    std::memcpy(block + offset, &value, sizeof(T));
    offset += sizeof(T);
  }

  // Only the first `size_` are read. Copy clears the word that follows them, which may run past kMaxAttributeBytes.
  alignas(u64) std::array<std::byte, kMaxAttributeBytes + sizeof(u64)> bytes_;
  u32 size_ = 0;
};

void AddMemoryAttributes(const SCMachineInst& inst, AttributeWriter& out) {
  if (const auto* memory = inst.As<SCMachineInstMemory>()) out.Add(memory->scope, memory->ordering, memory->atomicOp);
}

void AddValuAttributes(const SCMachineInstValu& valu, AttributeWriter& out) {
  out.Add(valu.clamp, valu.omod, valu.minMaxMode, valu.denormMode, valu.halfResultMode);
  out.Add(valu.roundMode, valu.precise, valu.dstOffset, valu.dstWidth, valu.dstUnused);
}

// What a vector instruction writes into a lane mask depends on the lanes that run it, which may differ from block to
// block: the bits of the others are cleared. So does what a read across lanes finds.
bool DependsOnActiveLanes(const SCMachineInst& inst) {
  if (inst.IsCrossLane()) return true;
  return inst.IsVector() && std::ranges::any_of(inst.Dsts(), [](const SCMachineOperand* dst) {
           return dst && (dst->kind == OperandKind::LaneMask || dst->kind == OperandKind::Vcc);
         });
}

// Which resource an access reads: two equal values in different operands are two accesses.
void AddResource(const SCMachineInst& inst, AttributeWriter& out) {
  const i32 index = inst.GetResourceSrcIndex();
  out.Add(index >= 0 && u32(index) < inst.GetNumSrcSlots() ? inst.GetSrc(u32(index)) : nullptr);
}

// A store without a memory token keeps its place by its last source, when it has more than every store of its opcode.
void AddStoreOrder(const SCMachineInst& inst, AttributeWriter& out) {
  const u32 slots = inst.GetNumSrcSlots();
  const bool readsMore =
      inst.IsStore() && !IsBufferStoreWithToken(&inst) && inst.GetNumFixedSrcs() > 0 && slots > inst.GetNumFixedSrcs();
  out.Add(readsMore ? inst.GetSrc(slots - 1) : nullptr);
}

void CollectAttributes(const SCMachineInst& inst, AttributeWriter& out) {
  out.Add(DependsOnActiveLanes(inst) ? inst.Block() : nullptr);
  AddMemoryAttributes(inst, out);
  if (const auto* ds = inst.As<SCMachineInstDs>()) {
    out.Add(ds->HasTwoOffsets(), ds->gds, ds->offset0, ds->HasTwoOffsets() ? ds->offset1 : 0);
    if (const auto* gws = inst.As<SCMachineInstDsGws>()) out.Add(gws->gwsOffset);
    return;
  }
  if (const auto* bfe = inst.As<SCMachineInstDescriptorBfe>()) {
    out.Add(bfe->GetSrc(0), bfe->descriptorSize, bfe->dwordIndex, bfe->bitOffset, bfe->bitWidth);
    return;
  }
  if (const auto* flat = inst.As<SCMachineInstFlatAddress>()) {
    out.Add(flat->glc, flat->slc, flat->offset);
    if (const auto* plain = inst.As<SCMachineInstFlat>()) out.Add(plain->tfe);
    return;
  }
  if (const auto* buffer = inst.As<SCMachineInstBuffer>()) {
    out.Add(buffer->glc, buffer->slc, buffer->idxen, buffer->offen, buffer->addr64, buffer->tfe);
    out.Add(buffer->scratchAccess, buffer->rangeCheck, buffer->offset, buffer->stride);
    if (const auto* typed = inst.As<SCMachineInstTbuffer>()) out.Add(typed->dataFormat, typed->numberFormat);
    if (const auto* load = inst.As<SCMachineInstBufferLoad>()) out.Add(load->toLds);
    if (inst.IsLoad() || inst.IsStore()) AddResource(inst, out);
    AddStoreOrder(inst, out);
    return;
  }
  if (const auto* image = inst.As<SCMachineInstImage>()) {
    out.Add(image->channelMask, image->dim, image->borderColorKind, image->atomicOp, image->unorm, image->glc);
    out.Add(image->slc, image->tfe, image->lwe, image->d16, image->a16, image->withClamp, image->withBias);
    out.Add(image->withOffset, image->withCompare, image->sampleInfoFlag);
    if (inst.IsLoad() || inst.IsStore()) AddResource(inst, out);
    AddStoreOrder(inst, out);
    return;
  }
  if (const auto* valu = inst.AsValu()) {
    AddValuAttributes(*valu, out);
    if (const auto* compare = inst.As<SCMachineInstVopc>()) {
      out.Add(compare->condition);
    } else if (const auto* interp = inst.As<SCMachineInstVintrp>()) {
      out.Add(interp->highHalf);
    } else if (const auto* crossLane = inst.As<SCMachineInstValuCrossLane>()) {
      out.Add(crossLane->innerOpcode, crossLane->crossLaneKind, crossLane->crossLaneDirection, crossLane->bounded);
    } else if (const auto* receive = inst.As<SCMachineInstVreceivelane>()) {
      out.Add(receive->mode, receive->hasDefaultSelect);
    }
    return;
  }
  if (const auto* compare = inst.As<SCMachineInstSopc>()) out.Add(compare->condition);
  if (const auto* control = inst.As<SCMachineInstControl>()) out.Add(control->condition, control->denormMode);
  if (const auto* reloc = inst.As<SCMachineInstReloc>()) out.Add(reloc->relocKind);
  if (const auto* load = inst.As<SCMachineInstSmemLoad>()) out.Add(load->fromBufferLoad);
  if (const auto* input = inst.As<SCMachineInstInitValue>()) out.Add(input->inputKind, input->inputSlot);
  if (const auto* fence = inst.As<SCMachineInstFence>()) out.Add(fence->barrier, fence->groupScope);
  if (const auto* sopp = inst.As<SCMachineInstSopp>()) out.Add(sopp->message, sopp->stream);
  if (const auto* note = inst.As<SCMachineInstNote>()) out.Add(note->noteKind);
  if (const auto* alloc = inst.As<SCMachineInstStackAlloc>()) out.Add(alloc->level, alloc->alignment);
  if (const auto* exportInst = inst.As<SCMachineInstExport>()) {
    out.Add(exportInst->channelMask, exportInst->halfData, exportInst->format);
  }
}

// Whether AssignNewValue gives a key that can match a number of its own and enters it in the table: all but phis and
// plain copies, which may take the number of a source.
bool TakesOwnNumber(const SCMachineInst& inst) {
  return !inst.IsPhi() && !(inst.Is(SMovB32, SMovB64, VMovB32) && inst.IsPlainCopy());
}

// A source whose number comes from what defines it: immediates and block references are constants.
bool IsReadOperand(const SCMachineOperand* operand) {
  return operand && operand->kind != OperandKind::FunctionRef && operand->kind != OperandKind::BlockRef &&
         !operand->IsImmediate();
}

}  // namespace

inline u64 SCValueKey::HashOfResult(MachineOp opcode, OperandKind dstKind, u16 dstSize, u16 dstIndex) {
  return HashCombine(HashCombine(ToUnderlying(opcode), ToUnderlying(dstKind)), u64(dstSize) << 16 | dstIndex);
}

inline u64 SCValueKey::ComputeFixedHash() const {
  u64 hash = HashOfResult(opcode, dstKind, dstSize, dstIndex);
  for (const u64 word : attributes) hash = HashCombine(hash, word);
  return hash;
}

// The hash covers every field that Matches compares, so that keys that differ only in a modifier, a size or a class
// field are told apart by their slots. An entry is hashed as its bytes: its modifiers, size and offset in one word, and
// its number turned into the other half of that word.
static_assert(sizeof(SCSrcEntry) == 12 && std::has_unique_object_representations_v<SCSrcEntry>);
inline void SCValueKey::FinishSources() {
  u64 sourceHash = fixedHash;
  SCValueNumber highest = kNoValue;
  for (const SCSrcEntry& entry : ordered) {
    u64 fields;
    std::memcpy(&fields, &entry, sizeof(fields));
    sourceHash = HashCombine(sourceHash, fields ^ std::rotl(u64(u32(entry.number)), 32));
    highest = std::max(highest, entry.number);
  }
  hash = sourceHash;
  latest = highest;
}

bool SCValueKey::Matches(const SCValueKey& other) const {
  if (!CanMatch() || ordered.size() != other.ordered.size()) return false;
  return opcode == other.opcode && dstKind == other.dstKind && dstSize == other.dstSize && dstIndex == other.dstIndex &&
         std::ranges::equal(ordered, other.ordered) && std::ranges::equal(attributes, other.attributes);
}

SCPeepholeCombiner::SCPeepholeCombiner(SCCfg& cfg, bool secondRun)
    : cfg_(cfg),
      compiler_(cfg.Compiler()),
      arena_(compiler_.PassArena()),
      secondRun_(secondRun),
      refinesPhis_(compiler_.IsOptionEnabled(Option::GlobalCodeMotion) ||
                   compiler_.IsOptionEnabled(Option::MachineValueNumbering)),
      valid_(arena_.New<SCValueKeyTable>(arena_)),
      constantNumbers_(arena_),
      constants_(arena_),
      codeMotion_(arena_.New<SCCodeMotion>(cfg)),
      evaluator_(arena_.New<SCOpcodeEvaluator>(compiler_.Isa())) {}

SCValueNumber SCPeepholeCombiner::NumberConstant(u64 value, u32 type, u32 size) {
  const ConstantKey key{value, type, size};
  RecentConstant& recent = recentConstants_[key.Hash() >> (64 - kRecentConstantBits)];
  if (recent.number != kNoValue && recent.key == key) return recent.number;
  const auto [number, isNew] = constantNumbers_.Emplace(key, nextConstant_ - 1);
  if (isNew) {
    NewConstantNumber();
    constants_.At(u32(-*number)) = arena_.NewRecord<ConstantRecord>(value, type, size, *number);
  }
  recent = {key, *number};
  return *number;
}

inline SCValueNumber SCPeepholeCombiner::NumberOfRead(const SCMachineInst* inst, const SCMachineOperand& operand) {
  if (operand.def && operand.def->Is(Call, InitArgs)) return NewValueNumber();  // Values from outside never match.
  if (const SCOperandAnnotation* annotation = AnnotationOf(&operand); annotation && annotation->key) {
    return annotation->key->number;
  }
  if (inst->Is(Callrtn)) return NewValueNumber();
  // An operand that no instruction defines holds what the hardware put there, which may change from read to read.
  if (!operand.def) return NewValueNumber();
  return operand.def->IsLinked() ? kPendingValue : kRemovedDefValue;
}

void SCPeepholeCombiner::BuildSrcEntry(const SCMachineInst* inst, u32 index, SCSrcEntry* entry) {
  const SCMachineSrcSlot slot = inst->GetSrcSlot(index);
  if (!slot.operand || slot.operand->kind == OperandKind::FunctionRef) {
    new (entry) SCSrcEntry();
    return;
  }
  const SCMachineOperand& operand = *slot.operand;
  SCValueNumber number;
  if (operand.kind == OperandKind::BlockRef) {
    number = NumberConstant(operand.reg, kObjectConstantType, kObjectConstantSize);
  } else if (operand.IsImmediate()) {
    number = NumberConstant(operand.value, ToUnderlying(inst->Info().srcType), slot.size);
  } else {
    number = NumberOfRead(inst, operand);
  }
  bool neg = false;
  bool abs = false;
  SrcExtension extension = SrcExtension::None;
  if (const SCMachineInstValu* valu = inst->AsValu()) {
    neg = valu->GetSrcNeg(index);
    abs = valu->GetSrcAbs(index);
    extension = inst->ClassifySrcWidth(index);
  }
  new (entry) SCSrcEntry{.abs = abs,
                         .neg = neg,
                         .narrowed = extension == SrcExtension::Sign,
                         .partial = extension == SrcExtension::Zero,
                         .size = slot.size,
                         .offset = slot.offset,
                         .number = number};
}

SCValueKey* SCPeepholeCombiner::BuildDstKey(SCMachineInst* inst, u32 index) {
  const u32 count = CountKeySrcs(inst);
  const std::span<SCSrcEntry> srcs(arena_.Alloc<SCSrcEntry>(count), count);
  for (u32 j = 0; j < count; ++j) BuildSrcEntry(inst, j, &srcs[j]);
  AttributeWriter attributes;
  CollectAttributes(*inst, attributes);
  SCMachineOperand* const dst = inst->GetDst(index);
  const MachineOp opcode = inst->Opcode();
  const OperandKind dstKind = inst->GetDstKind(index);
  const u16 dstSize = dst ? dst->size : u16(0);
  u64 fixedHash = SCValueKey::HashOfResult(opcode, dstKind, dstSize, u16(index));
  const std::span<const u64> words = attributes.Copy(arena_, fixedHash);
  // Every round makes a key for each result.
  SCValueKey* const key = new (arena_.Alloc<SCValueKey>(1)) SCValueKey{
      .opcode = opcode,
      .dstKind = dstKind,
      .dstSize = dstSize,
      .dstIndex = u16(index),
      .srcs = srcs,
      .ordered = srcs,
      .attributes = words,
      .dst = dst,
      .inst = inst,
      .fixedHash = fixedHash,
      .cycle = IsOptimisticMode() ? cycle_ : 0,
  };
  if (const auto* image = inst->As<SCMachineInstImage>()) key->differsFromEvery = image->sampleInfoFlag;
  assert(key->fixedHash == key->ComputeFixedHash());
  OrderSources(*key, nullptr, inst->Info());
  key->FinishSources();
  return key;
}

inline void SCPeepholeCombiner::OrderSources(SCValueKey& key, SCSrcEntry* ownCopy, const SCMachineOpcodeInfo& info) {
  const u32 count = key.srcs.size();
  if (count < 2 || count >= 4 || !info.traits.HasAny(MachineOpTrait::Commutative | MachineOpTrait::Symmetric3)) {
    return;
  }
  OrderSymmetricSources(key, ownCopy, info);
}

void SCPeepholeCombiner::OrderSymmetricSources(SCValueKey& key, SCSrcEntry* ownCopy, const SCMachineOpcodeInfo& info) {
  const std::span<SCSrcEntry> srcs = key.srcs;
  const u32 count = srcs.size();
  const auto byNumber = [](const SCSrcEntry& a, const SCSrcEntry& b) { return a.number < b.number; };
  const auto copy = [&] {
    const std::span<SCSrcEntry> ordered(ownCopy ? ownCopy : arena_.Alloc<SCSrcEntry>(count), count);
    std::ranges::uninitialized_copy(srcs, ordered);
    key.ordered = ordered;
    return ordered;
  };
  if (info.Has(MachineOpTrait::Commutative) && srcs[0].number > srcs[1].number) {
    const std::span<SCSrcEntry> ordered = copy();
    std::swap(ordered[0], ordered[1]);
  } else if (info.Has(MachineOpTrait::Symmetric3) && !std::ranges::is_sorted(srcs, byNumber)) {
    std::ranges::stable_sort(copy(), byNumber);
  }
}

// Between the optimistic rounds of a cycle nothing rewrites an instruction, so unless forwarding gave it other
// sources its key differs from the last round's only in the numbers that its sources read. So does its key in the
// valid table after the rounds, unless a rewrite changed the instruction too. Nothing reads a round's key once its
// instruction has the next one, so that key is renumbered where it lies; only the phis of a loop's header keep theirs,
// since the walk puts a header's last keys back while it numbers the other phis.
SCValueKey* SCPeepholeCombiner::MakeDstKey(SCMachineInst* inst, u32 index, SCValueKey* previous, bool instChanged) {
  if (instChanged || !previous || previous->cycle == 0 || previous->cycle != cycle_ || previous->inst != inst ||
      previous->dstIndex != index) {
    return BuildDstKey(inst, index);
  }
  const SCValueNumber firstNumber = nextValue_;
  SCValueKey* const key = inst->IsPhi() ? CopyKey(*previous) : previous;
  RenumberDstKey(inst, *key);
  if constexpr (kCheckedBuild) CheckRenumberedKey(*key, firstNumber);
  return key;
}

// A key made afresh, with the numbers handed out again from where the renumbered one took them, is the same key.
void SCPeepholeCombiner::CheckRenumberedKey(const SCValueKey& renumbered, SCValueNumber firstNumber) {
  const SCValueNumber next = std::exchange(nextValue_, firstNumber);
  const SCValueKey& fresh = *BuildDstKey(renumbered.inst, renumbered.dstIndex);
  nextValue_ = next;
  const bool same =
      fresh.opcode == renumbered.opcode && fresh.dstKind == renumbered.dstKind && fresh.dstSize == renumbered.dstSize &&
      fresh.dst == renumbered.dst && std::ranges::equal(fresh.srcs, renumbered.srcs) &&
      std::ranges::equal(fresh.ordered, renumbered.ordered) &&
      std::ranges::equal(fresh.attributes, renumbered.attributes) && fresh.fixedHash == renumbered.fixedHash &&
      fresh.hash == renumbered.hash && fresh.latest == renumbered.latest && fresh.cycle == renumbered.cycle;
  if (!same) compiler_.Fail(SCError::Internal, "a renumbered value key differs from the instruction's own");
}

SCValueKey* SCPeepholeCombiner::CopyKey(const SCValueKey& key) {
  SCValueKey* const copy = arena_.NewRecord<SCValueKey>(key);
  const u32 count = key.srcs.size();
  copy->srcs = copy->ordered = {arena_.Alloc<SCSrcEntry>(count), count};
  std::ranges::uninitialized_copy(key.srcs, copy->srcs);
  return copy;
}

void SCPeepholeCombiner::RenumberDstKey(SCMachineInst* inst, SCValueKey& key) {
  bool same = true;
  for (u32 j = 0; j < key.srcs.size(); ++j) {
    if (const SCMachineOperand* const operand = inst->GetSrc(j); IsReadOperand(operand)) {
      const SCValueNumber number = NumberOfRead(inst, *operand);
      same &= key.srcs[j].number == number;
      key.srcs[j].number = number;
    }
  }
  // A round that reads what the last one did, as the one that confirms a cycle mostly does, keeps the key's order,
  // hash and place.
  if (!same) {
    SCSrcEntry* const ownCopy = key.ordered.data() != key.srcs.data() ? key.ordered.data() : nullptr;
    key.ordered = key.srcs;
    OrderSources(key, ownCopy, inst->Info());
    key.FinishSources();
  }
  key.number = kNoValue;
  key.cycle = IsOptimisticMode() ? cycle_ : 0;
}

SCValueKey* SCPeepholeCombiner::LookupValue(SCValueKey* key, bool insert) {
  SCValueKey* entry = nullptr;
  if (!key->CanMatch()) {
    // Not in any table.
  } else if (insert && TakesOwnNumber(*key->inst)) {
    // The key that a miss enters with a number of its own is entered by the search, which probes the table once.
    entry = current_->Intern(key);
    if (entry == key) {
      key->number = NewValueNumber();
      return nullptr;
    }
  } else {
    entry = current_->Find(key);
  }
  if (entry) {
    if (entry->inst != key->inst && entry->inst->GetNumDsts() == key->inst->GetNumDsts() &&
        !(key->inst->IsPhi() && entry->inst->Block() != key->inst->Block())) {
      key->number = entry->number;
      const SCOperandAnnotation* const own = AnnotationOf(key->dst);
      if (key->dst && !(own && own->info) && entry->dst && AnnotationOf(entry->dst) && AnnotationOf(entry->dst)->info) {
        CopyValueInfo(key->dst, entry->dst);
      }
      return entry;
    }
  }
  if (insert) AssignNewValue(key);
  return nullptr;
}

bool SCPeepholeCombiner::ReadsRound(const SCValueKey& key) const {
  return std::ranges::any_of(key.ordered, [&](const SCSrcEntry& entry) { return entry.number > cycleStart_; });
}

void SCPeepholeCombiner::AssignNewValue(SCValueKey* key) {
  SCMachineInst* const inst = key->inst;
  if (inst->IsPhi() && (IsVirtualRegister(inst->GetDst(0)) || (key->dst && key->dst->IsMemoryToken()))) {
    // The phi joins one value: it is that value.
    std::optional<SCSrcEntry> joined;
    bool merged = true;
    for (const SCSrcEntry& entry : key->srcs) {
      if (entry.number == kPendingValue) continue;
      if (entry.number == kNoValue || (joined && (entry.number != joined->number || entry.size != joined->size ||
                                                  entry.offset != joined->offset))) {
        merged = false;
        break;
      }
      if (!joined) joined = entry;
    }
    const SCMachineSrcSlot first = inst->GetSrcSlot(0);
    if (merged && first.operand && key->dst && first.operand->size == key->dst->size && first.offset == 0) {
      key->number = joined ? joined->number : kPendingValue;
      if (key->number != kPendingValue && key->number != kNoValue) {
        const SCOperandAnnotation* const own = AnnotationOf(key->dst);
        if (!(own && own->info) && AnnotationOf(first.operand) && AnnotationOf(first.operand)->info) {
          CopyValueInfo(key->dst, first.operand);
        }
      }
      return;
    }
  }
  if (inst->Is(SMovB32, SMovB64, VMovB32) && inst->IsPlainCopy()) {
    const SCMachineOperand* const src = inst->GetSrc(0);
    if (!src->IsImmediate() && !(src->def && src->def->GetDst(0) == src)) {
      key->number = NewValueNumber();
      if (key->CanMatch()) current_->Insert(key);
    } else {
      key->number = key->srcs[0].number;
    }
    return;
  }
  key->number = NewValueNumber();
  if (key->CanMatch()) current_->Insert(key);
}

inline bool SCPeepholeCombiner::RecordDstValue(SCValueKey* key, const SCValueKey* last, SCValueNumber lastNumber) {
  if (!key->dst) return true;
  if (!key->dst->passData) key->dst->passData = arena_.NewRecord<SCOperandAnnotation>();
  AnnotationOf(key->dst)->key = key;
  return !last || !SameValueNumber(lastNumber, key->number);
}

inline bool SCPeepholeCombiner::ForwardRead(SCMachineInst* inst, bool& settled) {
  if (!IsOptimisticMode()) return ForwardSources(inst, &settled);
  if (blockForwarded_ && cycleSettled_) {
    if constexpr (kCheckedBuild) {
      if (ForwardSources(inst)) compiler_.Fail(SCError::Internal, "a round of a loop forwarded a settled source");
    }
    return false;
  }
  const bool forwarded = ForwardSources(inst, &settled);
  cycleSettled_ &= settled;
  return forwarded;
}

bool SCPeepholeCombiner::VisitInst(SCMachineInst* inst) {
  if (!inst->IsLinked()) return false;
  changedInPlace_ = false;
  bool settled = true;
  const bool forwarded = ForwardRead(inst, settled);
  const u32 forwardsBefore = forwards_;
  TryRewrites(inst);
  if (!inst->IsLinked()) return true;

  bool changed = false;
  for (u32 i = 0; i < inst->GetNumDsts(); ++i) {
    const SCMachineOperand* const dst = inst->GetDst(i);
    if (!dst) continue;
    const SCOperandAnnotation* const annotation = AnnotationOf(dst);
    SCValueKey* const last = annotation ? annotation->key : nullptr;
    const SCValueNumber lastNumber = last ? last->number : kNoValue;
    SCValueKey* const key = MakeDstKey(inst, i, last, forwarded || changedInPlace_);
    // The valid table was filled before the cycle, so a key that reads a number of the cycle's rounds is not in it.
    if (IsValidMode() || ReadsRound(*key)) {
      LookupValue(key, true);
    } else if (!LookupValue(key, false)) {
      SelectValidTable();
      const bool known = LookupValue(key, false) != nullptr;
      SelectOptimisticTable();
      // The optimistic table, searched above, holds no match.
      if (!known) AssignNewValue(key);
    }
    changed = RecordDstValue(key, last, lastNumber);
  }
  if (RefinesPhis() && IsValidMode()) {
    CodeMotion().PostVisit(inst, *this, settled && !changedInPlace_ && forwards_ == forwardsBefore);
  }
  return changed;
}

bool SCPeepholeCombiner::TryRewrites(SCMachineInst* inst) {
  if (!IsValidMode()) return false;
  if (MayTake(*inst, OpcodeStep::ConstantSelect) && FoldConstantSelect(inst)) return true;
  if (MayTake(*inst, OpcodeStep::RelativeMove)) FoldRelativeMove(inst);
  if (!inst->IsLinked()) return true;
  if (inst->IsBuffer() && FoldConstantBufferLoad(inst)) return true;
  if (PropagateCopies(inst)) return true;
  if (inst->IsPhi() && SimplifyPhi(inst)) return true;
  if (MayTake(*inst, OpcodeStep::Merge) && SimplifyMerge(inst)) return true;
  if ((MayTake(*inst, OpcodeStep::ConstantAdd) && DistributeOverConstantAdd(inst)) ||
      (MayTake(*inst, OpcodeStep::NarrowMultiply) && NarrowMultiply(inst)) ||
      (inst->IsDs() && FoldLdsAddressOffset(inst)) ||
      (MayTake(*inst, OpcodeStep::KillUnderIf) && SimplifyKillUnderIf(inst)) ||
      (MayTake(*inst, OpcodeStep::MadF16WithZero) && SimplifyMadF16WithZero(inst))) {
    return true;
  }
  EvaluateConstants(inst);
  if (!inst->IsLinked()) return true;
  return FoldValueRange(inst);
}

void SCPeepholeCombiner::ReserveValues(u32 instCount) {
  reservedValues_ = instCount;
  valid_->Reserve(instCount);
  CodeMotion().ReserveValues(instCount);
}

void SCPeepholeCombiner::InitAnnotations(SCMachineInst* inst) {
  inst->passData = arena_.NewRecord<SCInstAnnotation>();
  for (SCMachineOperand* dst : inst->Dsts()) {
    if (dst) dst->passData = arena_.NewRecord<SCOperandAnnotation>();
  }
}

SCValueInfo* SCPeepholeCombiner::ValueInfoForWrite(SCMachineOperand* operand) {
  if (!operand->passData) operand->passData = arena_.NewRecord<SCOperandAnnotation>();
  SCOperandAnnotation* const annotation = AnnotationOf(operand);
  if (!annotation->info) annotation->info = arena_.NewRecord<SCValueInfo>();
  return annotation->info;
}

void SCPeepholeCombiner::CopyValueInfo(SCMachineOperand* dst, const SCMachineOperand* src) {
  *ValueInfoForWrite(dst) = *AnnotationOf(src)->info;
}

void SCPeepholeCombiner::Forward(SCMachineOperand* dst, SCMachineOperand* target, u32 offset, u32 size,
                                 SrcExtension extension) {
  ForwardAndRemove(dst, target, offset, size, extension, arena_);
  ++forwards_;
}

void SCPeepholeCombiner::ReplaceInPlace(SCMachineInst* old, SCMachineInst* replacement) {
  replacement->origin = old->origin;
  replacement->flags |= old->flags & MachineInstFlag::Needed;
  replacement->SetDstOperand(0, old->GetDst(0));
  InitAnnotations(replacement);
  // A phi's replacement follows the phis of its block, which lead it.
  SCMachineBlock* const block = old->Block();
  if (old->IsPhi()) {
    block->InsertBefore(block->GetFirstNonPhi(), replacement);
  } else {
    block->InsertAfter(old, replacement);
  }
  replacement->SetKept(old->IsKept());
  old->SetKept(false);
  old->Unlink();
}

}  // namespace qor::sc
