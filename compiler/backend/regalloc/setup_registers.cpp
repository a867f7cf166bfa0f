// The values that last as long as the program: the scratch set-up, the stack pointer, the LDS spill base and the live
// mask. They stay out of the colouring, and get registers that it has not used, or are dropped.
#include "compiler/backend/calls/call_graph.h"
#include "compiler/backend/calls/compile_hooks.h"
#include "compiler/backend/regalloc/steps.h"
#include "compiler/machine/result/result_builder.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

constexpr u32 kLiveMaskDwords = 2;
// The destinations of the scratch set-up.
constexpr u32 kScratchResourceDst = 0;
constexpr u32 kScratchOffsetDst = 1;

std::optional<u32> TakeRun(SCBitVector& used, u32 count, u32 alignment) {
  const std::optional<u32> first = used.FindClearRun(0, count, alignment);
  if (first) used.SetRangeWords(*first, count);
  return first;
}

u32 TakeRunOrFail(SCLatePass& pass, RegFile file, u32 count, u32 alignment) {
  const std::optional<u32> first = TakeRun(pass.files[file].usedRegs, count, alignment);
  if (!first) pass.compiler.Fail(SCError::OutOfRegisters);
  return *first;
}

void SetRegister(SCMachineOperand* operand, RegFile file, i32 reg) {
  operand->kind = PhysicalKind(file);
  operand->reg = reg;
}

void PlaceDestination(SCLatePass& pass, const SCMachineInst* inst, u32 index) {
  SCMachineOperand* const dst = inst->GetDst(index);
  const RegFile file = *FileOf(dst);
  SetRegister(dst, file, i32(TakeRunOrFail(pass, file, dst->Dwords(), LateInfo(inst).dsts[index].alignment)));
}

// All functions share these registers, so a call passes them without a copy. The scratch inputs are in those of the
// set-up; without one, what called functions keep of them is given registers of its own as the stack pointer is.
void PlaceLinkageRegisters(SCLatePass& pass) {
  const SCMachineOperand* stackPointer = nullptr;
  const SCMachineOperand* placedScratch[2] = {};
  const auto placeShared = [&](const SCMachineInst* inst, const SCMachineOperand*& placed) {
    if (!placed) PlaceDestination(pass, inst, 0);
    if (!placed) placed = inst->GetDst();
    SetRegister(inst->GetDst(), RegFile::Scalar, placed->reg);
  };
  for (const SCFunctionRegion* function : pass.cfg.functions) {
    for (const SCMachineBlock* block : {function->header, function->exit}) {
      for (const SCMachineInst* inst : block->Insts()) {
        const LinkageInput input = LinkageInputOf(*inst);
        if (input == LinkageInput::ScratchDescriptor || input == LinkageInput::ScratchOffset) {
          const u32 index = input == LinkageInput::ScratchDescriptor ? kScratchResourceDst : kScratchOffsetDst;
          if (pass.scratchSetup) {
            SetRegister(inst->GetDst(), RegFile::Scalar, pass.scratchSetup->GetDstRegister(index));
          } else {
            placeShared(inst, placedScratch[index]);
          }
        } else if (input == LinkageInput::StackPointer || StackLevelOf(*inst) == StackLevel::StackPointer) {
          placeShared(inst, stackPointer);
        }
      }
    }
  }
}

// Calls visit(def) for the definition of each source that is a register.
template <typename Visit>
void ForEachSourceDef(const SCMachineInst* inst, Visit visit) {
  for (const SCMachineSrcSlot& src : inst->Srcs()) {
    if (FileOf(src.operand) && src.operand->def) visit(src.operand->def);
  }
}

// Removes `last`, and those of the instructions before it that are then left without a reader.
void RemoveWithSources(SCLatePass& pass, SCMachineInst* last) {
  SCHashMap<const SCMachineInst*, u32> readers(pass.arena);
  for (const SCMachineInst* inst = last; inst; inst = inst->Prev()) {
    ForEachSourceDef(inst, [&](const SCMachineInst* def) { readers.Insert(def, 0); });
  }
  for (const SCMachineBlock* block : pass.function->blocks) {
    for (const SCMachineInst* inst : block->Insts()) {
      ForEachSourceDef(inst, [&](const SCMachineInst* def) {
        if (u32* const count = readers.Find(def)) ++*count;
      });
    }
  }

  readers.Insert(last, 0);
  for (SCMachineInst* inst = last; inst; inst = inst->Prev()) {
    if (readers.Get(inst, 1) != 0 || inst->IsKept()) continue;
    ForEachSourceDef(inst, [&](const SCMachineInst* def) { --readers[def]; });
    inst->Unlink();
  }
}

