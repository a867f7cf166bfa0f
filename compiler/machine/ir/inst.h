// The instruction of the machine IR: an opcode with destinations, source slots and a place in a block.
#pragma once

#include <bit>
#include <span>

#include "compiler/core/intrusive_list.h"
#include "compiler/machine/ir/attributes.h"
#include "compiler/machine/ir/opcodes.h"
#include "compiler/machine/ir/operand.h"

namespace qor::sc {

class SCMachineInstControl;
class SCMachineInstValu;
class SCMachineInstVisitor;
struct SCMatchWildcards;
struct SCStackObject;

// The opcode decides which class of inst_classes.h an instruction is an object of. Queries answer from the opcode
// table, so nothing here is virtual.
class SCMachineInst : public SCListNode<SCMachineInst> {
 public:
  // A new instruction has no operands and is in no block. Null for ScOpUnknown.
  static SCMachineInst* CreateByOpcode(SCCompiler& compiler, MachineOp opcode);
  static SCMachineInst* CreateInArena(SCArena& arena, MachineOp opcode);
  static SCMachineInst* CreateWithId(SCArena& arena, MachineOp opcode, u32 id);

  // The copies are in no block, and are not kept. They live in this instruction's arena unless another is given.
  SCMachineInst* CreateEmptyCopy(SCArena* arena = nullptr) const;   // Flags and class fields, but no operands.
  SCMachineInst* Clone(SCArena* arena = nullptr) const;             // Writes the same registers.
  SCMachineInst* CloneWithNewRegs(SCArena* arena = nullptr) const;  // Writes new virtual registers.

  SCArena& Arena() const { return srcs_.Arena(); }
  SCCompiler& Compiler() const { return Arena().Owner(); }
  u32 Id() const { return id_; }
  MachineOp Opcode() const { return opcode_; }
  const SCMachineOpcodeInfo& Info() const { return InfoOf(opcode_); }
  MachineClass Class() const { return class_; }
  bool Is(std::same_as<MachineOp> auto... opcodes) const { return ((opcode_ == opcodes) || ...); }
  bool Has(MachineInstFlag flag) const { return flags.Has(flag); }

  // The class of the new opcode must have the same fields as the old one.
  void SetOpcode(MachineOp opcode);

  // As gives null for an instruction of another class; Cast asserts.
  template <typename T>
  T* As() {
    return T::Covers(class_) ? static_cast<T*>(this) : nullptr;
  }
  template <typename T>
  const T* As() const {
    return T::Covers(class_) ? static_cast<const T*>(this) : nullptr;
  }
  template <typename T>
  T& Cast() {
    assert(T::Covers(class_));
    return static_cast<T&>(*this);
  }
  template <typename T>
  const T& Cast() const {
    assert(T::Covers(class_));
    return static_cast<const T&>(*this);
  }
  inline SCMachineInstValu* AsValu();
  inline const SCMachineInstValu* AsValu() const;
  inline SCMachineInstControl* AsControl();

  void Accept(SCMachineInstVisitor& visitor);

  // --- Place. Next() and Prev() stay inside the block; Unlink() takes the instruction out of it. ---

  // The block that the instruction is in, or was in last.
  SCMachineBlock* Block() const { return block_; }

  // Looks back into earlier blocks of the layout, as far as the header of a region.
  SCMachineInst* GetPrevNonPhi() const;

  // Dead-code elimination starts from the kept instructions: every store, export, atomic and branch must be one.
  bool IsKept() const { return kept_; }
  void SetKept(bool kept = true) { kept_ = kept; }

  // --- Destinations. An entry may be null. ---

  std::span<SCMachineOperand* const> Dsts() const {
    return moreDsts_ ? std::span<SCMachineOperand* const>(*moreDsts_) : std::span(&dst_, dst_ ? 1 : 0);
  }
  u32 GetNumDsts() const { return u32(Dsts().size()); }
  SCMachineOperand* GetDst(u32 index = 0) const { return index < GetNumDsts() ? Dsts()[index] : nullptr; }
  OperandKind GetDstKind(u32 index = 0) const { return GetDst(index) ? GetDst(index)->kind : OperandKind::None; }
  // With a single destination every index names that one.
  i32 GetDstRegister(u32 index = 0) const;

  // Refills the operand that is already there, so that its readers follow.
  SCMachineOperand* SetDst(u32 index, OperandKind kind, i32 reg, u32 size);
  SCMachineOperand* SetDstDefaultSize(u32 index, OperandKind kind, i32 reg);

