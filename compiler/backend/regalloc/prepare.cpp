// The first walk of the register allocator: makes its records and gathers facts about the program.
#include "compiler/backend/regalloc/steps.h"

namespace qor::sc {
namespace {

using Op = MachineOp;
using enum OperandKind;

bool WritesIndirectly(const SCMachineInst& inst) {
  // VMovrelsdB32 indexes both its source and its destination, so it is in this list and in the
  // next.
  return inst.Is(Op::SMovreldB32, Op::SMovreldB64, Op::VMovreldB32, Op::VMovrelsdB32);
}
bool ReadsIndirectly(const SCMachineInst& inst) {
  return inst.Is(Op::SMovrelsB32, Op::SMovrelsB64, Op::VMovrelsB32, Op::VMovrelsdB32);
}

// Whether a single move from the same source can load M0 again at any later point.
bool IsRepeatableM0Move(const SCMachineInst& inst) {
  if (!inst.Is(Op::SMovB32)) return false;
  const SCMachineOperand* const src = inst.GetSrc(0);
  // Other hardware SGPRs are left out, since they may hold something else by the time M0 is loaded
  // again.
  return src->IsImmediate() || src->kind == VirtualSgpr || (src->kind == Sgpr && IsHardwareInput(src));
}

// One past the highest register of the file that the function's callers know about.
u32 InterfaceReach(const SCFunctionInterface& interface, RegFile file) {
  const SCBitVector& clobbered = file == RegFile::Scalar ? interface.clobberScalar : interface.clobberVector;
  return std::max(HighestInterfaceRegister(interface, file), clobbered.IsEmpty() ? 0 : clobbered.FindLastSet());
}

// Run makes the function records, then walks each block once, and only then does what needs the
// facts of the whole walk.
class Preparation {
 public:
  explicit Preparation(SCLatePass& pass) : pass_(pass), cfg_(pass.cfg), generalM0Defs_(pass.arena) {
    // Only spill code asks which of the scratch inputs the program reads itself.
    if (!pass.compiler.IsOptionEnabled(Option::RegisterSpilling)) return;
    descriptor_ = cfg_.scratchDescriptorInput;
    offset_ = cfg_.scratchOffsetInput;
    descriptorSource_ = descriptor_ && descriptor_->GetNumSrcSlots() != 0 ? descriptor_->GetSrcDef(0) : nullptr;
  }

  void Run() {
    // The walk finds a block's function through its region's passData, so all functions need their
    // records before the first block is visited.
    for (SCFunctionRegion* region : Reversed(cfg_.functions)) AddFunction(region);
    u32 position = 0;
    for (SCMachineBlock* block : cfg_.Blocks()) {
      block->passData = pass_.arena.New<SCLateBlockInfo>(pass_.arena, position++);
      pass_.function = static_cast<SCLateFunctionInfo*>(block->region->Enclosing<SCFunctionRegion>()->passData);
      pass_.function->blocks.push_back(block);
      LateInfo(block).ownerBlock = pass_.function->EntryBlock();
      for (SCMachineInst* inst : block->Insts()) Visit(inst);
    }
    for (SCLateFunctionInfo* function : pass_.functions) {
      function->region->passData = nullptr;
      for (RegFile file : kRegFiles) {
        SCRegNumbering& numbering = function->numbering[file];
        // The first register is final only now, because any instruction of the walk may have
        // raised it. All three marks start equal, which stands for no numbered values.
        numbering.globalEnd = numbering.nextReg = numbering.firstReg;
      }
    }
    if (!pass_.M0NeedsCopies()) return;
    // This waits for the end of the walk, as it inserts instructions and updates records that
    // Visit has made.
    for (SCMachineOperand* m0 : generalM0Defs_) RouteThroughSgpr(m0);
  }

 private:
  void AddFunction(SCFunctionRegion* region) {
    region->passData = pass_.functions.emplace_back(pass_.arena.New<SCLateFunctionInfo>(pass_.arena, region));
    if (region->isMain) {
      if (!region->interface) region->interface = cfg_.NewAnalysisRecord();
      // This kind keeps FixOwnInterface from pinning entry values, and PrecolorInterface and
      // InsertPreservedSaves from preserving registers for a caller.
      region->interface->kind = SCFunctionInterface::kNoRegisterInterface;
    } else if (region->interface && pass_.compiler.IsOptionEnabled(Option::AllocateForOccupancy)) {
      u32& presetEnd = pass_.files.vector.presetEnd;
      // The end only grows, so it covers the interfaces of all such functions as well as the
      // hardware registers that the walk meets.
      presetEnd = std::max(presetEnd, InterfaceReach(*region->interface, RegFile::Vector));
    }
  }

  void Visit(SCMachineInst* inst) {
    for (SCMachineOperand* dst : inst->Dsts()) {
      if (dst) VisitDestination(inst, dst);
    }
    for (const SCMachineSrcSlot& src : inst->Srcs()) {
      // A live mask without a definition never shows up as a destination, so it is listed from its
      // readers, once for each source that reads it.
      if (src.operand && src.operand->kind == LiveMask && !src.operand->def) pass_.liveMasks.push_back(src.operand);
      if (IsPhysical(src.operand)) NoteHardwareRegisters(*src.operand);
      // The descriptor's own set-up reads do not count as reads by the program.
      if (inst != descriptor_ && IsInFile(src.operand, RegFile::Scalar)) NoteScratchRead(src.operand->def);
    }
    NoteIndirectRegisters(*inst);
    pass_.hasStackOps |= inst->Is(Op::StackAlloc, Op::StackDealloc);
    if (inst->Is(Op::Undefined)) inst->flags.Set(MachineInstFlag::Flag4);
    if (SCFunctionInterface* const callee = CalleeInterface(*inst)) NoteCall(inst, *callee);
    // The record comes after the destinations are visited, when lane masks have already become
    // virtual SGPRs.
    SCLateInstInfo::Create(inst);
    ListMerge(inst);
  }

