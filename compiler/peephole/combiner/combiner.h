// The peephole combiner: value numbering of the machine IR in SSA form, with a chain of local rewrites that run while
// each instruction is numbered.
//
// A rewrite that finds an instruction's destination equal to an operand that exists already does not touch the
// readers: it leaves a forward record on the destination and takes the instruction out of its block. Each reader is
// redirected when it is visited itself (ForwardSources). Facts about a result (a known constant, a range of values) are
// kept in the destination's value info, where later rewrites find them.
#pragma once

#include <array>
#include <limits>
#include <vector>

#include "compiler/core/bit_vector.h"
#include "compiler/core/hash_table.h"
#include "compiler/machine/cfg/cfg.h"

namespace qor::sc {

class SCCodeMotion;
class SCOpcodeEvaluator;
class SCDomTreeQuery;
class SCShaderResultBuilder;

// Value numbers. Those below -1 are constants; they are ordered as signed numbers.
using SCValueNumber = i32;
inline constexpr SCValueNumber kNoValue = 0;          // An empty slot.
inline constexpr SCValueNumber kRemovedDefValue = 2;  // The defining instruction is gone.
inline constexpr SCValueNumber kPendingValue = 3;     // Not numbered yet; equal to every number.
inline constexpr SCValueNumber kFirstInstValue = 4;   // The next value number starts here; the first handed out is 5.
inline constexpr SCValueNumber kFirstConstantValue = -2;

constexpr bool IsConstantNumber(SCValueNumber number) { return number < -1; }

// Equal, or one of them still pending.
constexpr bool SameValueNumber(SCValueNumber a, SCValueNumber b) {
  return a == b || a == kPendingValue || b == kPendingValue;
}

// One source as a value key sees it.
struct SCSrcEntry {
  bool abs = false;
  bool neg = false;
  bool narrowed = false;  // Sign-extended from a part of a dword.
  bool partial = false;   // Zero-extended from a part, or read from an odd place.
  u16 size = 0;
  u16 offset = 0;
  SCValueNumber number = kNoValue;

  bool operator==(const SCSrcEntry&) const = default;
};

// What makes two results of one instruction the same value: the opcode, the destination, the numbers of the sources
// and the fields of the instruction's class that change what it computes.
struct SCValueKey {
  SCValueNumber number = kNoValue;
  MachineOp opcode = MachineOp::None;
  OperandKind dstKind = OperandKind::None;
  u16 dstSize = 0;
  u16 dstIndex = 0;
  std::span<SCSrcEntry> srcs;     // In source order.
  std::span<SCSrcEntry> ordered;  // In the canonical order of a commutative or symmetric opcode: `srcs` or a copy.
  std::span<const u64> attributes;
  SCMachineOperand* dst = nullptr;
  SCMachineInst* inst = nullptr;    // Whose destination `dst` was when the key was made.
  u64 fixedHash = 0;                // ComputeFixedHash(): the part that the rounds of a cycle keep.
  u64 hash = 0;                     // Of the fixed hash and the sources: the tables look the key up by it.
  u32 cycle = 0;                    // The cycle whose optimistic rounds made the key; 0 for the valid table.
  SCValueNumber latest = kNoValue;  // The highest number that a source reads, which places the key in a table.
  bool differsFromEvery = false;    // An image access whose sampler carries its last flag is never another's value.

  // Of the opcode and the destination: where the fixed hash starts, before the attributes.
  static u64 HashOfResult(MachineOp opcode, OperandKind dstKind, u16 dstSize, u16 dstIndex);
  u64 ComputeFixedHash() const;  // Of the opcode, the destination and the attributes.
  // Sets `hash` and `latest` from the fixed hash and the sources.
  void FinishSources();
  // Keys of instructions without sources, and of those that differ from every other, never match, so the tables do not
  // hold them.
  bool CanMatch() const { return !ordered.empty() && !differsFromEvery; }
  bool Matches(const SCValueKey& other) const;
};

// The combiner's table of value keys: an open-addressed index of small slots, with the keys kept out of line.
//
// Nearly every key that the walk looks up is seen for the first time, so what the table costs is the slot that each
// lookup touches. A key's home slot therefore follows the latest value number among its sources: an instruction mostly
// reads what was numbered just before it, so successive lookups touch neighbouring slots, and equal keys, which read
// the same numbers, share a home. Where many keys read one value and a run of slots grows long, the table places every
// key by its hash alone instead.
class SCValueKeyTable {
 public:
  explicit SCValueKeyTable(SCArena& arena) : arena_(arena), entries_(arena) {}