bool IsRead(const SCLatePass& pass, const SCMachineInst* def) {
  for (const SCMachineBlock* block : pass.function->blocks) {
    for (const SCMachineInst* inst : block->Insts()) {
      for (const SCMachineSrcSlot& src : inst->Srcs()) {
        if (src.operand && src.operand->def == def) return true;
      }
    }
  }
  return false;
}

bool IsScratchLinkage(const SCMachineInst& inst) {
  const LinkageInput input = LinkageInputOf(inst);
  return input == LinkageInput::ScratchDescriptor || input == LinkageInput::ScratchOffset;
}

// The thread's id is the one input in vector registers that a compute shader has.
bool ReadsThreadIdInGroup(const SCCfg& cfg) {
  return std::ranges::any_of(cfg.MainEntry()->Insts(), [](const SCMachineInst* inst) {
    return inst->Is(Op::SysInput) &&
           (inst->flags.Has(MachineInstFlag::ThreadIdInGroup) || FileOf(inst->GetDst()) == RegFile::Vector);
  });
}

bool ReadsDestinationOf(const SCMachineInst& inst, const SCMachineInst& def) {
  return std::ranges::any_of(inst.Srcs(), [&](const SCMachineSrcSlot& src) { return src.operand == def.GetDst(); });
}

// Called functions receive the set-up's registers for their spill code. Without it, the descriptor goes, and the offset
// goes with what its first and last blocks compute from it.
void RemoveScratchLinkage(const SCLatePass& pass) {
  for (const SCFunctionRegion* function : pass.cfg.functions) {
    if (function->isMain) continue;
    SCMachineInst* offset = nullptr;
    for (SCMachineInst* inst : function->header->Insts()) {
      const LinkageInput input = LinkageInputOf(*inst);
      if (input == LinkageInput::ScratchDescriptor) {
        pass.cfg.RemoveOperand(inst);
        inst->Unlink();
      } else if (input == LinkageInput::ScratchOffset) {
        offset = inst;
      } else if (offset && ReadsDestinationOf(*inst, *offset)) {
        inst->Unlink();
      }
    }
    if (!offset) continue;
    for (SCMachineInst* inst : function->exit->Insts()) {
      if (ReadsDestinationOf(*inst, *offset)) inst->Unlink();
    }
    offset->Unlink();
  }
}

// Its registers are free from where it is loaded, as the colouring has used them nowhere. Nor is any of them one that
// it reads, which a retried load must find as it was.
void PlaceComputedDescriptor(const SCLatePass& pass) {
  SCMachineInst* const descriptor = pass.cfg.scratchDescriptorInput;
  const u32 first = u32(pass.scratchSetup->GetDstRegister(kScratchResourceDst));
  SetRegister(descriptor->GetDst(), RegFile::Scalar, i32(first));
  [[maybe_unused]] const u32 end = first + descriptor->GetDst()->Dwords();
  ForEachSource(descriptor, RegFile::Scalar, [&](u32, [[maybe_unused]] u32 reg, [[maybe_unused]] u32 count) {
    assert(reg + count <= first || end <= reg);
  });
}

// The set-up and the inputs that it is made of. Without a set-up, the inputs that nothing reads go, but for the offset
// where the generation keeps it.
void RemoveScratchInputs(SCLatePass& pass) {
  SCCfg& cfg = pass.cfg;
  const SCCompileHooks* const hooks = pass.compiler.shader.hooks;
  const bool keepsOffset = hooks && hooks->KeepsSecondSystemInput();
  SCArenaVector<SCMachineInst*> inputs(pass.arena);
  for (SCMachineInst* input : {cfg.scratchDescriptorInput, keepsOffset ? nullptr : cfg.scratchOffsetInput}) {
    if (input) inputs.push_back(input);
  }
  if (pass.scratchSetup) {
    for (SCMachineInst* input : inputs) input->SetKept(false);
    RemoveWithSources(pass, std::exchange(pass.scratchSetup, nullptr));
  } else {
    for (SCMachineInst* input : inputs) {
      if (input->IsLinked() && !IsRead(pass, input)) {
        input->SetKept(false);
        RemoveWithSources(pass, input);
      }
    }
  }
  if (cfg.scratchDescriptorInput && !cfg.scratchDescriptorInput->IsLinked()) cfg.SetScratchDescriptorInput(nullptr);
  if (cfg.scratchOffsetInput && !cfg.scratchOffsetInput->IsLinked()) cfg.SetScratchOffsetInput(nullptr);
}

}  // namespace

