// Programs taken from QORIL or DXBC to the middle IR, and run on the interpreter before and after a change:
//
//   TestCompiler compiler(14);
//   ASSERT_EQ(compiler.RunThrough(QorilOf(dxbc), "MarkNeededInsts"), SCError::None);
//   EXPECT_TRUE(KeepsResults(compiler->Unit(), [&] { SomePass(compiler->Unit()); }));
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <vector>

#include "compiler/core/hash.h"
#include "compiler/ir/printer.h"
#include "driver/shader/translator_b/translator.h"
#include "tests/compiler/middle/interpreter.h"
#include "tests/support/test_compiler.h"
#include "tools/qorc/invented_bindings.h"

namespace qor::sc {

// The QORIL that the driver's translator makes of a DXBC program (from its version token on), with bindings made up
// from its declarations as qorc makes them.
inline std::vector<u32> QorilOf(std::span<const u32> dxbcProgram) {
  const qorc::InventedBindings bindings(dxbcProgram);
  TranslatedIl il;
  const TranslateResult result = TranslateDxbcToIl(bindings.InputFor(dxbcProgram), il);
  if (result != TranslateResult::Ok) throw std::runtime_error("untranslatable: " + std::string(Describe(result)));
  return {il.tokens.begin(), il.tokens.end()};
}

// A word of the kinds that make folds and compares go both ways: small integers, floats at and around the special
// values, and arbitrary bits.
inline u32 RandomWord(u32 seed, u64 key) {
  constexpr u32 kSpecial[] = {0,          1,          2,          3,          0xFFFFFFFF, 0x80000000,
                              0x7FFFFFFF, 0x3F800000, 0xBF800000, 0x3F000000, 0x40000000, 0x80000000,
                              0x7F800000, 0xFF800000, 0x7FC00000, 0x00000001, 0x41200000, 0xC2C80000};
  const u32 hash = SCHashU32(Make64(seed, u32(key)) ^ (key >> 32) * 0x9E3779B97F4A7C15ull);
  const u32 kind = hash % 4;
  if (kind == 0) return hash >> 8 & 7;
  if (kind == 1) return kSpecial[(hash >> 8) % std::size(kSpecial)];
  return SCHashU32(u64{hash} << 1 | 1);
}

// Every input, system value and constant is random; the buffers that the unit reads hold random dwords, and the
// unordered-access views that it declares or accesses start as zeros.
inline Machine RandomMachine(u32 seed, const SCShaderUnit& unit, u32 bufferDwords = 256) {
  enum Key : u64 { Input = 1, System = 2, Constant = 3, Resource = 4, Ring = 5, Descriptor = 6, Dispatch = 7 };
  Machine machine;
  machine.registerInput = [seed](u32 number, u32 channel) {
    return RandomWord(seed, Input << 40 | u64{number} << 4 | channel);
  };
  // Thread ids stay small, so that what a thread writes lands inside its buffer.
  machine.systemInput = [seed](const SCInst& input, u32 channel) {
    const u32 word = RandomWord(seed, System << 40 | u64(input.Dst().regNum) << 4 | channel);
    const bool isThreadId =
        input.Has(InstFlag::ThreadIdInGroup) || input.Has(InstFlag::GroupId) || input.Has(InstFlag::DispatchThreadId);
    return isThreadId ? word % 8 : word;
  };
  // A few groups of the declared size, or of a few threads each way where the program declares none.
  DispatchVectors& dispatch = machine.dispatch.emplace();
  const Size3 size = unit.compute.Shape();
  for (u32 c = 0; c < 3; ++c) {
    dispatch.groupCount[c] = 1 + RandomWord(seed, Dispatch << 40 | c) % 4;
    dispatch.groupSize[c] =
        size.Product() != 0 ? std::array{size.x, size.y, size.z}[c] : 1 + RandomWord(seed, Dispatch << 40 | 4 | c) % 4;
  }
  machine.constant = [seed](u32 buffer, u32 dword) {
    return RandomWord(seed, Constant << 40 | u64{buffer} << 24 | dword);
  };
  machine.inputRing = [seed](u32 dword) { return RandomWord(seed, Ring << 40 | dword); };
  machine.descriptorField = [seed](i32 resource, DescriptorField field) {
    return RandomWord(seed, Descriptor << 40 | u64(u32(resource)) << 16 | u64{field.dword} << 8 | field.offset);
  };
  for (u32 slot = 0; slot < unit.uavs.size(); ++slot) {
    if (unit.uavs[slot].kind != ResourceKind{}) machine.uavs[i32(slot)].assign(bufferDwords, 0);
  }
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      const i32 slot = inst->GetResourceNumber();
      if (slot < 0 || slot == i32(SCTargetBase::kDispatchVectorsBuffer)) continue;
      if (inst->GetResourceSlot() >= 0) {
        machine.uavs[slot].assign(bufferDwords, 0);
        continue;
      }
      std::vector<u32>& words = machine.resources[slot];
      for (u32 k = u32(words.size()); k < bufferDwords; ++k)
        words.push_back(RandomWord(seed, Resource << 40 | u64(slot) << 24 | k));
    }
  }
  return machine;
}

