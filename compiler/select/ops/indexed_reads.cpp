// Reads of the stage's inputs, or of constants, at an index that a register or a loop's counter gives.
#include "compiler/select/operands.h"
#include "compiler/select/ops/routines.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

// Source 2 of an indexed read is the list of the inputs.
constexpr u32 kListSrc = 2;

SCMachineOperand* ListOf(const SCSelector& s, const SCInst* read) {
  SCMachineOperand* const list = read->GetSrcDef(kListSrc) ? s.ResultOperand(read->GetSrcDef(kListSrc)) : nullptr;
  if (!list) s.compiler.Fail(SCError::InvalidAddressing);
  return list;
}

// From the start of the list to the register that index 0 reaches.
// A program that indexes inputs it declares none of has an empty list, which no index reaches.
i32 BaseInList(const SCSelector& s, const SCInst* read) {
  const SCInst* const list = read->GetSrcDef(kListSrc);
  if (!list || !list->GetSrcDef(1)) s.compiler.Fail(SCError::InvalidAddressing, "an indexed read of no inputs");
  return i32(read->indexBase) - list->GetSrcDef(1)->Dst().regNum;
}

// Each move reads the span of the list in which its channel can lie.
void EmitRelativeMoves(SCSelector& s, MachineBuilder& b, const SCInst* read, SCMachineInst* dwordIndex) {
  SCMachineOperand* const list = ListOf(s, read);
  for (const u32 c : read->WrittenChannels()) {
    SCMachineInst* const move = CreateFor(s, read, Op::VMovrelsB32, c);
    move->SetSrcPart(0, list, 4 * c, list->size - 4 * (kNumChannels - 1));
    move->SetSrc(1, dwordIndex->GetDst());
    b.Insert(move);
  }
}

SCMachineInst* EmitScalarIndex(SCSelector& s, const SCInst* read, i32 base, bool countsVectors) {
  const ChannelSet positions = read->GetSwizzle(1).UsedPositions();
  MachineSrc index = ReadSrc(s, read, 1, positions.Empty() ? kX : positions.First());
  MachineBuilder b = s.AtEnd();
  if (base != 0) index = b.Emit(Op::VAddU32, index, base);
  if (countsVectors) index = b.Emit(Op::VLshlB32, index, 2);
  return b.Emit(Op::VReadfirstlaneB32, index);
}

void SelectLoopIndexedConstant(SCSelector& s, MachineBuilder& b, const SCInst* read, SCMachineInst* loopIndex) {
  const ChannelSet written = read->WrittenChannels();
  const SCInst* const buffer = read->GetSrcDef(2);
  const SCInst* const fetched = buffer ? buffer->GetSrcDef(1) : nullptr;
  SCMachineOperand* const descriptor = fetched ? s.ResultOperand(fetched) : nullptr;
  if (!descriptor) s.compiler.Fail(SCError::InvalidAddressing);
  SCMachineInst* offset = b.Emit(Op::SLshlB32, loopIndex, 4);
  if (const u32 first = 4 * (written.First() + 4 * read->indexBase)) offset = b.Emit(Op::SAddI32, offset, first);

  const MachineReg values = MachineReg::NewSgpr(4 * (written.Last() - written.First() + 1));
  SCMachineInst* const load = b.EmitTo(values, Op::SBufferLoadDwordx, descriptor, offset, 0);
  CopyInstAttributes(read, load);
  s.SetResultOperand(read, load->GetDst());
}

}  // namespace

// A geometry shader's list has one dword for each vertex. The others have four for each register: a gap between the
// registers repeats the dword before it.
void SelectInputList(SCSelector& s, SCInst* inst) {
  SCMachineInst* const list = CreateFor(s, inst, Op::Merge);
  SCArenaVector<bool> isPlaced{s.arena};
  for (const u32 k : inst->Srcs()) {
    if (s.Stage() == SCStage::Geometry) {
      BuildSrc(s, inst, k, list, k - 1);
      continue;
    }
    const i32 place = inst->GetSrcDef(k)->Dst().regNum - inst->GetSrcDef(1)->Dst().regNum;
    if (place < 0 || place >= i32(SCTarget::kRegisterFileLimit)) s.compiler.Fail(SCError::InvalidInputRegister);
    for (const u32 c : kAllChannels) {
      const u32 slot = kNumChannels * u32(place) + c;
      BuildSrc(s, inst, k, list, slot, c);
      if (slot >= isPlaced.size()) isPlaced.resize(slot + 1);
      isPlaced[slot] = true;
    }
  }
  for (u32 i = 0; i < list->GetNumSrcSlots(); ++i) {
    const bool isGap = i < isPlaced.size() && !isPlaced[i];
    if (isGap) {
      list->CopySrcFrom(i, i - 1, list);
    } else if (!list->GetSrc(i)) {
      // Every input is selected before the list; a copy would stand in for it with another value.
      s.compiler.Fail(SCError::Internal, "a list of inputs reads one that is not selected yet");
    }
  }
  list->GetDst()->size = u16(4 * list->GetNumSrcSlots());
  s.Append(list);
}

void SelectIndexedInputRead(SCSelector& s, SCInst* inst) {
  s.builder.readsIndexedInputs = true;
  if (inst->SecondaryResult().isScalarIndex) {
    // Each written channel is the one uniform index.
    SCMachineOperand* const index = EmitScalarIndex(s, inst, i32(inst->indexBase), true)->GetDst();
    for (const u32 c : inst->WrittenChannels()) s.SetResultOperand(inst, index, c);
    return;
  }
  SCMachineOperand* const list = ListOf(s, inst);
  const bool isGeometry = s.Stage() == SCStage::Geometry;
  SCMachineInst* const index = EmitScalarIndex(s, inst, BaseInList(s, inst), !isGeometry);
  MachineBuilder b = s.AtEnd();
  if (!isGeometry) return EmitRelativeMoves(s, b, inst, index);

  SCMachineInst* const move = b.Emit(Op::VMovrelsB32, list, index);
  CopyInstAttributes(inst, move);
  s.SetResultOperand(inst, move->GetDst());
}

// A read at the loop's index, in whichever block of the loop it stands, opens the loop's body: there the index is known
// to be in range. Its lists and its buffer are declared ahead of the loop.
void SelectLoopIndexedMove(SCSelector& s, SCInst* inst) {
  const SCLoopRegion* const loop = s.curBlock->region->Enclosing<SCLoopRegion>();
  SCMachineInst* index = loop->loopIndexInst;
  if (!index) s.compiler.Fail(SCError::InvalidAddressing, "the loop has no index");
  MachineBuilder b = MachineBuilder::AfterPhis(loop->header->GetSucc(0));

  if (inst->DstType() == RegType::ConstLoopIndexed) return SelectLoopIndexedConstant(s, b, inst, index);
  if (inst->DstType() != RegType::InputLoopIndexed) return;
  if (const i32 base = BaseInList(s, inst)) index = b.Emit(Op::SAddI32, index, base);
  EmitRelativeMoves(s, b, inst, b.Emit(Op::SLshlB32, index, 2));
}

}  // namespace qor::sc