// The program's own scratch accesses read the set-up, which then stays with its inputs. What called functions receive
// of it only serves their spill code, so it goes all the same, but where calls have a stack: that is built on it.
void RemoveScratchSetup(SCLatePass& pass) {
  if (!pass.scratchRegUsed) RemoveScratchInputs(pass);
  if (!pass.cfg.hasCalls || !pass.compiler.IsOptionEnabled(Option::CallStack)) RemoveScratchLinkage(pass);
}

// The main function's stack base is then 0, and no longer the wave's offset.
void RemoveScratchOfEmptyStack(SCLatePass& pass) {
  SCCallGraph graph(pass.cfg);
  graph.Build();
  if (!pass.scratchSetup || graph.MaxStackDepth() != 0 || pass.compiler.Builder().ScratchEnd() != 0) return;

  const SCMachineInst* const sources[] = {pass.scratchSetup, pass.cfg.scratchDescriptorInput,
                                          pass.cfg.scratchOffsetInput};
  bool isUsed = false;
  for (const SCMachineBlock* block : pass.cfg.Blocks()) {
    for (SCMachineInst* inst : block->Insts()) {
      if (inst->Is(Op::StackAlloc) && block->IsMainEntry() && StackLevelOf(*inst) == StackLevel::Frame) {
        inst->SetSrcImm32(0, 0);
      }
      if (std::ranges::find(sources, inst) != std::end(sources)) continue;
      for (const SCMachineSrcSlot& src : inst->Srcs()) {
        const SCMachineInst* const def = src.operand ? src.operand->def : nullptr;
        isUsed |= def && (std::ranges::find(sources, def) != std::end(sources) || IsScratchLinkage(*def));
      }
    }
  }
  pass.scratchRegUsed = isUsed;
  RemoveScratchSetup(pass);
}

void RemoveLdsSpillSetup(SCLatePass& pass) {
  SCMachineInst* const setup = std::exchange(pass.cfg.ldsSpillBase, nullptr);
  if (!setup) return;
  setup->SetKept(false);
  if (SCMachineInst* const base = setup->GetSrcDef(0)) base->SetKept(false);
  const bool readThreadId = ReadsThreadIdInGroup(pass.cfg);
  RemoveWithSources(pass, setup);
  pass.files.vector.reserved = 0;
  // When the spill base was the last reader of the thread's id in its group, the hardware need not load its y and z.
  if (readThreadId && !ReadsThreadIdInGroup(pass.cfg)) pass.compiler.Builder().compute.lastThreadIdComponent = 0;
}

bool HasRoomForSetupRegisters(const SCLatePass& pass) {
  SCBitVector used(pass.arena, pass.files.scalar.usedRegs);
  if (const SCMachineInst* setup = pass.scratchSetup) {
    for (u32 i = 0; i < setup->GetNumDsts(); ++i) {
      if (!TakeRun(used, setup->GetDst(i)->Dwords(), LateInfo(setup).dsts[i].alignment)) return false;
    }
  }
  return pass.liveMasks.empty() || TakeRun(used, kLiveMaskDwords, kLiveMaskDwords);
}

void PlaceSetupRegisters(SCLatePass& pass) {
  if (const SCMachineInst* setup = pass.scratchSetup) {
    for (u32 i = 0; i < setup->GetNumDsts(); ++i) PlaceDestination(pass, setup, i);
    if (IsComputedDescriptor(*pass.cfg.scratchDescriptorInput)) PlaceComputedDescriptor(pass);
    SCShaderResultBuilder& builder = pass.compiler.Builder();
    builder.scratchResourceReg = u32(setup->GetDstRegister(kScratchResourceDst));
    builder.scratchOffsetReg = u32(setup->GetDstRegister(kScratchOffsetDst));
  }
  PlaceLinkageRegisters(pass);
  if (pass.cfg.ldsSpillBase) PlaceDestination(pass, pass.cfg.ldsSpillBase->GetSrcDef(0), 0);

  // The live mask is one variable, which each kill changes in place.
  if (pass.liveMasks.empty()) return;
  const u32 pair = TakeRunOrFail(pass, RegFile::Scalar, kLiveMaskDwords, kLiveMaskDwords);
  for (SCMachineOperand* mask : pass.liveMasks) SetRegister(mask, RegFile::Scalar, i32(pair));
}

}  // namespace qor::sc