// What a run leaves behind, or why it could not run.
struct Outcome {
  std::vector<u32> exports;
  std::map<i32, std::vector<u32>> uavs;
  std::map<u32, Interpreter::MemoryElement> global;
  std::map<u32, Interpreter::MemoryElement> ring;
  bool killed = false;
  std::string refusal;

  bool operator==(const Outcome&) const = default;
};

inline Outcome RunOn(const SCShaderUnit& unit, Machine machine) {
  Outcome outcome;
  try {
    Interpreter interpreter(std::move(machine));
    outcome.exports = interpreter.Run(unit);
    outcome.uavs = interpreter.After().uavs;
    outcome.global = interpreter.GlobalMemory();
    outcome.ring = interpreter.RingMemory();
    outcome.killed = interpreter.Killed();
  } catch (const std::exception& error) {
    outcome.refusal = error.what();
  }
  return outcome;
}

inline std::string Describe(const Outcome& outcome) {
  if (!outcome.refusal.empty()) return "refused: " + outcome.refusal;
  std::string text = "exports";
  for (const u32 word : outcome.exports) text += ' ' + std::to_string(word);
  if (outcome.killed) text += "\nkilled";
  for (const auto& [slot, words] : outcome.uavs) {
    text += "\nu" + std::to_string(slot) + ":";
    for (const u32 word : words) text += ' ' + std::to_string(word);
  }
  const auto describeMemory = [&](const char* name, const std::map<u32, Interpreter::MemoryElement>& memory) {
    for (const auto& [dword, element] : memory) {
      text += "\n" + std::string(name) + " " + std::to_string(dword) + ":";
      for (const std::optional<u32>& word : element) text += word ? ' ' + std::to_string(*word) : std::string(" _");
    }
  };
  describeMemory("global", outcome.global);
  describeMemory("ring", outcome.ring);
  return text;
}

// What the unit leaves on the random machines of seeds 0 to `seeds - 1`.
inline std::vector<Outcome> Outcomes(const SCShaderUnit& unit, u32 seeds) {
  std::vector<Outcome> outcomes;
  for (u32 seed = 0; seed < seeds; ++seed) outcomes.push_back(RunOn(unit, RandomMachine(seed, unit)));
  return outcomes;
}

// The outcomes of a changed unit against those from before the change, seed by seed: each the same, and with
// `mustRun` none refused.
inline testing::AssertionResult SameOutcomes(const std::vector<Outcome>& after, const std::vector<Outcome>& before,
                                             const SCShaderUnit& unit, bool mustRun = false) {
  for (u32 seed = 0; seed < before.size(); ++seed) {
    if ((mustRun && !after[seed].refusal.empty()) || after[seed] != before[seed]) {
      return testing::AssertionFailure() << "seed " << seed << "\nbefore: " << Describe(before[seed])
                                         << "\nafter: " << Describe(after[seed]) << "\n"
                                         << PrintUnit(unit);
    }
  }
  return testing::AssertionSuccess();
}

// `change` keeps what the unit computes on `numSeeds` random machines. The program must run before the change.
inline testing::AssertionResult KeepsResults(SCShaderUnit& unit, const std::function<void()>& change,
                                             u32 numSeeds = 16) {
  std::vector<Outcome> before;
  for (u32 seed = 0; seed < numSeeds; ++seed) {
    before.push_back(RunOn(unit, RandomMachine(seed, unit)));
    if (!before.back().refusal.empty()) {
      return testing::AssertionFailure() << Describe(before.back()) << "\n" << PrintUnit(unit);
    }
  }
  const std::string printed = PrintUnit(unit);
  change();
  for (u32 seed = 0; seed < numSeeds; ++seed) {
    const Outcome after = RunOn(unit, RandomMachine(seed, unit));
    if (after != before[seed]) {
      return testing::AssertionFailure() << "seed " << seed << "\nbefore: " << Describe(before[seed])
                                         << "\nafter: " << Describe(after) << "\n--- before\n"
                                         << printed << "--- after\n"
                                         << PrintUnit(unit);
    }
  }
  return testing::AssertionSuccess();
}

// The middle IR as the compile dumps it after each pass that ran, in order: attach, then compile or run through.
struct PassDumps {
  explicit PassDumps(test::TestCompiler& compiler) {
    compiler.diagnostics.dumps.Set(SCDumpForm::MiddleIr);
    compiler.diagnostics.context = this;
    compiler.diagnostics.dump = [](void* context, std::string_view pass, std::string_view text) {
      static_cast<PassDumps*>(context)->dumps.emplace_back(pass, text);
    };
  }

  // The dump after the last run of `pass`, or nothing if it did not run.
  std::optional<std::string> After(std::string_view pass) const {
    for (auto dump = dumps.rbegin(); dump != dumps.rend(); ++dump) {
      if (dump->first == pass) return dump->second;
    }
    return std::nullopt;
  }

  std::vector<std::pair<std::string, std::string>> dumps;
};

}  // namespace qor::sc
