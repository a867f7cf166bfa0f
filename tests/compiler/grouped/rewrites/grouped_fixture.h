// Programs in SSA form for an earlier generation, built by hand, whose results are compared before and after the
// at-use rewrites.
#pragma once

#include <cmath>
#include <vector>

#include "compiler/core/hash.h"
#include "compiler/grouped/rewrites/at_use.h"
#include "tests/compiler/ir/unit_fixture.h"
#include "tests/compiler/middle/interpreter.h"

namespace qor::sc {

// Generation 5, with the grouped registers.
inline constexpr u32 kEarlierGeneration = 5;

inline constexpr u32 kQuietNaN = 0x7FC00000;

class GroupedFixture : public UnitFixture {
 public:
  using UnitFixture::Add;

 protected:
  explicit GroupedFixture(SCStage stage = SCStage::Compute, u32 generation = kEarlierGeneration)
      : UnitFixture(stage, generation) {
    EnterSsaForm();
  }

 public:
  SCInst* Input(u32 number) {
    SCInst* const input = Add(IrOp::RegisterInput);
    input->RegisterInput().number = number;
    return input;
  }

  // Source k of `inst` reads this literal on all channels.
  SCInst* WithLiteral(SCInst* inst, u32 k, LiteralComponent value) {
    inst->numSrcs = std::max(inst->numSrcs, k);
    inst->SetSrcLiteral(k, value);
    return inst;
  }

  SCInst* Op(IrOp op, SCInst* a, LiteralComponent b) { return WithLiteral(Add(op, {a}), 2, b); }

  SCInst* Export(SCInst* value) {
    SCInst* const write = SCCreateInst(unit, IrOp::Export);
    body->AppendInst(write);
    write->SetSrcDef(1, value);
    write->mask = value->mask;
    return write;
  }

  // Offers each instruction of the body to its rewrites at its first use, latest first, until the unit stays as it is
  // (a rewrite that only regroups a chain reports no change). Whether anything changed.
  bool SimplifyAll() {
    const std::string before = PrintUnit(unit);
    const SCError error = compiler->Try([&] {
      for (std::string last; last != PrintUnit(unit);) {
        last = PrintUnit(unit);
        std::vector<SCInst*> insts(body->Insts().begin(), body->Insts().end());
        for (auto it = insts.rbegin(); it != insts.rend(); ++it) {
          SCInst* const inst = *it;
          if (!inst->IsLive() || inst->users.empty()) continue;
          SCInst* const user = inst->users.front();
          u32 k = 1;
          while (user->GetSrcDef(k) != inst) ++k;
          SimplifyUse(*compiler, inst, user, k);
        }
      }
    });
    EXPECT_EQ(error, SCError::None) << compiler->LastFailure();
    return PrintUnit(unit) != before;
  }

  std::vector<u32> Results(
      u32 (*input)(u32) = [](u32 bits) { return bits; }, u32 runs = 16) {
    std::vector<u32> results;
    for (u32 seed = 0; seed < runs; ++seed) {
      Interpreter interpreter([&](u32 number, u32 channel) {
        return input(u32(SCHashU32(Make64(seed, number * kNumChannels + channel))));
      });
      // NaNs compare by being NaN: the evaluator keeps the payloads of some and not of others.
      for (const u32 bits : interpreter.Run(unit))
        results.push_back(std::isnan(FloatFromBits(bits)) ? kQuietNaN : bits);
    }
    return results;
  }

  // The rewrites leave the results as they were, and the unit well formed.
  testing::AssertionResult RewritesKeepingResults(u32 (*input)(u32) = [](u32 bits) { return bits; }) {
    const std::string before = PrintUnit(unit);
    const std::vector<u32> expected = Results(input);
    if (!SimplifyAll()) return testing::AssertionFailure() << "nothing was rewritten in\n" << before;
    if (const std::string problem = VerifyUnit(unit); !problem.empty()) {
      return testing::AssertionFailure() << problem << "\n" << PrintUnit(unit);
    }
    if (Results(input) != expected) {
      return testing::AssertionFailure() << before << "became, with other results,\n" << PrintUnit(unit);
    }
    return testing::AssertionSuccess();
  }

  u32 Count(IrOp op) const {
    u32 count = 0;
    for (const SCInst* const inst : body->Insts()) count += inst->Is(op);
    return count;
  }
};

}  // namespace qor::sc