  u32 size() const { return entries_.size(); }

  // Room for `count` keys without growing.
  void Reserve(u32 count);
  // Keeps the slots. Costs time in proportion to the keys, however large the table is.
  void Clear();

  // The stored key that matches `key`, or null.
  SCValueKey* Find(const SCValueKey* key) {
    if (entries_.empty()) return nullptr;
    const u32 entry = slots_[Probe(key, PlaceOf(key))].entry;
    return entry == 0 ? nullptr : entries_[entry - 1].key;
  }
  // The stored key that matches `key`: `key` itself if there was none, which is now stored.
  [[gnu::always_inline]] SCValueKey* Intern(SCValueKey* key) {
    if (size() >= slots_.size() / 2 || longRun_) Grow();
    const Place place = PlaceOf(key);
    Slot& slot = slots_[Probe(key, place)];
    if (slot.entry != 0) return entries_[slot.entry - 1].key;
    entries_.push_back({key, place});
    slot = {place.hash, size()};
    return key;
  }
  // Stores `key`. Of two equal keys the later is the one that lookups find: it takes the earlier one's place.
  void Insert(SCValueKey* key) {
    if (size() >= slots_.size() / 2 || longRun_) Grow();
    const Place place = PlaceOf(key);
    Slot& slot = slots_[Probe(key, place)];
    if (slot.entry != 0) {
      entries_[slot.entry - 1].key = key;  // Equal keys have one place.
      return;
    }
    entries_.push_back({key, place});
    slot = {place.hash, size()};
  }

 private:
  struct Slot {
    u32 hash;
    u32 entry;  // Counted from 1 in entries_; 0 marks a free slot.
  };
  struct Place {
    u32 hash;
    u32 home;  // Before it is reduced to the table's size.
  };
  struct Entry {
    SCValueKey* key;
    Place place;  // For a rehash.
  };

  static constexpr size_t kMinSlots = 16;
  // The home of a key whose latest source is the value numbered n lies in the few slots from n * kSlotsPerNumber.
  // Each number belongs to about one key, so two slots a number keep the table at most half full where it is used.
  static constexpr u32 kSlotsPerNumber = 2;
  static constexpr u32 kWindowBits = 3;
  // A probe longer than this makes the table place every key by its hash.
  static constexpr u32 kLongRun = 64;
  // Where there is a key for at least one slot in this many, clearing every slot costs less than finding each key's.
  static constexpr u32 kClearBySlots = 16;

  Place PlaceOf(const SCValueKey* key) const {
    // The high half of a key's hash is mixed well enough to serve as it stands.
    const u32 hash = u32(key->hash >> 32);
    if (byHash_ || key->latest <= kFirstInstValue) return {hash, hash};
    return {hash, u32(key->latest) * kSlotsPerNumber + (hash >> (32 - kWindowBits))};
  }
  u32 Reduce(u32 home) const { return home & u32(slots_.size() - 1); }
  // The slot of the key, or the free one where it belongs.
  u32 Probe(const SCValueKey* key, Place place) {
    u32 position = Reduce(place.home);
    for (u32 run = 0;; ++run, position = Reduce(position + 1)) {
      const Slot slot = slots_[position];
      if (slot.entry == 0) {
        longRun_ |= run > kLongRun && !byHash_;
        return position;
      }
      if (slot.hash == place.hash && entries_[slot.entry - 1].key->Matches(*key)) return position;
    }
  }
  // Places the keys by their hashes after a long run, and doubles the slots once they are half in use.
  void Grow();
  void Rehash(size_t slotCount);

