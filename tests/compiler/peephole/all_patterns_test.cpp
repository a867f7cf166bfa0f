// Every registered pattern, in each of its forms, fires on the instructions of its own match, and what it rewrites
// gives the same results as before on the software GPU.
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "tests/compiler/peephole/pattern_program.h"

namespace qor::test {
namespace {

// The served generations, and the one with every opcode, where the patterns and alternatives run that generation 16
// lacks an opcode of.
using AllPatterns = OnEachGeneration;
INSTANTIATE_TEST_SUITE_P(Generation, AllPatterns, testing::Values(13, 14, 15, 16, kEveryOpcodeGeneration),
                         testing::PrintToStringParamName());

// Immediates that conditions tend to turn on.
constexpr u64 kImmediates[] = {0,          1,          2,          4,          16,         31,
                               32,         33,         0xFF,       0x00FFFFFF, 0xFFFF0000, 0xFFFFFF00,
                               0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x3F800000, 0x100,      0x5'00000000};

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

// A variant with a drawn compare condition runs every this many of the draws, beginning at its condition; the other
// variants but the plain one every kVariantDrawStep.
constexpr size_t kConditionDrawStep = 6;
constexpr size_t kVariantDrawStep = 3;
constexpr u32 kManyAlternatives = 8;
constexpr u32 kManyAccessAlternatives = 2;

bool AccessesMemory(const SCPeepholePattern& pattern) {
  return std::ranges::any_of(pattern.sources,
                             [](const SCMachineInst* tmpl) { return tmpl->IsMemory() || tmpl->IsDs(); });
}
constexpr size_t kManyAlternativesDrawStep = 2;

u32 AlternativeCount(const SCPeepholePattern& pattern) {
  u32 alternatives = 1;
  for (const SCMachineInst* tmpl : pattern.sources) {
    alternatives = std::max(alternatives, PatternInfo(tmpl).NumAlternatives());
  }
  return alternatives;
}

// All draws when they are few, else a seeded choice of them: the immediates of the match and the fields that it lets
// differ.
std::vector<std::map<u32, u64>> Draws(const SCPeepholePattern& pattern) {
  std::vector<DrawnField> drawn;
  for (const u32 id : PatternProgram::ImmediateIds(pattern)) drawn.push_back({id, kImmediates});
  for (const DrawnField& field : PatternProgram::DrawnFields(pattern)) drawn.push_back(field);
  // A memory access compiles to much more code than its own match: fewer draws, which its fields spread.
  const u32 maxDraws = AccessesMemory(pattern) ? 32 : 96;
  u64 total = 1;
  for (const DrawnField& field : drawn) total = std::min<u64>(total * field.pool.size(), u64{1} << 40);
  std::vector<std::map<u32, u64>> draws;
  std::mt19937 random(11);
  for (u64 n = 0; n < std::min<u64>(total, maxDraws); ++n) {
    u64 index = total <= maxDraws ? n : random() % total;
    std::map<u32, u64>& draw = draws.emplace_back();
    for (const DrawnField& field : drawn) {
      draw[field.key] = field.pool[index % field.pool.size()];
      index /= field.pool.size();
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
  for (const DrawnField& field : PatternProgram::DrawnFields(pattern)) draw[field.key] = field.pool[0];
  std::istringstream text{std::string(rule->Rule().witness)};
  for (std::string item; text >> item;) {
    const size_t equals = item.find('='), dot = item.find('.');
    const u64 value = std::stoull(item.substr(equals + 1), nullptr, 0);
    // "t.offset=16" names a field of the template that defines t.
    if (dot < equals) {
      const std::optional<u32> key =
          PatternProgram::FieldKeyOf(pattern, item.substr(0, dot), item.substr(dot + 1, equals - dot - 1));
      EXPECT_TRUE(key.has_value()) << "pattern " << pattern.number << ": its witness names no field " << item;
      if (!key) return std::nullopt;
      draw[*key] = value;
      continue;
    }
    const SCPatternName* const named = pattern.FindName(item.substr(0, equals));
    EXPECT_NE(named, nullptr) << "pattern " << pattern.number << ": its witness names no immediate " << item;
    if (!named) return std::nullopt;
    draw[PatternOperandOf(named->operand)->id] = value;
  }
  return draw;
}

// A compare of the match whose condition may differ, if there is one.
const SCMachineInst* RelaxedCompare(const SCPeepholePattern& pattern) {
  const auto found = std::ranges::find_if(pattern.sources, [](const SCMachineInst* tmpl) {
    return tmpl->IsCompare() && PatternInfo(tmpl).wildcards.Allows(MatchAttribute::Condition);
  });
  return found == pattern.sources.end() ? nullptr : *found;
}

// The multiply-adds of halves flush denormals whatever their float mode says.
bool IsHalfMultiplyAdd(const SCMachineInst* tmpl) {
  const SCPatternInstInfo& info = PatternInfo(tmpl);
  for (u32 j = 0; j < info.NumAlternatives(); ++j) {
    if (info.Alternative(*tmpl, j) == MachineOp::VMadF16 || info.Alternative(*tmpl, j) == MachineOp::VPkMadF16) {
      return true;
    }
  }
  return false;
}

// So do those of single precision.
bool IsSingleMultiplyAdd(const SCMachineInst* tmpl) {
  const SCPatternInstInfo& info = PatternInfo(tmpl);
  for (u32 j = 0; j < info.NumAlternatives(); ++j) {
    if (info.Alternative(*tmpl, j) == MachineOp::VMadF32 || info.Alternative(*tmpl, j) == MachineOp::VMadLegacyF32) {
      return true;
    }
  }
  return false;
}

bool HasHalfMultiplyAdd(const SCArenaVector<SCMachineInst*>& templates) {
  return std::ranges::any_of(templates, IsHalfMultiplyAdd);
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
  const bool relaxesFloatMode = std::ranges::any_of(pattern.sources, [](const SCMachineInst* tmpl) {
    return PatternInfo(tmpl).wildcards.Allows(MatchAttribute::DenormMode);
  });
  const bool readsBufferBeforeRoot = std::ranges::any_of(pattern.sources, [&](const SCMachineInst* tmpl) {
    return tmpl != pattern.root && tmpl->IsBuffer() && tmpl->IsLoad();
  });
  std::vector<PatternVariant> variants;
  const SCMachineInst* const relaxedCompare = RelaxedCompare(pattern);
  for (u32 j = 0; j < alternatives; ++j) {
    // A rewrite of instructions that keep denormals must keep them too.
    if (relaxesFloatMode) {
      variants.push_back({.alternative = j, .anyFloatMode = true});
      variants.push_back({.alternative = j, .keepsDenormals = true});
      // A rule that makes or takes apart a multiply-add of halves holds only where the rest flushes as it does.
      if (HasHalfMultiplyAdd(pattern.sources) || HasHalfMultiplyAdd(pattern.targets) ||
          std::ranges::any_of(pattern.targets, IsSingleMultiplyAdd)) {
        variants.push_back({.alternative = j, .flushesDenormals = true});
      }
    }
    if (relaxedCompare) {
      const SCPatternInstInfo& info = PatternInfo(relaxedCompare);
      const bool isFloat =
          InfoOf(info.Alternative(*relaxedCompare, std::min(j, info.NumAlternatives() - 1))).srcType == DataType::Float;
      const u32 last = u32(isFloat ? SCCompareCond::Nlg : SCCompareCond::Le);
      for (u32 c = u32(SCCompareCond::Eq); c <= last; ++c) {
        variants.push_back({.alternative = j, .condition = SCCompareCond(c)});
      }
    }
    if (readsBufferBeforeRoot) variants.push_back({.alternative = j, .storeBetween = true});
    if (pattern.root->IsBuffer()) variants.push_back({.alternative = j, .halfAligned = true});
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

// A structured if or a kill cannot stand in a program without its region; the rules' own examples show that such
// patterns fire.
bool EndsInControl(const SCPeepholePattern& pattern) {
  const MachineOp root = pattern.root->Opcode();
  return pattern.root->Class() == MachineClass::Control || root == MachineOp::Killz || root == MachineOp::Killnz;
}

// Removes a rounding to half precision that the client lets go (RemoveHalfRoundTrips): its results differ by design;
// the rules' own examples show where it fires.
constexpr u32 kHalfRoundTripRemoval = 538;

// Rules whose condition asks the generation for an opcode that neither side of the rewrite has: the scalar divisions
// expand into high scalar multiplies.
struct ConditionOpcode {
  u32 number;
  MachineOp opcode;
};
constexpr ConditionOpcode kConditionOpcodes[] = {{482, MachineOp::SMulHiU32}};

// Alternative j has every opcode of its match, its replacement and its condition, as `has` tells them.
bool HasOpcodesOf(const SCPeepholePattern& pattern, u32 j, auto has) {
  const auto available = [&](const SCMachineInst* tmpl) {
    const SCPatternInstInfo& info = PatternInfo(tmpl);
    return has(info.Alternative(*tmpl, std::min(j, info.NumAlternatives() - 1)));
  };
  for (const ConditionOpcode& asked : kConditionOpcodes) {
    if (asked.number == pattern.number && !has(asked.opcode)) return false;
  }
  return std::ranges::all_of(pattern.sources, available) && std::ranges::all_of(pattern.targets, available);
}

// Alternative j can fire on the generation, and is not left to another: on the generation with every opcode, only
// what generation 16 cannot run is tested.
bool IsAvailable(const SCPeepholePattern& pattern, u32 j, const SCIsaGeneration& isa) {
  if (!HasOpcodesOf(pattern, j, [&](MachineOp op) { return isa.SupportsOpcode(op); })) return false;
  return !isa.Compiler().HasEveryOpcode() || !HasOpcodesOf(pattern, j, [&](MachineOp op) { return isa.HasOpcode(op); });
}

// Some alternative can fire on the generation. A pattern of which generation 16 runs some alternative must fire there;
// on the generation with every opcode its other alternatives must only keep the results.
bool CanFireOn(const SCPeepholePattern& pattern, const SCIsaGeneration& isa) {
  for (u32 j = 0; j < AlternativeCount(pattern); ++j) {
    if (isa.Compiler().HasEveryOpcode() && HasOpcodesOf(pattern, j, [&](MachineOp op) { return isa.HasOpcode(op); }))
      return false;
  }
  for (u32 j = 0; j < AlternativeCount(pattern); ++j) {
    if (IsAvailable(pattern, j, isa)) return true;
  }
  return false;
}

// Rules whose condition asks the generation whether it allows them at all.
constexpr u32 kMinMaxZeroAddFolds[] = {624, 625};
constexpr u32 kLoadsIntoLds[] = {225, 226, 227};

// Rules whose condition asks for a feature of the generation that the opcodes do not show: stores of packed halves,
// and the swizzle that rotates lanes.
constexpr u32 kPackedHalfStores[] = {540};
constexpr u32 kRotatingSwizzles[] = {591, 592};
constexpr u32 kRotatingSwizzleCapability = 8;

bool IsAllowedBy(const SCPeepholePattern& pattern, const SCIsaGeneration& isa) {
  const auto isIn = [&](std::span<const u32> numbers) { return std::ranges::count(numbers, pattern.number) != 0; };
  if (isIn(kMinMaxZeroAddFolds)) {
    return isa.AllowsMinMaxZeroAddFold(/*half=*/false) || isa.AllowsMinMaxZeroAddFold(/*half=*/true);
  }
  if (isIn(kLoadsIntoLds)) return isa.AllowsLdsLoad();
  if (isIn(kPackedHalfStores)) return isa.PacksMemory16BitData();
  if (isIn(kRotatingSwizzles)) return isa.TestCapabilityMask(kRotatingSwizzleCapability);
  return true;
}

std::string Describe(const SCPeepholePattern& pattern, const PatternVariant& v, const std::map<u32, u64>& draw) {
  std::string text = "pattern " + std::to_string(pattern.number) + ", alternative " + std::to_string(v.alternative) +
                     ", order " + std::to_string(v.permutation) + (v.scalarTwins ? ", scalar twins" : "") +
                     (v.extraUses ? ", inner results used" : "") +
                     (v.partialExec ? ", in a per-lane branch that only the rewritten program may flatten" : "") +
                     (v.anyFloatMode ? ", any float mode" : "") + (v.keepsDenormals ? ", denormals kept" : "") +
                     (v.flushesDenormals ? ", denormals flushed" : "") +
                     (v.condition != SCCompareCond::False ? ", condition " + std::to_string(u32(v.condition)) : "") +
                     (v.storeBetween ? ", a store after the load" : "") + (v.halfAligned ? ", offsets of halves" : "") +
                     ", immediates";
  for (const auto& [id, value] : draw) text += " " + std::to_string(value);
  return text;
}

// A relaxed rule may compute more precisely than the match did: where the match rounds a value to half precision on its
// way to a single-precision result, by the error of that rounding.
constexpr float kSingleTolerance = 1e-5f, kHalfTolerance = 1e-3f;

bool RoundsToHalves(const SCPeepholePattern& pattern) {
  const auto isFloatOf = [](const SCMachineInst* tmpl, u32 size) {
    return tmpl->Info().dstType == DataType::Float && tmpl->Info().DstElementSize() == size;
  };
  return isFloatOf(pattern.root, 4) && std::ranges::any_of(pattern.sources, [&](const SCMachineInst* tmpl) {
           return tmpl != pattern.root && isFloatOf(tmpl, 2);
         });
}

bool IsHalfDenormal(u32 bits) {
  constexpr u32 kExponent = 0x7C00, kMantissa = 0x03FF;
  return (bits & kExponent) == 0 && (bits & kMantissa) != 0;
}

bool IsHalfNaN(u32 bits) {
  constexpr u32 kExponent = 0x7C00, kMantissa = 0x03FF;
  return (bits & kExponent) == kExponent && (bits & kMantissa) != 0;
}

// Bit for bit, but any NaN equals any other where the root computes a float; rules that may change float results
// agree to a few units where both results are finite, for reassociation may overflow where the original did not.
bool AreEquivalent(const SCPeepholePattern& pattern, const PatternVariant& variant, u32 before, u32 after) {
  if (before == after) return true;
  const float a = std::bit_cast<float>(before), b = std::bit_cast<float>(after);
  if (pattern.root->Info().dstType == DataType::Float && std::isnan(a) && std::isnan(b)) return true;
  const SCPatternInstInfo& root = PatternInfo(pattern.root);
  const SCMachineOpcodeInfo& rootOp =
      InfoOf(root.Alternative(*pattern.root, std::min(variant.alternative, root.NumAlternatives() - 1)));
  if (rootOp.dstType == DataType::Float && rootOp.dstSize == 2 && IsHalfNaN(before) && IsHalfNaN(after) &&
      before >> 16 == after >> 16) {
    return true;
  }
  // A mode that leaves denormals open lets the GPU flush them, as it runs the match; a rewrite to an instruction that
  // has no float mode keeps them, which the mode allows as well.
  constexpr u32 kSingleSign = 0x80000000;
  if (variant.anyFloatMode && rootOp.dstType == DataType::Float && rootOp.dstSize == 4 &&
      !pattern.targets.back()->Info().Has(MachineOpTrait::FloatMode) && std::fpclassify(b) == FP_SUBNORMAL &&
      before == (after & kSingleSign)) {
    return true;
  }
  // Halves start with their denormals kept, and a mode that leaves them open lets a rewrite flush them: a signed zero
  // after where a half denormal of the same sign stood before.
  constexpr u32 kHalfSign = 0x8000;
  const bool openHalves = variant.anyFloatMode && rootOp.dstType == DataType::Float && rootOp.DstElementSize() == 2;
  const auto flushedHalf = [&](u32 x, u32 y) {
    return openHalves && IsHalfDenormal(u16(x)) && u16(y) == (x & kHalfSign);
  };
  if (rootOp.dstType == DataType::Float && rootOp.dstSize == 2 && before >> 16 == after >> 16 &&
      flushedHalf(before, after)) {
    return true;
  }
  // Packed halves: each half equal, or a NaN in both, or flushed where the mode leaves it open.
  if (rootOp.dstType == DataType::Float && rootOp.DstElementSize() == 2 && rootOp.dstSize == 4) {
    const auto sameHalf = [&](u32 x, u32 y) {
      return u16(x) == u16(y) || (IsHalfNaN(u16(x)) && IsHalfNaN(u16(y))) || flushedHalf(x, y);
    };
    if (sameHalf(before, after) && sameHalf(before >> 16, after >> 16)) return true;
  }
  if (!MayChangeFloatResults(pattern)) return false;
  const float tolerance = RoundsToHalves(pattern) ? kHalfTolerance : kSingleTolerance;
  return !std::isfinite(a) || !std::isfinite(b) || std::abs(a - b) <= tolerance * std::max(1.0f, std::abs(a));
}

bool HasHalfDenormal(u64 value) {
  for (u32 shift = 0; shift < 64; shift += 16) {
    if (IsHalfDenormal(u32(value >> shift) & 0xFFFF)) return true;
  }
  return false;
}

// A rule that may change float results assumes that no NaN comes in: a lane with one says nothing of it. Nor does a
// lane with a denormal half where the rule replaces a multiply-add of halves, which flushes it, by instructions that
// keep it, as relaxed rules may.
bool IsComparedLane(const SCPeepholePattern& pattern, const Inputs& lane) {
  if (!MayChangeFloatResults(pattern)) return true;
  const bool dropsHalfFlush = HasHalfMultiplyAdd(pattern.sources) && !HasHalfMultiplyAdd(pattern.targets);
  return std::ranges::none_of(lane, [&](u64 value) {
    return std::isnan(std::bit_cast<float>(u32(value))) || std::isnan(std::bit_cast<float>(u32(value >> 32))) ||
           (dropsHalfFlush && HasHalfDenormal(value));
  });
}

// The first word at which two memories differ, if one does.
std::optional<size_t> FirstDifference(std::span<const u32> before, std::span<const u32> after) {
  const auto [a, b] = std::ranges::mismatch(before, after);
  if (a == before.end() && b == after.end()) return std::nullopt;
  return size_t(a - before.begin());
}

void CheckSameResults(CompilerPool& compilers, const SCPeepholePattern& pattern, const PatternVariant& variant,
                      const std::map<u32, u64>& draw, u32& fired) {
  PatternProgram after(compilers, pattern.number, variant, draw, /*flattensLaneIfs=*/true);
  if (testing::Test::HasFatalFailure() || after.ApplyPattern() == 0) return;
  ++fired;
  PatternProgram before(compilers, pattern.number, variant, draw, /*flattensLaneIfs=*/false);
  // A mode that leaves denormals open admits their flushing as well as the mode register's keeping: the original with
  // those modes set to flush gives the other result that it permits.
  std::optional<PatternProgram> flushed;
  if (variant.anyFloatMode) {
    PatternVariant flushing = variant;
    flushing.anyFloatMode = false;
    flushing.flushesDenormals = true;
    flushed.emplace(compilers, pattern.number, flushing, draw, /*flattensLaneIfs=*/false);
  }
  const std::vector<Inputs> cases = LaneCases();
  for (size_t first = 0; first < cases.size(); first += gpu::kWaveSize) {
    const auto lanes = std::span(cases).subspan(first, std::min<size_t>(gpu::kWaveSize, cases.size() - first));
    // An original that the generation cannot run, or inputs that make it reach outside its memory, say nothing of the
    // rewrite.
    const PatternRun expected = before.Run(lanes);
    if (testing::Test::HasFailure() || !expected.failure.empty() || expected.stopped) return;
    const PatternRun actual = after.Run(lanes);
    const PatternRun permitted = flushed ? flushed->Run(lanes) : expected;
    ASSERT_EQ(permitted.failure, "") << Describe(pattern, variant, draw) << ": the flushing original does not compile";
    ASSERT_EQ(actual.failure, "") << Describe(pattern, variant, draw) << ": the rewritten program does not compile";
    ASSERT_FALSE(actual.stopped) << Describe(pattern, variant, draw) << ": the rewritten program stops";
    for (u32 output = 0; output < before.p.outputCount; ++output) {
      for (u32 lane = 0; lane < lanes.size(); ++lane) {
        if (!IsComparedLane(pattern, lanes[lane])) continue;
        const u32 want = expected.outputs[output * gpu::kWaveSize + lane];
        const u32 got = actual.outputs[output * gpu::kWaveSize + lane];
        const u32 flushedWant = permitted.outputs[output * gpu::kWaveSize + lane];
        ASSERT_TRUE(AreEquivalent(pattern, variant, want, got) || AreEquivalent(pattern, variant, flushedWant, got))
            << Describe(pattern, variant, draw) << ": output " << output << " of inputs " << std::hex << lanes[lane][0]
            << ", " << lanes[lane][1] << ", " << lanes[lane][2] << " is " << got << ", not " << want;
      }
    }
    if (const auto word = FirstDifference(expected.data, actual.data)) {
      FAIL() << Describe(pattern, variant, draw) << ": data word " << *word << " is " << std::hex << actual.data[*word]
             << ", not " << expected.data[*word];
    }
    if (const auto word = FirstDifference(expected.lds, actual.lds)) {
      FAIL() << Describe(pattern, variant, draw) << ": LDS word " << *word << " is " << std::hex << actual.lds[*word]
             << ", not " << expected.lds[*word];
    }
  }
}

// QOR_PATTERNS=FIRST-LAST keeps the test to those numbers, while one works on them.
bool IsSelected(u32 number) {
  const char* const range = std::getenv("QOR_PATTERNS");
  if (!range) return true;
  u32 first = 0, last = 0;
  const int read = std::sscanf(range, "%u-%u", &first, &last);
  return read == 2 ? number >= first && number <= last : read == 1 && number == first;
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
  CompilerPool compilers(GetParam());
  for (const u32 number : numbers) {
    if (!IsSelected(number)) continue;
    const SCPeepholePattern& pattern = PatternProgram::FindPattern(compiler, number);
    if (EndsInControl(pattern) || number == kHalfRoundTripRemoval) continue;
    bool firedAtAll = false;
    std::vector<std::map<u32, u64>> draws = Draws(pattern);
    // Every variant tries the witness, whichever of the other draws it samples.
    std::optional<size_t> witnessIndex;
    if (auto witness = WitnessDraw(pattern, PatternProgram::ImmediateIds(pattern))) {
      witnessIndex = draws.size();
      draws.push_back(*std::move(witness));
    }
    for (const PatternVariant& variant : Variants(pattern)) {
      if (!IsAvailable(pattern, variant.alternative, compiler->Isa())) continue;
      u32 fired = 0;
      // Each variant but the plain one sees a part of the draws.
      const std::vector<std::map<u32, u64>>& all = draws;
      const bool isPlain = variant.condition == SCCompareCond::False && !variant.extraUses && !variant.partialExec &&
                           !variant.anyFloatMode && !variant.keepsDenormals && !variant.flushesDenormals &&
                           !variant.storeBetween && !variant.halfAligned;
      // Beyond the first of many alternatives, which differ only in their opcode, the plain form with a few draws.
      const u32 many = AccessesMemory(pattern) ? kManyAccessAlternatives : kManyAlternatives;
      const bool isFurtherAlternative = variant.alternative > 0 && AlternativeCount(pattern) > many;
      if (isFurtherAlternative && (!isPlain || variant.permutation != 0 || variant.scalarTwins)) continue;
      const size_t spread = isFurtherAlternative ? AlternativeCount(pattern) / kManyAlternativesDrawStep : 1;
      const size_t wanted = spread * (variant.condition != SCCompareCond::False ? kConditionDrawStep
                                      : isPlain                                 ? 1
                                                                                : kVariantDrawStep);
      const bool sampled = all.size() >= 4 * wanted;
      const size_t step = sampled ? wanted : 1;
      const size_t start =
          sampled ? (u32(variant.condition) + (isFurtherAlternative ? variant.alternative : 0)) % step : 0;
      bool witnessTried = false;
      for (size_t d = start; d < all.size(); d += step) {
        witnessTried |= d == witnessIndex;
        ASSERT_NO_FATAL_FAILURE(CheckSameResults(compilers, pattern, variant, all[d], fired));
      }
      if (witnessIndex && !witnessTried) {
        ASSERT_NO_FATAL_FAILURE(CheckSameResults(compilers, pattern, variant, all[*witnessIndex], fired));
      }
      firedAtAll |= fired != 0;
    }
    EXPECT_TRUE(firedAtAll || !CanFireOn(pattern, compiler->Isa()) || !IsAllowedBy(pattern, compiler->Isa()))
        << "pattern " << number << " never fires on its own match";
  }
}

}  // namespace
}  // namespace qor::test
