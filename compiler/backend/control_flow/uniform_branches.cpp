// Ifs and switches that the whole wave takes the same way: a compare and a scalar branch.
#include "compiler/backend/control_flow/lowering_steps.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/waterfall.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// One row for each wave-wide if. EmitTest picks a column by where the sources live; the two rows
// with None in both columns hold a lane mask already, and EmitTest deals with them before it looks
// here.
struct UniformBranch {
  MachineOp pseudo;
  MachineOp scalarCompare;  // Used unless a source is a VGPR and there is a vector compare.
  MachineOp vectorCompare;
};

// clang-format off
constexpr UniformBranch kUniformBranches[] = {
    {IfWvBit0,  SBitcmp0B32, None},
    {IfWvBit1,  SBitcmp1B32, None},
    {IfWvF32,   None,        VCmpF32},
    {IfWvF64,   None,        VCmpF64},
    {IfWvI32,   SCmpI32,     VCmpI32},
    {IfWvU32,   SCmpU32,     VCmpU32},
    {IfWvI64,   None,        VCmpI64},
    {IfWvU64,   None,        VCmpU64},
    {IfWvVccnz, None,        None},
    {IfWvVccz,  None,        None},
};
// clang-format on

const UniformBranch* FindUniformBranch(MachineOp opcode) {
  for (const UniformBranch& row : kUniformBranches) {
    if (row.pseudo == opcode) return &row;
  }
  return nullptr;
}

// What sets the flag, and the branch that is taken when the condition fails.
struct Test {
  // Handed to the branch as its source. For a lane mask this is the move into VCC, not a compare.
  SCMachineInst* compare;
  MachineOp branch;
};

Test EmitScalarTest(MachineBuilder& b, SCMachineInst* pseudo, MachineOp opcode) {
  for (const u32 index : {0, 1}) {
    // Only the bit tests get here with a VGPR, as they have no vector compare. One lane's value
    // will do, since the whole wave takes the same way.
    if (pseudo->IsSrcVgpr(index)) ReadVgprIntoSgprs(pseudo, index);
  }
  MachineSrc first = Src(pseudo, 0);
  // A scalar instruction has room for one literal. With 1000 and 2000, say, neither is an inline
  // constant, so the first goes through a register.
  if (pseudo->SrcNeedsLiteral(0) && pseudo->SrcNeedsLiteral(1)) first = b.Emit(SMovB32, first);

  // Not-equal is tested as equal with the branch turned round: for 5 != 5 the compare sets SCC,
  // and SCbranchScc1 goes to the target because the condition failed.
  const bool testsEqual = pseudo->GetCondition() == SCCompareCond::Ne && (opcode == SCmpI32 || opcode == SCmpU32);
  const SCCompareCond condition = testsEqual ? SCCompareCond::Eq : pseudo->GetCondition();
  return {b.Compare(opcode, condition, first, Src(pseudo, 1)), testsEqual ? SCbranchScc1 : SCbranchScc0};
}

// True for a 64-bit constant that is neither an inline constant nor expressible as a 32-bit
// literal for this opcode's source type.
bool IsWideImmediateWithoutEncoding(const SCMachineOperand& operand, MachineOp opcode, const SCIsaGeneration& isa) {
  return operand.IsImmediate() && operand.size == 8 && !isa.IsInlineConstant64(operand.value) &&
         SCIsaGeneration::GetLiteralForWide(InfoOf(opcode).srcType, operand.value) == 0;
}

