// Where the stack slots of calls lie. A function's own argument area holds the slots of what it receives and returns
// through memory, returned values nearest the top; its outgoing call area holds, for each call, the slots that it fills
// and reads back. A caller's slot lies as far below the top of its call area as the callee's lies below the top of the
// callee's argument area, so both address the same bytes once the callee's stack base is the caller's frame top.
#include "common/bits.h"
#include "compiler/backend/calls/call_lowering.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/cfg/function_interface.h"
#include "compiler/machine/ir/builder.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

constexpr u32 kCodeAddressBytes = 8;

// The objects are placed downwards from the area's top, or upwards from its bottom; `next` is the distance reached.
struct Packing {
  SCStackObject& area;
  u64 next = 0;

  void FromTop(SCStackObject* object) {
    const u64 end = AlignUp(next + object->size, u64(object->align));
    object->offset = end - object->size;
    object->fromTop = true;
    Place(object, end);
  }

  void Upward(SCStackObject* object) {
    const u64 start = AlignUp(next, u64(object->align));
    object->offset = start;
    object->fromTop = false;
    Place(object, start + object->size);
  }

 private:
  void Place(SCStackObject* object, u64 end) {
    next = end;
    area.size = std::max(area.size, next);
    area.align = std::max(area.align, object->align);
    area.InsertChild(object);
  }
};

void MarkInStack(SCArgLocation& location, SCStackObject* slot) {
  if (location.kind == ArgLocationKind::Stack) return;
  location.kind = ArgLocationKind::Stack;
  location.object = slot;
}

// Slots that an earlier pass left in init_args and ret_values without saying so in the locations.
void CollectSlots(const SCFunctionRegion& function) {
  SCFunctionInterface& interface = *function.interface;
  if (const SCMachineInst* arguments = FindInitArgs(function)) {
    for (u32 i = 0; i < arguments->GetNumDsts() && i < interface.arguments.size(); ++i) {
      if (arguments->GetDstKind(i) == OperandKind::StackObject) {
        MarkInStack(*interface.arguments[i], arguments->GetDstStackObject(i));
      }
    }
  }
  if (const SCMachineInst* results = FindRetValues(function)) {
    for (u32 i = 0; i < results->GetNumSrcSlots() && i < interface.returnValues.size(); ++i) {
      if (results->GetSrcKind(i) == OperandKind::StackObject) {
        MarkInStack(*interface.returnValues[i], results->GetSrcStackObject(i));
      }
    }
  }
}

void LayOutOwnAreas(const SCFunctionRegion& function) {
  SCFunctionInterface& interface = *function.interface;
  Packing own{*interface.argumentArea};
  for (const auto* locations : {&interface.returnValues, &interface.arguments}) {
    for (SCArgLocation* location : *locations) {
      if (location->kind == ArgLocationKind::Stack) own.FromTop(location->object);
    }
  }
  Packing locals{*interface.frame};
  for (SCMachineInst* inst : function.header->Insts()) {
    if (!inst->Is(Op::InitOpnd) || inst->GetDstKind() != OperandKind::StackObject) continue;
    SCStackObject* const object = inst->GetDstStackObject(0);
    if (object->kind == StackObjectKind::Locals && !object->parent) locals.Upward(object);
  }
}

// All calls of a function share the top of its call area, which is as large as the largest of them needs.
class CallSiteLayout {
 public:
  explicit CallSiteLayout(SCCfg& cfg, SCStackObject& area) : cfg_(cfg), area_(area) {}

  void Place(SCStackObject* callerSlot, const SCStackObject* calleeSlot) {
    if (!group_) {
      group_ = cfg_.NewStackObject();
      group_->kind = StackObjectKind::OutgoingCall;
      group_->fromTop = true;
      area_.InsertChild(group_);
    }
    const u32 align = std::max(callerSlot->align, calleeSlot->align);
    callerSlot->align = align;
    group_->align = std::max(group_->align, align);
    area_.align = std::max(area_.align, align);

    callerSlot->offset = calleeSlot->GetTopOffset();
    callerSlot->fromTop = true;
    const u64 end = callerSlot->offset + callerSlot->size;
    group_->size = std::max(group_->size, end);
    area_.size = std::max(area_.size, end);
    group_->InsertChild(callerSlot);
  }