  // The same with the next unused register of a virtual kind. Size 0 is the size that the opcode prescribes.
  SCMachineOperand* SetNewDst(u32 index, OperandKind kind, u32 size = 0);

  // Takes the operand, and with it its readers, from the instruction that defines it.
  void SetDstOperand(u32 index, SCMachineOperand* operand);
  void SetDstSymbol(u32 index, SCIlSymbol* symbol);

  // Drops the destinations from `count` on.
  void TruncateDsts(u32 count);

  // --- Sources. Writing a slot past the end adds it and those before it; reading one gives an empty slot. ---

  std::span<SCMachineSrcSlot> Srcs() { return srcs_; }
  std::span<const SCMachineSrcSlot> Srcs() const { return srcs_; }
  u32 GetNumSrcSlots() const { return srcs_.size(); }
  SCMachineSrcSlot GetSrcSlot(u32 index) const { return index < srcs_.size() ? srcs_[index] : SCMachineSrcSlot{}; }
  SCMachineSrcSlot& MutableSrcSlot(u32 index) { return srcs_.At(index); }
  SCMachineOperand* GetSrc(u32 index) const { return GetSrcSlot(index).operand; }
  OperandKind GetSrcKind(u32 index) const { return GetSrc(index) ? GetSrc(index)->kind : OperandKind::None; }
  SCMachineInst* GetSrcDef(u32 index) const { return GetSrc(index) ? GetSrc(index)->def : nullptr; }
  bool IsSrcVgpr(u32 index) const { return GetSrc(index) && GetSrc(index)->IsVgpr(); }
  bool IsSrcSgpr(u32 index) const { return GetSrc(index) && GetSrc(index)->IsSgpr(); }
  bool IsSrcImmediate(u32 index) const { return GetSrcKind(index) == OperandKind::Immediate; }

  // The slot reads the whole operand. SetSrc gives the slot its own copy of an immediate or a block reference.
  void SetSrc(u32 index, SCMachineOperand* operand);
  void SetSrcShared(u32 index, SCMachineOperand* operand);
  void AppendSrc(SCMachineOperand* operand) { SetSrc(GetNumSrcSlots(), operand); }

  // A part of an immediate becomes a new four-byte immediate.
  void SetSrcPart(u32 index, SCMachineOperand* operand, u32 offset, u32 size,
                  SrcExtension extension = SrcExtension::None);

  // Between vector-ALU instructions the source's modifiers come along.
  void CopySrcFrom(u32 index, u32 otherIndex, const SCMachineInst* other);

  // The slot keeps its offset, size and modifiers.
  void ReplaceSrcOperand(u32 index, SCMachineOperand* operand);

  void SetSrcImm16(u32 index, u16 value) { SetSrcImmediate(index, value, 2); }
  void SetSrcImm32(u32 index, u32 value) { SetSrcImmediate(index, value, 4); }
  void SetSrcImm64(u32 index, u64 value) { SetSrcImmediate(index, value, 8); }
  void SetSrcImmF32(u32 index, float value) { SetSrcImm32(index, std::bit_cast<u32>(value)); }
  void SetSrcImmF64(u32 index, double value) { SetSrcImm64(index, std::bit_cast<u64>(value)); }
  void SetSrcImmediate(u32 index, u64 value, u32 size);
  void SetSrcBlock(u32 index, SCMachineBlock* block);
  void SetSrcFunction(u32 index, SCFunctionInterface* function);
  void SetSrcStackObject(u32 index, const SCStackObject* object);
  void SetSrcSymbol(u32 index, SCIlSymbol* symbol);

  // Applies the sub-dword select and the sign modifiers of a vector-ALU source to its immediate, and clears them. True
  // if there were any to apply.
  bool FoldImmediateSourceModifiers(u32 index);

  // The later sources move down, with their modifiers.
  void RemoveSrc(u32 index);

  // Null unless the operand is of the kind StackObject.
  SCStackObject* GetDstStackObject(u32 index) const;
  SCStackObject* GetSrcStackObject(u32 index) const;

  // --- What the opcode prescribes. ---

