// Brings the first and the last block of a function into the shape that the colouring and the spill code rely on.
#include "compiler/backend/regalloc/copies.h"
#include "compiler/backend/regalloc/steps.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

void MoveBefore(SCMachineInst* inst, SCMachineInst* where) {
  if (inst == where) return;
  inst->Unlink();
  inst->Block()->InsertBefore(where, inst);
}

bool MayNarrowExec(const SCMachineInst& inst) { return inst.IsKill() || (!inst.Is(Op::SWqmB64) && inst.WritesExec()); }

void GatherEntryPseudos(SCMachineBlock* block) {
  SCMachineInst* const body = block->GetFirstAfterEntryPseudos();
  for (SCMachineInst *inst = body, *next; inst; inst = next) {
    next = inst->Next();
    if (inst->IsEntryPseudo()) MoveBefore(inst, body);
  }
}

// A copy that takes a hardware input out of its register, which holds the input until the copy runs.
bool IsInputCopy(const SCMachineInst& inst, RegFile file) {
  if (inst.GetNumSrcSlots() != 1 || !inst.Is(Op::Merge, Op::VMovB32, Op::SMovB32, Op::SMovB64)) return false;
  const SCMachineOperand* const source = inst.GetSrc(0);
  return source && IsPhysical(source) && IsInFile(source, file) && source->def && source->def->IsEntryPseudo();
}

// A copy of all of one scalar value into another, which is then a second name for it.
bool CopiesWholeScalar(const SCMachineInst& inst) {
  if (inst.GetNumDsts() != 1 || inst.GetNumSrcSlots() != 1 || !(IsPlainMove(inst) || inst.Is(Op::Merge))) return false;
  const SCMachineSrcSlot src = inst.GetSrcSlot(0);
  return IsInFile(src.operand, RegFile::Scalar) && IsInFile(inst.GetDst(), RegFile::Scalar) && src.offset == 0 &&
         src.size == src.operand->size && src.size == inst.GetDst()->size;
}

// Moves the instruction, and before it all that it depends on, to where `end` is: the end of what has been hoisted.
// An input is read from its hardware register, which still holds it, and its copy stays where it was: hoisted with
// the set-up, the copy could be spilled before there is anywhere to spill to.
void Hoist(SCMachineInst* inst, SCMachineInst*& end, SCHashSet<const SCMachineInst*>& hoisted) {
  if (inst->IsEntryPseudo() || !hoisted.Insert(inst)) return;
  for (SCMachineSrcSlot& src : inst->Srcs()) {
    const SCMachineInst* const def = src.operand ? src.operand->def : nullptr;
    const std::optional<RegFile> file = def ? FileOf(def->GetDst()) : std::nullopt;
    if (file && IsInputCopy(*def, *file)) {
      src.operand = def->GetSrcSlot(0).operand;
    } else if (def) {
      Hoist(src.operand->def, end, hoisted);
    }
  }
  if (inst == end) end = inst->Next();
  MoveBefore(inst, end);
}

// The program's own scratch accesses read the set-up's registers too, also through the copies of the inputs, which
// are then left without a reader. Otherwise the inputs, which may not spill, would be held beside their copies in the
// registers set aside for the set-up, all through the program.
void ReadScratchThroughSetup(SCLatePass& pass, SCMachineInst* setup) {
  SCHashMap<const SCMachineOperand*, SCMachineOperand*> setupValues(pass.arena);
  for (u32 i = 0; i < setup->GetNumDsts(); ++i) setupValues.Insert(setup->GetSrcSlot(i).operand, setup->GetDst(i));
  bool isPastSetup = false;
  for (SCMachineBlock* block : pass.function->blocks) {
    for (SCMachineInst* inst : block->Insts()) {
      if (!std::exchange(isPastSetup, isPastSetup || inst == setup)) continue;
      SCMachineOperand* const copied = CopiesWholeScalar(*inst) ? setupValues.Get(inst->GetSrc(0), nullptr) : nullptr;
      for (SCMachineSrcSlot& src : inst->Srcs()) src.operand = setupValues.Get(src.operand, src.operand);
      if (copied) setupValues.Insert(inst->GetDst(), copied);
    }
  }
}

