// What the tests of the encoder share.
#pragma once

#include <gmock/gmock.h>

#include "tests/support/machine_program.h"

namespace qor::test {

using namespace sc;
using enum MachineOp;
using enum SCCompareCond;

class OnEachGeneration : public testing::TestWithParam<u32> {};

#define QOR_ON_EACH_GENERATION(Suite) \
  using Suite = OnEachGeneration;     \
  INSTANTIATE_TEST_SUITE_P(Generation, Suite, testing::Values(13, 14, 15, 16), testing::PrintToStringParamName())

// The immediates of the instructions with that mnemonic, in order.
inline std::vector<u32> ImmediatesOf(MachineProgram& p, std::string_view mnemonic) {
  std::vector<u32> immediates;
  for (std::span<const u32> words = p.Code(); !words.empty();) {
    const gpu::Instruction inst = gpu::Decode(p.bench.machine.generation, words);
    if (inst.info->name == mnemonic) immediates.push_back(inst.immediate);
    words = words.subspan(inst.dwords);
  }
  return immediates;
}

// The registers that an export has sent, as lane 0 has them.
inline std::vector<u32> Sent(const gpu::Export& sent) {
  std::vector<u32> values;
  for (const u32 channel : SetBits(sent.compressed ? sent.channelMask & 0b0101 : sent.channelMask)) {
    values.push_back(sent.data[sent.compressed ? channel / 2 : channel][0]);
  }
  return values;
}

// These take the descriptor from s[0:3], and ignore the lane.
inline SCMachineInst* LoadDword(MachineBuilder& b, i32 vgpr, u32 offset = 0, MachineSrc scalarOffset = 0) {
  auto& load = b.EmitTo(V(vgpr), BufferLoadDword, MachineSrc(), scalarOffset, S(0, 4))->Cast<SCMachineInstBuffer>();
  load.idxen = false;
  load.offset = offset;
  return &load;
}
inline SCMachineInst* Store(MachineBuilder& b, MachineOp op, MachineReg data) {
  auto& store = b.EmitVoid(op, MachineSrc(), 0, data, S(0, 4))->Cast<SCMachineInstBuffer>();
  store.idxen = false;
  return &store;
}

// Runs `body` three times, counting in `counter`. A loop that `body` makes lies inside this one when its parent is set
// to the region returned.
inline SCLoopRegion* EmitLoop(MachineProgram& p, auto body, i32 counter = 20) {
  p.b.EmitTo(S(counter), SMovB32, 0);
  SCMachineBlock* const header = p.StartBlock();
  body();
  SCMachineBlock* const footer = p.StartBlock();
  p.b.EmitTo(S(counter), SAddI32, S(counter), 1);
  p.b.Compare(SCmpU32, Lt, S(counter), 3);
  p.b.EmitTo(S(22, 2), SCbranchScc1, header);
  SCLoopRegion* const loop = p.cfg.NewRegion<SCLoopRegion>(header, p.StartBlock(), footer);
  loop->parent = p.function;
  // The blocks of the body that no inner loop has taken, and the way out, belong to the loop.
  for (SCMachineBlock* block = header; block != loop->exit->Next(); block = block->Next()) {
    if (block->region == p.function) block->region = loop;
  }
  return loop;
}

}  // namespace qor::test
