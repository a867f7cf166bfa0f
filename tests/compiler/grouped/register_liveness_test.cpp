// Register liveness across the blocks of the earlier generations' bundle scheduler.
#include "compiler/grouped/schedule/register_liveness.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <vector>

#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/block_kinds.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/pipeline/hand_over.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

constexpr u32 kRegisters = 16;
using RegisterSet = std::set<u32>;

RegisterSet SetOf(const SCBitVector& bits) {
  RegisterSet set;
  for (u32 bit : bits) set.insert(bit);
  return set;
}

struct Program {
  // Writes `channels` of hardware register `reg`, or of no register yet when `reg` is negative.
  SCInst* Write(SCBlock* block, i32 reg, ChannelSet channels, SCInst* previous = nullptr) {
    SCInst* const inst = SCCreateInst(unit, IrOp::FAdd);
    inst->SetOperandReg(0, RegType::Temp, reg);
    inst->mask = channels;
    if (reg >= 0) inst->Set(InstFlag::TargetDstReg);
    if (previous) {
      inst->SetSrcDef(3, previous);
      inst->numSrcs = 3;
      inst->Set(InstFlag::HasExtraSrc);
    }
    block->AppendInst(inst);
    return inst;
  }
  SCInst* Read(SCBlock* block, SCInst* value, ChannelSet channels) {
    SCInst* const inst = SCCreateInst(unit, IrOp::FAdd);
    inst->SetDstToOwnTemp();
    for (u32 k : {1u, 2u}) {
      inst->SetSrcDef(k, value);
      inst->SetSwizzle(k, Swizzle::IdentityOn(channels));
    }
    block->AppendInst(inst);
    return inst;
  }
  SCInst* Phi(SCBlock* block, std::span<SCInst* const> values) {
    SCInst* const phi = SCCreateInst(unit, IrOp::Phi);
    phi->SetDstToOwnTemp();
    for (u32 k = 1; k <= values.size(); ++k) phi->SetSrcDef(k, values[k - 1]);
    phi->numSrcs = u32(values.size());
    block->PrependInst(phi);
    return phi;
  }
  SCBlock* AddBlock() {
    SCBlock* const block = unit.NewBlock();
    unit.InsertBlockBefore(unit.Exit(), block);
    return block;
  }
  SCRegisterLiveness& Solve() {
    unit.InvalidateAnalyses();
    liveness.Compute();
    return liveness;
  }

  test::TestCompiler compiler{6, SCStage::Pixel};
  SCShaderUnit& unit = (CreateShaderUnit(compiler), *compiler->shader.unit);
  SCRegisterLiveness liveness{unit, kRegisters};
};

// The members of a partial-write chain take what they write off what the reader still needs; only a fixed member
// names a register. The remainder is a word of channel bytes, so a member that writes more than is still needed
// borrows and leaves a remainder that reaches the fixed member.
TEST(RegisterLiveness, ReadsFollowPartialWritesToTheFixedRegister) {
  struct Case {
    const char* name;
    ChannelSet middleWrites, newestWrites, read;
    bool middleFixed;
    RegisterSet live;
  };
  const ChannelSet y = ChannelSet::Of(kY), yz = ChannelSet::Of(kY, kZ);
  const Case cases[] = {
      {"the newest member covers the read", kChannelsX, y, y, false, {}},
      {"older members cover it", kChannelsX, y, kChannelsXY, false, {}},
      {"a channel reaches the fixed write", kChannelsX, y, yz, false, {3}},
      {"a fixed middle member ends the walk", kChannelsX, y, yz, true, {5}},
      {"a write beyond the read borrows", kChannelsX, kChannelsXY, y, false, {3}},
  };
  for (const Case& test : cases) {
    Program p;
    SCBlock* const writer = p.AddBlock();
    SCBlock* const reader = p.AddBlock();
    p.unit.Entry()->AddEdge(writer);
    writer->AddEdge(reader);
    reader->AddEdge(p.unit.Exit());
    SCInst* const fixed = p.Write(writer, 3, kAllChannels);
    SCInst* const middle = p.Write(writer, test.middleFixed ? 5 : -1, test.middleWrites, fixed);
    p.Read(reader, p.Write(writer, -1, test.newestWrites, middle), test.read);
    SCRegisterLiveness& liveness = p.Solve();
    EXPECT_EQ(SetOf(liveness.LiveIn(*reader)), test.live) << test.name;
    EXPECT_EQ(SetOf(liveness.LiveOut(*writer)), test.live) << test.name;
    EXPECT_TRUE(liveness.LiveOut(*reader).IsEmpty()) << test.name;
  }
}