// Operand legalization has run, so the compare must fit the short encoding: its second source is a VGPR.
Test EmitVectorTest(MachineBuilder& b, SCMachineInst* pseudo, MachineOp opcode) {
  const SCIsaGeneration& isa = pseudo->Compiler().Isa();
  const auto toVgpr = [&](MachineSrc src) -> MachineSrc {
    // VMovB32 moves one dword, so a 64-bit source takes two moves and a merge.
    if (InfoOf(opcode).srcSizes[0] <= 4) return b.Emit(VMovB32, src);
    SCMachineInst* const low = b.Emit(VMovB32, Lo(src));
    SCMachineInst* const high = b.Emit(VMovB32, Hi(src));
    return b.Emit(Merge, low, high);
  };
  MachineSrc first = Src(pseudo, 0);
  MachineSrc second = Src(pseudo, 1);
  // The first source may stay an SGPR or a constant; it moves only if its value cannot be encoded.
  if (IsWideImmediateWithoutEncoding(first.Operand(), opcode, isa)) first = toVgpr(first);
  if (!second.Operand().IsVgpr()) second = toVgpr(second);

  SCMachineInst* const compare = b.EmitTo(kVccReg, opcode, first, second);
  compare->SetCondition(pseudo->GetCondition());
  const DenormMode denormMode = pseudo->AsControl()->denormMode;
  if (denormMode != DenormMode::Unset && isa.IsFloatModeOpcode(opcode)) compare->AsValu()->denormMode = denormMode;
  // Inactive lanes give zero bits and the active ones agree, so VCC is zero exactly when the
  // condition fails.
  return {compare, SCbranchVccz};
}

Test EmitTest(MachineBuilder& b, SCMachineInst* pseudo) {
  if (pseudo->Is(IfWvVccnz, IfWvVccz)) {
    // The branch is the opposite of the pseudo's name, since it is taken on failure.
    return {b.EmitTo(kVccReg, SMovB64, LaneMaskSrc(pseudo, 0)), pseudo->Is(IfWvVccnz) ? SCbranchVccz : SCbranchVccnz};
  }
  const UniformBranch& row = *FindUniformBranch(pseudo->Opcode());
  const bool readsVgpr = pseudo->IsSrcVgpr(0) || pseudo->IsSrcVgpr(1);
  // Floats and 64-bit integers go to the vector compare even when both sources are scalar.
  const bool isVector = row.scalarCompare == None || (readsVgpr && row.vectorCompare != None);
  return isVector ? EmitVectorTest(b, pseudo, row.vectorCompare) : EmitScalarTest(b, pseudo, row.scalarCompare);
}

}  // namespace

bool IsUniformBranch(const SCMachineInst* inst) { return inst && FindUniformBranch(inst->Opcode()); }

void LowerUniformBranch(SCMachineInst* branch, SCMachineBlock* target) {
  MachineBuilder b = MachineBuilder::Before(branch);
  b.origin = branch->origin;
  const Test test = EmitTest(b, branch);
  b.Emit(test.branch, target, test.compare)->SetKept();
  // Unlinked last, because the test is built from its sources and condition.
  branch->Unlink();
}

// The last case is not tested, and so takes every index that has no case.
void LowerSwitch(SCSwitchRegion& region) {
  SCMachineBlock* const header = region.header;
  SCMachineInst* const jump = header->GetBranch();
  SCMachineBlock::BlockVector cases(header->Cfg().Arena());
  // Leaves the header without successors, so that the first test becomes its only one.
  cases.swap(header->succs);

  SCMachineBlock* previous = header;
  for (u32 i = 0; i < cases.size(); ++i) {
    SCMachineBlock* const test = header->Cfg().InsertBlockAfter(previous);
    test->region = &region;
    test->origin = jump->origin;
    // The next test goes in front of the case, which moves to slot 1. The region walk later
    // reaches this block and lowers its IfWvU32 with succs[1] as the target: an index equal to the
    // case value fails Ne and jumps there, while others fall through.
    previous->succs.InsertAt(0, test);
    test->preds.push_back(previous);
    test->succs.push_back(cases[i]);
    cases[i]->ReplacePredEntry(header, test);
    if (i + 1 < cases.size()) {
      MachineBuilder::AtEnd(test).Compare(IfWvU32, SCCompareCond::Ne, Src(jump, 0), region.caseValues[i]);
    }
    previous = test;
  }
  jump->Unlink();
}

}  // namespace qor::sc
