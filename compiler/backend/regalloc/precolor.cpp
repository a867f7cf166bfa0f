// Fixes the values that the calling convention puts into particular registers.
#include "compiler/backend/regalloc/copies.h"
#include "compiler/backend/regalloc/steps.h"
#include "compiler/machine/ir/reserved_registers.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

// A call's sources are the target, the interface and the arguments. Its first destination is the return address.
constexpr u32 kFirstArgumentSrc = 2;

// Beside the preserved registers at a function's entry: the stack base and the copies of the arguments.
constexpr PerFile<u32> kEntryWorkingRegisters{4, 2};

SCBitVector& Preserved(SCFunctionInterface& interface, RegFile file) {
  return file == RegFile::Scalar ? interface.preservedScalar : interface.preservedVector;
}

template <typename Visit>
void ForEachLocation(const SCFunctionInterface& interface, RegFile file, Visit visit) {
  const auto visitInFile = [&](const SCArgLocation* location) {
    if (location && FileOfLocation(*location) == file) visit(location->reg, location->Dwords());
  };
  for (const SCArgLocation* location : interface.arguments) visitInFile(location);
  for (const SCArgLocation* location : interface.returnValues) visitInFile(location);
  visitInFile(interface.returnAddress);
}

void Fix(const SCMachineOperand* value, const SCArgLocation& location) {
  if (FileOfLocation(location)) LateInfo(value->def).dsts[DefIndexOf(*value)].Fix(location.reg);
}

void RaiseFirstRegisters(SCLateFunctionInfo& function, const SCFunctionInterface& interface) {
  for (RegFile file : kRegFiles) {
    u32& firstReg = function.numbering[file].firstReg;
    firstReg = std::max(firstReg, HighestInterfaceRegister(interface, file));
  }
}

void FixOwnInterface(const SCLateFunctionInfo& function) {
  const SCFunctionInterface& interface = function.Interface();
  if (interface.kind != SCFunctionInterface::kNoRegisterInterface) {
    for (const SCMachineInst* inst : function.EntryBlock()->Insts()) {
      if (inst->Is(Op::InitRetAddr)) Fix(inst->GetDst(), *interface.returnAddress);
      if (!inst->Is(Op::InitArgs)) continue;
      for (u32 i = 0; i < interface.arguments.size(); ++i) Fix(inst->GetDst(i), *interface.arguments[i]);
    }
  }
  for (const SCMachineInst* inst = function.region->exit->GetFirstTerminator(); inst; inst = inst->Next()) {
    if (!inst->Is(Op::RetValues)) continue;
    for (u32 i = 0; i < interface.returnValues.size(); ++i) Fix(inst->GetSrc(i), *interface.returnValues[i]);
  }
}

// A callee that has not been allocated, as in a recursion, is promised a few registers and must preserve the rest.
// The shader's own function saves nothing for a caller, so a call of it keeps at most the first register.
void DeriveRegisterSets(SCFunctionInterface& callee, bool isMain) {
  ComputeCallRegisterSets(callee);
  if (!isMain) return;
  for (RegFile file : kRegFiles) {
    SCBitVector& preserved = Preserved(callee, file);
    const bool keepsFirst = preserved.Test(0);
    preserved.ClearAll();
    if (keepsFirst) preserved.Set(0);
  }
}

void PinArgument(SCLatePass& pass, SCMachineInst* call, u32 index, const SCArgLocation& location) {
  const std::optional<RegFile> file = FileOfLocation(location);
  if (!file) return;
  SCMachineInst* const start = call->IsBranch() ? GetEdgeCodeStart(call->Block()) : call;
  const SCMachineInst* const copy = IsolateSource(pass, MachineBuilder::Before(start), call, index, *file);
  Fix(copy->GetDst(), location);
  LateInfo(copy).flags.Set(LateInstFlag::Pinned);
}

// A caller need not read every value that the callee returns.
void PinResult(SCLatePass& pass, SCMachineInst* call, u32 index, const SCArgLocation& location) {
  if (!FileOfLocation(location) || !call->GetDst(index)) return;
  const MachineBuilder at =
      call->IsBranch() ? MachineBuilder::AfterPhis(call->Block()->GetSucc(0)) : MachineBuilder::After(call);
  IsolateDestination(pass, at, call, index);
  Fix(call->GetDst(index), location);
}

