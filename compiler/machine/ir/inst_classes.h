// The classes of machine instructions, one for each instruction format, and the fields that they add.
#pragma once

#include "compiler/machine/ir/inst.h"

namespace qor::sc {

// Base, narrowed to the classes First to Last for SCMachineInst::As.
template <typename Base, MachineClass First, MachineClass Last = First>
class MachineClassRange : public Base {
 public:
  using Base::Base;
  static constexpr bool Covers(MachineClass machineClass) { return machineClass >= First && machineClass <= Last; }
};

// --- Vector ALU ---

class SCMachineInstValu : public MachineClassRange<SCMachineInst, MachineClass::ValuCrossLane, MachineClass::Vopc> {
 public:
  static constexpr u32 kNumModifiedSrcs = 8;  // Later sources have no modifiers.

  SCMachineInstValu(SCArena& arena, MachineOp opcode, u32 id);

  bool GetSrcNeg(u32 index) const { return TestBit(negMask, index); }
  bool GetSrcAbs(u32 index) const { return TestBit(absMask, index); }
  bool GetSrcSext(u32 index) const { return TestBit(sextMask, index); }
  void SetSrcNeg(u32 index, bool on = true) { SetBit(negMask, index, on); }
  void SetSrcAbs(u32 index, bool on = true) { SetBit(absMask, index, on); }
  void SetSrcSext(u32 index, bool on = true) { SetBit(sextMask, index, on); }

  // Sets the source's sign-extension bit if the extension is Sign and the slot is narrower than the opcode expects.
  void UpdateSrcWidthMask(u32 index, SrcExtension extension);

  bool HasOutputModifiers() const { return clamp || omod != OutputModifier::None; }
  bool HasPartialDst() const { return dstWidth < 4; }

  // The source that supplies the bytes a partial destination leaves unwritten, or -1.
  i32 PreservedSrcIndex() const { return HasPartialDst() ? i32(GetNumFixedSrcs()) : -1; }

  // Writes only `width` bytes from `offset`, and takes the others from `preserved`.
  void SetPartialDst(u8 offset, u8 width, SCMachineSrcSlot preserved);

  // The output modifiers and all float modes.
  void CopyModesFrom(const SCMachineInstValu& other);

  bool SupportsOutputModifier() const;
  bool SupportsClamp() const;          // Natively, or by a rewrite.
  bool SupportsClampNatively() const;  // In the hardware.

  // Reasons why the one-word encoding will not do.
  bool NeedsVop3ForModifiers() const;
  bool NeedsVop3ForMaskOperand() const;
  bool NeedsVop3ForSrcOperand() const;
  bool NeedsVop3() const { return NeedsVop3ForModifiers() || NeedsVop3ForMaskOperand() || NeedsVop3ForSrcOperand(); }

  // Whether the instruction, with the sources it has, may be given a sub-dword form.
  bool SupportsSdwa() const;

  // The mode that the compile's options give a new instruction.
  static DenormMode ComputeFloatMode(MachineOp opcode, const SCCompiler& compiler);

  u8 dstOffset = 0;  // The bytes of the destination register that are written.
  u8 dstWidth = 4;
  DstUnused dstUnused = DstUnused::Preserve;  // Of a partial destination.
  bool clamp = false;
  bool precise = false;
  OutputModifier omod = OutputModifier::None;
  DenormMode denormMode;
  RoundMode roundMode = RoundMode::NearestEven;
  MinMaxMode minMaxMode = MinMaxMode::None;
  HalfResultMode halfResultMode = HalfResultMode::None;
  u8 negMask = 0;  // Bit i is for source i.
  u8 absMask = 0;
  u8 sextMask = 0;
  // Keeps the instruction out of the sub-dword forms, and its sources and result where they are.
  bool subDwordExcluded = false;

