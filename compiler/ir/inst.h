// The instruction of the middle IR.
//
// Operand 0 is the destination, and the sources count from 1. While QORIL is translated, operands name symbols (symbol
// form); SSA construction then links every source to its defining instruction. An instruction that writes part of a
// register takes the register's previous value as one more source, always the last: the extra source.
#pragma once

#include <cassert>
#include <initializer_list>
#include <optional>

#include "compiler/core/intrusive_list.h"
#include "compiler/ir/inst_list.h"
#include "compiler/ir/opcode_info.h"
#include "compiler/ir/payloads.h"
#include "compiler/ir/target_ops.h"

namespace qor::sc {

class SCBlock;
class SCIlSymbol;
class SCShaderUnit;

enum class InstFlag : u64 {
  Live = u64{1} << 0,  // From creation until removal.
  PinnedDst = u64{1} << 1,
  JoinNext = u64{1} << 2,  // In one group with the next instruction.
  Held = u64{1} << 3,      // Neither moved nor merged with an equal instruction.
  Root = u64{1} << 4,      // Stays whatever its uses.
  KeepGeneral = u64{1} << 5,
  TargetDstReg = u64{1} << 6,  // The destination's number is a hardware register.
  HasExtraSrc = u64{1} << 8,
  GroupStart = u64{1} << 10,   // Opens a group of boundary or pinned instructions.
  TransPlaced = u64{1} << 11,  // Goes to the trans slot of its group rather than the slot of its channel.
  Collected = u64{1} << 12,
  Needed = u64{1} << 13,     // Contributes to the position; the at-use rewrites leave it alone.
  ChainSrc2 = u64{1} << 14,  // An operation chain goes on through source 2, not source 1.
  Slotless = u64{1} << 15,
  WritesNothing = u64{1} << 16,
  MulWithOtherUse = u64{1} << 17,   // A multiply that something other than an add reads.
  KeepsHelperLanes = u64{1} << 18,  // A branch or loop whose lanes include the helper pixels.
  InSplitChain = u64{1} << 20,      // A link of the chain being split.
  IsPreviousValue = u64{1} << 22,   // Is the extra source of some instruction.
  OwnCondition = u64{1} << 25,
  // Reads the result of a product placed in the same group through the forwarding path: into its first product
  // source, or into its second (an add of two values forwards into the source that reads the product).
  ForwardedSrcA = u64{1} << 26,
  ForwardedSrcB = u64{1} << 27,
  ForwardedProducer = u64{1} << 28,
  NoRegister = u64{1} << 29,  // The destination is no ordinary value, whatever its type.
  PhiCopy = u64{1} << 30,
  // Set by allocation on the copies that it makes, and on the phis that lie outside the footers of ifs and loops.
  AllocatorMarked = u64{1} << 32,
  Rematerialisable = u64{1} << 34,   // Spilling may compute it again where it is read rather than reload it.
  SpillCopy = u64{1} << 35,          // Computed again by spilling for a reader; never copied again.
  KeptWriter = u64{1} << 38,         // A copied writer that some read still takes from its own register.
  ReadsAcrossClause = u64{1} << 36,  // Reads a result of the group before it, across a clause boundary.
  CrossClauseCopy = u64{1} << 37,    // Copies such a result into the clause that reads it.
  Reused = u64{1} << 39,             // A load that stands for an equal one as well.
  Reload = u64{1} << 47,             // A read of a spilled value from scratch memory.
  LaneSequential = u64{1} << 40,     // Counts up by one from lane to lane.
  ThreadIdInGroup = u64{1} << 41,
  GroupId = u64{1} << 42,
  DispatchThreadId = u64{1} << 43,
  Precise = u64{1} << 44,
  ToBeMoved = u64{1} << 45,
  Misaligned = u64{1} << 46,
  Replaceable = u64{1} << 51,
  DstIsSymbol = u64{1} << 52,
  Clamp = u64{1} << 53,                // The result is clamped to [0, 1].
  DescriptorInOperand = u64{1} << 54,  // The resource and sampler sources have two channels.
  DescriptorFromDef = u64{1} << 55,    // Their defining instructions supply the descriptors.
  NonUniformResource = u64{1} << 56,
  NonUniformSampler = u64{1} << 57,
  // Reads hardware registers that relative accesses reach, through the definitions that were attached to it.
  RelativeRegsAttached = u64{1} << 58,
};
QOR_FLAGS(InstFlag)

struct SCInstOperand {
  SCIlSymbol* symbol = nullptr;
  SCInst* def = nullptr;
  i32 regNum = -1;
  RegType regType = RegType::UnsetSource;
  Swizzle swizzle;
  bool abs = false;  // Applies before `neg`.
  bool neg = false;
  // The earlier generations: the operand reads the result of the group issued just before, not a register.
  bool readsPreviousResult = false;
  // The earlier generations: it reads a result of the group before its own across a clause boundary.
  bool readsAcrossClause = false;
};

// How the result is rounded and narrowed, in the codes of the machine IR. Zero is the default.
struct ResultModes {
  u8 rounding = 0;
  u8 denormals = 0;
  u8 halfResult = 0;

