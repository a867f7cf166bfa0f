// Copies at call boundaries. The registers of a value are chosen once for both sides of a call, so the caller's operand
// and the callee's must be of one kind.
#include "compiler/backend/calls/call_lowering.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/cfg/function_interface.h"
#include "compiler/machine/ir/builder.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

// In dwords. A value of three dwords or more exceeds the widest single move used here.
constexpr u32 kMovDwordsLimit = 2;

// Values wider than a move take a parallel copy.
Op CopyOpcode(u32 size, bool isScalar) {
  // Sizes are in bytes and round up to whole dwords: 6 bytes give 2 and take a 64-bit move, 12
  // bytes give 3 and take Merge.
  const u32 dwords = (size + 3) / 4;
  if (dwords > kMovDwordsLimit) return Op::Merge;
  if (isScalar) return dwords == 1 ? Op::SMovB32 : Op::SMovB64;
  return dwords == 1 ? Op::VMovB32 : Op::VMovB64;
}

// Compares each operand of the call with the callee's formal argument and, where the kinds differ,
// moves the value into a fresh register of the formal's kind just before the call. An immediate
// never has a register's kind, so it gets a move too.
void CopyArguments(SCMachineInst* call, const SCMachineInst* initArgs, u32 count) {
  for (u32 i = 0; i < count; ++i) {
    // Argument 0 is source 2 of the call, behind the callee and its interface.
    const u32 j = kFirstCallArgumentSrc + i;
    const SCMachineOperand* const formal = initArgs->GetDst(i);
    if (!formal || !call->GetSrc(j) || call->GetSrcKind(j) == formal->kind) continue;
    const Op opcode = CopyOpcode(formal->size, formal->kind == OperandKind::VirtualSgpr);
    SCMachineInst* const copy = SCMachineInst::CreateByOpcode(call->Compiler(), opcode);
    // The copy must read the call's operand before SetSrc below replaces it.
    copy->CopySrcFrom(0, j, call);
    SCMachineOperand* const value = copy->SetNewDst(0, formal->kind, call->GetSrcSlot(j).size);
    call->Block()->InsertBefore(call, copy);
    call->SetSrc(j, value);
  }
}

// An immediate that a function returns is first put into an SGPR, where its callers find it.
void MaterializeReturnedImmediate(SCMachineInst* retValues, u32 index, Op opcode) {
  SCMachineInst* const copy = SCMachineInst::CreateByOpcode(retValues->Compiler(), opcode);
  copy->CopySrcFrom(0, index, retValues);
  SCMachineOperand* const value = copy->SetNewDst(0, OperandKind::VirtualSgpr, retValues->GetSrcSlot(index).size);
  retValues->Block()->InsertBeforeTerminators(copy);
  retValues->SetSrc(index, value);
}

// May rewrite ret_values, which all call sites of the function share: once one site has put an
// immediate into an SGPR, later sites find the SGPR there and do not materialize it again.
void CopyResults(SCMachineInst* call, SCMachineInst* retValues, u32 count) {
  for (u32 i = 0; i < count; ++i) {
    const u32 j = kFirstCallResultDst + i;
    SCMachineOperand* const received = call->GetDst(j);
    const SCMachineSrcSlot returned = retValues->GetSrcSlot(i);
    if (!received || !returned.operand || received->kind == returned.operand->kind) continue;

    const bool isImmediate = returned.operand->kind == OperandKind::Immediate;
    const u32 size = returned.size;
    Op opcode = CopyOpcode(size, isImmediate || returned.operand->kind == OperandKind::VirtualSgpr);
    if (isImmediate) MaterializeReturnedImmediate(retValues, i, opcode);
    // A returned immediate was given a scalar opcode for the move inside the callee; a caller that
    // wants it in a VGPR needs the vector form for its own copy. Merge serves both.
    if (received->kind == OperandKind::VirtualVgpr && opcode != Op::Merge) opcode = CopyOpcode(size, false);

    SCMachineInst* const copy = SCMachineInst::CreateByOpcode(call->Compiler(), opcode);
    // The copy takes over the operand that the caller's code already reads, so those uses stay as
    // they are, and the call gets a new result of the callee's kind.
    copy->SetDstOperand(0, received);
    // The kind is read from ret_values again, because the slot saved in returned still says
    // Immediate after the value was materialized.
    copy->SetSrc(0, call->SetNewDst(j, retValues->GetSrc(i)->kind, size));
    // The call is the last instruction of its block, so the copy has to go into the successor.
    if (SCMachineBlock* const after = call->Block()->GetSucc(0)) after->InsertAfterEntryPseudos(copy);
  }
}

}  // namespace

SCMachineInst* FindInitArgs(const SCFunctionRegion& function) {
  SCMachineInst* found = nullptr;
  for (SCMachineInst* inst : function.header->Insts()) {
    if (inst->Is(Op::InitArgs)) found = inst;
  }
  return found;
}

// Searches backwards from the end of the exit block, so the last ret_values wins, as the last
// init_args does above.
SCMachineInst* FindRetValues(const SCFunctionRegion& function) {
  for (SCMachineInst* inst = function.exit->GetLastInst(); inst; inst = inst->Prev()) {
    if (inst->Is(Op::RetValues)) return inst;
  }
  return nullptr;
}

SCMachineInst* CallOf(const SCMachineBlock* site) {
  SCMachineInst* const last = site->GetLastInst();
  return last && last->Is(Op::Call) ? last : nullptr;
}

SCFunctionRegion* FunctionOf(const SCMachineBlock* block) { return block->region->Enclosing<SCFunctionRegion>(); }

void InsertCallCopies(SCCfg& cfg) {
  for (SCFunctionRegion* function : cfg.functions) {
    if (function->isMain) continue;
    const SCFunctionInterface& interface = *function->interface;
    const SCMachineInst* const initArgs = FindInitArgs(*function);
    SCMachineInst* const retValues = FindRetValues(*function);
    for (SCMachineBlock* site : function->callSites) {
      SCMachineInst* const call = CallOf(site);
      // A listed site whose block is empty or ends in something else has no operands to adapt.
      if (!call) continue;
      if (initArgs) CopyArguments(call, initArgs, interface.arguments.size());
      if (retValues) CopyResults(call, retValues, interface.returnValues.size());
    }
  }
}

}  // namespace qor::sc