  SCArena& arena_;
  std::span<Slot> slots_;         // A power of two of them, at most half in use.
  SCArenaVector<Entry> entries_;  // In the order of insertion.
  bool byHash_ = false;           // Every key's home is its hash.
  bool longRun_ = false;          // A probe ran past kLongRun slots while the keys were placed by their sources.
};

// An integer mix of the number's magnitude, so that a number and its negation hash alike: k = ~k + (k << 15),
// k ^= k >> 12, k *= 5, k ^= k >> 4, k *= 2057, k ^= k >> 16.
constexpr u32 HashValueNumber(SCValueNumber number) {
  u32 k = number < 0 ? u32(-i64(number)) : u32(number);
  k = ~k + (k << 15);
  k ^= k >> 12;
  k *= 5;
  k ^= k >> 4;
  k *= 2057;
  k ^= k >> 16;
  return k;
}

// By the value number alone, as code motion and the dominator walk look values up.
struct SCValueNumberTraits {
  static u64 Hash(const SCValueKey* key) { return HashValueNumber(key->number); }
  static bool Equal(const SCValueKey* a, const SCValueKey* b) { return SameValueNumber(a->number, b->number); }
};
using SCValueNumberTable = SCHashSet<SCValueKey*, SCValueNumberTraits>;

// The bytes of another operand that a removed instruction's destination stands for.
struct SCForwardRecord {
  SCMachineOperand* target = nullptr;  // Null: not forwarded.
  u16 offset = 0;
  u16 size = 0;
  SrcExtension extension = SrcExtension::None;
  bool isTarget = false;  // Another destination forwards to this operand.
};

// What is known about a destination's value.
struct SCValueInfo {
  std::array<u32, 4> constant{};  // Up to four dwords, or one 64-bit value in the first two.
  u32 lower = 0;                  // An inclusive range of 32-bit values.
  u32 upper = 0;
  u32 size = 0;
  bool isConstant = false;
  bool hasRange = false;
  u8 leadingZeros = 0;  // High bits of the 32-bit value known to be zero.

  u64 Constant64() const { return u64(constant[1]) << 32 | constant[0]; }
  void SetConstant64(u64 value) {
    constant[0] = u32(value);
    constant[1] = u32(value >> 32);
  }
};

// The combiner's record on a destination operand, in its passData.
struct SCOperandAnnotation {
  SCValueKey* key = nullptr;
  SCForwardRecord* forward = nullptr;
  SCValueInfo* info = nullptr;
};

// What code motion knows of one instruction.
struct SCCodeMotionInfo {
  static constexpr u32 kNoSequence = UINT32_MAX;
  static constexpr u32 kNoUser = UINT32_MAX;

