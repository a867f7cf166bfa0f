// Makes the copies around tied operands and in the predecessors of phis.
#include "compiler/backend/regalloc/copies.h"

#include "common/bits.h"
#include "compiler/machine/ir/printer.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

// Up to a dword, the file of the destination picks the move. Larger values, and any value under
// CopyShape::Merge, take a merge.
Op CopyOpcode(OperandKind kind, u32 size, CopyShape shape = CopyShape::BySize) {
  if (size > 4 || shape == CopyShape::Merge) return Op::Merge;
  return kind == OperandKind::Vgpr || kind == OperandKind::VirtualVgpr ? Op::VMovB32 : Op::SMovB32;
}

// Copies move whole dwords, so the slot is widened to dword bounds. Two bytes at offset 6 become
// four bytes at offset 4.
SCMachineSrcSlot WholeDwords(SCMachineSrcSlot slot) {
  return {slot.operand, u16(4 * slot.Dwords()), u16(AlignDown(u32{slot.offset}, 4u))};
}

// The phis of a block stand for its entry, so a copy made at one of them goes after all of them.
void KeepBehindPhis(SCMachineInst* copy) {
  if (!copy->Next() || !copy->Next()->IsPhi()) return;
  SCMachineBlock* const block = copy->Block();
  copy->Unlink();
  block->InsertAfterPhis(copy);
}

// The source slot must be filled in before this is called, since the wish depends on its file. A
// copy between files cannot stay in place and gets no wish.
SCMachineInst* FinishCopy(SCMachineInst* copy) {
  KeepBehindPhis(copy);
  SCLateInstInfo& info = SCLateInstInfo::Create(copy);
  ListMerge(copy);
  if (FileOf(copy->GetDst()) == FileOf(copy->GetSrc(0))) info.dsts[0].WishTie(0);
  return copy;
}

}  // namespace

SCMachineInst* EmitCopy(MachineBuilder at, MachineReg dst, SCMachineSrcSlot src, CopyShape shape) {
  return FinishCopy(at.EmitTo(dst, CopyOpcode(dst.kind, dst.size, shape), WholeDwords(src)));
}

SCMachineInst* IsolateSource(SCLatePass& pass, MachineBuilder at, SCMachineInst* inst, u32 index, RegFile file,
                             CopyShape shape) {
  const SCMachineSrcSlot src = inst->GetSrcSlot(index);
  SCMachineInst* const copy = EmitCopy(at, pass.NewRegister(file, 4 * src.Dwords()), src, shape);
  // The copy begins at a dword bound, so only the offset within the dword is left: a source at
  // offset 6 is read at offset 2 of the copy. Other readers of the old value are not touched.
  inst->MutableSrcSlot(index) = {copy->GetDst(), src.size, u16(src.offset % 4)};
  return copy;
}

SCMachineInst* IsolateDestination(MachineBuilder at, SCMachineInst* inst, u32 index, MachineReg fresh,
                                  CopyShape shape) {
  SCMachineOperand* const result = inst->GetDst(index);
  // The copy takes over the old result operand before the instruction gets a new one, so the
  // existing readers need no change.
  SCMachineInst* const copy = at.EmitTo(result, CopyOpcode(result->kind, result->size, shape));
  SCMachineOperand* const isolated = inst->SetDst(index, fresh.kind, fresh.reg, fresh.size);
  copy->MutableSrcSlot(0) = WholeDwords(MachineSrc(isolated).slot);
  return FinishCopy(copy);
}

SCMachineInst* IsolateDestination(SCLatePass& pass, MachineBuilder at, SCMachineInst* inst, u32 index,
                                  CopyShape shape) {
  // The result must belong to a register file, since the fresh register is taken from the same
  // one.
  const SCMachineOperand* const result = inst->GetDst(index);
  return IsolateDestination(at, inst, index, pass.NewRegister(*FileOf(result), result->size), shape);
}

// Copies on both sides leave two fresh registers to share, whatever else reads the source or the
// result. For c = op(a, b) tied to b, this gives b2 = b, c2 = op(a, b2), c = c2, with c2 tied to
// b2. The value b survives the overwrite.
void TieDestinationToSource(SCLatePass& pass, SCMachineInst* inst, u32 index) {
  IsolateSource(pass, MachineBuilder::Before(inst), inst, index, *FileOf(inst->GetDst()));
  IsolateDestination(pass, MachineBuilder::After(inst), inst, 0);
  LateInfo(inst).dsts[0].MustTie(index);
  LateInfo(inst).flags.Set(LateInstFlag::TiedDestination);
}

void TieToZeroTuple(SCLatePass& pass, SCMachineInst* inst) {
  const SCMachineOperand* const result = inst->GetDst();
  SCMachineInst* const zeros =
      MachineBuilder::Before(inst).EmitTo(pass.NewRegister(*FileOf(result), result->size), Op::Merge);
  for (u32 i = 0; i < result->Dwords(); ++i) zeros->SetSrcImm32(i, 0);
  // The sources are constants, so there is no register to wish for, and the record is made here
  // without FinishCopy.
  SCLateInstInfo::Create(zeros).flags.Set(LateInstFlag::Pinned);
  ListMerge(zeros);

  inst->AppendSrc(zeros->GetDst());
  IsolateDestination(pass, MachineBuilder::After(inst), inst, 0);
  // The appended source needs its entry in the record before the tie can name it. It is the last
  // slot, hence the index below.
  LateInfo(inst).Update(*inst);
  LateInfo(inst).dsts[0].MustTie(inst->GetNumSrcSlots() - 1);
  LateInfo(inst).flags.Set(LateInstFlag::TiedDestination);
}