 private:
  static bool TestBit(u8 mask, u32 index) { return index < kNumModifiedSrcs && (mask >> index & 1); }
  static void SetBit(u8& mask, u32 index, bool on) {
    if (index < kNumModifiedSrcs) mask = u8((mask & ~(1u << index)) | u32{on} << index);
  }
};

// The mode of an instruction fused from two others; Unset if they cannot be fused.
DenormMode SCCombineDenormModes(DenormMode a, DenormMode b);

// --- Memory ---

// What buffer, flat and data-share accesses and fences have in common.
class SCMachineInstMemory : public SCMachineInst {
 public:
  using SCMachineInst::SCMachineInst;
  static constexpr bool Covers(MachineClass machineClass) {
    using enum MachineClass;
    return (machineClass >= DsAtomic && machineClass <= DsWrite) ||
           (machineClass >= FlatAtomic && machineClass <= GlobalStore) ||
           (machineClass >= ScratchLoad && machineClass <= BufferStore) || machineClass == BufferInvalidate ||
           machineClass == Fence;
  }

  // The immediate offset of the buffer and flat forms. Data-share accesses keep two offsets of their own and fences
  // none: for them a new offset has no effect and none is legal.
  void SetOffset(i32 offset);
  bool IsLegalOffset(i32 offset) const;
  // What the form flag marks: a buffer load that writes the data share, a data-share access that uses both of its
  // offsets, the group scope of a fence. The flat, global and scratch forms have none: asking fails the compile.
  bool GetFormFlag() const;

  MemoryScope scope = MemoryScope::None;
  MemoryOrdering ordering = MemoryOrdering::None;
  AtomicOp atomicOp = AtomicOp::None;
};

// Sources: the address, then the data.
class SCMachineInstDs : public MachineClassRange<SCMachineInstMemory, MachineClass::DsAtomic, MachineClass::DsWrite> {
 public:
  using MachineClassRange::MachineClassRange;

  bool HasTwoOffsets() const;
  u32 CountDataSrcs() const;

  bool gds = false;
  u32 offset0 = 0;  // In bytes when it is the only offset, else in elements.
  u32 offset1 = 0;
};

// The log2 of the bytes that an offset field of the instruction counts in; 0 for an instruction without offsets.
u32 GetDsOffsetScaleLog2(const SCMachineInst& inst);

// Sources: the address, the scalar offset, the data unless it is a load, the descriptor.
class SCMachineInstBuffer : public SCMachineInstMemory {
 public:
  static constexpr i32 kMaxOffset = 4095;

  using SCMachineInstMemory::SCMachineInstMemory;
  static constexpr bool Covers(MachineClass machineClass) {
    using enum MachineClass;
    return (machineClass >= TbufferLoad && machineClass <= BufferStore) || machineClass == BufferInvalidate;
  }

  static constexpr bool IsLegalOffset(i32 offset) { return offset >= 0 && offset <= kMaxOffset; }
  bool IsTyped() const { return Class() == MachineClass::TbufferLoad || Class() == MachineClass::TbufferStore; }

  bool glc = false;
  bool slc = false;
  // What the address holds: a record index, then a byte offset. A new access takes an index only; whoever makes one
  // gives it the form that its address has.
  bool idxen = true;
  bool offen = false;
  bool addr64 = false;
  bool tfe = false;
  bool scratchAccess = false;
  bool rangeCheck = false;
  u32 offset = 0;
  u32 stride = 0;  // In bytes.
};

class SCMachineInstTbuffer
    : public MachineClassRange<SCMachineInstBuffer, MachineClass::TbufferLoad, MachineClass::TbufferStore> {
 public:
  using MachineClassRange::MachineClassRange;

  BufferDataFormat dataFormat = BufferDataFormat::Natural;
  BufferNumberFormat numberFormat = BufferNumberFormat::Natural;
};

// The flat, global and scratch accesses. Sources: the address, an offset, the data unless it is a load.
class SCMachineInstFlatAddress : public SCMachineInstMemory {
 public:
  using SCMachineInstMemory::SCMachineInstMemory;
  static constexpr bool Covers(MachineClass machineClass) {
    using enum MachineClass;
    return (machineClass >= FlatAtomic && machineClass <= GlobalStore) || machineClass == ScratchLoad ||
           machineClass == ScratchStore;
  }