// Spill code may be needed anywhere, so the scratch registers are set up before anything else happens.
void AddScratchSetup(SCLatePass& pass, SCMachineBlock* entry) {
  SCMachineInst* const descriptor = pass.cfg.scratchDescriptorInput;
  SCMachineInst* const offset = pass.cfg.scratchOffsetInput;
  if (!descriptor || !offset || !pass.MaySetUpScratch()) return;

  SCHashSet<const SCMachineInst*> hoisted(pass.arena);
  SCMachineInst* end = entry->GetFirstAfterEntryPseudos();
  Hoist(descriptor, end, hoisted);

  MachineBuilder b = end ? MachineBuilder::Before(end) : MachineBuilder::AtEnd(entry);
  SCMachineInst* const setup = pass.scratchSetup = b.EmitVoid(Op::Merge, descriptor, offset);
  setup->SetNewDst(0, OperandKind::VirtualSgpr, descriptor->GetDst()->size);
  setup->SetNewDst(1, OperandKind::VirtualSgpr, offset->GetDst()->size);
  SCLateInstInfo::Create(setup).flags.Set(LateInstFlag::Unassigned);
  ListMerge(setup);

  for (SCMachineInst* input : {descriptor, offset}) {
    input->SetKept();
    LateInfo(input).flags.Set(LateInstFlag::Pinned);
  }
  // A descriptor that the program loads is loaded straight into the set-up's registers, which nothing else takes. In
  // the colouring it would need a run of its own while every input still waits in its hardware register, and one
  // apart from its address where loads are retried.
  if (IsComputedDescriptor(*descriptor)) LateInfo(descriptor).flags.Set(LateInstFlag::Unassigned);
  for (SCMachineInst* inst = setup->Prev(); inst; inst = inst->Prev()) {
    const bool needsScratchToSpill =
        HasOperandIn(*inst, RegFile::Vector) || (pass.scalarMemorySpill && HasOperandIn(*inst, RegFile::Scalar));
    if (needsScratchToSpill) LateInfo(inst).flags.Set(LateInstFlag::Pinned);
  }
  if (pass.scratchRegUsed) ReadScratchThroughSetup(pass, setup);
}

// An input stays in its hardware register until it is first read. But its copy has to reach every lane, so it cannot
// wait until some are switched off.
void SinkInputCopies(SCMachineBlock* entry, std::span<SCMachineInst* const> copies) {
  for (SCMachineInst* copy : copies) copy->Unlink();

  const SCMachineInst* const edgeCode = GetEdgeCodeStart(entry);
  SCMachineInst* inst = entry->GetFirstAfterEntryPseudos();
  for (; inst && inst != edgeCode && !inst->IsTerminator() && !MayNarrowExec(*inst); inst = inst->Next()) {
    for (const SCMachineSrcSlot& src : inst->Srcs()) {
      SCMachineInst* const def = FileOf(src.operand) ? src.operand->def : nullptr;
      if (def && !def->IsLinked()) entry->InsertBefore(inst, def);
    }
  }
  for (SCMachineInst* copy : copies) {
    if (!copy->IsLinked()) entry->InsertBefore(inst, copy);
  }
}

// Nothing that the LDS spill base is computed from can be spilled. Copies, which can, stand for it afterwards.
void IsolateLdsChain(SCLatePass& pass) {
  SCMachineInst* const base = pass.cfg.ldsSpillBase->GetSrcDef(0);
  base->SetKept();
  LateInfo(base).flags.Set(LateInstFlag::Pinned | LateInstFlag::Unassigned);

  SCHashMap<const SCMachineOperand*, SCMachineOperand*> isolated(pass.arena);
  SCMachineInst* first = base;
  for (SCMachineInst* inst = base->Prev(); inst && inst != pass.scratchSetup; inst = inst->Prev()) {
    first = inst;
    if (!inst->Is(Op::Merge)) continue;
    LateInfo(inst).flags.Set(LateInstFlag::Pinned);
    const SCMachineInst* const copy = IsolateDestination(pass, MachineBuilder::After(base), inst, 0);
    isolated.Insert(copy->GetDst(), inst->GetDst());
  }
  for (SCMachineInst* inst = first; inst != base->Next(); inst = inst->Next()) {
    for (SCMachineSrcSlot& src : inst->Srcs()) src.operand = isolated.Get(src.operand, src.operand);
  }
}

SCArenaVector<SCMachineInst*> UnlinkStackOps(SCLatePass& pass, SCMachineBlock* block) {
  SCArenaVector<SCMachineInst*> stackOps(pass.arena);
  for (SCMachineInst* inst : block->Insts()) {
    if (inst->Is(Op::StackAlloc, Op::StackDealloc)) stackOps.emplace_back(inst)->Unlink();
  }
  return stackOps;
}