  friend bool operator==(ResultModes, ResultModes) = default;
};

struct SourcePosition {
  static constexpr i32 kUnknownLine = -1;
  static constexpr i32 kGeneratedLine = -2;

  i32 line = kUnknownLine;
  u32 column = 0;
};

// Where a walk through moves ended, and how that instruction's value is read.
struct TracedValue {
  SCInst* def;
  Swizzle swizzle;
  bool abs = false;
  bool neg = false;
};

// The numbers from `first` to `last`, for range-for.
struct OperandIndices {
  struct Iterator {
    u32 k;
    u32 operator*() const { return k; }
    void operator++() { ++k; }
    bool operator==(const Iterator&) const = default;
  };

  u32 first;
  u32 last;
  Iterator begin() const { return {first}; }
  Iterator end() const { return {std::max(first, last + 1)}; }
};

// Where the fetch groups of generations 5 and 6 start and end, and how the instruction that closes one does it.
struct SCFetchGroupMarks {
  bool start = false;
  bool end = false;
  bool tail = false;   // A memory store that ends its group.
  bool index = false;  // Closes a group through its parameter index.
  bool side = false;
  bool exempt = false;  // Never closes a group.

  friend constexpr bool operator==(const SCFetchGroupMarks&, const SCFetchGroupMarks&) = default;
};

class SCInst : public SCListNode<SCInst> {
 public:
  // Use SCCreateInst.
  SCInst(SCShaderUnit& unit, IrOp op);
  SCInst(const SCInst&) = delete;
  SCInst& operator=(const SCInst&) = delete;

  SCShaderUnit& Unit() const { return *unit_; }
  SCBlock* Block() const { return block_; }  // Null until it is linked; removal leaves it.
  u32 Id() const { return id_; }             // Dense, in the order of creation.

  // ---- Opcode and flags

  IrOp Opcode() const { return opcode_; }
  const SCOpcodeInfo& Info() const { return *info_; }  // The compile's descriptor of the opcode.
  template <typename... Ops>
  bool Is(Ops... ops) const {
    return ((opcode_ == ops) || ...);
  }
  bool Has(OpTrait trait) const { return Info().Has(trait); }
  bool Has(TargetOpFlag flag) const { return TargetInfoOf(opcode_).Has(flag); }
  bool Has(InstFlag flag) const { return flags.Has(flag); }
  void Set(Flags<InstFlag> which, bool on = true) { flags.Set(which, on); }
  void Clear(Flags<InstFlag> which) { flags.Clear(which); }
  OpCategory GetEffectiveCategory() const {
    const OpCategory category = Info().category;
    if (category == OpCategory::PerChannel && HasScalarLayout()) return OpCategory::Scalar;
    return category == OpCategory::Derivative ? OpCategory::Image : category;
  }