  bool IsLegalOffset(i32 offset) const;

  bool glc = false;
  bool slc = false;
  u32 offset = 0;
};

class SCMachineInstFlat
    : public MachineClassRange<SCMachineInstFlatAddress, MachineClass::FlatAtomic, MachineClass::FlatStore> {
 public:
  using MachineClassRange::MachineClassRange;

  bool tfe = false;
};

using SCMachineInstGlobal =
    MachineClassRange<SCMachineInstFlatAddress, MachineClass::GlobalAtomic, MachineClass::GlobalStore>;
using SCMachineInstScratch =
    MachineClassRange<SCMachineInstFlatAddress, MachineClass::ScratchLoad, MachineClass::ScratchStore>;

// Sources: the base or descriptor, the offset, a second offset, the data of a store.
using SCMachineInstSmem = MachineClassRange<SCMachineInst, MachineClass::SmemLoad, MachineClass::SmemStore>;

// Sources: the address, an unused slot, the data if there is any, the descriptor, the sampler if there is one.
class SCMachineInstImage
    : public MachineClassRange<SCMachineInst, MachineClass::ImageAtomic, MachineClass::ImageStore> {
 public:
  using MachineClassRange::MachineClassRange;

  bool IsArray() const {
    using enum ImageDim;
    return dim == Tex1DArray || dim == Tex2DArray || dim == Tex2DMultisampleArray || dim == CubeArray;
  }

  u8 channelMask = 0;  // Bit i: component i is read or written.
  ImageDim dim = ImageDim::Unknown;
  u8 borderColorKind = 0;  // One more than the border colour type to put into the sampler; 0 leaves it.
  AtomicOp atomicOp = AtomicOp::None;
  bool unorm = false;
  bool glc = false;
  bool slc = false;
  bool tfe = false;
  bool lwe = false;
  bool d16 = false;  // 16-bit data.
  bool a16 = false;  // 16-bit coordinates.
  bool withClamp = false;
  bool withBias = false;
  bool withOffset = false;
  bool withCompare = false;
  bool sampleInfoFlag = false;
};

// --- The classes that instructions are objects of, and add fields of their own ---

class SCMachineInstVopc : public MachineClassRange<SCMachineInstValu, MachineClass::Vopc> {
 public:
  using MachineClassRange::MachineClassRange;

  SCCompareCond condition = SCCompareCond::False;
};

class SCMachineInstVintrp : public MachineClassRange<SCMachineInstValu, MachineClass::Vintrp> {
 public:
  using MachineClassRange::MachineClassRange;

  u8 highHalf = 0;  // Bit i: element i of the result reads the upper half of the attribute.
};

// Sources: the value that other lanes read, the bank mask, the row mask, the control value, the second ALU source.
class SCMachineInstValuCrossLane : public MachineClassRange<SCMachineInstValu, MachineClass::ValuCrossLane> {
 public:
  using MachineClassRange::MachineClassRange;

  MachineOp innerOpcode = MachineOp::None;
  CrossLaneKind crossLaneKind = CrossLaneKind::QuadPermute;
  CrossLaneDirection crossLaneDirection = CrossLaneDirection::ShiftLeft;
  bool bounded = false;  // A lane without a source lane keeps its value; otherwise it reads 0.
};

// Sources: the value, the lane to read it from, the default value, a lane mask.
class SCMachineInstVreceivelane : public MachineClassRange<SCMachineInstValu, MachineClass::Vreceivelane> {
 public:
  using MachineClassRange::MachineClassRange;

