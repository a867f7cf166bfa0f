// Copies a function's calling convention, and chooses the registers of its arguments and results.
#include "compiler/machine/cfg/function_interface.h"

#include "compiler/core/compiler.h"
#include "compiler/core/hash_table.h"
#include "compiler/machine/cfg/cfg.h"

namespace qor::sc {
namespace {

using ObjectMap = SCHashMap<const SCStackObject*, SCStackObject*>;

SCMachineInst* FindInst(const SCMachineBlock* block, MachineOp opcode) {
  SCMachineInst* inst = block->GetLastInst();
  while (inst && !inst->Is(opcode)) inst = inst->Prev();
  return inst;
}

bool BelongsInOtherFile(const SCMachineOperand& value, ArgLocationKind file) {
  return file == ArgLocationKind::Scalar ? value.IsVgpr() : value.IsSgpr() || value.IsM0();
}

}  // namespace

bool SCArgLocation::AssignRegisters(const SCMachineOperand& value, u32 dwords, ArgLocationKind file,
                                    SCBitVector& taken) {
  if (BelongsInOtherFile(value, file)) return true;
  const std::optional<u32> first = taken.FindClearRun(0, dwords, file == ArgLocationKind::Scalar ? dwords : 1);
  if (!first) return false;
  taken.SetRangeWords(*first, dwords);
  kind = file;
  reg = *first;
  size = 4 * dwords;
  return true;
}

bool SCFunctionInterface::AssignArgRegisters(const SCFunctionRegion& function, ArgLocationKind file,
                                             SCBitVector& takenByArguments, SCBitVector& takenByResults) {
  bool fits = true;
  if (const SCMachineInst* link = FindInst(function.header, MachineOp::InitRetAddr); link && returnAddress) {
    fits = returnAddress->AssignRegisters(*link->GetDst(), link->GetDst()->Dwords(), file, takenByArguments);
    if (returnAddress->kind == file) takenByResults.SetRangeWords(returnAddress->reg, returnAddress->size / 4);
  }

  const SCMachineInst* const inputs = FindInst(function.header, MachineOp::InitArgs);
  for (u32 i = 0; i < arguments.size(); ++i) {
    if (arguments[i]->kind != ArgLocationKind::Unassigned) continue;
    const SCMachineOperand& value = *inputs->GetDst(i);
    fits &= arguments[i]->AssignRegisters(value, value.Dwords(), file, takenByArguments);
  }

  const SCMachineInst* const results = FindInst(function.exit, MachineOp::RetValues);
  for (u32 i = 0; i < returnValues.size(); ++i) {
    if (returnValues[i]->kind != ArgLocationKind::Unassigned) continue;
    const SCMachineSrcSlot value = results->GetSrcSlot(i);
    fits &= returnValues[i]->AssignRegisters(*value.operand, value.Dwords(), file, takenByResults);
  }
  return fits;
}

SCFunctionInterface* SCFunctionInterface::Clone(SCCfg& cfg) const {
  using Self = SCFunctionInterface;
  Self* const copy = cfg.NewAnalysisRecord();
  SCCfg::StackObjectCopies copies(cfg.Compiler().PassArena());
  for (const auto area : {&Self::argumentArea, &Self::callArea, &Self::frame}) {
    copy->*area = cfg.CloneStackObject(*(this->*area), &copies);
  }
  ObjectMap objects(cfg.Compiler().PassArena());
  for (const auto& [original, clone] : copies) objects.Insert(original, clone);

  const auto cloneLocation = [&](const SCArgLocation* location) {
    // The copy's registers are assigned anew.
    SCArgLocation* const clone = cfg.Arena().New<SCArgLocation>(*location);
    clone->reg = 0;
    if (objects.Contains(location->object)) clone->object = objects.Get(location->object);
    return clone;
  };
  if (returnAddress) copy->returnAddress = cloneLocation(returnAddress);
  for (const SCArgLocation* location : arguments) copy->arguments.push_back(cloneLocation(location));
  for (const SCArgLocation* location : returnValues) copy->returnValues.push_back(cloneLocation(location));

  for (const auto set : {&Self::clobberScalar, &Self::clobberVector, &Self::preservedScalar, &Self::preservedVector,
                         &Self::writtenScalar, &Self::writtenVector, &Self::givenScalar, &Self::givenVector}) {
    (copy->*set).CopyFrom(this->*set);
  }
  // The scheduled register counts belong to the blocks of the function that was scheduled.
  for (const auto count :
       {&Self::kind, &Self::scratchBegin, &Self::scratchEnd, &Self::scalarSpillStores, &Self::calleeSpillStores}) {
    copy->*count = this->*count;
  }
  copy->allocated = allocated;
  copy->useGivenMasks = useGivenMasks;
  copy->argRegistersAssigned = argRegistersAssigned;
  copy->registersOf = registersOf;
  copy->preservedDone = preservedDone;
  return copy;
}

}  // namespace qor::sc
