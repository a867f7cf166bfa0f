// Makes the blocks and records that a machine graph owns.
#include "compiler/machine/cfg/cfg.h"

#include <algorithm>

#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/function_interface.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/machine/result/result_builder.h"

namespace qor::sc {

SCCfg::SCCfg(SCCompiler& compiler)
    : functions(compiler.AttemptArena()),
      functionInterfaces(compiler.AttemptArena()),
      stackObjects(compiler.AttemptArena()),
      neededRoots(compiler.AttemptArena()),
      needsNoStack(!compiler.IsOptionEnabled(Option::CallStack)),
      arena_(compiler.AttemptArena()),
      operands_(arena_) {}

SCDebugInfoMap& SCCfg::DebugInfo() const { return Compiler().Builder().debugInfo; }

// The block is not in the layout until the caller links it. Ids follow creation, not layout, and
// serve as indices into tables by block.
SCMachineBlock* SCCfg::NewBlock() { return arena_.New<SCMachineBlock>(*this, blockCount_++); }

// The mark and the operand entry go together with the field. Null only releases the old input;
// setting the same instruction again releases nothing, and AddOperand ignores the repeat.
void SCCfg::ReplaceKeptInput(SCMachineInst*& field, SCMachineInst* inst) {
  if (field && field != inst) {
    field->SetKept(false);
    RemoveOperand(field);
  }
  field = inst;
  if (inst) {
    inst->SetKept();
    AddOperand(inst);
  }
}

SCMachineInst* SCCfg::AddOperand(SCMachineInst* inst) {
  const i32 key = i32(inst->Id());
  // Leaving early on a repeat keeps the count equal to the number of distinct operands.
  if (HoldsOperand(inst)) return inst;
  // The bounds only widen, and RemoveOperand leaves them alone. A key inside them may therefore be
  // absent; they serve just to reject keys without a lookup.
  minOperandKey_ = std::min(minOperandKey_, key);
  maxOperandKey_ = std::max(maxOperandKey_, key);
  operands_.Insert(key, inst);
  ++numOperands_;
  return inst;
}

bool SCCfg::HoldsOperand(const SCMachineInst* inst) const {
  const i32 key = i32(inst->Id());
  if (!IsWithinOperandRange(key)) return false;
  // The id selects the entries but the pointer decides, so another instruction under the same key
  // does not count as held.
  return std::ranges::find(operands_.Find(key), inst) != operands_.Find(key).end();
}

void SCCfg::RemoveOperand(SCMachineInst* inst) {
  if (HoldsOperand(inst) && operands_.Erase(i32(inst->Id()), inst)) --numOperands_;
}

// No flag is read: the answer is the header of the main function, or null if there is no main
// function.
SCMachineBlock* SCCfg::FindFirstFlaggedRegionHeader() const {
  const SCFunctionRegion* const main = MainFunction();
  return main ? main->header : nullptr;
}

SCMachineBlock* SCCfg::AppendBlock() {
  blocks_.Append(NewBlock());
  return blocks_.Last();
}

SCMachineBlock* SCCfg::InsertBlockAfter(SCMachineBlock* where) {
  NewBlock()->LinkAfter(where);
  return where->Next();
}

SCMachineBlock* SCCfg::InsertBlockBefore(SCMachineBlock* where) {
  NewBlock()->LinkBefore(where);
  return where->Prev();
}

SCFunctionRegion* SCCfg::MainFunction() const {
  const auto found = std::find_if(functions.begin(), functions.end(), [](auto* function) { return function->isMain; });
  return found == functions.end() ? nullptr : *found;
}

SCFunctionInterface* SCCfg::NewAnalysisRecord() {
  // The number handed over is the size before the push, and thus the record's own index in
  // functionInterfaces. NewStackObject numbers its objects the same way.
  SCFunctionInterface* const function = arena_.New<SCFunctionInterface>(arena_, functionInterfaces.size());
  functionInterfaces.push_back(function);

  const SCIsaGeneration& isa = Compiler().Isa();
  for (SCBitVector* set :
       {&function->clobberScalar, &function->preservedScalar, &function->writtenScalar, &function->givenScalar}) {
    *set = SCBitVector(arena_, isa.GetAvailableSgprs());
  }
  for (SCBitVector* set :
       {&function->clobberVector, &function->preservedVector, &function->writtenVector, &function->givenVector}) {
    *set = SCBitVector(arena_, isa.GetAvailableVgprs());
  }

  const auto newArea = [&](StackObjectKind kind) {
    SCStackObject* const area = NewStackObject();
    area->kind = kind;
    return area;
  };
  // Each call appends to stackObjects, so the three areas get consecutive numbers in this order.
  function->argumentArea = newArea(StackObjectKind::OwnArguments);
  function->callArea = newArea(StackObjectKind::OutgoingCall);
  function->frame = newArea(StackObjectKind::Locals);
  return function;
}

SCStackObject* SCCfg::NewStackObject() {
  return stackObjects.emplace_back(arena_.New<SCStackObject>(arena_, stackObjects.size()));
}

// Copies the object and everything below it, recording each parent before its children in
// `copies`, which may be null. Parent, offset and fromTop are set only on the children; for the
// topmost copy they are left to the caller.
SCStackObject* SCCfg::CloneStackObject(const SCStackObject& object, StackObjectCopies* copies) {
  SCStackObject* const copy = NewStackObject();
  copy->kind = object.kind;
  copy->size = object.size;
  copy->align = object.align;
  if (copies) copies->push_back({&object, copy});
  SCStackObject* lastAddressSlot = nullptr;
  SCStackObject* lastKind6 = nullptr;
  for (const SCStackObject* child : object.children) {
    SCStackObject* const childCopy = copy->children.emplace_back(CloneStackObject(*child, copies));
    childCopy->parent = copy;
    childCopy->offset = child->offset;
    childCopy->fromTop = child->fromTop;
    if (child->kind == StackObjectKind::AddressSlot) lastAddressSlot = childCopy;
    if (child->kind == StackObjectKind::Kind6) lastKind6 = childCopy;
  }
  // The link has to join the two copies, not point back into the original tree, so it is made anew
  // once both exist. It is set only if this object has children of both kinds, and the last of
  // each is used.
  if (lastAddressSlot && lastKind6) lastAddressSlot->kind6Link = lastKind6;
  return copy;
}

}  // namespace qor::sc