  // Leaves the operands alone.
  void SetOpcode(IrOp op);
  // Adds or resets fixed sources; the others, and the extra source, stay behind them.
  void ChangeOpcode(IrOp op);
  // Drops every source beyond the new opcode's fixed ones.
  void SetOpcodeTrimSrcs(IrOp op);

  // ---- Operands. These do no def-use bookkeeping.

  // The sources that the opcode prescribes; `numSrcs` counts all of them.
  u32 GetNumFixedSrcs() const {
    return Has(OpTrait::VariableSrcs) || IsUavAccess() ? CountFixedSrcsInFull() : Info().numSrcs;
  }
  u32 GetNumSrcsBeforeExtra() const { return numSrcs - HasExtraSrc(); }
  bool HasSurplusSrcs() const { return GetNumSrcsBeforeExtra() > GetNumFixedSrcs(); }
  bool HasExtraSrc() const { return Has(InstFlag::HasExtraSrc); }
  OperandIndices Srcs() const { return {1, numSrcs}; }
  OperandIndices FixedSrcs() const { return {1, GetNumFixedSrcs()}; }

  // An operand that was never written reads as unset. Writing one makes room for it, but does not raise `numSrcs`.
  const SCInstOperand& Operand(u32 k) const { return k < capacity_ ? operands_[k] : kUnsetOperand; }
  SCInstOperand& Operand(u32 k) {
    if (k >= capacity_) GrowOperands(k + 1);
    return operands_[k];
  }
  const SCInstOperand& Dst() const { return operands_[0]; }
  SCInstOperand& Dst() { return operands_[0]; }
  RegType DstType() const { return Dst().regType; }
  SCIlSymbol* GetDstSymbol() const { return Dst().symbol; }
  ChannelSet WrittenChannels() const { return mask.Written(); }

  SCIlSymbol* GetOperandSymbol(u32 k) const { return Operand(k).symbol; }
  Swizzle GetSwizzle(u32 k) const { return Operand(k).swizzle; }
  SCInst* GetSrcDef(u32 k) const { return Operand(k).def; }
  // True also for an instruction without sources.
  bool AllSrcsHaveDefs() const {
    for (const u32 k : Srcs()) {
      if (!GetSrcDef(k)) return false;
    }
    return true;
  }
  // Every source reads one definition, which GetSrcDef(1) gives; true also for an instruction without sources.
  bool AllSrcsSameDef() const;
  SCInst* GetLastSrcDef() const { return GetSrcDef(numSrcs); }
  SCInst* GetExtraSrcDef() const { return HasExtraSrc() ? GetLastSrcDef() : nullptr; }
  bool GetSrcNeg(u32 k) const { return Operand(k).neg && !Is(IrOp::Phi); }
  bool GetSrcAbs(u32 k) const { return Operand(k).abs && !Is(IrOp::Phi); }
  bool HasSrcModifier(u32 k) const { return GetSrcNeg(k) || GetSrcAbs(k); }
  bool IsSourceFromPrevious(u32 k) const { return Operand(k).readsPreviousResult; }

  // The type that the operand's definition writes, or without one the operand's own.
  RegType GetSrcType(u32 k) const { return GetSrcDef(k) ? GetSrcDef(k)->DstType() : Operand(k).regType; }
  bool IsSrcConstantKind(u32 k) const { return InfoOf(GetSrcType(k)).Has(RegTypeFlag::Constant); }
  bool IsSrcFixedKind(u32 k) const { return InfoOf(GetSrcType(k)).Has(RegTypeFlag::Fixed); }
  RegIndexing GetOperandIndexing(u32 k) const;
  u32 GetOperandIndexBase(u32 k) const;