  // The sources that every instruction of the opcode has. Tokens, masks and preserved values follow them.
  u32 GetNumFixedSrcs() const;
  u32 GetSrcSize(u32 index) const;  // 0: none prescribed.
  u32 GetDstSize(u32 index = 0) const;
  bool IsSrcLaneMask(u32 index) const;
  bool IsDstLaneMask() const;
  bool IsDstF64() const { return Info().dstType == DataType::Float && Info().dstSize == 8; }
  bool IsDstI64() const;
  u32 GetCost() const;
  SCCompareCond GetCondition() const;  // False for what compares nothing.
  void SetCondition(SCCompareCond condition);

  // Positions of particular operands, -1 where there is none.
  i32 GetLaneMaskDstIndex() const {
    return IsValu() && Info().Has(MachineOpTrait::ImplicitMaskDst) && GetNumDsts() == 2 ? 1 : -1;
  }
  i32 GetResourceSrcIndex() const;
  i32 GetSamplerSrcIndex() const;
  i32 GetResourceBaseSrcIndex() const;  // The table that an indirect descriptor is loaded from.
  i32 GetSamplerBaseSrcIndex() const;

  // With `force`, a narrow source of a narrow opcode counts as extended even when it starts its register.
  SrcExtension ClassifySrcWidth(u32 index, bool force = false) const;
  bool SrcNeedsLiteral(u32 index) const;
  bool HasHalfFloatResult() const;
  bool WritesExec() const { return moreDsts_ ? AnyDstWritesExec() : dst_ && dst_->kind == OperandKind::Exec; }
  // Names EXEC as a source, or tests it or takes it in by its opcode (the save-exec forms, s_cbranch_execz).
  bool ReadsExec() const;
  bool WritesVcc() const;
  bool ReadsVcc() const;

  // --- Kinds of instruction. ---

  bool IsPseudo() const;
  bool IsVector() const { return IsValu() || IsDs() || IsVectorMemory() || IsExport(); }
  bool IsScalar() const;
  bool IsAlu() const { return IsValu() || IsSalu(); }
  bool IsValu() const { return class_ >= MachineClass::ValuCrossLane; }
  bool IsSalu() const { return InClasses(MachineClass::Sop1, MachineClass::Sopk); }
  bool IsShift() const;
  bool IsCompare() const { return class_ == MachineClass::Vopc || class_ == MachineClass::Sopc; }
  bool IsInterp() const { return class_ == MachineClass::Vintrp; }
  bool IsExport() const { return class_ == MachineClass::Export; }
  bool IsVop3Only() const;
  bool MayTakeLiteral() const { return class_ != MachineClass::Vmadak; }
  bool SupportsSubDwordSelect() const;
  bool IsCrossLane() const { return flags.HasAny(MachineInstFlag::MaskFromValue | MachineInstFlag::CrossLane); }

  bool IsMemory() const { return IsVectorMemory() || IsScalarMemory(); }  // Not the data shares.
  bool IsVectorMemory() const { return IsBuffer() || IsImage() || IsFlatForm(); }
  bool IsScalarMemory() const { return InClasses(MachineClass::SmemLoad, MachineClass::SmemStore); }
  bool IsDs() const { return InClasses(MachineClass::DsAtomic, MachineClass::DsWrite); }
  bool IsGws() const { return class_ == MachineClass::DsGws; }
  inline bool IsBuffer() const;
  bool IsImage() const { return InClasses(MachineClass::ImageAtomic, MachineClass::ImageStore); }
  bool IsGather() const { return class_ == MachineClass::ImageGather; }
  inline bool IsFlatForm() const;  // Flat, global or scratch.
  bool IsLoad() const {
    using enum MachineClass;
    return InClassSet<DsRead, BufferLoad, TbufferLoad, FlatLoad, GlobalLoad, ScratchLoad, ImageLoad, ImageSample,
                      ImageGather, SmemLoad>();
  }
  bool IsStore() const {
    using enum MachineClass;
    return InClassSet<DsWrite, BufferStore, TbufferStore, FlatStore, GlobalStore, ScratchStore, ImageStore,
                      SmemStore>();
  }
  bool IsAtomic() const {
    using enum MachineClass;
    return InClassSet<DsAtomic, DsGws, BufferAtomic, FlatAtomic, GlobalAtomic, ImageAtomic>();
  }
  bool IsBarrierFence() const;
  // The kind byte of a fence (1: the waves of the group also wait for each other); 0 for every other instruction.
  u8 GetFenceKind() const;
  bool IsKill() const { return Is(MachineOp::Killnz, MachineOp::Killz); }

