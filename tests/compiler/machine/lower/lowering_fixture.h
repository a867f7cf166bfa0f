// Takes machine IR on virtual registers through the whole back end, and runs it on the software GPU.
#pragma once

#include <array>
#include <random>

#include "compiler/machine/cfg/region_builders.h"
#include "compiler/machine/lower/lowering_visitor.h"
#include "compiler/pipeline/pipeline.h"
#include "tests/compiler/machine/encode/encode_fixture.h"

namespace qor::test {

// The three 64-bit inputs of one lane.
using Inputs = std::array<u64, 3>;

struct LoweredProgram : MachineProgram {
  static constexpr u32 kOutputBytes = 4 * gpu::kWaveSize;

  explicit LoweredProgram(u32 generation, SCStage stage = SCStage::Compute) : MachineProgram(generation, stage) {
    SetUpWave();
  }
  LoweredProgram(std::unique_ptr<TestCompiler> reused, u32 generation) : MachineProgram(std::move(reused), generation) {
    SetUpWave();
  }

  void SetUpWave() {
    cfg.groupThreadCount = gpu::kWaveSize;
    builder.floatMode = reg::program_resources1::kFloatMode.Get(gpu::Workbench::kDefaultResourceWord1);
  }

  // Stores each dword of the value for each lane, and gives the number of the first.
  u32 Output(MachineSrc value) {
    const u32 first = outputCount;
    for (u32 i = 0; i < value.slot.Dwords(); ++i) {
      const MachineSrc dword = value.slot.size < 4 ? value : Dword(value, i);
      AtByteOffset(b.EmitVoid(BufferStoreDword, laneOffset, kOutputBytes * outputCount++, dword, outputs))->SetKept();
    }
    return first;
  }

  // `result`, a move, takes the value that `buildThen` gives in the lanes of `takesThen`, and `otherwise` elsewhere.
  // `buildThen` emits the code of the then arm with the builder that it is given.
  void MoveFromBranch(SCMachineInst* result, SCMachineInst* takesThen, auto buildThen, MachineSrc otherwise) {
    const SCIfRegion* const region = CreateIfElseBefore(result);
    MachineBuilder::AtEnd(region->header).Emit(IfThBit1, takesThen)->SetKept();
    MachineBuilder arm = MachineBuilder::AtEnd(region->header->succs[0]);
    SCMachineInst* const value = buildThen(arm);
    result->SetSrc(0, EmitJoinPhi(region, value, otherwise)->GetDst());
  }

  [[nodiscard]] SCError TryCompile() {
    const auto phases = Phases();
    const auto backEnd = std::ranges::find_if(phases, [](const SCPhase& phase) {
      return std::ranges::count(phase.passes, "LegalizeInsts", &SCPass::name) != 0;
    });
    return compiler->Try([&] { RunPhases(compiler, {backEnd, phases.end()}); });
  }

  // Lane i gets `lanes[i]`, if there are so many; the scalar inputs are those of lane 0. The lanes of `exec` run.
  void Execute(std::span<const Inputs> lanes, std::span<const u32> data = {}, u64 exec = ~u64{0}) {
    if (!compiler.result.code) {
      ASSERT_EQ(TryCompile(), SCError::None) << compiler->LastFailure();
    }
    gpu::Wave& wave = Start();
    wave.SetExec(exec);
    const u64 address = BindBuffer(wave, 0, std::vector<u32>(outputCount * gpu::kWaveSize));
    if (!data.empty()) dataAddress = BindBuffer(wave, 4, data);
    for (u32 i = 0; i < 6; ++i) {
      const auto dwordOf = [&](u32 lane) { return u32(lanes[lane % lanes.size()][i / 2] >> 32 * (i % 2)); };
      wave.SetSgpr(8 + i, dwordOf(0));
      for (u32 lane = 0; lane < gpu::kWaveSize; ++lane) wave.VgprForWrite(2 + i)[lane] = dwordOf(lane);
    }
    Run(wave);
    results = bench.Download(address, outputCount * gpu::kWaveSize);
  }

  // Calls `check(inputs, lane)` for each case, a wave at a time.
  void ForEachCase(std::span<const Inputs> cases, auto check, size_t lanesPerWave = gpu::kWaveSize) {
    for (size_t first = 0; first < cases.size() && !testing::Test::HasFailure(); first += lanesPerWave) {
      const auto lanes = cases.subspan(first, std::min(lanesPerWave, cases.size() - first));
      ASSERT_NO_FATAL_FAILURE(Execute(lanes));
      for (u32 lane = 0; lane < lanes.size() && !testing::Test::HasFailure(); ++lane) check(lanes[lane], lane);
    }
  }

  u32 Result(u32 output, u32 lane) const { return results[output * gpu::kWaveSize + lane]; }
  u64 Result64(u32 output, u32 lane) const { return Make64(Result(output, lane), Result(output + 1, lane)); }

  SCMachineInst* const outputs = Input(S(0, 4));
  SCMachineInst* const dataBuffer = Input(S(4, 4));
  SCMachineInst* const scalars[3] = {Input(S(8, 2)), Input(S(10, 2)), Input(S(12, 2))};
  SCMachineInst* const vectors[3] = {Input(V(2, 2)), Input(V(4, 2)), Input(V(6, 2))};
  SCMachineInst* const laneOffset = b.Emit(VLshlrevB32, 2, Input(V(0)));
  const MachineSrc x = Lo(vectors[0]), y = Lo(vectors[1]), z = Lo(vectors[2]);

  u32 outputCount = 0;
  u64 dataAddress = 0;
  std::vector<u32> results;
};

// Every pair of the values, with one more of them as the third input.
inline std::vector<Inputs> AllPairs(const auto& values) {
  std::vector<Inputs> cases;
  for (const u64 x : values) {
    for (const u64 y : values) cases.push_back({x, y, values[cases.size() / 2 % std::size(values)]});
  }
  return cases;
}

inline SCMachineInst* Clamped(SCMachineInst* inst) {
  inst->AsValu()->clamp = true;
  return inst;
}

}  // namespace qor::test