  void SetOperandSymbol(u32 k, SCIlSymbol* symbol);
  void SetOperandReg(u32 k, RegType type, i32 number);
  void SetOperandDef(u32 k, SCInst* def) { Operand(k).def = def; }
  void SetSwizzle(u32 k, Swizzle swizzle) { Operand(k).swizzle = swizzle; }
  void SetDst(SCIlSymbol* symbol, ChannelMask written = {});
  void SetSrc(u32 k, SCIlSymbol* symbol, Swizzle swizzle = {});
  // The destination of a value in SSA form: a temporary with the instruction's own id.
  void SetDstToOwnTemp() { SetOperandReg(0, RegType::Temp, i32(id_)); }
  // Binds the destination to a hardware register, and makes the instruction a root.
  void SetDstReg(RegType type, i32 number);

  void SetOperandFrom(u32 k, SCInstOperand operand) { Operand(k) = operand; }
  // From destination to destination, the mask comes along.
  void CopyOperand(u32 k, const SCInst* from, u32 j);
  void SwapOperands(u32 i, u32 j);
  void RemoveOperand(u32 k);

  // Adds a last source. The destination's own symbol, beyond the fixed sources, becomes the extra source.
  void AppendSrc(SCIlSymbol* symbol);
  // Adds a source before the extra one. Does nothing to a phi.
  void AppendSrcSymbol(SCIlSymbol* symbol);
  // Sets source k if the target lets it take this form.
  bool TrySetSrc(u32 k, SCInst* def, bool abs, bool neg, Swizzle swizzle);

  // ---- Uses. While the unit keeps def-use lists, these keep `users` and the use counts in step.

  u32 GetUseCount() const;
  bool HasUses() const { return GetUseCount() != 0; }
  void CountUse();
  void UncountUse() { --useCount_; }
  void SetUseCount(u32 count);

  void SetSrcDef(u32 k, SCInst* def);
  // Points source k at the first live value behind `def`. A removed instruction stands for its first source's
  // definition when the two write one register, and otherwise for its second source's.
  void SetSrcDefSkippingDead(u32 k, SCInst* def);
  // Counts the use even if the unit keeps no lists.
  void SetSrcDefCounted(u32 k, SCInst* def);
  // These two work in either form.
  void SetSrc1Def(SCInst* def);
  void SetSrcRegister(u32 k, RegType type, i32 number);

  // Takes away the use that source k makes, of its definition or its symbol, before the operand is rewritten.
  void ReleaseOperand(u32 k);
  // Disconnects source k, and deletes its definition if that was the last use.
  void ReleaseSrc(u32 k);
  // Disconnects the operand and unsets all but its swizzle.
  void ResetOperand(u32 k);
  void AddSrcUses();
  void DropSrcUses();
  void RemoveFromSrcUsers();

  // The new source's index; 0 for a phi, which stays as it is.
  u32 InsertSrcBeforeExtra(SCInst* def);
  // Replaces the definition of the extra source, or adds one that reads no channel.
  void AddExtraSrc(SCInst* def);
  void RestoreExtraSrc(SCInstOperand saved);
  void RemoveExtraSrc();
  // Removes the first source between the fixed ones and the extra one that `def` defines. Its index, or 0.
  u32 RemoveSurplusSrc(const SCInst* def);
  void TrimSurplusSrcs();

  // ---- Literal sources. Position c of the source sees component c; unused positions stay unused.

  void SetSrcLiteral(u32 k, const LiteralVector& components);
  void SetSrcLiteral(u32 k, LiteralComponent component) { SetSrcLiteral(k, Splat(component)); }
  void SetSrcLiteralF32(u32 k, float x, float y, float z, float w);
  void SetSrcLiteralInt(u32 k, u32 x, u32 y, u32 z, u32 w);

  bool IsLiteral() const { return Is(IrOp::Literal) && DstType() != RegType::SpillSlot; }
  bool IsDeclChannelSet(u32 channel) const { return IsLiteral() && Literal().defined.Has(channel); }