  bool IsBranch() const;
  // A branch to a block of the function, structured or not, or a fence that makes the group's waves meet.
  bool IsControlTransfer() const;
  bool IsBlockBranch() const;  // Leads to a block of the same function.
  bool IsConditionalBranch() const { return class_ == MachineClass::SoppCondBranch; }
  bool IsVccBranch() const { return Info().Has(MachineOpTrait::TestsVcc); }
  bool IsEndProgram() const { return Is(MachineOp::SEndpgm); }
  bool IsPhi() const { return Is(MachineOp::Phi); }
  bool IsEntryPseudo() const {
    return Is(MachineOp::Phi, MachineOp::InitArgs, MachineOp::InitOpnd, MachineOp::InitRetAddr, MachineOp::SysInput);
  }
  bool IsTerminator() const { return IsBranch() || Is(MachineOp::RetValues, MachineOp::TermOpnd); }

  // A move of one whole operand into a destination of its size, which changes nothing of the value.
  bool IsPlainCopy() const;

  // --- Matching against the instructions of rewrite patterns. ---

  bool MatchesPattern(const SCMachineInst* pattern, const SCMatchWildcards& wildcards) const;
  // The instruction flags that must agree with a pattern's whatever the class: all that a twin of the pattern's
  // opcode is asked, for its class has none of the pattern's fields and it may write SCC besides.
  bool MatchesPatternFlags(const SCMachineInst* pattern, const SCMatchWildcards& wildcards) const;
  bool SrcModifiersMatch(u32 index, const SCMachineInst* other, u32 otherIndex,
                         const SCMatchWildcards& wildcards) const;
  // Of a vector instruction: it writes the whole of its result from byte 0, as wide as its first destination, and
  // extends no source. True of the other classes.
  bool HasPlainDst() const;
  // Of a pattern instruction: the scalar twin of its opcode may stand for it. A twin writes the whole of its result,
  // so the instruction must have a plain destination; where the pattern takes the twin whatever the width of the
  // result, writing a whole dword or more from byte 0 without extending a source will do.
  bool MatchesCounterpart(bool anyWidth) const;

  Flags<MachineInstFlag> flags;
  MachineOrigin origin;
  void* passData = nullptr;  // Belongs to the running pass. Copies do not take it.

  // For the factories.
  SCMachineInst(SCArena& arena, MachineOp opcode, u32 id)
      : id_(id), opcode_(opcode), class_(InfoOf(opcode).machineClass), srcs_(arena) {}
  SCMachineInst(const SCMachineInst&) = delete;

 protected:
  // Leaves the identity, the operands and the place alone: this is how a copy takes the flags and the class fields.
  SCMachineInst& operator=(const SCMachineInst& other) {
    flags = other.flags;
    return *this;
  }

 private:
  friend class SCMachineBlock;

  bool InClasses(MachineClass first, MachineClass last) const { return class_ >= first && class_ <= last; }
  // One test of a bit set, for the queries that every pass asks of every instruction.
  template <MachineClass... classes>
  bool InClassSet() const {
    static_assert(((u32(classes) < 64) && ...));
    constexpr u64 set = ((u64{1} << u32(classes)) | ...);
    return u32(class_) < 64 && (set >> u32(class_) & 1) != 0;
  }
  SrcExtension ClassifyNarrowSrcWidth(u32 index, bool force) const;
  bool AnyDstWritesExec() const;
  SCMachineOperand*& DstEntry(u32 index);
  SCMachineOperand* SetFreshSrc(u32 index, OperandKind kind, i32 reg, u32 size);

  u32 id_;
  MachineOp opcode_;
  MachineClass class_;
  bool kept_ = false;
  SCMachineBlock* block_ = nullptr;
  SCMachineOperand* dst_ = nullptr;
  SCArenaVector<SCMachineOperand*>* moreDsts_ = nullptr;  // All destinations, once there is more than one.
  SCArenaVector<SCMachineSrcSlot> srcs_;
};

// `size` bytes of the value from byte `offset` % 4, extended; with no extension, the value itself.
u32 ApplySubDwordSelect(u32 value, SrcExtension extension, u32 offset, u32 size);

// The next unused number of a virtual register kind.
i32 NewVirtualRegister(SCCompiler& compiler, OperandKind kind);

// Whether the operand is an immediate that the generation has no inline constant for.
bool NeedsLiteral(const SCMachineOperand& operand, const SCCompiler& compiler, bool isFloat);

}  // namespace qor::sc

#include "compiler/machine/ir/inst_classes.h"  // IWYU pragma: export