  u32 sequence = kNoSequence;           // The order in which the walk numbered the instructions.
  SCMachineBlock* placement = nullptr;  // The earliest block it may be in.
  // The block above sibling arms whose equal instructions became this one, where their readers need its value.
  SCMachineBlock* hoistBlock = nullptr;
  u32 lastUser = kNoUser;  // The latest recorded reader, in the pass's list of readers, which leads to the others.
  bool moved = false;
};

// The record on an instruction, in its passData.
struct SCInstAnnotation {
  SCCodeMotionInfo motion;
};

// The record on a block, in its passData.
struct SCBlockAnnotation {
  bool executable = false;
};

// --- Annotations and forwarding ---

inline SCOperandAnnotation* AnnotationOf(const SCMachineOperand* operand) {
  return operand ? static_cast<SCOperandAnnotation*>(operand->passData) : nullptr;
}
inline SCInstAnnotation* AnnotationOf(const SCMachineInst* inst) {
  return static_cast<SCInstAnnotation*>(inst->passData);
}
bool IsBlockExecutable(const SCMachineBlock* block);

// Makes `record` the operand's forward record, giving the operand an annotation first if it has none.
void SetForwardRecord(SCMachineOperand* operand, SCForwardRecord* record, SCArena& arena);
inline const SCForwardRecord* ForwardRecordOf(const SCMachineOperand* operand) {
  const SCOperandAnnotation* const annotation = AnnotationOf(operand);
  return annotation ? annotation->forward : nullptr;
}

// Gives the destination, and a target that is no immediate, an empty record when they have none, then forwards the
// destination to the target's bytes and takes the destination's instruction out of its block. An instruction whose
// destination stands for a sign-extended part stays in its block, out of dead-code elimination's roots: a reader that
// zero-extends more bytes cannot go past it.
void ForwardAndRemove(SCMachineOperand* dst, SCMachineOperand* target, u32 offset, u32 size, SrcExtension extension,
                      SCArena& arena);
// The same without removing the instruction, whose other destinations are still read.
void ForwardOnly(SCMachineOperand* dst, SCMachineOperand* target, u32 offset, u32 size, SrcExtension extension,
                 SCArena& arena);

// Lets each source read what the forward records of its operand lead to. True if one now reads another operand.
// `settled` is cleared if a source stopped short of the end of its records: a zero-extended read of a narrower
// sign-extended part, which no later call takes further.
bool ForwardSources(SCMachineInst* inst, bool* settled = nullptr);

// Every source of every instruction of the graph. True if every source reached the end of its records.
bool ForwardAllSources(const SCCfg& cfg);

// --- Queries that the combiner and the passes around it share ---

bool IsRenameableOperand(const SCMachineOperand* operand);
constexpr bool IsVirtualRegKind(OperandKind kind) {
  return kind == OperandKind::VirtualVgpr || kind == OperandKind::VirtualSgpr || kind == OperandKind::LaneMask;
}
// A virtual VGPR, SGPR or lane mask.
inline bool IsVirtualRegister(const SCMachineOperand* operand) { return operand && IsVirtualRegKind(operand->kind); }
// No register: absent, an immediate or a reference.
inline bool IsReferenceOperand(const SCMachineOperand* operand) { return !IsRegisterOrToken(operand); }
inline bool HasVirtualRegDst(const SCMachineInst* inst) { return IsVirtualRegKind(inst->GetDstKind(0)); }
bool HasMemTokenDst(const SCMachineInst* inst);
bool HasFixedRegisterSrc(const SCMachineInst* inst);
bool IsBufferStoreWithToken(const SCMachineInst* inst);
bool IsResourceLoad(const SCMachineInst* inst);
bool IsForwardTarget(const SCMachineInst* inst);  // Another destination forwards to its first.
bool HasLaneFlags(const SCMachineInst* inst);
i32 FindLastMemTokenSrc(const SCMachineInst* inst);
// Both are buffer stores, or both image stores, and the later one's memory token comes from the earlier one.
bool IsStoreAfterInTokenChain(const SCMachineInst* earlier, const SCMachineInst* inst);
inline SCValueKey* GetDstValueKey(const SCMachineInst* inst) {
  const SCOperandAnnotation* const annotation = AnnotationOf(inst->GetDst(0));
  return annotation ? annotation->key : nullptr;
}
inline bool IsKnownConstant(const SCMachineOperand* operand) {
  if (!operand) return false;
  if (operand->IsImmediate()) return true;
  const SCOperandAnnotation* const annotation = AnnotationOf(operand);
  return annotation && annotation->info && annotation->info->isConstant;
}
// The key by which the removal of dominated duplicates looks an instruction up: that of a virtual register or a memory
// token in destination 0, made for it, with a number that stands for a value.
inline const SCValueKey* ScopeKeyOf(const SCMachineInst* inst) {
  const SCMachineOperand* const dst = inst->GetDst(0);
  const SCOperandAnnotation* const annotation = AnnotationOf(dst);
  const SCValueKey* const key = annotation ? annotation->key : nullptr;
  if (!key || key->dst != dst || !(IsVirtualRegKind(dst->kind) || dst->IsMemoryToken())) return nullptr;
  return key->number != kNoValue && key->number != kPendingValue && key->number != kRemovedDefValue ? key : nullptr;
}
u64 GetKnownConstant(const SCMachineOperand* operand);
// The bytes that a source reads of a known constant, its first eight at most, zero-extended, if they are known.
std::optional<u64> KnownSlotValue(const SCMachineSrcSlot& slot);
// The 32-bit value that a source of the instruction reads of a known constant: the bytes of its slot, widened as the
// instruction widens them.
std::optional<u32> KnownSrcValue(const SCMachineInst* inst, u32 index);
bool AllSrcsKnownConstant(const SCMachineInst* inst);
bool MustKeepInst(const SCMachineInst* inst);

// --- Routines of range folding ---

// An ALU instruction of one destination and at most three sources that may be evaluated at their bounds: each read in
// full and without modifiers, or a part of a result bounded by its group's threads; no output modifier or clamp where
// floats must be exact.
bool IsRangeCandidate(const SCMachineInst* inst, const SCShaderResultBuilder& builder);
// The opcodes whose result rises with each of their sources.
bool IsRangeFoldOpcode(const SCMachineInst* inst);

enum class RangeBound : u8 { Lower, Upper };
// Replaces a register source by an immediate of the bound of its known range; false for a register whose range is not
// known. An immediate stays; false where it is negative and the result would fall with it: as an integer for other
// opcodes than the adds, and as a float for other opcodes than v_add_f32.
bool SubstituteRangeBound(u32 index, SCMachineInst* inst, RangeBound which);

// The operands of an instruction, to be put back after it was evaluated on other sources: every destination and every
// source slot, however many. Those of the usual instruction are held in place and only more go to the heap.
class SCSavedOperands {
 public:
  explicit SCSavedOperands(const SCMachineInst* inst);