// The main function's frame starts at the wave's scratch offset, and lasts to the end of the program.
void AnchorMainFrame(SCLatePass& pass, SCMachineInst* frame, const SCMachineInst* base) {
  frame->SetSrc(0, pass.cfg.scratchOffsetInput->GetDst());
  MachineBuilder b = MachineBuilder::AtEnd(pass.function->region->exit);
  SCLateInstInfo::Create(b.EmitTo(kPlaceholderReg, Op::TermOpnd, base));
}

// The allocations come first, each building on the one before.
void SetUpPrologue(SCLatePass& pass, SCMachineBlock* entry) {
  const SCArenaVector<SCMachineInst*> stackOps = UnlinkStackOps(pass, entry);
  MachineBuilder b = MachineBuilder::AfterEntryPseudos(entry);
  SCMachineOperand* top = nullptr;
  for (SCMachineInst* inst : stackOps) {
    b.Insert(inst);
    if (top) inst->SetSrc(0, top);
    const StackLevel level = StackLevelOf(*inst);
    if (level == StackLevel::Frame || level == StackLevel::CallArea) {
      SCMachineInst* const copy = IsolateDestination(pass, b, inst, 0);
      top = inst->GetDst();
      LateInfo(inst).flags.Set(LateInstFlag::Pinned);
      if (level == StackLevel::Frame) LateInfo(copy).flags.Set(LateInstFlag::StackBase | LateInstFlag::Pinned);
      if (level == StackLevel::Frame && entry->IsMainEntry()) AnchorMainFrame(pass, inst, copy);
    }
    LateInfo(inst).Update(*inst);
  }
}

void SetUpEpilogue(SCLatePass& pass, SCMachineBlock* exit) {
  const SCArenaVector<SCMachineInst*> stackOps = UnlinkStackOps(pass, exit);
  for (SCMachineInst* inst : stackOps) {
    exit->InsertBeforeTerminators(inst);
    if (!IsInFile(inst->GetSrc(0), RegFile::Scalar)) continue;
    const SCMachineInst* const def = inst->GetSrcDef(0);
    const bool isBase = LateInfo(def).Has(LateInstFlag::StackBase) ||
                        (def->Is(Op::StackAlloc) && StackLevelOf(*def) == StackLevel::Frame);
    SCLateInstInfo& copy = LateInfo(IsolateSource(pass, MachineBuilder::Before(inst), inst, 0, RegFile::Scalar));
    copy.flags.Set(LateInstFlag::Pinned);
    copy.flags.Set(LateInstFlag::StackBase, isBase);
  }
}

}  // namespace

bool IsComputedDescriptor(const SCMachineInst& descriptor) {
  return !descriptor.IsEntryPseudo() && descriptor.GetNumDsts() == 1;
}

void SetUpEntryBlock(SCLatePass& pass, std::span<SCMachineInst* const> inputCopies) {
  SCMachineBlock* const entry = pass.function->EntryBlock();
  GatherEntryPseudos(entry);
  SinkInputCopies(entry, inputCopies);
  AddScratchSetup(pass, entry);
  if (pass.cfg.ldsSpillBase) IsolateLdsChain(pass);
}

// A hardware input cannot leave its register before its copy has run, so a value defined while copies still wait
// may find every register of the file held by inputs. Copied at once, the inputs can be spilled like any value.
void HoistInputCopies(SCLatePass& pass) {
  if (!pass.function->region->isMain) return;
  SCMachineBlock* const entry = pass.function->EntryBlock();
  SCMachineInst* firstDefinition = nullptr;
  SCMachineInst* const start = pass.scratchSetup ? pass.scratchSetup->Next() : entry->GetFirstAfterEntryPseudos();
  for (SCMachineInst *inst = start, *next; inst; inst = next) {
    next = inst->Next();
    if (IsInputCopy(*inst, pass.file)) {
      if (firstDefinition) MoveBefore(inst, firstDefinition);
    } else if (!firstDefinition && IsInFile(inst->GetDst(), pass.file)) {
      firstDefinition = inst;
    }
  }
}

void SetUpStackOps(SCLatePass& pass, SCMachineBlock* block) {
  if (block == pass.function->EntryBlock()) SetUpPrologue(pass, block);
  if (block == pass.function->region->exit) SetUpEpilogue(pass, block);
}

}  // namespace qor::sc