void MergeCalleeSets(SCFunctionInterface& caller, const SCFunctionInterface& callee) {
  caller.clobberScalar.OrWith(callee.clobberScalar);
  caller.clobberVector.OrWith(callee.clobberVector);
  caller.writtenScalar.OrWith(callee.writtenScalar);
  caller.writtenVector.OrWith(callee.writtenVector);
}

// Without a stack, the caller's spill area lies after the callee's.
void CarryScratchSize(const SCLatePass& pass, SCFunctionInterface& caller, const SCFunctionInterface& callee) {
  if (pass.hasStackOps || callee.scratchEnd <= caller.scratchBegin) return;
  caller.scratchBegin = caller.scratchEnd = callee.scratchEnd;
  caller.calleeSpillStores = caller.scalarSpillStores = callee.scratchEnd * pass.compiler.Isa().GetWaveSize();
}

// A call through an address has a copy of the callee's interface, which takes the registers that the callee itself
// overwrites and keeps, or promises for it.
void TakeRegisterSets(SCFunctionInterface& copy, const SCFunctionInterface& callee) {
  using Self = SCFunctionInterface;
  for (const auto set : {&Self::clobberScalar, &Self::clobberVector, &Self::preservedScalar, &Self::preservedVector,
                         &Self::writtenScalar, &Self::writtenVector}) {
    (copy.*set).CopyFrom(callee.*set);
  }
  copy.scratchEnd = callee.scratchEnd;
  copy.allocated = copy.preservedDone = true;
}

void PrecolorCall(SCLatePass& pass, SCMachineInst* call) {
  SCFunctionInterface& callee = *CalleeInterface(*call);
  SCFunctionInterface& caller = pass.function->Interface();
  const bool isTrap = call->Is(Op::STrap);
  SCFunctionInterface& registers = callee.registersOf ? *callee.registersOf : callee;
  if (!isTrap && !registers.allocated) {
    const SCFunctionRegion* const target = call->Block()->callee;
    DeriveRegisterSets(registers, target && target->isMain);
  }
  if (callee.registersOf) TakeRegisterSets(callee, registers);

  for (u32 i = 0; i < callee.arguments.size(); ++i)
    PinArgument(pass, call, kFirstArgumentSrc + i, *callee.arguments[i]);
  const u32 firstResult = isTrap ? 0 : 1;
  for (u32 i = 0; i < callee.returnValues.size(); ++i) PinResult(pass, call, firstResult + i, *callee.returnValues[i]);
  CarryScratchSize(pass, caller, callee);
  if (!isTrap) {
    // An indirect call exchanges the target's address for the return address.
    Fix(call->GetDst(), *callee.returnAddress);
    if (call->GetSrcKind(0) != OperandKind::BlockRef) PinArgument(pass, call, 0, *callee.returnAddress);
    RaiseFirstRegisters(*pass.function, callee);
  }
  MergeCalleeSets(caller, callee);
}

}  // namespace

std::optional<RegFile> FileOfLocation(const SCArgLocation& location) {
  if (location.kind == ArgLocationKind::Scalar) return RegFile::Scalar;
  return location.kind == ArgLocationKind::Vector ? std::optional(RegFile::Vector) : std::nullopt;
}

u32 HighestInterfaceRegister(const SCFunctionInterface& interface, RegFile file) {
  u32 end = 0;
  ForEachLocation(interface, file, [&](u32 reg, u32 count) { end = std::max(end, reg + count); });
  return end;
}

void PrecolorInterface(SCLatePass& pass) {
  SCLateFunctionInfo& function = *pass.function;
  SCFunctionInterface& interface = function.Interface();
  FixOwnInterface(function);
  RaiseFirstRegisters(function, interface);
  for (SCMachineInst* call : function.calls) PrecolorCall(pass, call);

  if (interface.kind == SCFunctionInterface::kNoRegisterInterface || interface.preservedDone) return;
  for (RegFile file : kRegFiles) {
    // The preserved registers are all read at once at the entry, beside the arguments and what the entry pins.
    const u32 budget = pass.GetRegisterBudget(file);
    const u32 taken = HighestInterfaceRegister(interface, file) + kEntryWorkingRegisters[file];
    const u32 count = std::min(SCLatePass::kCalleeSavedCount[file] + 1, budget > taken ? budget - taken : 0);
    Preserved(interface, file).SetRangeWords(budget - count, count);
    // What the caller passes in or receives cannot also be kept for it.
    ForEachLocation(interface, file, [&](u32 reg, u32 dwords) { Preserved(interface, file).ClearRange(reg, dwords); });
  }
  interface.preservedDone = true;
}

}  // namespace qor::sc