  // What the modifiers of source k make of the bits at a position, for floats of `width` bytes.
  u32 ApplySrcModifiers(u32 k, u32 position, u32 bits, u32 width) const;
  // The one value, modifiers applied, that source k has at all of these positions.
  std::optional<LiteralComponent> GetSrcLiteral(u32 k, ChannelSet positions) const;
  // The value at each of them. The modifiers act on the sign of values of `width` bytes (2, 4 or 8); with `broadcast`,
  // every position reads what the first used one does.
  std::optional<ConstantVector> GetSrcLiteralValues(u32 k, ChannelSet positions, u32 width = 4,
                                                    bool broadcast = false) const;
  // These two ignore the modifiers.
  bool SrcLiteralEquals(u32 k, ChannelSet positions, const ConstantVector& expected) const;
  bool Src1IsNonNegativeFloatLiteral() const;
  // Looks through moves.
  bool IsSrcZeroLiteral(u32 k) const;

  // Evaluates one channel. If the next instruction reads the carry or borrow, it becomes a move of that constant.
  std::optional<u32> FoldWithCarry(u32 a, u32 b = 0, u32 c = 0);

  // ---- Copying and removal

  // Everything but the identity: id, place, users, use count and membership of the root set.
  void CopyFrom(const SCInst* other);
  // An unlinked copy, which is not yet a user of its sources.
  SCInst* Clone() const;
  // Outside the entry block, an instruction without a source line takes the line of `next`, which it stands before.
  void TakeSourcePositionOf(const SCInst& next);
  // Takes over the computation of `other`, which is removed unless it is a root.
  void ReplaceContentsWith(SCInst* other);
  // Unless `keepOthers`, the definitions of the other sources lose a use and are deleted if that was their last.
  void ReduceToMoveOfSrc(u32 k, bool keepOthers = false);

  // Unlinks the instruction, which leaves its sources' user lists. The one before it is returned.
  SCInst* Remove(bool dropUses = true);
  // Removes the instruction unless it has uses or is a root. What only it used is not deleted in turn.
  bool DeleteIfUnused();

  // ---- Queries

  bool IsLive() const { return Has(InstFlag::Live); }
  bool IsPhi() const { return Is(IrOp::Phi); }
  bool IsMarker() const { return Is(IrOp::BlockBegin, IrOp::BlockEnd); }
  bool IsOutputWrite() const { return Has(OpTrait::Export) || Is(IrOp::RingWrite); }
  bool EmitsVertex() const { return Is(IrOp::Emit, IrOp::EmitThenCut); }
  bool IsUavAccess() const { return Has(OpTrait::UavWrite) || Is(IrOp::UavLoad, IrOp::Op389); }
  // A precise instruction keeps its exact result whatever the shader as a whole allows.
  bool RequiresExactFloat() const;
  // A load from an array in memory; a constant load reads a memory too, but not as one.
  bool IsPlainMemoryLoad() const { return Has(OpTrait::MemoryLoad) && !Is(IrOp::LoadConstant); }
  // A memory access names its memory and its address apart, whatever the target's table says.
  bool IsCommutative() const { return Has(TargetOpFlag::Commutative) && !Is(IrOp::LoadArray, IrOp::StoreArray); }
  bool HasScalarLayout() const { return Has(TargetOpFlag::ScalarLayout); }
  // Whether equal sources give an equal value, channel by channel.
  bool IsPurePerChannel() const { return Has(TargetOpFlag::Pure) && !Has(TargetOpFlag::Reduction); }
  // Belongs to the declarations at the head of the entry block.
  bool IsDeclarationLike() const;
  // A pixel input that the hardware interpolates from a parameter.
  bool IsSpecialDecl() const;
  bool HasDoubleResult() const;