// Against a brute-force solution: a register is live into a block when some block that it reaches, itself included,
// reads it or passes it to a phi at its end; registers are never taken out.
TEST(RegisterLiveness, MatchesReachabilityOnRandomGraphs) {
  std::mt19937 random(26142);
  for (u32 round = 0; round < 60; ++round) {
    Program p;
    const u32 count = 2 + random() % 8;
    std::vector<SCBlock*> blocks;
    for (u32 i = 0; i < count; ++i) blocks.push_back(p.AddBlock());
    p.unit.Entry()->AddEdge(blocks[0]);
    for (u32 i = 0; i + 1 < count; ++i) blocks[i]->AddEdge(blocks[i + 1]);
    blocks.back()->AddEdge(p.unit.Exit());
    for (u32 extra = random() % (count + 1); extra > 0; --extra) {
      blocks[random() % count]->AddEdge(blocks[random() % count]);
    }

    // Each register has a fixed full write, some with a partial write on top that writes no register of its own.
    std::vector<SCInst*> values;
    std::vector<std::set<u32>> reads(p.unit.NumBlockIds() + count), phiOut(reads.size());
    std::vector<SCInst*> fixed;
    for (u32 reg = 0; reg < 8; ++reg) {
      SCBlock* const block = blocks[random() % count];
      fixed.push_back(p.Write(block, i32(reg), kAllChannels));
      values.push_back(random() % 2 ? fixed.back()
                                    : p.Write(block, -1, ChannelSet::FromBits(1 + random() % 7), fixed.back()));
    }
    // Whatever a partial write lacks comes from its fixed register, so reading all channels always reaches it.
    for (u32 reader = random() % 12; reader > 0; --reader) {
      SCBlock* const block = blocks[random() % count];
      const u32 which = random() % values.size();
      const bool partial = values[which] != fixed[which];
      const ChannelSet channels = partial ? kAllChannels : ChannelSet::FromBits(1 + random() % 15);
      p.Read(block, values[which], channels);
      reads[block->Id()].insert(which);
    }
    for (SCBlock* block : blocks) {
      if (block->preds.size() < 2 || random() % 2) continue;
      std::vector<SCInst*> sources;
      for (SCBlock* pred : block->preds) {
        const u32 which = random() % fixed.size();
        sources.push_back(fixed[which]);
        phiOut[pred->Id()].insert(which);
      }
      p.Phi(block, sources);
    }

    SCRegisterLiveness& liveness = p.Solve();
    const auto reachableFrom = [&](SCBlock* start) {
      std::set<SCBlock*> seen{start};
      std::vector<SCBlock*> work{start};
      while (!work.empty()) {
        SCBlock* const block = work.back();
        work.pop_back();
        for (SCBlock* succ : block->succs) {
          if (seen.insert(succ).second) work.push_back(succ);
        }
      }
      return seen;
    };
    const auto liveIn = [&](SCBlock* start) {
      RegisterSet live;
      for (SCBlock* block : reachableFrom(start)) {
        live.insert(reads[block->Id()].begin(), reads[block->Id()].end());
        if (!block->IsExit()) live.insert(phiOut[block->Id()].begin(), phiOut[block->Id()].end());
      }
      return live;
    };
    for (SCBlock* block : blocks) {
      RegisterSet out(phiOut[block->Id()].begin(), phiOut[block->Id()].end());
      for (SCBlock* succ : block->succs) {
        const RegisterSet in = liveIn(succ);
        out.insert(in.begin(), in.end());
      }
      EXPECT_EQ(SetOf(liveness.LiveIn(*block)), liveIn(block)) << "round " << round << " block " << block->Id();
      EXPECT_EQ(SetOf(liveness.LiveOut(*block)), out) << "round " << round << " block " << block->Id();
    }
  }
}

