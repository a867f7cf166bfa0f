// The stack grows upwards. A function's locals start at its stack base and the slots of its own arguments end there;
// the slots of the calls that it makes end at its frame top. Wave offsets count the bytes of all lanes.
#include "compiler/backend/calls/stack_addresses.h"

#include "common/bits.h"
#include "compiler/core/compiler.h"
#include "compiler/core/hash_table.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/cfg/function_interface.h"
#include "compiler/machine/ir/builder.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {
namespace {

using enum MachineOp;

struct StackInputs {
  SCMachineInst* descriptor;
  SCMachineInst* base;
  SCMachineInst* frameTop;
};

SCMachineInst* AddLinkageInput(SCFunctionRegion& function, LinkageInput input, const SCMachineInst* ofShader) {
  SCMachineInst* const inst = SCMachineInst::CreateByOpcode(ofShader->Compiler(), InitOpnd);
  inst->SetNewDst(0, OperandKind::VirtualSgpr, ofShader->GetDst()->size);
  inst->Cast<SCMachineInstInitValue>().inputKind = ToUnderlying(input);
  inst->SetKept();
  function.header->Prepend(inst);
  return inst;
}

SCMachineInst* EmitStackOp(MachineBuilder& b, MachineOp opcode, StackLevel level, SCMachineInst* from, u32 waveBytes) {
  SCMachineInst* const inst = b.EmitTo(MachineReg::NewSgpr(from->GetDst()->size), opcode, from, waveBytes);
  inst->Cast<SCMachineInstStackAlloc>().level = ToUnderlying(level);
  inst->SetKept();
  return inst;
}

StackInputs AddStackInputs(SCCfg& cfg, SCFunctionRegion& function) {
  SCMachineInst* descriptor = cfg.scratchDescriptorInput;
  SCMachineInst* offset = cfg.scratchOffsetInput;
  // The stack lives in scratch memory: a shader that was given none, as when its client passes no ring table, has
  // nowhere to put it.
  if (!descriptor || !offset) cfg.Compiler().Fail(SCError::ScratchLimit, "a call stack needs scratch memory");
  if (!function.isMain) {
    descriptor = AddLinkageInput(function, LinkageInput::ScratchDescriptor, descriptor);
    offset = AddLinkageInput(function, LinkageInput::StackPointer, offset);
  }
  if (!function.interface) function.interface = cfg.NewAnalysisRecord();

  // A callee's base follows all of its entry pseudos; the shader's own follows its wave offset at once.
  MachineBuilder b =
      function.isMain ? MachineBuilder::After(offset) : MachineBuilder::AfterEntryPseudos(function.header);
  const u32 callAreaBytes = u32(function.interface->callArea->size) * cfg.Compiler().Isa().GetWaveSize();
  SCMachineInst* const base = EmitStackOp(b, StackAlloc, StackLevel::Frame, offset, 0);
  SCMachineInst* const frameTop = EmitStackOp(b, StackAlloc, StackLevel::StackPointer, base, callAreaBytes);
  frameTop->Cast<SCMachineInstStackAlloc>().alignment = function.interface->frame->align;

  if (!function.isMain) {
    MachineBuilder end = MachineBuilder::BeforeTerminators(function.exit);
    SCMachineInst* const released = EmitStackOp(end, StackDealloc, StackLevel::StackPointer, base, 0);
    MachineBuilder::BeforeBranch(function.exit).EmitTo(kPlaceholderReg, TermOpnd, released)->SetKept();
  }
  return {descriptor, base, frameTop};
}

// The address is `laneOffset` bytes above the point that lies `below` bytes of each lane under `base`.
void Expand(SCMachineInst* addrOf, SCMachineInst* descriptor, SCMachineInst* base, u32 below, u32 laneOffset) {
  SCMachineOperand* const results[] = {addrOf->GetDst(0), addrOf->GetDst(1), addrOf->GetDst(2)};
  const u32 padding = AlignUp(below, 4) - below;
  const bool isWide = base->GetDst()->size > 4;
  MachineBuilder b = MachineBuilder::Before(addrOf);
  b.EmitTo(results[2], VMovB32, laneOffset + padding);
  if (below == 0) {
    b.EmitTo(results[1], isWide ? SMovB64 : SMovB32, base);
  } else {
    b.EmitTo(results[1], isWide ? SSubU64 : SSubU32, base, addrOf->Compiler().Isa().GetWaveSize() * (below + padding));
  }
  b.EmitTo(results[0], Merge, descriptor);
  addrOf->Unlink();
}

// The kinds of stack object that an address can name; another is left for a later pass to reject.
bool IsAddressable(StackObjectKind kind) {
  return kind != StackObjectKind::None && ToUnderlying(kind) <= ToUnderlying(StackObjectKind::AddressHolder);
}

void LowerOne(SCMachineInst* addrOf, const StackInputs& inputs) {
  const SCStackObject& object = *addrOf->GetSrcStackObject(0);
  if (!IsAddressable(object.kind)) return;
  if (object.kind == StackObjectKind::Locals) {
    return Expand(addrOf, inputs.descriptor, inputs.base, 0, u32(object.GetStartOffset()));
  }
  const SCStackObject& group = object.parent ? *object.parent : object;
  // What the function received lies in its own argument area, below its stack base; what it passes to its callees
  // lies below its frame top.
  const bool isReceived = object.kind == StackObjectKind::OwnArguments || object.kind == StackObjectKind::AddressHolder;
  SCMachineInst* const end = isReceived ? inputs.base : inputs.frameTop;
  Expand(addrOf, inputs.descriptor, end, u32(group.GetTopOffset() + group.size), u32(object.StartInParent()));
}

void LowerWithCallStack(SCCfg& cfg) {
  SCHashMap<const SCFunctionRegion*, StackInputs> inputs(cfg.Compiler().PassArena());
  for (SCFunctionRegion* function : cfg.functions) inputs.Insert(function, AddStackInputs(cfg, *function));
  for (SCMachineBlock* block : cfg.Blocks()) {
    for (SCMachineInst* inst : block->Insts()) {
      if (inst->Is(AddrOf)) LowerOne(inst, inputs.Get(block->region->Enclosing<SCFunctionRegion>()));
    }
  }
}

}  // namespace

bool LowerAddrOf(SCCfg& cfg) {
  const SCCompiler& compiler = cfg.Compiler();
  if (cfg.hasCalls && compiler.IsOptionEnabled(Option::CallStack)) {
    LowerWithCallStack(cfg);
    return true;
  }
  if (!compiler.IsOptionEnabled(Option::RegisterSpilling)) return false;
  // A called function receives the scratch inputs that the shader has; without a ring table it has no descriptor.
  for (SCFunctionRegion* function : cfg.functions) {
    if (function->isMain) continue;
    if (cfg.scratchDescriptorInput) {
      AddLinkageInput(*function, LinkageInput::ScratchDescriptor, cfg.scratchDescriptorInput);
    }
    if (cfg.scratchOffsetInput) AddLinkageInput(*function, LinkageInput::ScratchOffset, cfg.scratchOffsetInput);
  }
  return true;
}

}  // namespace qor::sc
