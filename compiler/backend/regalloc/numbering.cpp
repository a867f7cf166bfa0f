// Gives the virtual registers of a file dense numbers, and at the end their hardware registers.
#include "compiler/backend/regalloc/function_walk.h"
#include "compiler/backend/regalloc/steps.h"
#include "compiler/machine/ir/printer.h"

namespace qor::sc {
namespace {

constexpr i32 kUnnumbered = -1;
constexpr u32 kLaneSrc = 1;

}  // namespace

// The values that cross blocks come first, so that the blocks' sets need not cover the others.
void RenumberFile(SCLatePass& pass) {
  const OperandKind kind = VirtualKind(pass.file);
  SCRegNumbering& numbering = pass.Numbering();
  const auto giveNumber = [&](SCMachineOperand* operand) {
    if (operand->reg == kUnnumbered)
      operand->reg = i32(std::exchange(numbering.nextReg, numbering.nextReg + operand->Dwords()));
  };

  // One walk unnumbers the values and lists the readers in other blocks; the numbers are given after it, so that no
  // value is numbered before all are unnumbered.
  numbering.nextReg = numbering.firstReg;
  SCArenaVector<SCMachineOperand*> values(pass.arena);
  SCArenaVector<SCMachineOperand*> crossing(pass.arena);
  ForEachInst(pass, [&](SCMachineInst* inst) {
    for (SCMachineOperand* dst : inst->Dsts()) {
      if (dst && dst->kind == kind) values.emplace_back(dst)->reg = kUnnumbered;
    }
    for (const SCMachineSrcSlot& src : inst->Srcs()) {
      if (!src.operand || src.operand->kind != kind) continue;
      const SCMachineInst* const def = src.operand->def;
      if (!def || !def->IsLinked()) {
        pass.compiler.Fail(SCError::Internal, "a source has no definition: " + PrintMachineInst(inst));
      }
      // A write that reaches the lanes switched off counts for the lanes that run elsewhere.
      if ((def->Block() != inst->Block() || IsWholeWave(def)) && !LateInfo(def).Has(LateInstFlag::Unassigned))
        crossing.push_back(src.operand);
    }
  });
  for (SCMachineOperand* value : crossing) giveNumber(value);
  numbering.globalEnd = numbering.nextReg;
  for (SCMachineOperand* value : values) giveNumber(value);

  ResetFileTables(pass);
}

void ResetFileTables(SCLatePass& pass, FileTableReset reset) {
  const SCRegNumbering& numbering = pass.Numbering();
  SCLateFileState& state = pass.State();
  if (reset.newMatrix) state.conflicts.Reset(numbering.nextReg, state.regCount);
  if (!reset.fresh) {
    if (state.assignment.size() < numbering.nextReg) state.assignment.resize(numbering.nextReg, RegLocation{});
    return;
  }
  state.assignment.assign(numbering.nextReg, RegLocation{});
  for (u32 reg = 0; reg < numbering.firstReg; ++reg) state.assignment[reg] = RegLocation::Of(reg);
}

namespace {

// Turns the virtual registers of both files into the assigned ones, and keeps the registers that the function writes.
class Commit {
 public:
  explicit Commit(SCLatePass& pass)
      : pass_(pass),
        interface_(pass.function->Interface()),
        written_{interface_.writtenScalar, interface_.writtenVector} {}

  void Visit(SCMachineInst* inst) {
    for (const SCMachineSrcSlot& src : inst->Srcs()) {
      const std::optional<RegFile> file = FileOf(src.operand);
      if (file && !src.operand->def) written_[*file].SetRangeWords(u32(src.FirstReg()), src.Dwords());
    }
    if (IsLaneReload(inst)) {
      const SCMachineInst* spill = inst->GetSrcDef(0);
      while (!IsLaneSpill(spill)) spill = spill->GetSrcDef(0);
      inst->SetSrcImm32(kLaneSrc, spill->GetSrc(kLaneSrc)->Imm32());
    }
    if (LateInfo(inst).Has(LateInstFlag::Unassigned)) return;

    for (SCMachineOperand* dst : inst->Dsts()) {
      const std::optional<RegFile> file = FileOf(dst);
      if (!file) continue;
      const RegLocation location = pass_.files[*file].assignment[u32(dst->reg)];
      if (location.IsLane()) inst->SetSrcImm32(kLaneSrc, u32(location.lane));
      dst->kind = PhysicalKind(*file);
      dst->reg = location.reg;
      written_[*file].SetRangeWords(u32(dst->reg), dst->Dwords());
    }
  }

  void Finish(RegFile file) {
    const bool isScalar = file == RegFile::Scalar;
    pass_.SeedUsedRegisters(file);
    if (interface_.allocated) return;
    SCBitVector overwritten(pass_.arena, written_[file]);
    overwritten.Subtract(isScalar ? interface_.preservedScalar : interface_.preservedVector);
    (isScalar ? interface_.clobberScalar : interface_.clobberVector).OrWith(overwritten);
  }

 private:
  SCLatePass& pass_;
  SCFunctionInterface& interface_;
  PerFile<SCBitVector&> written_;
};

}  // namespace

// The files' commits touch apart operands and registers, so one walk serves both.
void CommitFiles(SCLatePass& pass) {
  Commit commit(pass);
  ForEachInst(pass, [&](SCMachineInst* inst) { commit.Visit(inst); });
  for (RegFile file : kRegFiles) commit.Finish(file);
}

}  // namespace qor::sc