  // A lane_active before this instruction, which tells for each lane whether the one it reads from is active.
  SCMachineInst* CreateLaneActive();

  // Source 3, or-ed with the lanes that read from an inactive one if `laneActive` is given.
  SCMachineSrcSlot CreateLaneMaskOrn2(SCMachineInst* laneActive);

  // Makes the result the default value in the lanes of `mask`, or without one in those that `laneActive` leaves out.
  void CreateCndmaskSelect(SCMachineInst* laneActive, SCMachineSrcSlot mask);

  // The mode that the middle IR gives the receive, kept as it comes. In mode 0 a lane that reads from an inactive one
  // takes the default value; every other mode reads the lane whatever its state.
  static constexpr u8 kChecksActiveLanes = 0;
  static constexpr u8 kReadsAnyLane = 1;
  bool ChecksActiveLanes() const { return mode == kChecksActiveLanes; }

  u8 mode = kChecksActiveLanes;
  bool hasDefaultSelect = false;  // The lanes that get the default value are chosen already.
};

class SCMachineInstSopc : public MachineClassRange<SCMachineInst, MachineClass::Sopc> {
 public:
  using MachineClassRange::MachineClassRange;

  SCCompareCond condition = SCCompareCond::False;
};

class SCMachineInstSopp : public MachineClassRange<SCMachineInst, MachineClass::Sopp> {
 public:
  using MachineClassRange::MachineClassRange;

  MessageKind message = MessageKind::None;
  u32 stream = 0;
};

class SCMachineInstSmemLoad : public MachineClassRange<SCMachineInstSmem, MachineClass::SmemLoad> {
 public:
  using MachineClassRange::MachineClassRange;

  bool fromBufferLoad = false;          // Replaces a vector load, whose descriptor may have a stride.
  bool constantDataDescriptor = false;  // Loads the descriptor of the shader's constant data.
};

class SCMachineInstDsAtomic : public MachineClassRange<SCMachineInstDs, MachineClass::DsAtomic> {
 public:
  using MachineClassRange::MachineClassRange;

  // A mark that the selector gives the quad swizzles of a derivative. It belongs to the instruction that was made so:
  // a copy starts without it.
  u8 extraByte = 0;
};

class SCMachineInstDsGws : public MachineClassRange<SCMachineInstDs, MachineClass::DsGws> {
 public:
  using MachineClassRange::MachineClassRange;

  u32 gwsOffset = 0;
};

class SCMachineInstBufferLoad : public MachineClassRange<SCMachineInstBuffer, MachineClass::BufferLoad> {
 public:
  using MachineClassRange::MachineClassRange;

  bool toLds = false;
};

// Reads a bit field of the descriptor in source 0.
class SCMachineInstDescriptorBfe : public MachineClassRange<SCMachineInst, MachineClass::DescriptorBfe> {
 public:
  using MachineClassRange::MachineClassRange;

  u32 descriptorSize = 0;
  u32 dwordIndex = 0;
  u32 bitOffset = 0;
  u32 bitWidth = 0;
};

// Destination 0 is the target.
class SCMachineInstExport : public MachineClassRange<SCMachineInst, MachineClass::Export> {
 public:
  using MachineClassRange::MachineClassRange;

  u8 channelMask = 0;  // Bit i: source i is exported.
  bool halfData = false;
  ExportFormat format = ExportFormat::Undecided;
};

// Fences, kills, time reads and init_flat_scratch.
class SCMachineInstFence : public MachineClassRange<SCMachineInstMemory, MachineClass::Fence> {
 public:
  using MachineClassRange::MachineClassRange;

  bool barrier = false;     // The waves of the group also wait for each other.
  bool groupScope = false;  // Orders memory only among the threads of the group.
};

// Structured control flow, calls, and the loops over indexed register arrays.
class SCMachineInstControl : public MachineClassRange<SCMachineInst, MachineClass::Control> {
 public:
  using MachineClassRange::MachineClassRange;