  // The destination is an ordinary value.
  bool IsFlaggedTypeDst() const {
    return Has(InstFlag::DstIsSymbol) && InfoOf(DstType()).Has(RegTypeFlag::Value) &&
           !flags.HasAny(InstFlag::PinnedDst | InstFlag::NoRegister) && !Has(OpTrait::WritesAllChannels);
  }
  // An ordinary value whose register is still to be chosen: the above, and no hardware register named yet.
  bool HasVirtualTempDst() const { return IsFlaggedTypeDst() && !Has(InstFlag::TargetDstReg); }
  // Every written channel reads the same selector of each source as the first written channel does, so that the
  // channels compute one value. True where nothing is written or read.
  bool ReadsOneComponentPerSource() const;
  bool IsSharedRegDst() const;
  bool IsIndexRegDst() const;
  // A move into the output that the index load of source 2 chooses.
  bool IsIndexedOutputWrite() const { return Has(OpTrait::MoveLike) && DstType() == RegType::OutputIndexed; }
  // The destination stands for the state of a memory.
  bool IsSpecialTypeDst() const;
  bool HasSpecialDstChannel() const;
  bool WritesSingleChannel() const { return mask.SingleChannel() >= 0; }
  // A clamp, an output scale or a result mode.
  bool HasExtraState() const { return Has(InstFlag::Clamp) || outputScale != 0 || modes != ResultModes(); }
  bool IsSrcUnmodified(u32 k) const { return !HasExtraState() && !HasSrcModifier(k); }
  bool ReadsIndexedOutput() const;
  bool ReadsOwnSharedReg() const;
  u32 FindSrcFromLdsQueue() const;  // 0 if there is none.

  // No modifiers on the sources or the result, whatever the opcode.
  bool IsPlainMove() const;
  bool IsPlainMoveIdentitySwizzle() const;
  bool IsForwardableMove() const;
  bool IsForwardableIdentityMove() const;

  Condition GetCompareCondition() const;
  bool EvaluateCompare(u32 a, u32 b) const { return sc::EvaluateCompare(GetCompareCondition(), a, b); }

  // Walks the block, or the dominator tree.
  bool Dominates(const SCInst* other) const;

  // Follows moves that write all the channels read, while their modifiers can be carried along.
  TracedValue TraceMoveChain(Swizzle swizzle, bool trackModifiers);
  // The same, after skipping partial writes that supply none of the channels.
  TracedValue FindChannelSource(Swizzle swizzle, bool trackModifiers);
  // In a chain of partial writes by logarithms, the one of just this channel.
  SCInst* FindLogarithmOfChannel(u32 channel);

  // Whether the integer in this channel of the result always fits in so many bits.
  bool ChannelFitsSigned(u32 channel, u32 bits) const;
  bool ChannelFitsUnsigned(u32 channel, u32 bits) const;

  // ---- Channel usage

  // The positions at which source k is read if only `wanted` is computed.
  ChannelSet GetSrcChannelUsage(u32 k, ChannelMask wanted) const;
  ChannelSet GetSrcChannelUsage(u32 k) const { return GetSrcChannelUsage(k, mask); }
  // The channels of source k's value that those positions select.
  ChannelSet GetSrcRegChannelsRead(u32 k, ChannelSet keep = kAllChannels) const;
  void TrimSrcSwizzle(u32 k);
  void ClearSwizzlesOfUnwrittenChannels();
  // Stops writing the channels that compute what an earlier channel does.
  void RemoveDuplicateChannels();
  bool SrcReadsOnlyDefinedChannels(u32 k) const;
  bool SrcReadsNoDefinedChannel(u32 k) const;
  bool SrcUsesOnlyDefinedChannels(u32 k, const SCInst* def) const;
  bool WriteMasksConflict(const SCInst* other) const;

  // ---- Resources