  u32 DstCount() const { return dstCount_; }
  u32 SrcCount() const { return srcCount_; }
  SCMachineOperand* Dst(u32 index) const { return index < kHeld ? dsts_[index] : moreDsts_[index - kHeld]; }
  const SCMachineSrcSlot& Src(u32 index) const { return index < kHeld ? srcs_[index] : moreSrcs_[index - kHeld]; }

 private:
  static constexpr u32 kHeld = 4;
  std::array<SCMachineOperand*, kHeld> dsts_{};
  std::array<SCMachineSrcSlot, kHeld> srcs_{};
  std::vector<SCMachineOperand*> moreDsts_;
  std::vector<SCMachineSrcSlot> moreSrcs_;
  u32 dstCount_ = 0;
  u32 srcCount_ = 0;
};
SCSavedOperands SaveOperands(const SCMachineInst* inst);
// The same operand objects in the same slots, with their sizes and byte offsets.
void RestoreOperands(SCMachineInst* inst, const SCSavedOperands& saved);

// The sources that a value key and a copy test count: for a store only those that every store of the opcode has, and
// the memory token that it follows.
u32 CountKeySrcs(const SCMachineInst* inst);

// --- The combiner ---

class SCPeepholeCombiner {
 public:
  // `secondRun` is set when the combiner runs after the expansion of instructions.
  SCPeepholeCombiner(SCCfg& cfg, bool secondRun);

  SCCfg& Cfg() const { return cfg_; }
  SCCompiler& Compiler() const { return compiler_; }
  SCArena& Arena() const { return arena_; }
  SCCodeMotion& CodeMotion() const { return *codeMotion_; }
  bool IsSecondRun() const { return secondRun_; }
  bool RefinesPhis() const { return refinesPhis_; }