  SCCompareCond condition = SCCompareCond::False;
  DenormMode denormMode = DenormMode::Unset;
};

// Values that exist when a function starts or must when it ends.
class SCMachineInstInitValue : public MachineClassRange<SCMachineInst, MachineClass::InitValue> {
 public:
  using MachineClassRange::MachineClassRange;

  u32 inputKind = 0;  // The id of the user-data entry; 0 for what the hardware loads.
  u32 inputWord = 0;  // A word that the values keep and copy; nothing that makes one sets it yet.
  u32 inputSlot = 0;
};

class SCMachineInstReloc : public MachineClassRange<SCMachineInst, MachineClass::Reloc> {
 public:
  using MachineClassRange::MachineClassRange;

  u32 relocKind = 0;
};

// What a note marks. The bounds of memory clauses come in two pairs, which the encoder keeps a wait state apart: the
// hardware runs an empty clause, or two clauses that touch, as one.
enum class NoteKind : u32 {
  Marker = 1,
  VectorClauseBegin = 2,
  VectorClauseEnd = 3,
  ScalarClauseBegin = 4,
  ScalarClauseEnd = 5,
};

class SCMachineInstNote : public MachineClassRange<SCMachineInst, MachineClass::Note> {
 public:
  using MachineClassRange::MachineClassRange;

  u32 noteKind = ToUnderlying(NoteKind::Marker);
};

class SCMachineInstStackAlloc : public MachineClassRange<SCMachineInst, MachineClass::StackAlloc> {
 public:
  using MachineClassRange::MachineClassRange;

  u32 level = 0;
  u32 alignment = 1;
};

// Owns operands that many instructions may name as their destination. It is never in a block.
class SCMachineInstOperandTable : public MachineClassRange<SCMachineInst, MachineClass::OperandTable> {
 public:
  using MachineClassRange::MachineClassRange;

  // The entry of the class factory. The pattern registry makes with it the owner of the operands of all patterns.
  static SCMachineInstOperandTable* Create(SCArena& arena, u32 id);

  // The one operand of that kind and register. The size of the first request stays.
  SCMachineOperand* GetOperand(OperandKind kind, i32 reg, u32 size);

 private:
  struct Operands;
  Operands* operands_ = nullptr;
};

// --- The classes that add no fields ---

#define QOR_MACHINE_CLASS(Name, Visit, Fields) \
  using SCMachineInst##Name = MachineClassRange<Fields, MachineClass::Name>;
#define QOR_MACHINE_CLASS_WITH_FIELDS(Name, Visit)
#include "compiler/machine/ir/inst_classes.def"
#undef QOR_MACHINE_CLASS
#undef QOR_MACHINE_CLASS_WITH_FIELDS

inline SCMachineInstValu* SCMachineInst::AsValu() { return As<SCMachineInstValu>(); }
inline const SCMachineInstValu* SCMachineInst::AsValu() const { return As<SCMachineInstValu>(); }
inline SCMachineInstControl* SCMachineInst::AsControl() { return As<SCMachineInstControl>(); }
inline bool SCMachineInst::IsBuffer() const { return SCMachineInstBuffer::Covers(class_); }
inline bool SCMachineInst::IsFlatForm() const { return SCMachineInstFlatAddress::Covers(class_); }

inline SrcExtension SCMachineInst::ClassifySrcWidth(u32 index, bool force) const {
  if (index >= SCMachineInstValu::kNumModifiedSrcs) return SrcExtension::None;
  if (IsValu() && static_cast<const SCMachineInstValu*>(this)->GetSrcSext(index)) return SrcExtension::Sign;
  // A whole dword or more is read as it is, whatever size the source has.
  if (index < srcs_.size() && srcs_[index].size >= 4) return SrcExtension::None;
  return ClassifyNarrowSrcWidth(index, force);
}

}  // namespace qor::sc