// What a subroutine reads is live at its calls; what is read after a call is live through the subroutine, except
// into its entry, which the second stage leaves alone.
TEST(RegisterLiveness, CallsCarryLivenessIntoAndOutOfSubroutines) {
  Program p;
  auto* const entry = p.unit.NewBlock<SCSubrEntryBlock>(1);
  SCBlock* const body = p.unit.NewBlock();
  entry->exit = p.unit.NewBlock<SCSubrExitBlock>(entry);
  for (SCBlock* block : {static_cast<SCBlock*>(entry), body, static_cast<SCBlock*>(entry->exit)}) {
    p.unit.AppendBlock(block);
  }
  p.unit.subroutines.push_back(entry);
  entry->AddEdge(body);
  body->AddEdge(entry->exit);

  SCBlock* const before = p.AddBlock();
  auto* const call = p.unit.NewBlock<SCCallBlock>(1);
  p.unit.InsertBlockBefore(p.unit.Exit(), call);
  call->callee = entry;
  entry->callers.push_back(call);
  SCBlock* const after = p.AddBlock();
  p.unit.Entry()->AddEdge(before);
  before->AddEdge(call);
  call->AddEdge(after);
  after->AddEdge(p.unit.Exit());

  p.Read(body, p.Write(before, 2, kAllChannels), kChannelsX);
  p.Read(after, p.Write(before, 4, kAllChannels), kChannelsX);
  SCRegisterLiveness& liveness = p.Solve();
  const struct {
    SCBlock* block;
    RegisterSet in, out;
  } expected[] = {
      {before, {2, 4}, {2, 4}}, {call, {2, 4}, {2, 4}}, {after, {4}, {}},
      {entry, {2}, {2, 4}},     {body, {2, 4}, {4}},    {entry->exit, {4}, {4}},
  };
  for (const auto& row : expected) {
    EXPECT_EQ(SetOf(liveness.LiveIn(*row.block)), row.in) << row.block->GetKindName();
    EXPECT_EQ(SetOf(liveness.LiveOut(*row.block)), row.out) << row.block->GetKindName();
  }
}

// A load through an output index keeps the fixed members of the partial-write chain it reads, for the hidden use.
TEST(RegisterLiveness, KeepsTheFixedChainOfAnOutputIndexLoad) {
  Program p;
  SCBlock* const block = p.AddBlock();
  p.unit.Entry()->AddEdge(block);
  block->AddEdge(p.unit.Exit());
  SCInst* const fixed = p.Write(block, 1, kAllChannels);
  SCInst* const loose = p.Write(block, -1, kChannelsX, fixed);
  SCInst* const fixedTop = p.Write(block, 2, ChannelSet::Of(kY), loose);
  SCInst* const index = p.unit.GetOrCreateSymbolDecl(RegType::OutputIndexed, 0);
  SCInst* const load = SCCreateInst(p.unit, IrOp::SecondaryResult);
  load->SetOperandReg(0, RegType::Temp, 7);
  load->Set(InstFlag::TargetDstReg | InstFlag::DstIsSymbol | InstFlag::HasExtraSrc);
  load->SetSrcDef(1, index);
  load->SetSrcDef(2, fixedTop);
  load->numSrcs = 2;
  block->AppendInst(load);
  p.Solve();
  EXPECT_TRUE(fixed->Has(InstFlag::Root));
  EXPECT_FALSE(loose->Has(InstFlag::Root));
  EXPECT_TRUE(fixedTop->Has(InstFlag::Root));
}

}  // namespace
}  // namespace qor::sc
