// Random programs in machine IR that give the register allocator every kind of work.
#pragma once

#include <random>
#include <vector>

#include "compiler/machine/result/result_builder.h"
#include "tests/support/machine_ir_fixture.h"

namespace qor::test {

struct ProgramShape {
  u32 vectorVariables = 6;
  u32 scalarVariables = 4;
  u32 invariants = 0;  // Of each file. They are read everywhere, and are part of no phi.
  u32 depth = 3;
  u32 statements = 5;  // The most in a body.
  u32 generation = 14;
};

// Nested uniform and per-lane ifs and loops, with breaks and continues, tuples, tied operands, whole-quad blocks,
// masked stores and long branches. Variables are exchanged now and then, which makes cycles of phis. All are stored at
// the end.
class RandomProgram : public MachineIrFixture {
 public:
  // The control flow is lowered.
  RandomProgram(u32 seed, const ProgramShape& shape);

  // What each lane stores, as the program stands now.
  std::vector<std::vector<u32>> Run(u64 exec, bool mayRunWithoutLanes = false) const;

 private:
  using Variables = std::vector<sc::MachineSrc>;
  struct Path {
    sc::SCMachineBlock* block;
    Variables vectors, scalars;
    bool isReached = true;
  };
  using Paths = std::vector<Path>;
  struct Departures {
    Paths breaks, continues;
  };

  u32 Below(u32 bound) { return u32(random_() % bound); }
  sc::MachineSrc& Any(Variables& variables) { return variables[Below(u32(variables.size()))]; }

  void Extend(Path& path, sc::SCRegion* region);
  Path Join(const Paths& paths, sc::SCRegion* region, const Variables* fixedScalars);
  void EmitBody(Path& path, sc::SCRegion* region, u32 depth, Departures* loop);
  void EmitSimple(Path& path, sc::SCRegion* region);
  void EmitTuple(Variables& variables, sc::MachineReg tuple);
  void EmitIf(Path& path, sc::SCRegion* parent, u32 depth, Departures* loop);
  void EmitLoop(Path& path, sc::SCRegion* parent, u32 depth);
  void MakeSomeBranchesLong();

  sc::SCShaderResultBuilder builder_{compiler};
  std::mt19937 random_;
  ProgramShape shape_;
  Variables scalarInvariants_, vectorInvariants_;
  sc::SCMachineInst* laneInput_ = Input(sc::MachineReg::Vgpr(1));
  sc::SCMachineInst* waveInput_ = Input(sc::MachineReg::Sgpr(3));
};

}  // namespace qor::test
