// The ladder of attempts by which each file of each function gets its registers.
#include "compiler/backend/regalloc/liveness.h"
#include "compiler/backend/regalloc/memory_clauses.h"
#include "compiler/backend/regalloc/merge/merge_pairs.h"
#include "compiler/backend/regalloc/spill/spill.h"
#include "compiler/backend/regalloc/steps.h"
#include "compiler/machine/result/result_builder.h"

namespace qor::sc {
namespace {

// Returns the pressure.
u32 Analyze(SCLatePass& pass, DeadCodeRemoval removal) {
  // The steps below that reshape or spill are followed by a new run of this sequence before
  // registers are assigned again, since the earlier pressure no longer describes the program.
  RenumberFile(pass);
  ComputeGlobalLiveness(pass);
  return ScanConflicts(pass, removal);
}

// Reshapes the program without spilling. Hints are the last to be given up: they scatter values over the file.
bool Rescue(SCLatePass& pass, u32 registersInUse) {
  const SCOptions& options = pass.compiler.Options();
  const bool isScalar = pass.file == RegFile::Scalar;
  // Each file has its own switch; with it off, the caller goes straight on to Spill.
  if (!options.Has(isScalar ? Option::RematerializeScalarLoads : Option::SplitWideVgprs)) return false;

  if (isScalar) RematerializeScalarLoads(pass, registersInUse);
  if (!isScalar || options.Has(Option::SplitWideSgprs)) SplitWideRegisters(pass);
  const u32 pressure = Analyze(pass, DeadCodeRemoval::All);
  // Only scalars get a second try that still honours hints; vectors go directly to the attempt
  // without them.
  if (isScalar && AssignRegisters(pass, {pressure}).succeeded) return true;
  return AssignRegisters(pass, {.pressure = pressure, .honorHints = false}).succeeded;
}

// A fresh colouring of the spilled program usually needs fewer moves than the one that the spilling walk found.
AssignmentResult Spill(SCLatePass& pass, const AssignmentResult& unspilled) {
  const SCOptions& options = pass.compiler.Options();
  // Handing back the failed result unchanged leads the caller to FailToColour, which then reports
  // the figures of the first attempt.
  if (!options.Has(Option::RegisterSpilling)) return unspilled;

  PrepareFallback(pass);
  Analyze(pass, DeadCodeRemoval::SpillCode);
  SpillRegisters(pass);
  pass.function->walked[pass.file] = true;
  const u32 pressure = Analyze(pass, DeadCodeRemoval::SpillCode);
  const AssignmentResult fresh =
      AssignRegisters(pass, {.pressure = pressure, .spreadLoads = options.Has(Option::RelaxLastColouring)});
  // The fallback reuses the locations recorded during spilling. Its result is returned whether or
  // not it succeeded, so the caller has to check it.
  return fresh.succeeded ? fresh : AssignRegisters(pass, {.pressure = pressure, .useRecordedLocations = true});
}

[[noreturn]] void FailToColour(const SCLatePass& pass, const AssignmentResult& last) {
  // The leading space lets the name follow a number directly, as in "64 vector".
  const std::string file = pass.file == RegFile::Vector ? " vector" : " scalar";
  if (!last.leavesNoRoomForSetup) {
    const std::string budget = std::to_string(pass.GetRegisterBudget(pass.file));
    pass.compiler.Fail(SCError::OutOfRegisters, "no colouring fits in the " + budget + file + " registers there are");
  }
  const std::string used = std::to_string(last.registersInUse), count = std::to_string(pass.State().regCount);
  pass.compiler.Fail(SCError::OutOfRegisters, "the scratch set-up does not fit beside the " + used + " of the " +
                                                  count + file + " registers that the program takes");
}

void AllocateFile(SCLatePass& pass, RegFile file) {
  // The steps below learn from the pass which file they work on, so this comes before the first
  // analysis.
  pass.file = file;
  const AssignmentResult first = AssignRegisters(pass, {Analyze(pass, DeadCodeRemoval::All)});
  // Rescue runs only after the first attempt has failed, and Spill only after Rescue has failed
  // too, so a file that colours at once is neither reshaped nor spilled.
  if (!first.succeeded && !Rescue(pass, first.registersInUse)) {
    const AssignmentResult last = Spill(pass, first);
    if (!last.succeeded) FailToColour(pass, last);
  }
  if (pass.compiler.IsOptionEnabled(Option::CoalesceRegisters) &&
      pass.Numbering().nextReg < SCLatePass::kMaxCoalescedDwords) {
    MergePairs(pass);
  }
}

// Scalar stores stay in the scalar cache until they are written back, which must happen before the wave ends.
void WriteBackScalarCache(SCMachineBlock* exit) {
  SCMachineInst* where = exit->GetFirstInst();
  while (where && !where->IsExport() && !where->IsEndProgram() && !where->IsTerminator()) where = where->Next();
  // A block with no export, program end or terminator gets the write-back at its end.
  MachineBuilder b = where ? MachineBuilder::Before(where) : MachineBuilder::AtEnd(exit);
  SCLateInstInfo::Create(b.EmitTo(kPlaceholderReg, MachineOp::SDcacheWb));
}

void FinishScratchUse(SCLatePass& pass) {
  SCCompiler& compiler = pass.compiler;
  const SCFunctionRegion& region = *pass.function->region;
  const SCFunctionInterface& interface = *region.interface;
  // Scalars that were spilled to VGPRs alone do not count here, so they do not by themselves keep
  // the scratch set-up.
  const bool scalarsInMemory = pass.files.scalar.spilled && pass.scalarMemorySpill;

  if (region.isMain && !pass.hasStackOps && !pass.stackInitOperand) {
    if (scalarsInMemory || pass.files.vector.spilled) {
      // This takes the last scratch segment to be the spill area, so no other segment may be added
      // behind it before this point.
      if (pass.spillArea) compiler.Builder().scratchSegments.back().size = interface.scratchEnd;
    } else if (compiler.IsOptionEnabled(Option::RegisterSpilling) &&
               (!compiler.WantsDebugInfo() || compiler.Builder().ScratchEnd() == 0)) {
      // Reached only when neither file has spilled to memory. If debug info is wanted, the set-up
      // goes only when ScratchEnd() is 0.
      RemoveScratchSetup(pass);
      RemoveLdsSpillSetup(pass);
    }
  }
  // Equal counts mean that the function adds no scalar stores of its own: 5 against 2 asks for a
  // write-back when there are stack operations, 2 against 2 does not.
  const bool hasOwnScalarStores = interface.scalarSpillStores != interface.calleeSpillStores;
  if ((scalarsInMemory && region.isMain) || (pass.hasStackOps && hasOwnScalarStores)) WriteBackScalarCache(region.exit);
}

void AllocateFunction(SCLatePass& pass) {
  SCFunctionInterface& interface = pass.function->Interface();
  PrecolorInterface(pass);
  if (pass.hasStackOps) {
    // The totals start from zero before the saves and spills below. Without stack operations they
    // keep what the interface already holds.
    interface.scratchBegin = interface.scratchEnd = interface.calleeSpillStores = interface.scalarSpillStores = 0;
  }
  InsertPreservedSaves(pass);

  // Scalars first: they spill into VGPRs.
  for (RegFile file : kRegFiles) {
    AllocateFile(pass, file);
    SpillPreservedRegisters(pass);
  }
  // Read after both files are done, because the flag of the vector file is settled only by the
  // second round of the loop.
  const bool hasSpills = pass.files.scalar.spilled || pass.files.vector.spilled;
  if (hasSpills && pass.compiler.IsOptionEnabled(Option::CompactSpillSlots)) {
    CompactSpillSlots(pass);
    if (pass.compiler.IsOptionEnabled(Option::Xnack)) DropClauseReadsOfRemovedValues(pass);
  }

  // Has to follow the loop, since it decides from the spill flags and the final scratchEnd whether
  // the scratch set-up stays.
  FinishScratchUse(pass);
  CommitFiles(pass);
  interface.allocated = true;
}

}  // namespace

void AllocateFunctions(SCLatePass& pass) {
  for (SCLateFunctionInfo* function : pass.functions) {
    // The helpers reach the current function through the pass, so it must be switched before each
    // call.
    pass.function = function;
    AllocateFunction(pass);
  }
}

}  // namespace qor::sc