  // The operands that choose them, or -1.
  i32 GetResourceSrcIndex() const;
  i32 GetSamplerSrcIndex() const;
  // The instruction and the source that give the value of source k: where k reads an index register, that register's
  // load is looked through, and the address register's before it, to the value that was loaded.
  std::pair<const SCInst*, u32> FindIndexValueSrc(u32 k) const;
  // A descriptor's declaration names its index (A), the table that holds it (B) and a third source (C); -1 elsewhere.
  i32 GetExtraSrcIndexA() const { return Is(IrOp::DescriptorDecl) ? 1 : -1; }
  i32 GetExtraSrcIndexB() const { return Is(IrOp::DescriptorDecl) ? 2 : -1; }
  i32 GetExtraSrcIndexC() const { return Is(IrOp::DescriptorDecl) ? 3 : -1; }
  bool UsesSampler() const;
  SCInst* GetAddressSrcDef() const { return GetSrcDef(Is(IrOp::GdsWrite) ? 2 : 3); }
  // Whether the instruction names a resource or a memory besides its operands.
  bool HasResourceTail() const;

  // The number of the resource, of whichever kind, or -1.
  i32 GetResourceNumber() const;
  // The number of the unordered-access view; -1 if the resource is none.
  i32 GetResourceSlot() const;
  void SetResourceSlot(i32 uav);
  // The count that the unit records for the view that a view access names; a view that the unit does not describe
  // has none.
  u32 GetResourceCount() const;
  // Whether a UAV access carries the description of its resource, in place of the unit's record.
  bool HasInlineResource() const { return Uav().isIndexed && !Has(InstFlag::DescriptorInOperand); }
  UavDescription GetUavDescription() const;
  ResourceDimension GetResourceDimension() const;
  // The address channels of a UAV access.
  ChannelSet GetResourceCoordMask() const;

  // These reach the field in whichever payload the opcode has, and do nothing if it has none.
  bool ReturnsStatus() const;
  void SetReturnsStatus(bool on);
  bool HasHalfData() const;
  void SetHalfData(bool on);
  // Fetch-like instructions keep a result swizzle: result channel c is channel r[c] of what they fetch.
  bool HasResultSwizzle() const;
  Swizzle GetResultSwizzle() const;
  void SetResultSwizzle(Swizzle swizzle);