// A break or continue jumps straight to its target. If the edge leads through a block that only sends the wave on to
// the next join, that block is not on the way.
SCMachineBlock* BlockThatTakesEdge(SCMachineBlock* pred) {
  SCMachineBlock* const before = pred->preds.size() == 1 ? pred->preds[0] : nullptr;
  const SCMachineInst* const branch = before && before->succs.size() == 1 ? before->GetBranch() : nullptr;
  return branch && branch->Is(Op::Break, Op::Continue) && branch->GetSrc(0)->block != pred ? before : pred;
}

void LowerPhi(SCLatePass& pass, SCMachineInst* phi, CopyNumbering numbering) {
  SCMachineBlock* const block = phi->Block();
  const SCMachineOperand* const result = phi->GetDst();
  // A function's entry block is entered from its call sites, so those stand in for predecessors.
  // Source i of the phi belongs to entry i of the list, which is why the sizes must agree.
  const auto& incoming = block->IsFunctionEntry() ? block->region->As<SCFunctionRegion>()->callSites : block->preds;
  if (incoming.size() != phi->GetNumSrcSlots()) {
    pass.compiler.Fail(SCError::Internal, "a phi's sources do not match the predecessors");
  }
  for (u32 i = 0; i < incoming.size(); ++i) {
    SCMachineBlock* const from = BlockThatTakesEdge(incoming[i]);
    SCMachineInst* const branch = GetExitBranch(from);
    // The copy has to run before control leaves the block, so it goes in front of the exit branch
    // if there is one.
    MachineBuilder b = branch ? MachineBuilder::Before(branch) : MachineBuilder::AtEnd(from);
    const RegFile file = *FileOf(result);
    const MachineReg fresh = numbering == CopyNumbering::Function
                                 ? pass.NewRegister(file, result->size)
                                 : MachineReg{VirtualKind(file), MachineReg::kNew, result->size};
    SCMachineInst* const copy = b.EmitTo(fresh, CopyOpcode(fresh.kind, fresh.size));
    copy->flags.Set(MachineInstFlag::Flag4);

    // A narrower source leaves the rest undefined, but a constant is extended.
    SCMachineSrcSlot src = phi->GetSrcSlot(i);
    // An 8-byte source of a 4-byte phi is cut to 4 bytes, and a constant or an empty slot takes
    // the size of the phi. A 4-byte register for an 8-byte phi keeps its 4.
    if (!src.operand || src.operand->IsImmediate() || src.size > result->size) src.size = result->size;
    copy->MutableSrcSlot(0) = src;
    phi->SetSrc(i, copy->GetDst());

    SCLateInstInfo& info = SCLateInstInfo::Create(copy);
    // The copy gets no register of its own: it writes that of the phi named in feedsPhi.
    info.flags.Set(LateInstFlag::Unassigned);
    info.feedsPhi = phi;
    // Listed under the block that holds the copy, which may not be the predecessor the phi names.
    LateInfo(from).phiCopies.push_back(copy);
  }
}

// The first SGPR that a branch to a block writes, other than a call's.
SCMachineOperand* BranchValue(const SCMachineBlock* pred) {
  SCMachineInst* const branch = pred ? pred->GetLastInst() : nullptr;
  if (!branch || !branch->IsBranch() || branch->Is(Op::Call)) return nullptr;
  for (SCMachineOperand* dst : branch->Dsts()) {
    if (dst && dst->kind == OperandKind::VirtualSgpr) return dst;
  }
  return nullptr;
}

// Needs a block whose predecessors already end in their final branches, as the values are taken
// from the last instructions.
SCMachineInst* JoinBranchValues(SCLatePass& pass, SCMachineBlock* block) {
  if (std::none_of(block->preds.begin(), block->preds.end(), BranchValue)) return nullptr;
  constexpr u32 kPairBytes = 8;
  SCMachineInst* const join =
      MachineBuilder::AfterPhis(block).EmitTo(pass.NewRegister(RegFile::Scalar, kPairBytes), Op::Phi);
  u32 index = 0;
  for (const SCMachineBlock* pred : block->preds) {
    // Null predecessors take no source slot, hence the separate index.
    if (!pred) continue;
    if (SCMachineOperand* const value = BranchValue(pred)) {
      SCMachineInst* const branch = value->def;
      const auto isAllocated = [](const SCMachineOperand* dst) { return FileOf(dst).has_value(); };
      // Unassigned applies to the whole instruction, so a second result in a register file would
      // be left without a register.
      if (std::ranges::count_if(branch->Dsts(), isAllocated) != 1) {
        pass.compiler.Fail(SCError::Internal,
                           "a branch that joins its pair in a phi has other results: " + PrintMachineInst(branch));
      }
      join->MutableSrcSlot(index) = {value, u16(value->size), 0};
      LateInfo(branch).flags.Set(LateInstFlag::Unassigned);
      LateInfo(branch).feedsPhi = join;
    } else {
      // A predecessor that writes no pair still needs a source, and zero occupies no register.
      join->SetSrcImm64(index, 0);
    }
    ++index;
  }
  // Registered keeps the scan from removing the phi. NoAffinity keeps AddAffinities from looking
  // through its sources, which are branches and constants where it expects phi copies.
  SCLateInstInfo::Create(join).flags.Set(LateInstFlag::Registered | LateInstFlag::NoAffinity);
  return join;
}

}  // namespace qor::sc