  void VisitDestination(SCMachineInst* inst, SCMachineOperand* dst) {
    dst->passData = nullptr;
    switch (dst->kind) {
      case Sgpr:
      case Vgpr:
        NoteHardwareRegisters(*dst);
        // Set as soon as a hardware register is written anywhere but in the main function's entry
        // block.
        pass_.inputsEverywhere |= !pass_.function->region->isMain || inst->Block() != pass_.function->EntryBlock();
        break;
      case LaneMask:
        // Readers point to this same operand, so they see an SGPR too. The fresh number keeps it
        // apart from the existing virtual SGPRs.
        dst->kind = VirtualSgpr;
        dst->reg = NewVirtualRegister(pass_.compiler, VirtualSgpr);
        break;
      case VirtualM0:
        if (!IsRepeatableM0Move(*inst)) generalM0Defs_.push_back(dst);
        pass_.m0Argument |= inst->Is(Op::InitArgs);
        break;
      case ScratchToken: {
        u32& nextToken = pass_.compiler.counters.machineRegister[ToUnderlying(ScratchToken)];
        // New tokens must not repeat a number in use: after tokens 3 and 7 the counter is at least
        // 8.
        nextToken = std::max(nextToken, u32(dst->reg + 1));
        break;
      }
      case LiveMask: pass_.liveMasks.push_back(dst); break;
      case Exec: LateInfo(inst->Block()).writesExec = true; break;
      default: break;
    }
  }

  void NoteScratchRead(const SCMachineInst* def) {
    // Without spilling the three scratch pointers are null, and a source without a definition
    // would match them.
    if (!def) return;
    if (def == descriptor_ || def == offset_) {
      pass_.scratchRegUsed = true;
    } else if (def == descriptorSource_) {
      pass_.scratchOffsetUsed = true;
    }
  }

  void NoteHardwareRegisters(const SCMachineOperand& operand) {
    const RegFile file = *FileOf(&operand);
    // The end is exclusive: two dwords from register 4 give 6. Virtual numbers then start at 6 or
    // above, and ResetFileTables maps each number below that to the hardware register itself.
    const u32 end = u32(operand.reg) + operand.Dwords();
    if (end > pass_.files[file].regCount) pass_.compiler.Fail(SCError::OutOfRegisters);
    for (u32* highest : {&pass_.function->numbering[file].firstReg, &pass_.files[file].presetEnd}) {
      *highest = std::max(*highest, end);
    }
  }

  void NoteIndirectRegisters(const SCMachineInst& inst) {
    constexpr u32 kFirstArraySrc = 2;
    const auto note = [&](SCMachineSrcSlot slot) {
      // Virtual operands are skipped, as they have no hardware register yet.
      if (!IsPhysical(slot.operand)) return;
      pass_.files[*FileOf(slot.operand)].indirectRegs.SetRangeWords(u32(slot.FirstReg()), slot.Dwords());
    };
    if (WritesIndirectly(inst) || inst.Is(Op::SCbranchFork)) {
      for (SCMachineOperand* dst : inst.Dsts()) note(MachineSrc(dst).slot);
    }
    if (WritesIndirectly(inst)) {
      for (u32 i = kFirstArraySrc; i < inst.GetNumSrcSlots(); ++i) note(inst.GetSrcSlot(i));
    }
    if (ReadsIndirectly(inst)) note(inst.GetSrcSlot(0));
  }

  // A trap handler's code is unknown, so it counts as writing all that it may.
  void NoteCall(SCMachineInst* call, SCFunctionInterface& callee) {
    pass_.function->calls.push_back(call);
    if (!call->Is(Op::STrap)) return;
    // PrecolorCall derives no sets for a trap but merges these into the caller's, so they have to
    // be filled here. A set that already has registers is kept.
    if (callee.writtenScalar.IsEmpty()) callee.writtenScalar.CopyFrom(callee.clobberScalar);
    if (callee.writtenVector.IsEmpty()) callee.writtenVector.CopyFrom(callee.clobberVector);
  }

  static void RouteThroughSgpr(SCMachineOperand* m0) {
    SCMachineInst* const def = m0->def;
    // The index is taken while the operand still belongs to its old definition, because the move
    // takes it over below. Readers of M0 keep their operand and now depend on the move.
    const u32 index = DefIndexOf(*m0);
    MachineBuilder b =
        def->IsEntryPseudo() ? MachineBuilder::AfterEntryPseudos(def->Block()) : MachineBuilder::After(def);
    SCMachineInst* const move = b.EmitTo(m0, Op::SMovB32);
    // The old definition writes a new virtual SGPR instead, which makes the move one that
    // IsRepeatableM0Move accepts.
    move->SetSrc(0, def->SetNewDst(index, VirtualSgpr, m0->size));
    SCLateInstInfo::Create(move);
    LateInfo(def).Update(*def);
  }

  SCLatePass& pass_;
  SCCfg& cfg_;
  // The M0 writes that cannot simply be repeated, held until the walk is over.
  SCArenaVector<SCMachineOperand*> generalM0Defs_;
  // Where the scratch facts are gathered: the set-up's inputs, and what the descriptor is loaded from.
  const SCMachineInst* descriptor_ = nullptr;
  const SCMachineInst* offset_ = nullptr;
  const SCMachineInst* descriptorSource_ = nullptr;
};

}  // namespace

// Later steps rely on what this leaves: a record for each instruction, the list of calls in each
// function, and numbering that starts above the hardware registers in use.
void PrepareAllocation(SCLatePass& pass) { Preparation(pass).Run(); }

}  // namespace qor::sc