  // The walk numbers a cycle optimistically in a table of its own until no number changes, then commits it in the
  // valid table. Rewrites run only in the valid table. Each round starts from an empty optimistic table.
  void CreateOptimisticTable() {
    if (optimistic_) {
      optimistic_->Clear();
    } else {
      // A cycle holds at most every instruction, so its table never grows.
      optimistic_ = arena_.New<SCValueKeyTable>(arena_);
      optimistic_->Reserve(reservedValues_);
    }
  }
  void SelectValidTable() { current_ = valid_; }
  void SelectOptimisticTable() { current_ = optimistic_; }
  bool IsOptimisticMode() const { return current_ == optimistic_ && optimistic_; }
  bool IsValidMode() const { return current_ == valid_; }
  SCValueNumber GetNextValueNumber() const { return nextValue_; }
  void SetNextValueNumber(SCValueNumber number) { nextValue_ = number; }
  SCValueNumber NewValueNumber() { return ++nextValue_; }
  SCValueNumber NewConstantNumber() { return --nextConstant_; }
  SCValueNumber GetNextConstantNumber() const { return nextConstant_; }
  // Numbers handed out from here may equal those handed out before: only for a walk that keeps none of them.
  void ResetValueNumbers() {
    nextValue_ = kFirstInstValue;
    nextConstant_ = kFirstConstantValue;
  }
  // The optimistic rounds of the cycle being numbered hand out the numbers above `start`, which nothing in the valid
  // table reads.
  void SetCycleStart(SCValueNumber start) {
    cycleStart_ = start;
    ++cycle_;
    cycleSettled_ = true;
  }
  // The rounds forward no destination, so the sources of a block that an earlier round of the cycle numbered already
  // lie at the end of their records, unless forwarding stopped one short in the cycle's rounds.
  void SetBlockForwarded(bool forwarded) { blockForwarded_ = forwarded; }

  // Whether the value number of the last destination changed.
  bool VisitInst(SCMachineInst* inst);

  // The rewrite chain; true if a rewrite applied. A step that changes the instruction in place and keeps it, its
  // opcode, sources or fields, says so with MarkChangedInPlace, so that its key is made anew.
  bool TryRewrites(SCMachineInst* inst);

  // A phi that can give only one value becomes a move, or its destination is forwarded.
  bool SimplifyPhi(SCMachineInst* inst);
  // Replaces a phi by a move of the constant that all its sources hold, where the destination has such a move.
  bool ReplaceByConstant(SCMachineInst* phi, u64 value);

  // Fresh records for an instruction that a rewrite made.
  void InitAnnotations(SCMachineInst* inst);
  // Room in the tables of values for those of `instCount` instructions.
  void ReserveValues(u32 instCount);

  // A value the combiner knows the bits of, by number.
  struct ConstantRecord {
    u64 value;
    u32 type;
    u32 size;
    SCValueNumber number;
  };
  const ConstantRecord& ConstantOf(SCValueNumber number) const { return *constants_[u32(-number)]; }

  // Notes the value number that the instruction holds once the walk numbered it in the valid table: the removal of
  // dominated duplicates looks among those that more than one instruction holds.
  // A store is noted too: one that repeats the store before it holds a number of its own, and still goes.
  void NoteHeldNumber(const SCMachineInst& inst) {
    if (const SCValueKey* const key = ScopeKeyOf(&inst)) {
      heldNumbers_.Note(key->number);
      heldStores_ |= inst.IsStore();
    }
  }
  // Removes every instruction whose destination 0 has the value of one in a dominating block.
  void RemoveDominatedDuplicates();
  // Every source reached the end of its records after the walk, whose last forwarding the caller did.
  void SetSourcesSettled(bool settled) { sourcesSettled_ = settled; }

 private:
  // Forwards the instruction's sources where that may find something; true if one now reads another operand.
  bool ForwardRead(SCMachineInst* inst, bool& settled);
  SCValueKey* MakeDstKey(SCMachineInst* inst, u32 index, SCValueKey* previous, bool instChanged);
  void CheckRenumberedKey(const SCValueKey& renumbered, SCValueNumber firstNumber);
  SCValueKey* BuildDstKey(SCMachineInst* inst, u32 index);
  SCValueKey* CopyKey(const SCValueKey& key);
  void RenumberDstKey(SCMachineInst* inst, SCValueKey& key);
  // Into the key's storage, which holds no entry yet. An entry put together and handed back would be stored field by
  // field and read back as words at once, which stalls the load until the stores are done.
  void BuildSrcEntry(const SCMachineInst* inst, u32 index, SCSrcEntry* entry);
  SCValueNumber NumberOfRead(const SCMachineInst* inst, const SCMachineOperand& operand);
  // Puts the key's sources in canonical order where its opcode has one, in `ownCopy` where the key has such a copy of
  // its own; `ordered` is `srcs` before.
  void OrderSources(SCValueKey& key, SCSrcEntry* ownCopy, const SCMachineOpcodeInfo& info);
  // Of two or three sources of a commutative or symmetric opcode; `ownCopy` is the key's copy in canonical order, if
  // any.
  void OrderSymmetricSources(SCValueKey& key, SCSrcEntry* ownCopy, const SCMachineOpcodeInfo& info);
  SCValueNumber NumberConstant(u64 value, u32 type, u32 size);
  SCValueKey* LookupValue(SCValueKey* key, bool insert);
  // Whether the key reads a number that the optimistic rounds of the cycle being numbered handed out.
  bool ReadsRound(const SCValueKey& key) const;
  void AssignNewValue(SCValueKey* key);
  // Whether the destination's value number differs from that of its last key.
  bool RecordDstValue(SCValueKey* key, const SCValueKey* last, SCValueNumber lastNumber);