 private:
  SCCfg& cfg_;
  SCStackObject& area_;
  SCStackObject* group_ = nullptr;
};

// The site leaves the callee's list of call sites, and the callee's header phis their operands from it.
void ForgetCallSite(SCMachineBlock* site) {
  SCFunctionRegion* const callee = site->callee;
  const u32 index = callee->callSites.IndexOf(site);
  for (SCMachineInst* phi = callee->header->GetFirstInst(); phi && phi->IsPhi(); phi = phi->Next()) {
    if (index < phi->GetNumSrcSlots()) phi->RemoveSrc(index);
  }
  site->RemoveFromCallSites();
  site->callee = nullptr;
}

// A copy that stands for the callee at a call passes and receives the values where the callee does, and counts the
// callee's scheduled registers.
void TakeCalleeRegisters(SCFunctionInterface& copy, const SCFunctionInterface& callee) {
  if (callee.returnAddress) copy.returnAddress->reg = callee.returnAddress->reg;
  for (u32 i = 0; i < callee.arguments.size(); ++i) copy.arguments[i]->reg = callee.arguments[i]->reg;
  for (u32 i = 0; i < callee.returnValues.size(); ++i) copy.returnValues[i]->reg = callee.returnValues[i]->reg;
  copy.schedScalarRegs = callee.schedScalarRegs;
  copy.schedVectorRegs = callee.schedVectorRegs;
}

// The call jumps to an address in registers. It takes a copy of the callee's interface of its own, which stands for the
// callee's registers, and the callee no longer counts it among its call sites: its stack is that of an unknown callee.
const SCFunctionInterface& CallThroughAddress(SCCfg& cfg, SCMachineInst* call) {
  const MachineReg address = MachineReg::NewSgpr(kCodeAddressBytes);
  SCMachineInst* const target =
      MachineBuilder::Before(call).EmitTo(address, Op::LabelAddrOf, call->GetSrc(kCalleeSrc)->block);
  call->SetSrc(kCalleeSrc, target->GetDst());

  SCFunctionInterface* const original = call->GetSrc(kCalleeInterfaceSrc)->function;
  SCFunctionInterface* const copy = original->Clone(cfg);
  if (!copy->registersOf) copy->registersOf = original;
  TakeCalleeRegisters(*copy, *original);
  call->SetSrcFunction(kCalleeInterfaceSrc, copy);
  if (call->Block()->callee) ForgetCallSite(call->Block());
  return *copy;
}

void LayOutCallSite(SCCfg& cfg, SCMachineInst* call) {
  const bool isIndirect =
      cfg.Compiler().IsOptionEnabled(Option::IndirectCalls) && call->GetSrcKind(kCalleeSrc) == OperandKind::BlockRef;
  const SCFunctionInterface& callee =
      isIndirect ? CallThroughAddress(cfg, call) : *call->GetSrc(kCalleeInterfaceSrc)->function;
  CallSiteLayout layout(cfg, *FunctionOf(call->Block())->interface->callArea);
  for (u32 i = 0; i < callee.returnValues.size(); ++i) {
    const SCArgLocation& location = *callee.returnValues[i];
    if (location.kind != ArgLocationKind::Stack) continue;
    if (call->GetDstKind(kFirstCallResultDst + i) != OperandKind::StackObject) continue;
    layout.Place(call->GetDstStackObject(kFirstCallResultDst + i), location.object);
  }
  for (u32 i = 0; i < callee.arguments.size(); ++i) {
    const SCArgLocation& location = *callee.arguments[i];
    if (location.kind != ArgLocationKind::Stack) continue;
    if (call->GetSrcKind(kFirstCallArgumentSrc + i) != OperandKind::StackObject) continue;
    layout.Place(call->GetSrcStackObject(kFirstCallArgumentSrc + i), location.object);
  }
}

}  // namespace

void LayOutFrames(SCCfg& cfg) {
  for (const SCFunctionRegion* function : cfg.functions) {
    if (!function->isMain) CollectSlots(*function);
  }
  for (const SCFunctionRegion* function : cfg.functions) LayOutOwnAreas(*function);
  for (SCMachineBlock* block : cfg.Blocks()) {
    if (SCMachineInst* call = CallOf(block)) LayOutCallSite(cfg, call);
  }
}

}  // namespace qor::sc
