// The registers that the hardware fills before a wave starts, behind the user data.
#include "compiler/select/hardware_inputs.h"

#include "compiler/select/descriptor_loads.h"
#include "compiler/select/values.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// Seven bits from bit 16 up: the operand becomes 7 << 16 | 16 = 0x70010, so s_bfe_u32 yields a
// count from 0 to 127.
constexpr u32 kStreamOutVertexCount = ScalarBitField(16, 7);

// Where the driver puts the size of a group that is not known at compile time.
constexpr u32 kGroupSizeBuffer = 0;
// Counted in whole vectors. EmitFlatThreadIndex multiplies it by kVectorBytes for its load, while
// RecordGroupSizeUse takes it as a slot number, so both must go on using this one constant.
constexpr u32 kGroupSizeVector = 1;

constexpr u32 kVertexInputVgprs = 4;
// One register for each component of the thread id.
constexpr u32 kComputeInputVgprs = 3;

// Makes the offset input if scratch is in use already or may be needed later. The descriptor is
// set up here only in the second case. The offset has no register number yet; AssignStageInputs
// gives it one.
void EmitScratchInputs(SCSelector& s) {
  if (s.builder.ScratchEnd() == 0 && !MayNeedScratch(s)) return;
  s.inputs.scratchOffset = s.AppendSystemInput();
  s.cfg.SetScratchOffsetInput(s.inputs.scratchOffset);
  // A client that passes no ring table has no scratch memory to offer.
  if (!MayNeedScratch(s) || !s.usage.Find(UsageKind::RingTable)) return;
  s.cfg.SetScratchDescriptorInput(s.GetScratchDescriptor());
}

// The buffers have room for the vertices of only so many lanes.
void EmitStreamOutEntry(SCSelector& s) {
  s.inputs.packed = s.AppendSystemInput();
  MachineBuilder b = MachineBuilder::AtEnd(s.cfg.MainEntry());
  SCMachineInst* const vertexCount = b.Emit(SBfeU32, s.inputs.packed, kStreamOutVertexCount);
  SCMachineInst* const lane = EmitLaneIndex(b);
  // Lanes are numbered from 0, so with a count of 3 the mask holds lanes 0, 1 and 2. A count of 0
  // leaves it empty.
  s.shared.streamOutLaneMask = b.Compare(VCmpU32, SCCompareCond::Lt, lane, vertexCount);
  s.inputs.streamOutIndex = s.AppendSystemInput();

  const SCStreamOutInfo& streamOut = s.chip.streamOut;
  for (const SCStreamOutDeclaration& row : std::span(streamOut.declarations).first(streamOut.declarationCount)) {
    if (row.stream != 0) continue;
    // Checked before the number is used as an index into the arrays below and as a shift count.
    if (row.buffer >= kMaxStreamOutBuffers) s.compiler.Fail(SCError::InvalidStream);
    // A reference into the array, so the assignment below is what later rows and AssignStageInputs
    // see.
    SCMachineInst*& offset = s.inputs.streamOutOffsets[row.buffer];
    // Several rows may write to one buffer. The first of them makes the input and the shifted
    // offset, and the others share them.
    if (offset) continue;
    offset = s.AppendSystemInput();
    // The shift multiplies by four: an offset of 5 becomes 20 bytes.
    s.shared.streamOutByteOffsets[row.buffer] = b.Emit(SLshlB32, offset, 2);
    s.builder.vertex.streamOutBuffers[0] |= 1u << row.buffer;
  }
}