  SCValueInfo* ValueInfoForWrite(SCMachineOperand* operand);
  void CopyValueInfo(SCMachineOperand* dst, const SCMachineOperand* src);
  void Forward(SCMachineOperand* dst, SCMachineOperand* target, u32 offset, u32 size,
               SrcExtension extension = SrcExtension::None);

  // `replacement` takes the place of `old`, with old's destination 0.
  void ReplaceInPlace(SCMachineInst* old, SCMachineInst* replacement);

  // The rewrite steps, in the order in which they run. Those that only some opcodes can take are asked only about
  // those opcodes (kOpcodeSteps).
  bool FoldConstantSelect(SCMachineInst* inst);
  bool FoldRelativeMove(SCMachineInst* inst);
  bool FoldConstantBufferLoad(SCMachineInst* inst);
  bool PropagateCopies(SCMachineInst* inst);
  bool SimplifyMerge(SCMachineInst* inst);
  bool DistributeOverConstantAdd(SCMachineInst* inst);
  bool NarrowMultiply(SCMachineInst* inst);
  bool FoldLdsAddressOffset(SCMachineInst* inst);
  bool SimplifyKillUnderIf(SCMachineInst* inst);
  bool SimplifyMadF16WithZero(SCMachineInst* inst);
  bool EvaluateConstants(SCMachineInst* inst);
  bool FoldValueRange(SCMachineInst* inst);
  bool FoldSelectRange(SCMachineInst* inst);
  bool FoldBoundRange(SCMachineInst* inst);
  bool FoldMaskRange(SCMachineInst* inst);
  bool FoldFieldRange(SCMachineInst* inst);
  bool FoldMonotoneRange(SCMachineInst* inst, const SCSavedOperands& saved);
  // Replaces every source from `first` on by its bound, and notes the immediates that the sources then hold.
  bool SubstituteBounds(SCMachineInst* inst, u32 first, std::span<const RangeBound> which, std::span<u32> at);
  // The low 32 bits of the instruction's result on the immediates that it now reads.
  std::optional<u32> EvaluateLow32(SCMachineInst* inst);

  void MarkChangedInPlace() { changedInPlace_ = true; }

  bool IsRemovableCopy(const SCMachineInst* inst) const;
  bool IsConstantDataDescriptor(const SCMachineInst* def) const;
  // The result of the instruction on the immediates in its sources, and whether it is a true condition.
  struct Evaluation {
    u64 value;
    bool condition;
  };
  std::optional<Evaluation> Evaluate(const SCMachineInst* inst);
  void WriteRange(SCMachineInst* inst, u32 lower, u32 upper, u8 leadingZeros);

