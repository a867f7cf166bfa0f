// Lays random statements out as instruction selection does.
#include "tests/compiler/backend/regalloc/random_program.h"

#include <gtest/gtest.h>

#include "compiler/backend/control_flow/exec_mask_lowering.h"
#include "compiler/machine/cfg/dominators.h"
#include "tests/support/wave_interpreter.h"

namespace qor::test {

using namespace sc;
using enum MachineOp;

RandomProgram::RandomProgram(u32 seed, const ProgramShape& shape)
    : MachineIrFixture(shape.generation), random_(seed), shape_(shape) {
  compiler->shader.builder = &builder_;
  // The body's blocks go between the two; the last of them gets the edge to the exit.
  entry->RemoveEdge(exit);
  cfg.scratchOffsetInput = Input(MachineReg::Sgpr(4));
  SCMachineInst* const table = b.EmitTo(MachineReg::NewSgpr(8), Merge, Input(MachineReg::Sgpr(0)), 0);
  cfg.scratchDescriptorInput = b.EmitTo(MachineReg::NewSgpr(16), SLoadDwordx, table, 0, 0);
  for (SCMachineInst* input : {cfg.scratchOffsetInput, cfg.scratchDescriptorInput}) input->SetKept();

  Path path{entry, {laneInput_}, {waveInput_}};
  // Variable 0 of each file is the input itself. The others start out different from it and from
  // each other: vector variable 1 is 3 * input + 1, variable 2 is 5 * input + 2.
  for (u32 i = 1; i < shape.vectorVariables; ++i) path.vectors.push_back(b.Emit(VMadU32U24, laneInput_, 2 * i + 1, i));
  for (u32 i = 1; i < shape.scalarVariables; ++i) path.scalars.push_back(b.Emit(SAddU32, waveInput_, i));
  for (u32 i = 0; i < shape.invariants; ++i) {
    scalarInvariants_.push_back(b.Emit(SXorB32, waveInput_, 77 * i));
    // Every fifth vector invariant is a constant, the same in all lanes; the others depend on the
    // lane.
    vectorInvariants_.push_back(i % 5 == 4 ? b.Emit(VMovB32, 1000 + i) : b.Emit(VXorB32, 77 * i, laneInput_));
  }
  EmitBody(path, function, shape.depth, nullptr);
  b = MachineBuilder::AtEnd(path.block);
  // The invariants join the variables only after the body, so that no statement has replaced them
  // and no phi has taken them in. The stores below keep them live to the end.
  path.scalars.insert(path.scalars.end(), scalarInvariants_.begin(), scalarInvariants_.end());
  path.vectors.insert(path.vectors.end(), vectorInvariants_.begin(), vectorInvariants_.end());
  for (const MachineSrc& scalar : path.scalars)
    AtByteOffset(b.Emit(BufferStoreDword, 0, 0, b.Emit(VMovB32, scalar), 0))->SetKept();
  for (const MachineSrc& vector : path.vectors) AtByteOffset(b.Emit(BufferStoreDword, 0, 0, vector, 0))->SetKept();
  path.block->AddEdge(exit);

  BuildDominators(cfg);
  // One seed in four keeps its dead code, so that the allocator also meets values that nothing
  // reads.
  if (seed % 4 != 0) cfg.EliminateDeadCode();
  EXPECT_EQ(VerifyMachineIr(cfg), "");
  LowerExecMask(cfg);
  if (seed % 3 == 0) MakeSomeBranchesLong();
}

std::vector<std::vector<u32>> RandomProgram::Run(u64 exec, bool mayRunWithoutLanes) const {
  WaveInterpreter wave;
  wave.mayRunWithoutLanes = mayRunWithoutLanes;
  WaveInterpreter::Lanes inputs;
  // The inputs depend on the lane number alone, so two runs with the same exec can differ only
  // through a change to the program.
  for (u32 lane = 0; lane < inputs.size(); ++lane) inputs[lane] = u32(lane * 0x9E3779B9u) >> 7;
  wave.Set(laneInput_, inputs);
  wave.Set(waveInput_, {0x7654321});
  wave.exec = exec;
  EXPECT_EQ(wave.Run(cfg), "");
  return {wave.stored.begin(), wave.stored.end()};
}

void RandomProgram::Extend(Path& path, SCRegion* region) {
  SCMachineBlock* const block = NewBlock();
  block->region = region;
  // A path that is not reached still gets a block, but no edge into it.
  if (path.isReached) path.block->AddEdge(block);
  path.block = block;
  b = MachineBuilder::AtEnd(block);
}

// Where the lanes may have come different ways, the scalars are those from before they parted.
RandomProgram::Path RandomProgram::Join(const Paths& paths, SCRegion* region, const Variables* fixedScalars) {
  // The first path lends its variables for their number. It counts as not reached at first, so
  // that Extend adds no edge and the first reached path makes the phis. If no path is reached, the
  // result stays unreached.
  Path joined = paths[0];
  joined.isReached = false;
  Extend(joined, region);
  const auto join = [&](Variables& phis, const Variables& incoming, MachineReg reg) {
    for (u32 i = 0; i < phis.size(); ++i) {
      if (!joined.isReached) phis[i] = b.EmitTo(reg, Phi);
      // The edge of this path is added only after its values are stored, so the number of
      // predecessors so far is the index of its source: 0 for the first reached path, 1 for the
      // second.
      incoming[i].StoreIn(phis[i].Operand().def, joined.block->preds.size());
    }
  };
  for (const Path& path : paths) {
    if (!path.isReached) continue;
    join(joined.vectors, path.vectors, MachineReg::NewVgpr());
    if (!fixedScalars) join(joined.scalars, path.scalars, MachineReg::NewSgpr());
    path.block->AddEdge(joined.block);
    joined.isReached = true;
  }
  if (fixedScalars) joined.scalars = *fixedScalars;
  return joined;
}

void RandomProgram::EmitBody(Path& path, SCRegion* region, u32 depth, Departures* loop) {
  Extend(path, region);
  for (u32 count = Below(shape_.statements + 1); count > 0 && path.isReached; --count) {
    // At depth 0 only simple statements are left, which ends the recursion. Above it, one choice
    // in four is a loop, one an if, and two are runs of one to four simple statements.
    const u32 choice = depth == 0 ? 2 : Below(4);
    if (choice < 2) {
      choice == 0 ? EmitLoop(path, region, depth - 1) : EmitIf(path, region, depth - 1, loop);
      // The join that ends the construct lies in the inner region, so what follows needs a block
      // of this one.
      Extend(path, region);
    } else {
      for (u32 i = Below(4); i < 4; ++i) EmitSimple(path, region);
    }
  }
  // Only an arm of an if may leave the loop, and one in three does. The path is then handed to the
  // loop and marked unreached, so that the join after the if skips it.
  if (!loop || !path.isReached || !region->IsIf() || Below(3) != 0) return;
  Extend(path, region);
  (Below(2) ? loop->breaks : loop->continues).push_back(path);
  path.isReached = false;
}

void RandomProgram::EmitSimple(Path& path, SCRegion* region) {
  // These are references into the path, so assigning to one redefines the variable. Two of them
  // may name the same variable.
  MachineSrc& x = Any(path.vectors);
  MachineSrc& y = Any(path.vectors);
  MachineSrc& s = Any(path.scalars);
  MachineSrc& t = Any(path.scalars);
  const MachineSrc addend = shape_.invariants ? Any(scalarInvariants_) : t;
  const MachineSrc z = shape_.invariants && Below(2) ? Any(vectorInvariants_) : y;
  switch (Below(13)) {
    case 0: std::swap(x, y); break;
    case 1: std::swap(s, t); break;
    case 2: s = b.Emit(SAddU32, s, addend); break;
    case 3: x = b.Emit(VAddU32, Below(2) ? s : addend, x); break;
    case 4: x = Below(2) ? b.Emit(VMovB32, y) : b.Emit(VMovB32, Below(100)); break;
    case 5: AtByteOffset(b.Emit(BufferStoreDword, 0, 0, x, 0))->SetKept(); break;
    case 6: EmitTuple(path.vectors, MachineReg::NewVgpr(8 + 4 * Below(3))); break;
    case 7: EmitTuple(path.scalars, MachineReg::NewSgpr(8 << Below(2))); break;
    case 8: {
      SCMachineInst* const atomic = AtByteOffset(b.Emit(BufferAtomicU32, 0, 0, y, 0));
      atomic->SetDst(1, OperandKind::UavToken, 0, 4);
      atomic->SetKept();
      x = atomic;
      break;
    }
    case 9: {
      // The two new blocks confine the whole-quad flag to the sum. The variable itself is
      // redefined only behind them.
      Extend(path, region);
      path.block->flags.Set(MachineBlockFlag::WholeQuad);
      SCMachineInst* const sum = b.Emit(VXorB32, b.Emit(VAddU32, x, y), Below(4) ? y : z);
      Extend(path, region);
      x = b.Emit(VAddU32, 1, sum);
      break;
    }
    case 10: {
      // Selects the lanes where bits 4 and 5 of y hold 0 or 1. The store runs for those alone, and
      // the saved mask is put back afterwards, or later statements would miss the other lanes.
      const SCMachineInst* const lanes = b.Compare(VCmpU32, SCCompareCond::Gt, 2, b.Emit(VBfeU32, y, 4, 2));
      SCMachineInst* const saved = b.EmitMask(SAndSaveexecB64, lanes);
      saved->SetDst(1, kExecReg.kind, kExecReg.reg, kExecReg.size);
      AtByteOffset(b.Emit(BufferStoreDword, 0, 0, z, 0))->SetKept();
      b.EmitTo(kExecReg, SMovB64, saved)->SetKept();
      break;
    }
    default: x = b.Emit(VMadU32U24, x, 0x9E37B, z);
  }
}

void RandomProgram::EmitTuple(Variables& variables, MachineReg tuple) {
  SCMachineInst* const merge = b.EmitTo(tuple, Merge);
  for (u32 i = 0; i < tuple.size / 4; ++i) Any(variables).StoreIn(merge, i);
  for (u32 i = 0; i < tuple.size / 4; ++i) {
    // Three in four of the variables that still hold a merged value now read it from the tuple.
    // The rest keep the old value, so both may be live at once.
    for (MachineSrc& variable : variables) {
      if (variable.slot == merge->GetSrcSlot(i) && Below(4) != 0) variable = Dword(merge, i);
    }
  }
}

void RandomProgram::EmitIf(Path& path, SCRegion* parent, u32 depth, Departures* loop) {
  Extend(path, parent);
  const bool isUniform = Below(2);
  const bool joinsScalars = isUniform && Below(2);
  if (isUniform) {
    b.Compare(IfWvU32, SCCompareCond::Lt, Any(path.scalars), 1u << (26 + Below(6)))->SetKept();
  } else {
    b.Emit(IfThBit1, b.Compare(VCmpU32, SCCompareCond::Gt, 2, b.Emit(VBfeU32, Any(path.vectors), 3, 2)))->SetKept();
  }
  auto* const region = cfg.Arena().New<SCIfRegion>(RegionKind::IfThen, path.block, nullptr);
  region->parent = parent;
  // Both arms start from the same variables, and each changes its own copy.
  Paths arms(2, path);
  // Where phis join the scalars, the arms get no loop to leave.
  for (Path& arm : arms) EmitBody(arm, region, depth, joinsScalars ? nullptr : loop);
  path = Join(arms, region, joinsScalars ? nullptr : &path.scalars);
  region->exit = path.block;
  region->ClaimBlocks();
}

void RandomProgram::EmitLoop(Path& path, SCRegion* parent, u32 depth) {
  const bool isUniform = Below(2);
  const Variables scalarsBefore = path.scalars;
  const Variables* const fixedScalars = isUniform ? nullptr : &scalarsBefore;
  // Zero to three trips either way, so the loop ends. In a per-lane loop each lane has its own
  // number.
  const MachineSrc trips = isUniform ? MachineSrc(Below(4)) : b.Emit(VBfeU32, Any(path.vectors), 5, 2);

  // The header's phis have one source for now. The body goes on with path, while top keeps the
  // phis for the back edge and for the way out.
  Path top = path = Join({path}, parent, fixedScalars);
  SCMachineInst* const i = b.EmitTo(isUniform ? MachineReg::NewSgpr() : MachineReg::NewVgpr(), Phi, 0);
  (isUniform ? b.Compare(IfWvU32, SCCompareCond::Lt, i, trips)
             : b.Emit(IfThBit1, b.Compare(VCmpU32, SCCompareCond::Lt, i, trips)))
      ->SetKept();
  auto* const loop = cfg.Arena().New<SCLoopRegion>(top.block, nullptr, nullptr);
  loop->parent = parent;

  Departures departures;
  EmitBody(path, loop, depth, isUniform ? nullptr : &departures);
  // The end of the body counts as a continue even when it is not reached, so the join has at least
  // one path to start from.
  departures.continues.push_back(path);
  const Path footer = Join(departures.continues, loop, fixedScalars);
  // If every path left by a break, there is no back edge and the header's phis keep their single
  // source.
  if (footer.isReached) {
    footer.block->AddEdge(top.block);
    // The footer is the header's second predecessor, hence source 1. Scalars have such phis only
    // in a uniform loop.
    for (u32 k = 0; k < top.vectors.size(); ++k) footer.vectors[k].StoreIn(top.vectors[k].Operand().def, 1);
    for (u32 k = 0; isUniform && k < top.scalars.size(); ++k)
      footer.scalars[k].StoreIn(top.scalars[k].Operand().def, 1);
    // The builder still stands at the end of the footer, where the counter must be raised.
    i->AppendSrc(b.Emit(isUniform ? SAddU32 : VAddU32, 1, i)->GetDst());
  }
  loop->footer = footer.block;

  // The way out by the condition gets a block of its own and carries the values of the header's
  // phis.
  Extend(top, loop);
  departures.breaks.push_back(top);
  path = Join(departures.breaks, loop, fixedScalars);
  loop->exit = path.block;
  loop->ClaimBlocks();
}

void RandomProgram::MakeSomeBranchesLong() {
  for (const SCMachineBlock* block : cfg.Blocks()) {
    SCMachineInst* const branch = block->GetBranch();
    // A second result of 8 bytes is not added: result 0 itself becomes a pair of scalar registers,
    // which the allocator then has to place.
    if (branch && Below(2)) branch->SetNewDst(0, OperandKind::VirtualSgpr, 8);
  }
}

}  // namespace qor::test