  // ---- Payload

#define QOR_PAYLOAD_VIEW(Name)                                                        \
  static_assert(sizeof(Name##Payload) <= sizeof(PayloadBytes));                       \
  Name##Payload& Name() { return *reinterpret_cast<Name##Payload*>(payload.data()); } \
  const Name##Payload& Name() const { return const_cast<SCInst*>(this)->Name(); }
  QOR_PAYLOAD_VIEW(Branch)
  QOR_PAYLOAD_VIEW(Return)
  QOR_PAYLOAD_VIEW(Literal)
  QOR_PAYLOAD_VIEW(Flag)
  QOR_PAYLOAD_VIEW(ConstantCache)
  QOR_PAYLOAD_VIEW(AccessWindow)
  QOR_PAYLOAD_VIEW(Io)
  QOR_PAYLOAD_VIEW(Image)
  QOR_PAYLOAD_VIEW(Buffer)
  QOR_PAYLOAD_VIEW(Uav)
  QOR_PAYLOAD_VIEW(Memory)
  QOR_PAYLOAD_VIEW(Share)
  QOR_PAYLOAD_VIEW(Gds)
  QOR_PAYLOAD_VIEW(Gws)
  QOR_PAYLOAD_VIEW(Fence)
  QOR_PAYLOAD_VIEW(Phi)
  QOR_PAYLOAD_VIEW(SymbolDef)
  QOR_PAYLOAD_VIEW(ConstantData)
  QOR_PAYLOAD_VIEW(SystemInput)
  QOR_PAYLOAD_VIEW(RegisterInput)
  QOR_PAYLOAD_VIEW(SecondaryResult)
  QOR_PAYLOAD_VIEW(Interp)
  QOR_PAYLOAD_VIEW(Collector)
  QOR_PAYLOAD_VIEW(Descriptor)
  QOR_PAYLOAD_VIEW(ReceiveLane)
#undef QOR_PAYLOAD_VIEW

  Flags<InstFlag> flags = InstFlag::Live;
  u32 numSrcs = 0;
  ChannelMask mask;  // Of the destination.
  // The channels of the result that its readers take, where the group reshaping is to keep pieces out of them
  // besides the written ones: a source copy's, whose pair form writes z and w for readers of x and y.
  ChannelSet usedChannels;
  SCFetchGroupMarks fetchGroup;
  i8 outputScale = 0;  // The result is multiplied by 2 to this power, before the clamp.
  ResultModes modes;
  u32 indexBase = 0;       // Of an indexed access: the register that index 0 reaches.
  i32 memoryLocation = 0;  // Of an access to an array or LDS, or a phi of one: the value number of the address.
  SourcePosition position;
  u32 issueOrder = 0;  // Set by the earlier generations' code generators, which track live ranges over it.
  alignas(8) PayloadBytes payload{};

  SCInstList users;  // One entry for each reading operand, while the unit keeps def-use lists.

  // The earlier generations' spilling: the scratch slot of a spilled writer, and of a store the one it fills.
  SCInst* scratchSlot = nullptr;

  // Scratch of the passes.
  u32 passStamp = 0;
  // The earlier generations' code generator: how the instruction is predicated (SCPredication).
  u8 predication = 0;
  // With OwnCondition: the condition of the result against zero that the instruction sets the predicate by.
  Condition predicateCondition = Condition::FEq;

 private:
  friend class SCBlock;
  friend class SCShaderUnit;

  static constexpr u32 kNumInlineOperands = 4;
  static const SCInstOperand kUnsetOperand;

  // GetNumFixedSrcs where the opcode alone does not tell: a variable number of sources, or a view access, which may
  // take its resource as one more.
  u32 CountFixedSrcsInFull() const;
  u32 LayoutSrcCount() const;
  void BindDescriptor();
  void AdjustDescriptor();
  void InitOperands();
  void InitPayload();
  void GrowOperands(u32 count);
  void MoveOperands(u32 from, u32 to, u32 count);
  void LeaveUsersOf(u32 k);
  void ReleaseReturnedValue();

  IrOp opcode_;
  const SCOpcodeInfo* info_ = nullptr;
  bool inRootSet_ = false;
  u32 id_;
  i32 useCount_ = 0;  // Above the unit's use epoch.
  u32 capacity_ = kNumInlineOperands;
  SCInstOperand* operands_ = inlineOperands_;
  SCShaderUnit* unit_;
  SCBlock* block_ = nullptr;
  SCInstOperand inlineOperands_[kNumInlineOperands];
};

struct DstRef {
  DstRef(SCIlSymbol* symbol, ChannelMask mask = {}) : symbol(symbol), mask(mask) {}

  SCIlSymbol* symbol;
  ChannelMask mask;
};

// A symbol read through a swizzle, or a literal in all four channels.
struct SrcRef {
  SrcRef(SCIlSymbol* symbol, Swizzle swizzle = {}) : symbol(symbol), swizzle(swizzle) {}
  SrcRef(LiteralComponent literal) : literal(literal) {}

  SCIlSymbol* symbol = nullptr;
  Swizzle swizzle;
  LiteralComponent literal;
};

// A new, unlinked instruction with the operands of the opcode's layout.
SCInst* SCCreateInst(SCShaderUnit& unit, IrOp op);

// SCCreateInst(unit, IrOp::IAdd, {sum, kChannelsX}, {{index, kYYYY}, IntLiteral(4)})
// The source count stays the one of the opcode's layout; a caller that gives more sources counts them itself.
SCInst* SCCreateInst(SCShaderUnit& unit, IrOp op, DstRef dst, std::initializer_list<SrcRef> srcs);

// Whether `inst` may be folded into `receiver` without a change of float behaviour.
bool CanFoldFloatInsts(const SCInst* inst, const SCInst* receiver);

// The output scale that multiplies by `factor`, from 1/8 to 8; 0 if there is none.
i32 ScaleFactorToShift(float factor);

}  // namespace qor::sc