  // Whether one instruction holds a value number, or more than one. Most numbers belong to one instruction alone, which
  // has no duplicate to find and is none.
  class HeldNumbers {
   public:
    explicit HeldNumbers(SCArena& arena) : values_(arena), constants_(arena) {}
    void Note(SCValueNumber number) {
      const u32 index = u32(number < 0 ? -number : number);
      SCArenaVector<Bits>& bits = number < 0 ? constants_ : values_;
      const u32 word = index / kWordBits;
      if (word >= bits.size()) bits.resize(std::max<size_t>(word + 1, 2 * bits.size()));
      Bits& held = bits[word];
      const u64 bit = u64{1} << index % kWordBits;
      if (held.one & bit) {
        held.more |= bit;
        anyShared_ = true;
      }
      held.one |= bit;
    }
    bool IsShared(SCValueNumber number) const {
      const u32 index = u32(number < 0 ? -number : number);
      const SCArenaVector<Bits>& bits = number < 0 ? constants_ : values_;
      const u32 word = index / kWordBits;
      return word < bits.size() && (bits[word].more >> index % kWordBits & 1) != 0;
    }
    bool AnyShared() const { return anyShared_; }

   private:
    static constexpr u32 kWordBits = 64;
    // The numbers of one word: those held at all, and those held more than once.
    struct Bits {
      u64 one = 0;
      u64 more = 0;
    };
    SCArenaVector<Bits> values_;     // By number.
    SCArenaVector<Bits> constants_;  // By minus the number.
    bool anyShared_ = false;
  };
  // Fails where the numbers noted in the walk miss one that more than one instruction holds now.
  void CheckHeldNumbers() const;
  // The walk of the dominator tree that removes what a value in scope makes redundant. True if it removed any.
  bool RemoveInDominatorOrder();
  // A key that a block put in scope, and the equal one that it hides from the blocks below it.
  struct SCScopedKey {
    SCValueKey* key;
    SCValueKey* hidden;
  };
  // Removes the instructions of the block that a value in scope makes redundant, and puts the others in scope. True if
  // it removed any.
  bool NumberBlockInScope(SCMachineBlock* block, SCValueNumberTable& scope, SCArenaVector<SCScopedKey>& entered);
  bool IsDominatedDuplicate(SCMachineInst* inst, const SCValueKey& earlier) const;
  // The key of the store that the buffer store follows in the order of its memory, where the two write the same data
  // to the same place: memory is then as that store left it. Null otherwise.
  const SCValueKey* RepeatedStoreKey(const SCMachineInst* inst) const;

  SCCfg& cfg_;
  SCCompiler& compiler_;
  SCArena& arena_;
  bool secondRun_;
  bool refinesPhis_;
  SCValueKeyTable* valid_;
  SCValueKeyTable* optimistic_ = nullptr;
  SCValueKeyTable* current_ = nullptr;
  struct ConstantKey {
    u64 value;
    u32 type;
    u32 size;
    u64 Hash() const { return HashCombine(HashCombine(value, type), size); }
    bool operator==(const ConstantKey&) const = default;
  };
  SCHashMap<ConstantKey, SCValueNumber> constantNumbers_;
  // The constant last numbered under each few top bits of its hash: keys read the same few constants again and again.
  struct RecentConstant {
    ConstantKey key;
    SCValueNumber number = kNoValue;  // None: the entry is empty.
  };
  static constexpr u32 kRecentConstantBits = 6;
  std::array<RecentConstant, 1u << kRecentConstantBits> recentConstants_{};
  SCArenaVector<ConstantRecord*> constants_;  // By minus the number.
  u32 reservedValues_ = 0;                    // ReserveValues()
  SCValueNumber nextValue_ = kFirstInstValue;
  SCValueNumber nextConstant_ = kFirstConstantValue;
  SCValueNumber cycleStart_ = std::numeric_limits<SCValueNumber>::max();
  u32 cycle_ = 0;                // Counts the cycles numbered optimistically.
  bool changedInPlace_ = false;  // By the rewrites of the instruction being visited.
  u32 forwards_ = 0;             // Counts the destinations that the rewrites forwarded.
  bool cycleSettled_ = true;     // No source stopped short of the end of its records in the cycle's rounds.
  bool blockForwarded_ = false;  // An earlier round of the cycle numbered the block being visited.
  bool sourcesSettled_ = false;
  HeldNumbers heldNumbers_{arena_};
  bool heldStores_ = false;  // NoteHeldNumber() saw a store.
  SCCodeMotion* codeMotion_;
  SCOpcodeEvaluator* evaluator_;
};

}  // namespace qor::sc