void EmitPixelEntry(SCSelector& s) {
  using enum PixelInputSlot;
  s.inputs.primitiveMask = s.AppendSystemInput();
  s.shared.pixelM0 = EmitM0Copy(MachineBuilder::AtEnd(s.cfg.MainEntry()), s.inputs.primitiveMask);
  s.shared.pixelM0->origin = kGeneratedOrigin;

  // When every pixel of the wave is fully covered, the hardware sets the input's top bit and leaves out the centroid.
  const SCPixelStageInfo& pixel = s.builder.pixel;
  // The mask is made only where the center and the centroid of the same kind are both enabled,
  // since only then is there a choice between the two.
  if ((pixel.IsEnabled(PerspectiveCenter) && pixel.IsEnabled(PerspectiveCentroid)) ||
      (pixel.IsEnabled(LinearCenter) && pixel.IsEnabled(LinearCentroid))) {
    MachineBuilder b = MachineBuilder::AtEnd(s.cfg.MainEntry());
    // The input becomes the high half of a 64-bit value, which puts its top bit at bit 63. The
    // arithmetic shift by 63 then copies that bit everywhere: all 64 bits are ones if it was set,
    // and zero if not. The result thus serves as a mask for the whole wave.
    SCMachineInst* const pair = b.EmitTo(MachineReg::NewSgpr(8), Merge, 0, s.inputs.primitiveMask);
    s.shared.centroidMask = b.EmitTo(MachineReg::NewSgpr(8), SAshrI64, pair, 63)->GetDst();
  }
}

// Hands out consecutive scalar registers. The order of the calls is the register layout, so one
// call too many or too few shifts every input after it.
class InputSgprs {
 public:
  explicit InputSgprs(u32 first) : next_(first) {}

  u32 End() const { return next_; }
  // For an input that the hardware loads only if the shader asks for it.
  void Assign(SCMachineInst* input) {
    if (!input) return;
    // Advances by the size of the input: from register 6, a 4-byte input takes s6 and leaves 7 as
    // the next, while an 8-byte one would leave 8.
    next_ += input->SetDst(0, OperandKind::Sgpr, i32(next_), input->GetDst()->size)->Dwords();
  }
  // For one that it always loads.
  void AssignOrSkip(SCMachineInst* input) {
    // A missing input still uses up one register, which assumes that it would have been a single
    // dword. Assign then does nothing for null.
    if (!input) ++next_;
    Assign(input);
  }

 private:
  u32 next_;
};

// Lists each stage's inputs in register order, starting behind the user data. This order counts,
// not the order in which the inputs were created.
void AssignStageInputs(const SCSelector& s, InputSgprs& sgprs) {
  const SystemInputs& in = s.inputs;
  const bool readsOffchipPatches = s.Stage() == SCStage::Domain && s.target.GetTessRingMode() != TessRingMode::Lds;
  switch (s.chip.hardwareStage) {
    case SCHardwareStage::Local: break;
    case SCHardwareStage::Hull:
      sgprs.Assign(in.offchipOffset);
      sgprs.Assign(in.hullGroupInfo);
      sgprs.Assign(in.tessFactorOffset);
      break;
    case SCHardwareStage::Export:
      if (readsOffchipPatches) {
        sgprs.Assign(in.offchipOffset);
        sgprs.AssignOrSkip(in.packed);
      }
      sgprs.AssignOrSkip(in.exportRingOffset);
      break;
    case SCHardwareStage::Geometry:
      sgprs.AssignOrSkip(in.geometryRingOffset);
      sgprs.AssignOrSkip(in.geometryWaveId);
      break;
    case SCHardwareStage::Vertex:
      // EmitStreamOutEntry makes this input whenever the target has stream output, so the skipped
      // register matters for a domain shader that reads off-chip patches without it.
      if (s.target.HasStreamOutput() || readsOffchipPatches) sgprs.AssignOrSkip(in.packed);
      sgprs.Assign(in.streamOutIndex);
      // Buffers that no declaration uses have a null entry and take no register.
      for (SCMachineInst* const offset : in.streamOutOffsets) sgprs.Assign(offset);
      sgprs.Assign(in.offchipOffset);
      sgprs.Assign(in.orderedCount);
      break;
    case SCHardwareStage::Pixel:
      sgprs.AssignOrSkip(in.primitiveMask);
      sgprs.Assign(in.orderedCount);
      break;
    case SCHardwareStage::Compute:
      sgprs.Assign(in.groupId);
      sgprs.Assign(in.orderedCount);
      break;
  }
  // Behind the inputs of every stage, so its number depends on all the assignments above.
  sgprs.Assign(in.scratchOffset);
}

