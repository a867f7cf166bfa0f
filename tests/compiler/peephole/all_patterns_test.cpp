// Every registered pattern, in each of its forms, fires on the instructions of its own match, and what it rewrites
// gives the same results as before on the software GPU.
#include <sstream>

#include "tests/compiler/peephole/pattern_program.h"

namespace qor::test {
namespace {

QOR_ON_EACH_GENERATION(AllPatterns);

// Immediates that conditions tend to turn on.
constexpr u64 kImmediates[] = {0,          1,          2,          4,          16,         31,
                               32,         33,         0xFF,       0x00FFFFFF, 0xFFFF0000, 0xFFFFFF00,
                               0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x3F800000};

// The lane inputs: every pair of edge values, then random ones.
std::vector<Inputs> LaneCases() {
  constexpr u64 kEdges[] = {0,
                            1,
                            2,
                            0x7F,
                            0x80,
                            0xFFFF,
                            0x10000,
                            0x7FFFFFFF,
                            0x80000000,
                            0xFFFFFFFF,
                            0x3F800000,
                            0xBF800000,
                            0x7F800000,
                            0x7FC00000,
                            0x00000001'00000001,
                            0xFFFFFFFF'FFFFFFFF};
  std::vector<Inputs> cases = AllPairs(kEdges);
  std::mt19937_64 random(7);
  for (u32 i = 0; i < 64; ++i) cases.push_back({random(), random() >> (random() % 64), random()});
  return cases;
}

// All draws when they are few, else a seeded choice of them.
std::vector<std::map<u32, u64>> Draws(const std::vector<u32>& ids) {
  constexpr u32 kMaxDraws = 96;
  const u32 pool = u32(std::size(kImmediates));
  u64 total = 1;
  for (size_t i = 0; i < ids.size(); ++i) total *= pool;
  std::vector<std::map<u32, u64>> draws;
  std::mt19937 random(11);
  for (u64 n = 0; n < std::min<u64>(total, kMaxDraws); ++n) {
    u64 index = total <= kMaxDraws ? n : random() % total;
    std::map<u32, u64>& draw = draws.emplace_back();
    for (const u32 id : ids) {
      draw[id] = kImmediates[index % pool];
      index /= pool;
    }
  }
  return draws;
}

// The draw that a rule's witness names ("name=value ..."), the other immediates 0.
std::optional<std::map<u32, u64>> WitnessDraw(const SCPeepholePattern& pattern, const std::vector<u32>& ids) {
  const auto* const rule = dynamic_cast<const SCRulePattern*>(&pattern);
  if (!rule || rule->Rule().witness.empty()) return std::nullopt;
  std::map<u32, u64> draw;
  for (const u32 id : ids) draw[id] = 0;
  std::istringstream text{std::string(rule->Rule().witness)};
  for (std::string item; text >> item;) {
    const size_t equals = item.find('=');
    const SCPatternName* const named = pattern.FindName(item.substr(0, equals));
    EXPECT_NE(named, nullptr) << "pattern " << pattern.number << ": its witness names no immediate " << item;
    if (!named) return std::nullopt;
    draw[PatternOperandOf(named->operand)->id] = std::stoull(item.substr(equals + 1), nullptr, 0);
  }
  return draw;
}

std::vector<PatternVariant> Variants(const SCPeepholePattern& pattern) {
  u32 alternatives = 1, commutative = 0;
  bool twins = false;
  for (const SCMachineInst* tmpl : pattern.sources) {
    const SCPatternInstInfo& info = PatternInfo(tmpl);
    alternatives = std::max(alternatives, info.NumAlternatives());
    commutative += tmpl->Info().Has(MachineOpTrait::Commutative);
    for (u32 j = 0; j < info.NumAlternatives(); ++j) {
      twins |= !info.noCounterpart && InfoOf(info.Alternative(*tmpl, j)).counterpart != MachineOp::ScOpUnknown;
    }
  }
  std::vector<PatternVariant> variants;
  for (u32 j = 0; j < alternatives; ++j) {
    for (u32 permutation = 0; permutation < 1u << commutative; ++permutation) {
      for (const bool scalar : {false, true}) {
        if (scalar && !twins) continue;
        for (const bool extraUses : {false, true}) variants.push_back({j, permutation, scalar, extraUses});
        variants.push_back({j, permutation, scalar, false, /*partialExec=*/true});
      }
    }
  }
  return variants;
}

std::string Describe(const SCPeepholePattern& pattern, const PatternVariant& v, const std::map<u32, u64>& draw) {
  std::string text = "pattern " + std::to_string(pattern.number) + ", alternative " + std::to_string(v.alternative) +
                     ", order " + std::to_string(v.permutation) + (v.scalarTwins ? ", scalar twins" : "") +
                     (v.extraUses ? ", inner results used" : "") + (v.partialExec ? ", in a per-lane branch" : "") +
                     ", immediates";
  for (const auto& [id, value] : draw) text += " " + std::to_string(value);
  return text;
}

// Bit for bit, except for rules that may change float results: there finite results agree to a few units.
bool AreEquivalent(const SCPeepholePattern& pattern, u32 before, u32 after) {
  if (before == after || !pattern.Has(PatternFlag::RelaxedFloat)) return before == after;
  const float a = std::bit_cast<float>(before), b = std::bit_cast<float>(after);
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::isfinite(a) && std::abs(a - b) <= 1e-5f * std::max(1.0f, std::abs(a));
}

void CheckSameResults(u32 generation, const SCPeepholePattern& pattern, const PatternVariant& variant,
                      const std::map<u32, u64>& draw, u32& fired) {
  PatternProgram after(generation, pattern.number, variant, draw);
  if (testing::Test::HasFatalFailure() || after.ApplyPattern() == 0) return;
  ++fired;
  PatternProgram before(generation, pattern.number, variant, draw);
  const std::vector<Inputs> cases = LaneCases();
  for (size_t first = 0; first < cases.size(); first += gpu::kWaveSize) {
    const auto lanes = std::span(cases).subspan(first, std::min<size_t>(gpu::kWaveSize, cases.size() - first));
    ASSERT_NO_FATAL_FAILURE(before.p.Execute(lanes)) << Describe(pattern, variant, draw);
    ASSERT_NO_FATAL_FAILURE(after.p.Execute(lanes)) << Describe(pattern, variant, draw);
    for (u32 output = 0; output < before.p.outputCount; ++output) {
      for (u32 lane = 0; lane < lanes.size(); ++lane) {
        const u32 expected = before.p.Result(output, lane), actual = after.p.Result(output, lane);
        ASSERT_TRUE(AreEquivalent(pattern, expected, actual))
            << Describe(pattern, variant, draw) << ": output " << output << " of inputs " << std::hex << lanes[lane][0]
            << ", " << lanes[lane][1] << ", " << lanes[lane][2] << " is " << actual << ", not " << expected;
      }
    }
  }
}

TEST_P(AllPatterns, FireAndKeepResults) {
  MachineIrFixture fixture(GetParam());
  TestCompiler& compiler = fixture.compiler;
  std::vector<u32> numbers;
  ASSERT_EQ(compiler->Try([&] {
    for (const SCPeepholePattern* pattern : GetPatternRegistry(compiler).Patterns()) numbers.push_back(pattern->number);
  }),
            SCError::None)
      << compiler->LastFailure();
  ASSERT_FALSE(numbers.empty());
  for (const u32 number : numbers) {
    const SCPeepholePattern& pattern = PatternProgram::FindPattern(compiler, number);
    bool firedAtAll = false;
    for (const PatternVariant& variant : Variants(pattern)) {
      u32 fired = 0;
      const std::vector<u32> ids = PatternProgram::ImmediateIds(pattern);
      std::vector<std::map<u32, u64>> draws = Draws(ids);
      if (auto witness = WitnessDraw(pattern, ids)) draws.push_back(*std::move(witness));
      for (const std::map<u32, u64>& draw : draws) {
        ASSERT_NO_FATAL_FAILURE(CheckSameResults(GetParam(), pattern, variant, draw, fired));
      }
      firedAtAll |= fired != 0;
    }
    EXPECT_TRUE(firedAtAll) << "pattern " << number << " never fires on its own match";
  }
}

}  // namespace
}  // namespace qor::test