// The inputs must have their registers already. A 4-byte input in v2 gives an end of 3 and a
// result of 2. Without any vector input the result is 0, and it is never above 3.
u32 FindHighestInputVgpr(const SCCfg& cfg) {
  u32 end = 1;
  for (const SCMachineInst* mi : cfg.MainEntry()->Insts()) {
    if (mi->IsEntryPseudo() && mi->GetDstKind() == OperandKind::Vgpr) {
      end = std::max(end, u32(mi->GetDstRegister()) + mi->GetDst()->Dwords());
    }
  }
  return std::min(end, kVertexInputVgprs) - 1;
}

// All three components, whichever of them the program reads.
SCMachineInst* GetFullThreadId(SCSelector& s) {
  SCMachineInst*& input = s.shared.threadId;
  // An input made earlier will do only if it starts at v0 and covers all three components.
  // Otherwise a 12-byte one takes its place in the shared state.
  if (!input || input->GetDstRegister() != 0 || input->GetDst()->Dwords() < kComputeInputVgprs) {
    input = s.AtEntry().EmitTo(MachineReg::Vgpr(0, 4 * kComputeInputVgprs), SysInput);
    input->flags.Set(MachineInstFlag::ThreadIdInGroup);
  }
  // Needed for a reused input too: the result must ask for the components up to z.
  s.builder.compute.lastThreadIdComponent = kZ;
  return input;
}

// The last entry pseudo instruction of the block, or else its last instruction.
SCMachineInst* FindEntryAnchor(const SCMachineBlock* block) {
  for (SCMachineInst* mi = block->GetLastInst(); mi; mi = mi->Prev()) {
    if (mi->IsEntryPseudo()) return mi;
  }
  return block->GetLastInst();
}

// A value that every instruction of the entry code may read must not come before an input that it is built on.
void MoveBehindEntryPseudos(SCMachineInst* inst) {
  // An input stays where it is; only a computed value may move.
  if (inst->IsEntryPseudo()) return;
  SCMachineInst* last = nullptr;
  for (SCMachineInst* mi = inst->Next(); mi; mi = mi->Next()) {
    if (mi->IsEntryPseudo()) last = mi;
  }
  if (!last) return;
  // Read before the unlinking, which takes the instruction out of its block.
  SCMachineBlock* const block = inst->Block();
  inst->Unlink();
  block->InsertAfter(last, inst);
}

}  // namespace

u32 CountGroupThreads(const SCSelector& s) {
  const std::array<u32, 3>& size = s.builder.compute.groupSize;
  // A width of 0 means that the size is known only at dispatch, so this is an upper bound. In the
  // other case missing dimensions count as 1: {8, 8, 0} gives 64.
  if (size[kX] == 0) return s.isa.GetMaxGroupThreads(std::max(size[kZ], 1u));
  return size[kX] * std::max(size[kY], 1u) * std::max(size[kZ], 1u);
}

bool MayNeedScratch(const SCSelector& s) { return s.Has(Option::RegisterSpilling) || s.compiler.IsDebuggable(); }

void EmitStageEntry(SCSelector& s) {
  EmitScratchInputs(s);
  const bool isTessellated = s.Stage() == SCStage::Hull || s.Stage() == SCStage::Domain;
  if (isTessellated && s.target.GetTessRingMode() != TessRingMode::Lds) s.inputs.offchipOffset = s.NewSystemInput();

  switch (s.chip.hardwareStage) {
    case SCHardwareStage::Hull: s.inputs.tessFactorOffset = s.NewSystemInput(); break;
    case SCHardwareStage::Export: s.inputs.exportRingOffset = s.AppendSystemInput(); break;
    case SCHardwareStage::Geometry:
      s.inputs.geometryRingOffset = s.NewSystemInput();
      s.inputs.geometryWaveId = s.NewSystemInput();
      s.shared.messageM0 = EmitM0Copy(MachineBuilder::AtEnd(s.cfg.MainEntry()), s.inputs.geometryWaveId);
      break;
    case SCHardwareStage::Vertex:
      if (s.target.HasStreamOutput()) EmitStreamOutEntry(s);
      break;
    case SCHardwareStage::Pixel: EmitPixelEntry(s); break;
    case SCHardwareStage::Local:
    case SCHardwareStage::Compute: break;
  }
}

// Must run once all inputs exist, because a null input is taken as one that the shader does not
// want. FindHighestInputVgpr also reads the destinations of the entry instructions.
void AssignInputRegisters(SCSelector& s) {
  InputSgprs sgprs(s.userDataSgprCount);
  AssignStageInputs(s, sgprs);
  // The mask is read from exec itself, so it takes no register from the count.
  if (s.shared.activeMask) s.shared.activeMask->SetDst(0, OperandKind::Exec, 0, 8);

  SCShaderResultBuilder& builder = s.builder;
  builder.loadsOrderedCount = s.inputs.orderedCount != nullptr;
  builder.loadsHullGroupInfo = s.inputs.hullGroupInfo != nullptr;
  if (builder.IsVertexLike()) builder.vertex.highestInputVgpr = FindHighestInputVgpr(s.cfg);
  const u32 vgprs = builder.IsVertexLike() || s.Stage() == SCStage::Geometry ? kVertexInputVgprs
                    : s.Stage() == SCStage::Compute                          ? kComputeInputVgprs
                                                                             : 0;
  builder.RaiseRegisterCounts(sgprs.End(), vgprs);
}

bool NeedsFlatThreadIndex(const SCSelector& s) {
  return s.Stage() == SCStage::Compute && s.Has(Option::RegisterSpilling) && s.chip.tuning.ldsSpillDwords != 0 &&
         !s.unit.Has(UnitFlag::ReadsFloatConstants);
}

void RecordGroupSizeUse(SCSelector& s) {
  SCUsageEntry& buffer = s.usage.GetEntry(UsageKind::ConstantBuffer, kGroupSizeBuffer);
  buffer.SetSize(4);
  buffer.GetSlot(kGroupSizeVector);
}

// x + width * (y + height * z), behind the inputs of the entry block, where every later instruction may read it.
void EmitFlatThreadIndex(SCSelector& s) {
  SCMachineInst* const id = GetFullThreadId(s);
  // The thread id is in this block, so there is at least one instruction and the anchor is not
  // null.
  SCMachineInst* const anchor = FindEntryAnchor(id->Block());
  s.cfg.groupThreadCount = CountGroupThreads(s);
  // Tells users of the thread count that it is only the maximum.
  s.cfg.groupSizeAtDispatch = s.builder.compute.groupSize[kX] == 0;

  const std::array<u32, 3>& size = s.builder.compute.groupSize;
  MachineSrc width = size[kX];
  MachineSrc height = std::max(size[kY], 1u);
  MachineBuilder b = MachineBuilder::After(anchor);
  if (size[kX] == 0) {
    SCMachineInst* const descriptor = LoadConstantBufferDescriptor(s, kGroupSizeBuffer, anchor);
    if (!descriptor) s.compiler.Fail(SCError::Unsupported, "the group size has no descriptor");
    MoveBehindEntryPseudos(descriptor);
    // A descriptor in user-data registers is an input itself.
    const MachineBuilder atLoad = descriptor->IsEntryPseudo() ? b : MachineBuilder::After(descriptor);
    // Eight bytes hold the width and the height. The depth is not loaded, as the index does not
    // depend on it.
    SCMachineInst* const load = LoadFromTable(s, atLoad, 8, descriptor, kVectorBytes * kGroupSizeVector);
    width = Lo(load);
    height = Hi(load);
    // The arithmetic reads the loaded size, so it has to follow the load.
    b = MachineBuilder::After(load);
  }
  // In a group 8 wide and 4 high, thread (3, 2, 1) has row 4 * 1 + 2 = 6 and index 8 * 6 + 3 = 51.
  // The multiplication reads only the low 24 bits of its factors.
  SCMachineInst* const row = b.Emit(VAddU32, b.Emit(VMulU32U24, height, Dword(id, kZ)), Dword(id, kY));
  s.cfg.threadIndexInst = b.Emit(VAddU32, b.Emit(VMulU32U24, width, row), Dword(id, kX));
}

}  // namespace qor::sc
