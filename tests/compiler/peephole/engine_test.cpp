// The pattern engine on rules made for the test: how patterns are filed, chosen and applied.
#include "compiler/backend/analysis/divergence.h"
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/registry.h"
#include "compiler/peephole/rule.h"
#include "tests/compiler/machine/encode/encode_fixture.h"

namespace qor::test {
namespace {

bool IsFive(Match& m) { return m.U32("c") == 5; }

// clang-format off
constexpr SCPatternRule kRules[] = {
    {1, "Twinned", "r = v_add_u32(a, #=0) => r = v_mov_b32(a)"},
    {2, "Exact", "r = v_max_u32!(a, a) => r = v_mov_b32(a)"},
    {3, "OwnTwinAmongAlternatives", "r = v_and_b32|s_and_b32(a, #=0) => r = v_mov_b32|s_mov_b32(#=0)"},
    {4, "SameValue", "r = v_sub_u32(a, a) => r = v_mov_b32(#=0)"},
    {5, "DoubleNot", "t = v_not_b32(a); r = v_not_b32!(t) => r = v_mov_b32(a)"},
    {6, "FirstOfEqual", "r = v_xor_b32(a, #c) => r = v_or_b32(a, #c)", IsFive},
    {7, "SecondOfEqual", "r = v_xor_b32(a, #c) => r = v_and_b32(a, #c)", IsFive},
    {8, "Unprofitable", "r = v_or_b32(a, #=0) => r = v_mov_b32(a) with cost=-1"},
    {9, "Late", "r = v_lshrrev_b32(#=0, a) => r = v_mov_b32(a) with iteration=2"},
    {10, "CarriedByTheReplacement",
     "r = v_mul_legacy_f32!(a, #=1.0) {any neg0 abs0 denorm round} => r = v_mov_b32(~a)"},
};
// clang-format on

// A late rule that makes what another rule needs below the reader of its result.
// clang-format off
constexpr SCPatternRule kChainedRules[] = {
    {1, "LateNot", "r = v_xor_b32!(a, #=0xffffffff) => r = v_not_b32(a) with iteration=1"},
    {2, "DoubleNot", "t = v_not_b32(a); r = v_not_b32!(t) => r = v_mov_b32(a)"},
    {3, "AddZeroOfACopy", "t = v_mov_b32(a); r = v_add_u32!(t, #=0) => r = v_mov_b32(a)"},
};
// clang-format on

// Two rules of no benefit, each of which makes what the other matches.
// clang-format off
constexpr SCPatternRule kUndoingRules[] = {
    {1, "Forth", "r = v_lshl_b32(a, b) => r = v_lshlrev_b32(b, a) with requeue"},
    {2, "Back", "r = v_lshlrev_b32(b, a) => r = v_lshl_b32(a, b) with requeue"},
};
// clang-format on

// A definer that reads a value of the root, both commutative.
// clang-format off
constexpr SCPatternRule kInnerRules[] = {
    {1, "InnerReadsRootValue", "t = v_add_u32(a, #c); r = v_and_b32!(t, a) => r = v_mov_b32(a)"},
};
// clang-format on

// The root's own alternative and the twin of its first file it twice under s_and_b32. Exchanged, the root's sources
// meet a not whose source is no not, so that permutation fails below the root, after it has bound the root's sources.
// clang-format off
constexpr SCPatternRule kTwiceFiledRules[] = {
    {1, "AndOfDoubleNot",
     "t2 = s_not_b32(a); t = s_not_b32(t2); r = v_and_b32|s_and_b32(t, b) => r = v_and_b32|s_and_b32(a, b)"},
};
// clang-format on

// A replacement of an opcode that only the earlier generations have.
// clang-format off
constexpr SCPatternRule kEarlyOpcodeRules[] = {
    {1, "ClampedLog", "r = v_log_f32!(a) => r = v_log_clamp_f32(a)"},
};
// clang-format on

u32 unprofitableTries = 0;
bool CountTry(Match&) {
  ++unprofitableTries;
  return true;
}

// A loss, whose root is tried once more, and a late rule that keeps the iterations going.
// clang-format off
constexpr SCPatternRule kLossRules[] = {
    {1, "CountedLoss", "r = v_or_b32(a, #=0) => r = v_mov_b32(a) with cost=-1", CountTry},
    {2, "Late", "r = v_lshrrev_b32(#=0, a) => r = v_mov_b32(a) with iteration=2"},
};
// clang-format on

// A replacement that makes a fresh result of its own.
// clang-format off
constexpr SCPatternRule kFreshResultRules[] = {
    {1, "NotThroughXor",
     "t = v_xor_b32(a, #=0xffffffff); r = v_add_u32!(t, b) => u = v_not_b32(a); r = v_add_u32(u, b)"},
};
// clang-format on

// A replacement that reads an optional source of the match, at an index of a matched instruction.
// clang-format off
constexpr SCPatternRule kOptionalSourceRules[] = {
    {1, "StoreOfAddZero",
     "t = v_add_u32(a, #=0); r = buffer_store_dword!(t, s, x, d, w?) => r = buffer_store_dword(a, s, x, d, w?)"},
};
// clang-format on

// A replacement that takes along a source that may read a part of its register.
// clang-format off
constexpr SCPatternRule kCarriedPartRules[] = {
    {1, "CarriedPart", "r = v_mul_legacy_f32!(a, #=1.0) {any neg0 abs0 ext0 denorm round} => r = v_mov_b32(~a)"},
};
// clang-format on

// The same, on an instruction that reads a double from the carried source.
// clang-format off
constexpr SCPatternRule kWideCarriedPartRules[] = {
    {1, "WideCarriedPart", "r = v_mul_f64!(a, b) {any neg0 abs0 ext0 denorm round} => r = v_add_f64(~a, b)"},
};
// clang-format on

struct Engine : MachineIrFixture {
  explicit Engine(std::span<const SCPatternRule> rules = kRules, u32 generation = 14, Flags<SCChipFlag> chipFlags = {})
      : MachineIrFixture(generation, SCStage::Compute, chipFlags) {
    compiler->shader.builder = &builder;
    EXPECT_EQ(compiler->Try([&] {
      registry = compiler->PatternArena().New<SCPatternRegistry>(compiler);
      RegisterRules(*registry, rules);
    }),
              SCError::None)
        << compiler->LastFailure();
    compiler->patternRegistry = registry;
  }

  std::vector<u32> Filed(MachineOp opcode) const {
    std::vector<u32> numbers;
    for (const auto& filed : registry->FindPatterns(opcode)) numbers.push_back(filed.value->number);
    return numbers;
  }

  // Stores the value, so that it is used and kept.
  SCMachineInst* Keep(SCMachineInst* inst) {
    SCMachineInst* const store =
        AtByteOffset(b.EmitVoid(BufferStoreDword, Input(), 0, inst, Input(MachineReg::NewSgpr(16))));
    store->SetKept();
    return store;
  }

  u32 Run() {
    u32 applied = 0;
    EXPECT_EQ(compiler->Try([&] {
      SCPatternMatcherPass matcher(compiler);
      matcher.Run();
      applied = matcher.AppliedCount();
    }),
              SCError::None)
        << compiler->LastFailure();
    EXPECT_EQ(VerifyMachineIr(cfg), "");
    return applied;
  }

  // What defines the value that the store writes.
  static const SCMachineInst* StoredBy(const SCMachineInst* store) { return store->GetSrcDef(2); }

  SCShaderResultBuilder builder{compiler};
  SCPatternRegistry* registry = nullptr;
};

TEST(PatternRegistry, FilesEachPatternUnderWhatItsRootAccepts) {
  Engine e;
  EXPECT_EQ(e.Filed(VAddU32), std::vector<u32>{1});
  EXPECT_EQ(e.Filed(SAddU32), std::vector<u32>{1});
  EXPECT_EQ(e.Filed(VMaxU32), std::vector<u32>{2});
  EXPECT_EQ(e.Filed(SMaxU32), std::vector<u32>{});
  // Its own alternative and the twin of the first: filed twice, and tried twice.
  EXPECT_EQ(e.Filed(SAndB32), (std::vector<u32>{3, 3}));
  EXPECT_EQ(e.Filed(VXorB32), (std::vector<u32>{6, 7}));
  EXPECT_EQ(e.Filed(VMulF32), std::vector<u32>{});

  const auto patterns = e.registry->Patterns();
  ASSERT_EQ(patterns.size(), std::size(kRules));
  EXPECT_EQ(patterns[0]->firstOperandId, 0u);
  for (size_t i = 1; i < patterns.size(); ++i) {
    EXPECT_EQ(patterns[i]->firstOperandId, patterns[i - 1]->operandIdEnd);
    EXPECT_LT(patterns[i - 1]->number, patterns[i]->number);
  }
  // The first pattern register is -2, and the placeholder took template number 0.
  EXPECT_EQ(patterns[0]->sources[0]->GetDstRegister(), -2);
  EXPECT_EQ(patterns[0]->sources[0]->Id(), 1u);
  EXPECT_EQ(patterns[0]->cost, 1);   // v_add_u32 for a move.
  EXPECT_EQ(patterns[4]->cost, 2);   // Two instructions for a move.
  EXPECT_EQ(patterns[7]->cost, -1);  // Preset.
  EXPECT_EQ(patterns[8]->minIteration, 2u);
}

// The values that no template defines are the results of one v_nop template, the first that the registry makes.
TEST(PatternRegistry, DefinesTheValuesOfNoTemplateByAVNop) {
  Engine e;
  const SCMachineInst& placeholder = e.registry->Placeholder();
  EXPECT_TRUE(placeholder.Is(VNop));
  EXPECT_EQ(placeholder.Id(), 0u);
  const SCPeepholePattern& twinned = *e.registry->Patterns()[0];
  const SCMachineOperand* const a = twinned.root->GetSrc(0);
  EXPECT_EQ(a->def, &placeholder);
  EXPECT_EQ(a->reg, -3) << "after the root's result, -2";
  const SCPeepholePattern& doubleNot = *e.registry->Patterns()[4];
  EXPECT_EQ(doubleNot.root->GetSrc(0)->def, doubleNot.sources[0]) << "a template's result is its own";
  EXPECT_EQ(doubleNot.sources[0]->GetSrc(0)->def, &placeholder);
}

// The descriptor of a source is made once: asking again takes no new id. A replacement template's bindings start
// unset, in vectors with room for at least eight.
TEST(PatternRegistry, GivesEachSourceOneDescriptorAndEachReplacementItsBindings) {
  Engine e;
  SCPatternRegistry& registry = *e.registry;
  SCMachineInst* const tmpl = registry.Patterns()[0]->root;
  const u32 ids = registry.OperandIdCount();
  SCPatternOperand* const a = PatternOperandOf(tmpl->GetSrc(0));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(registry.GetSrcOperand(tmpl, 0), a);
  EXPECT_EQ(registry.OperandIdCount(), ids);
  tmpl->SetSrcImm32(2, 7);
  SCPatternOperand* const fresh = registry.GetSrcOperand(tmpl, 2);
  EXPECT_EQ(fresh->id, ids);
  EXPECT_EQ(registry.GetSrcOperand(tmpl, 2), fresh);
  EXPECT_EQ(registry.OperandIdCount(), ids + 1);

  SCPeepholePattern pattern(registry, 999);
  pattern.InitTargetList(2);
  for (const auto& [index, bindings, capacity] : {std::tuple{0u, 3u, 8u}, std::tuple{1u, 11u, 11u}}) {
    const SCPatternInstInfo& info = PatternInfo(pattern.AddTargetInst(index, VMovB32, bindings));
    ASSERT_TRUE(info.bindingInsts && info.bindingIndices);
    EXPECT_EQ(info.bindingInsts->size(), bindings);
    EXPECT_EQ(info.bindingInsts->capacity(), capacity);
    EXPECT_EQ(info.bindingIndices->size(), bindings);
    EXPECT_EQ(info.bindingIndices->capacity(), capacity);
    EXPECT_TRUE(std::ranges::all_of(*info.bindingInsts, [](const SCMachineInst* inst) { return !inst; }));
  }
}

// On the whole library, whose table grows several times: every opcode gives the patterns that its roots accept, and
// their twins where the roots take twins, each as often as it is filed there and in the order of registration.
TEST(PatternRegistry, FindsTheLibraryByOpcodeInTheOrderOfRegistration) {
  MachineIrFixture f;
  ASSERT_EQ(f.compiler->Try([&] { GetPatternRegistry(f.compiler); }), SCError::None) << f.compiler->LastFailure();
  const SCPatternRegistry& registry = *f.compiler->patternRegistry;
  std::map<MachineOp, std::vector<u32>> filed;
  for (const SCPeepholePattern* pattern : registry.Patterns()) {
    const SCPatternInstInfo& info = PatternInfo(pattern->root);
    for (u32 j = 0; j < info.NumAlternatives(); ++j) {
      const MachineOp alternative = info.Alternative(*pattern->root, j);
      filed[alternative].push_back(pattern->number);
      const MachineOp twin = InfoOf(alternative).counterpart;
      if (twin != MachineOp::ScOpUnknown && !info.noCounterpart) filed[twin].push_back(pattern->number);
    }
  }
  const SCPatternRegistry::Table& table = registry.PatternTable();
  EXPECT_EQ(table.MaxLoadFactor(), SCPatternRegistry::kTableMaxLoadFactor);
  EXPECT_GE(table.BucketCount(), 256u) << "grown from sixteen";
  u64 total = 0;
  for (const auto& [opcode, numbers] : filed) {
    std::vector<u32> found;
    for (const auto& node : registry.FindPatterns(opcode)) found.push_back(node.value->number);
    EXPECT_EQ(found, numbers) << InfoOf(opcode).name;
    EXPECT_TRUE(std::ranges::is_sorted(found)) << InfoOf(opcode).name;
    total += numbers.size();
  }
  EXPECT_EQ(table.size(), total);
  EXPECT_FALSE(filed.contains(VNop));
  EXPECT_TRUE(registry.FindPatterns(VNop).empty());
  ReleasePatternRegistry(f.compiler);
}

// A literal holds the bytes its instruction reads: a negative one is cut to its size.
TEST(PatternRegistry, ANegativeLiteralHoldsTheBytesOfItsSize) {
  static constexpr SCPatternRule kNegative[] = {
      {1, "Narrow", "r = v_add_u32(a, #=-5) => r = v_sub_u32(a, #=5)"},
      {2, "Wide", "r = s_add_u32(a, #=-5:8) => r = s_sub_u32(a, #=5)"},
  };
  Engine e(kNegative);
  const auto patterns = e.registry->Patterns();
  ASSERT_EQ(patterns.size(), 2u);
  EXPECT_EQ(patterns[0]->sources[0]->GetSrc(1)->value, 0xFFFFFFFBu);
  EXPECT_EQ(patterns[1]->sources[0]->GetSrc(1)->value, 0xFFFFFFFFFFFFFFFBu);
}

// A value that no template defines is eight bytes for the kinds of 64-bit registers and four for every other kind,
// whatever the opcode reads; a source beyond the template's slots adds slots.
TEST(PatternRegistry, AnUndefinedValueIsAsWideAsItsKind) {
  static constexpr SCPatternRule kWide[] = {{1, "Wide", "r = v_add_f64(a, b) => r = v_add_f64(b, a)"}};
  Engine e(kWide);
  SCMachineInst* const tmpl = e.registry->Patterns()[0]->sources[0];
  EXPECT_EQ(tmpl->GetSrc(0)->size, 4u);
  e.registry->DefineSrc(tmpl, 3, OperandKind::LaneMask);
  e.registry->DefineSrc(tmpl, 4, OperandKind::VirtualVgpr);
  EXPECT_EQ(tmpl->GetNumSrcSlots(), 5u);
  EXPECT_EQ(tmpl->GetSrc(3)->size, 8u);
  EXPECT_EQ(tmpl->GetSrc(4)->size, 4u);
}

// The library's patterns come in ascending numbers, each with operand ids of its own after those of the one before;
// none of the first series is missing.
TEST(PatternRegistry, HoldsTheLibraryInOrder) {
  MachineIrFixture f;
  std::vector<const SCPeepholePattern*> patterns;
  ASSERT_EQ(f.compiler->Try([&] {
    for (const SCPeepholePattern* pattern : GetPatternRegistry(f.compiler).Patterns()) patterns.push_back(pattern);
  }),
            SCError::None)
      << f.compiler->LastFailure();
  std::vector<u32> numbers;
  for (size_t i = 0; i < patterns.size(); ++i) {
    numbers.push_back(patterns[i]->number);
    EXPECT_LT(patterns[i]->firstOperandId, patterns[i]->operandIdEnd) << patterns[i]->number;
    if (i == 0) continue;
    EXPECT_LT(patterns[i - 1]->number, patterns[i]->number);
    EXPECT_EQ(patterns[i]->firstOperandId, patterns[i - 1]->operandIdEnd) << patterns[i]->number;
  }
  EXPECT_EQ(numbers.size(), kPatternCount);
  for (u32 number = 0; number < kPatternCount; ++number) {
    EXPECT_TRUE(std::ranges::binary_search(numbers, number)) << "no pattern " << number;
  }
}

// The rules that wait for later iterations, that queue the definers around them again, and that change float results.
TEST(PatternRegistry, GivesTheLibraryItsIterationsAndFlags) {
  MachineIrFixture f;
  ASSERT_EQ(f.compiler->Try([&] { GetPatternRegistry(f.compiler); }), SCError::None) << f.compiler->LastFailure();
  std::map<u32, u32> late;
  std::vector<u32> requeueing, relaxed;
  for (const SCPeepholePattern* pattern : f.compiler->patternRegistry->Patterns()) {
    if (pattern->minIteration != 0) late[pattern->number] = pattern->minIteration;
    if (pattern->Has(PatternFlag::RequeueDefinitions)) requeueing.push_back(pattern->number);
    if (pattern->Has(PatternFlag::RelaxedFloat)) relaxed.push_back(pattern->number);
  }
  EXPECT_EQ(late, (std::map<u32, u32>{{282, 2},
                                      {283, 2},
                                      {284, 2},
                                      {285, 2},
                                      {439, 1},
                                      {440, 1},
                                      {441, 1},
                                      {442, 1},
                                      {491, 1},
                                      {500, 1},
                                      {501, 1},
                                      {631, 1}}));
  EXPECT_EQ(requeueing, (std::vector<u32>{250, 251, 252}));
  // Besides these, the folds of a minimum or maximum of one value and of 0.0 - 0.0 (370-378) and of the legacy minimum
  // and maximum (439-443) change float results too. The folds of a product by a select of 0.0 (135-137) do as well,
  // but carry no flag: their conditions ask the multiply alone. Nor do the mixed forms of a widened half-precision
  // multiply-add (616, 617, 631), which no longer round the product-sum to a half: the lane of a packed one is taken
  // only where cube-map instructions and merges read it.
  EXPECT_EQ(relaxed, (std::vector<u32>{6,   7,   8,   10,  12,  13,  14,  15,  16,  17,  18,  19,  20,  21,  22,
                                       23,  24,  363, 364, 365, 366, 367, 369, 370, 371, 372, 373, 374, 375, 376,
                                       377, 378, 402, 403, 418, 427, 428, 431, 435, 438, 439, 440, 441, 442, 443,
                                       444, 445, 448, 451, 622, 623, 624, 625, 633, 634, 635, 636}));
  ReleasePatternRegistry(f.compiler);
}

// Neither the generation nor the options decide what the library holds: each builds the same patterns, of the same
// instructions and operands, in the same order.
TEST(PatternRegistry, HoldsOneLibraryWhateverTheGenerationAndOptions) {
  struct Shape {
    u32 number, operands;
    std::vector<u32> sources, targets;  // The opcode of each template and its number of sources.
    bool operator==(const Shape&) const = default;
  };
  const auto shapesOf = [](u32 generation, std::initializer_list<Option> options) {
    MachineIrFixture f(generation);
    for (const Option option : options) f.compiler->Options().Set(option);
    std::vector<Shape> shapes;
    EXPECT_EQ(f.compiler->Try([&] {
      for (const SCPeepholePattern* pattern : GetPatternRegistry(f.compiler).Patterns()) {
        Shape shape{pattern->number, pattern->operandIdEnd - pattern->firstOperandId, {}, {}};
        for (const SCMachineInst* tmpl : pattern->sources) {
          shape.sources.insert(shape.sources.end(), {u32(tmpl->Opcode()), tmpl->GetNumSrcSlots()});
        }
        for (const SCMachineInst* tmpl : pattern->targets) {
          shape.targets.insert(shape.targets.end(), {u32(tmpl->Opcode()), tmpl->GetNumSrcSlots()});
        }
        shapes.push_back(std::move(shape));
      }
    }),
              SCError::None)
        << f.compiler->LastFailure();
    ReleasePatternRegistry(f.compiler);
    return shapes;
  };
  const std::vector<Shape> first = shapesOf(14, {});
  ASSERT_EQ(first.size(), kPatternCount);
  for (const u32 generation : {13u, 15u, 16u}) EXPECT_TRUE(shapesOf(generation, {}) == first) << generation;
  EXPECT_TRUE(shapesOf(14, {Option::KeepDenormals32, Option::ClampF16Overflow, Option::ReleasePatternMemory}) == first);
}

TEST(PatternRegistry, RefusesRulesThatDoNotParse) {
  MachineIrFixture f;
  static constexpr SCPatternRule kBad[] = {
      {1, "UnknownOpcode", "r = v_frobnicate(a) => r = v_mov_b32(a)"},
      {1, "UnknownValue", "r = v_mov_b32(a) => r = v_mov_b32(b)"},
      {1, "NoReplacement", "r = v_mov_b32(a)"},
      {1, "UnknownField", "r = v_mov_b32(a) {any colour} => r = v_mov_b32(a)"},
      {1, "CarriedLiteral", "r = v_mov_b32(a) => r = v_mov_b32(~#=0)"},
      {1, "CarriedResult", "t = v_not_b32(a); r = v_not_b32!(t) => u = v_mov_b32(a); r = v_mov_b32(~u)"},
      {1, "ClasslessOpcode", "r = sc_op_unknown(a) => r = v_mov_b32(a)"},
      {1, "TwinRefusedAndTaken", "t = v_add_co_u64!+(a, #k); r = v_lshl_b64!(t, #s) => r = v_mov_b64(a)"},
      {1, "ShorterPartOfAnInput", "r = v_mov_b32(a[0:..2]) => r = v_mov_b32(a)"},
  };
  for (const SCPatternRule& rule : kBad) {
    const SCError error = f.compiler->Try([&] {
      SCPatternRegistry registry(f.compiler);
      RegisterRules(registry, {&rule, 1});
    });
    EXPECT_EQ(error, SCError::Internal) << rule.className;
  }
  static constexpr SCPatternRule kOutOfOrder[] = {
      {2, "Second", "r = v_mov_b32(a) => r = v_mov_b32(a)"},
      {1, "First", "r = v_mov_b32(a) => r = v_mov_b32(a)"},
  };
  EXPECT_EQ(f.compiler->Try([&] {
    SCPatternRegistry registry(f.compiler);
    RegisterRules(registry, kOutOfOrder);
  }),
            SCError::Internal);
  f.compiler->PatternArena().Reset();
}

TEST(PatternRegistry, OutOfMemoryLeavesNoPartOfTheLibrary) {
  MachineIrFixture f;
  const size_t idle = f.compiler.client.LiveBlocks();
  for (u32 granted = 0;; ++granted) {
    f.compiler.client.FailAfter(granted);
    const SCError error = f.compiler->Try([&] { GetPatternRegistry(f.compiler); });
    if (!f.compiler.client.HasFailed()) {
      EXPECT_EQ(error, SCError::None);
      EXPECT_NE(f.compiler->patternRegistry, nullptr);
      break;
    }
    EXPECT_EQ(error, SCError::OutOfMemory);
    EXPECT_EQ(f.compiler->patternRegistry, nullptr);
    EXPECT_EQ(f.compiler.client.LiveBlocks(), idle);
  }
  ReleasePatternRegistry(f.compiler);
  EXPECT_EQ(f.compiler.client.LiveBlocks(), idle);
}

// Templates take their float modes from the options of the compile that builds the library: a compile under other
// options gets a library of its own.
TEST(PatternRegistry, FollowsTheFloatModesOfTheCompile) {
  MachineIrFixture f;
  const auto squareMode = [&] {
    DenormMode mode = DenormMode::Unset;
    EXPECT_EQ(f.compiler->Try([&] {
      for (const SCPeepholePattern* pattern : GetPatternRegistry(f.compiler).Patterns()) {
        if (pattern->number == 637) mode = pattern->targets[0]->AsValu()->denormMode;
      }
    }),
              SCError::None);
    return mode;
  };
  // The replacement asks for no mode of its own: it has the created one.
  const DenormMode flushing = squareMode();
  EXPECT_EQ(flushing, SCMachineInstValu::ComputeFloatMode(VMulF32, f.compiler));
  const SCPatternRegistry* const first = f.compiler->patternRegistry;
  EXPECT_EQ(squareMode(), flushing);
  EXPECT_EQ(f.compiler->patternRegistry, first);

  f.compiler->Options().Set(Option::KeepDenormals32);
  const DenormMode keeping = squareMode();
  EXPECT_NE(keeping, flushing);
  EXPECT_EQ(keeping, SCMachineInstValu::ComputeFloatMode(VMulF32, f.compiler));
  ReleasePatternRegistry(f.compiler);
}

// Released at the end of each run, the library is built again by the next, with numbers that start afresh.
TEST(PatternRegistry, IsReleasedAfterEachRunWhenTheOptionsAskForIt) {
  Engine e;
  e.compiler->Options().Set(Option::ReleasePatternMemory);
  const SCMachineInst* const store = e.Keep(e.b.Emit(VAddU32, e.Input(), 0));
  EXPECT_EQ(e.Run(), 1u);
  EXPECT_TRUE(e.StoredBy(store)->Is(VMovB32));
  EXPECT_EQ(e.compiler->patternRegistry, nullptr);

  e.compiler->Options().Clear(Option::ReleasePatternMemory);
  e.Run();
  const SCPatternRegistry* const rebuilt = e.compiler->patternRegistry;
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(rebuilt->Patterns().size(), kPatternCount);
  EXPECT_EQ(rebuilt->Patterns()[0]->firstOperandId, 0u);
  EXPECT_EQ(rebuilt->Patterns()[0]->sources[0]->Id(), 1u);
  ReleasePatternRegistry(e.compiler);
}

TEST(PatternMatcher, MatchesCommutedSourcesAndScalarTwins) {
  Engine e;
  SCMachineInst* const x = e.Input();
  SCMachineInst* const s = e.Input(MachineReg::NewSgpr());
  const SCMachineInst* const store = e.Keep(e.b.Emit(VAddU32, 0, x));
  const SCMachineInst* const scalarStore = e.Keep(e.b.Emit(SAddU32, s, 0));
  EXPECT_EQ(e.Run(), 2u);
  EXPECT_TRUE(e.StoredBy(store)->Is(VMovB32));
  EXPECT_EQ(e.StoredBy(store)->GetSrcDef(0), x);
  EXPECT_EQ(e.StoredBy(scalarStore)->GetSrcDef(0), s);
}

// A twin is held to the instruction flags as the template's own opcode is: an essential scalar add stays.
TEST(PatternMatcher, AnEssentialScalarTwinIsNotRewritten) {
  for (const bool essential : {false, true}) {
    Engine e;
    SCMachineInst* const s = e.Input(MachineReg::NewSgpr());
    SCMachineInst* const add = e.b.Emit(SAddU32, s, 0);
    if (essential) add->flags.Set(MachineInstFlag::Essential);
    const SCMachineInst* const store = e.Keep(add);
    EXPECT_EQ(e.Run(), essential ? 0u : 1u);
    EXPECT_EQ(e.StoredBy(store) == add, essential);
  }
}

TEST(PatternMatcher, RepeatedNamesMustBeOneValue) {
  Engine e;
  SCMachineInst* const x = e.Input();
  SCMachineInst* const y = e.Input();
  const SCMachineInst* const same = e.Keep(e.b.Emit(VSubU32, x, x));
  const SCMachineInst* const different = e.Keep(e.b.Emit(VSubU32, x, y));
  const SCMachineInst* const equalImmediates = e.Keep(e.b.Emit(VSubU32, 7, 7));
  const SCMachineInst* const otherImmediates = e.Keep(e.b.Emit(VSubU32, 7, 8));
  EXPECT_EQ(e.Run(), 2u);
  EXPECT_TRUE(e.StoredBy(same)->Is(VMovB32));
  EXPECT_TRUE(e.StoredBy(different)->Is(VSubU32));
  EXPECT_TRUE(e.StoredBy(equalImmediates)->Is(VMovB32));
  EXPECT_TRUE(e.StoredBy(otherImmediates)->Is(VSubU32));
}

// Either instruction may have its sources the other way round; the definer must still read an immediate and the
// root's own value.
TEST(PatternMatcher, MatchesADefinerThatReadsTheRootsValueEitherWayRound) {
  struct Case {
    bool definerExchanged;
    bool rootExchanged;
    bool definerReadsOther;
    bool definerReadsNoImmediate;
    bool fires;
  };
  for (const Case& c : {Case{false, false, false, false, true}, Case{true, false, false, false, true},
                        Case{false, true, false, false, true}, Case{true, true, false, false, true},
                        Case{false, false, true, false, false}, Case{true, true, true, false, false},
                        Case{false, false, false, true, false}, Case{true, true, false, true, false}}) {
    Engine e(kInnerRules);
    SCMachineInst* const x = e.Input();
    SCMachineInst* const read = c.definerReadsOther ? e.Input() : x;
    SCMachineInst* const sum = c.definerReadsNoImmediate ? e.b.Emit(VAddU32, read, e.Input())
                               : c.definerExchanged      ? e.b.Emit(VAddU32, 5, read)
                                                         : e.b.Emit(VAddU32, read, 5);
    const SCMachineInst* const store = e.Keep(c.rootExchanged ? e.b.Emit(VAndB32, x, sum) : e.b.Emit(VAndB32, sum, x));
    EXPECT_EQ(e.Run(), c.fires ? 1u : 0u);
    EXPECT_EQ(e.StoredBy(store)->Is(VMovB32), c.fires);
  }
}

// "~a" in the replacement alone takes along the modifiers that the match let differ.
TEST(PatternMatcher, CarriesModifiersThatTheReplacementAsksFor) {
  Engine e;
  SCMachineInst* const x = e.Input();
  SCMachineInst* const product = e.b.Emit(VMulLegacyF32, x, 0x3F800000u);
  product->AsValu()->SetSrcNeg(0);
  product->AsValu()->SetSrcAbs(0);
  const SCMachineInst* const store = e.Keep(product);
  EXPECT_EQ(e.Run(), 1u);
  const SCMachineInstValu& move = *e.StoredBy(store)->AsValu();
  ASSERT_TRUE(move.Is(VMovB32));
  EXPECT_TRUE(move.GetSrcNeg(0));
  EXPECT_TRUE(move.GetSrcAbs(0));
}

// The modifiers that a match lets differ are those of the template's own source, whichever source of a commutative
// root it meets: exchanged, a negated x met by `a` is taken along, and a negated 1.0 met by the exact 1.0 refuses the
// match, which would otherwise drop the negate.
TEST(PatternMatcher, LetsModifiersDifferOnlyOnTheTemplateSourceThatAllowsItUnderAnExchange) {
  for (const bool negatesOne : {false, true}) {
    Engine e;
    SCMachineInst* const x = e.Input();
    SCMachineInst* const product = e.b.Emit(VMulLegacyF32, 0x3F800000u, x);
    product->AsValu()->SetSrcNeg(negatesOne ? 0 : 1);
    const SCMachineInst* const store = e.Keep(product);
    EXPECT_EQ(e.Run(), negatesOne ? 0u : 1u) << negatesOne;
    if (negatesOne) {
      EXPECT_EQ(e.StoredBy(store), product);
      continue;
    }
    const SCMachineInstValu& move = *e.StoredBy(store)->AsValu();
    ASSERT_TRUE(move.Is(VMovB32));
    EXPECT_EQ(move.GetSrcDef(0), x);
    EXPECT_TRUE(move.GetSrcNeg(0));
  }
}

TEST(PatternMatcher, KeepsAnInnerResultThatOthersRead) {
  Engine e;
  SCMachineInst* const x = e.Input();
  SCMachineInst* const inner = e.b.Emit(VNotB32, x);
  const SCMachineInst* const store = e.Keep(e.b.Emit(VNotB32, inner));
  e.Keep(inner);
  EXPECT_EQ(e.Run(), 1u);
  EXPECT_EQ(e.StoredBy(store)->GetSrcDef(0), x);
  EXPECT_TRUE(inner->IsLinked());

  Engine alone;
  SCMachineInst* const y = alone.Input();
  SCMachineInst* const dead = alone.b.Emit(VNotB32, y);
  alone.Keep(alone.b.Emit(VNotB32, dead));
  EXPECT_EQ(alone.Run(), 1u);
  EXPECT_FALSE(dead->IsLinked());
}

TEST(PatternMatcher, ChoosesTheFirstOfEqualBenefitsAndSkipsLosses) {
  Engine e;
  SCMachineInst* const x = e.Input();
  const SCMachineInst* const five = e.Keep(e.b.Emit(VXorB32, x, 5));
  const SCMachineInst* const six = e.Keep(e.b.Emit(VXorB32, x, 6));
  const SCMachineInst* const loss = e.Keep(e.b.Emit(VOrB32, x, 0));
  EXPECT_EQ(e.Run(), 1u);
  EXPECT_TRUE(e.StoredBy(five)->Is(VOrB32));
  EXPECT_TRUE(e.StoredBy(six)->Is(VXorB32));
  EXPECT_TRUE(e.StoredBy(loss)->Is(VOrB32));
}

// A scalar twin also writes SCC, which no rule names: the match neither fails for it nor counts it, and the
// instruction stays for as long as its SCC is read.
TEST(PatternMatcher, LeavesAnUnnamedResultToTheInstructionThatWritesIt) {
  for (const bool sccRead : {false, true}) {
    Engine e;
    SCMachineInst* const s = e.Input(MachineReg::NewSgpr());
    SCMachineInst* const addZero = e.b.Emit(SAddU32, s, 0);
    SCMachineInst* const xorFive = e.b.Emit(SXorB32, s, 5);
    const SCMachineInst* const store = e.Keep(addZero);
    const SCMachineInst* const xorStore = e.Keep(xorFive);
    std::vector<SCMachineInst*> readers;
    for (SCMachineInst* inst : {addZero, xorFive}) {
      inst->SetDst(1, OperandKind::Scc, 0, 4);
      if (!sccRead) continue;
      SCMachineInst* const select = e.b.Emit(SCselectB32, 1u, 2u);
      select->SetSrc(2, inst->GetDst(1));
      readers.push_back(select);
      e.Keep(select);
    }
    EXPECT_EQ(e.Run(), 2u);
    EXPECT_EQ(e.StoredBy(store)->GetSrcDef(0), s);
    EXPECT_NE(e.StoredBy(xorStore), xorFive);
    EXPECT_EQ(addZero->IsLinked(), sccRead);
    EXPECT_EQ(xorFive->IsLinked(), sccRead);
    for (const SCMachineInst* reader : readers)
      EXPECT_EQ(reader->GetSrcDef(2), reader == readers[0] ? addZero : xorFive);
  }
}

// Every result of the shader, and each fresh result of a replacement, holds the matcher's own record, whatever an
// earlier pass left there.
TEST(PatternMatcher, GivesEveryResultARecordOfItsOwn) {
  Engine e;
  SCMachineInst* const sum = e.b.Emit(VAddU32, e.Input(), 0);
  const SCMachineInst* const store = e.Keep(sum);
  int stale = 0;
  sum->GetDst()->passData = &stale;
  EXPECT_EQ(e.compiler->Try([&] {
    SCPatternMatcherPass matcher(e.compiler);
    matcher.Init();
    for (const SCMachineBlock* block : e.cfg.Blocks()) {
      for (const SCMachineInst* inst : block->Insts()) {
        for (const SCMachineOperand* dst : inst->Dsts()) {
          if (!dst) continue;
          EXPECT_TRUE(dst->passData && dst->passData != &stale) << inst->Info().name;
        }
      }
    }
    matcher.MatchAll();
    EXPECT_EQ(matcher.AppliedCount(), 1u);
  }),
            SCError::None)
      << e.compiler->LastFailure();
  const SCMachineOperand* const continued = e.StoredBy(store)->GetDst();
  EXPECT_NE(continued->passData, &stale);
}

// Skipped by the first sweep and the first iteration, each time queued again, and applied in the second.
TEST(PatternMatcher, TriesALatePatternFromItsIteration) {
  Engine e;
  const SCMachineInst* const store = e.Keep(e.b.Emit(VLshrrevB32, 0, e.Input()));
  EXPECT_EQ(e.Run(), 1u);
  EXPECT_TRUE(e.StoredBy(store)->Is(VMovB32));
}

// The late rewrite hands its result to a new instruction, which is no root of its own: what is tried again is what
// the match read and what reads its results. Neither the new not of a not nor the reader of the result, which the
// first sweep passed, is matched again.
TEST(PatternMatcher, TriesNeitherWhatARewriteBuildsNorTheReadersOfItsResultAgain) {
  Engine e(kChainedRules);
  SCMachineInst* const value = e.Input();
  SCMachineInst* const inner = e.b.Emit(VXorB32, value, ~0u);
  const SCMachineInst* const outer = e.Keep(e.b.Emit(VNotB32, inner));
  SCMachineInst* const firstNot = e.b.Emit(VNotB32, value);
  const SCMachineInst* const twice = e.Keep(e.b.Emit(VXorB32, firstNot, ~0u));
  EXPECT_EQ(e.Run(), 2u);
  EXPECT_TRUE(e.StoredBy(outer)->Is(VNotB32));
  EXPECT_TRUE(e.StoredBy(outer)->GetSrcDef(0)->Is(VNotB32));
  EXPECT_TRUE(e.StoredBy(twice)->Is(VNotB32));
  EXPECT_EQ(e.StoredBy(twice)->GetSrcDef(0), firstNot);
}

// A reader that the first sweep passed reads the value through a copy that a later rewrite matched; the clean-up
// makes it read the value itself and tries it again, and now it finds what it needs.
TEST(PatternMatcher, TriesAgainTheReadersThatItsCleanUpForwards) {
  Engine e(kChainedRules);
  SCMachineInst* const value = e.Input();
  SCMachineInst* const copy = e.b.Emit(VMovB32, e.b.Emit(VNotB32, value));
  const SCMachineInst* const reader = e.Keep(e.b.Emit(VNotB32, copy));
  const SCMachineInst* const sum = e.Keep(e.b.Emit(VAddU32, copy, 0));
  EXPECT_EQ(e.Run(), 2u);
  EXPECT_TRUE(e.StoredBy(sum)->Is(VMovB32));
  EXPECT_TRUE(e.StoredBy(reader)->Is(VMovB32));
  EXPECT_EQ(e.StoredBy(reader)->GetSrcDef(0), value);
}

TEST(PatternMatcher, HandsTheKeptMarkToTheReplacement) {
  Engine e;
  SCMachineInst* const root = e.b.Emit(VAddU32, e.Input(), 0);
  root->SetKept();
  e.Keep(root);
  EXPECT_EQ(e.Run(), 1u);
  EXPECT_FALSE(root->IsLinked());
  EXPECT_TRUE(e.entry->GetLastInst()->GetSrcDef(2)->IsKept());
}

// An instruction that the graph registers as kept is never removed by the clean-up; when a replacement takes its result
// over, the replacement takes its place among the registered, and the instruction goes like any other. Neither has the
// kept mark, which travels on its own.
TEST(PatternMatcher, HandsTheGraphsKeptEntryOnWithTheResultAndKeepsWhatNobodyTookOver) {
  Engine e;
  SCMachineInst* const root = e.b.Emit(VAddU32, e.Input(), 0);
  e.cfg.AddOperand(root);
  const SCMachineInst* const store = e.Keep(root);
  EXPECT_EQ(e.Run(), 1u);
  EXPECT_FALSE(root->IsLinked());
  EXPECT_FALSE(e.cfg.HoldsOperand(root));
  ASSERT_TRUE(e.StoredBy(store)->Is(VMovB32));
  EXPECT_TRUE(e.cfg.HoldsOperand(e.StoredBy(store)));
  EXPECT_FALSE(e.StoredBy(store)->IsKept());

  // The inner not of a not: its result goes unread, yet it stays where it is, registered or with the kept mark that
  // dead-code elimination starts from; without either it goes.
  enum class Held { Registered, Marked, Neither };
  for (const Held held : {Held::Registered, Held::Marked, Held::Neither}) {
    Engine inner;
    SCMachineInst* const x = inner.Input();
    SCMachineInst* const first = inner.b.Emit(VNotB32, x);
    if (held == Held::Registered) inner.cfg.AddOperand(first);
    if (held == Held::Marked) first->SetKept();
    const SCMachineInst* const twice = inner.Keep(inner.b.Emit(VNotB32, first));
    EXPECT_EQ(inner.Run(), 1u);
    EXPECT_EQ(inner.StoredBy(twice)->GetSrcDef(0), x);
    EXPECT_EQ(first->IsLinked(), held != Held::Neither) << int(held);
    EXPECT_EQ(inner.cfg.HoldsOperand(first), held == Held::Registered) << int(held);
  }
}

// What a rewrite saved is the cost of what it removed less the cost of what it made; an inner instruction that others
// read stays, and counts for nothing.
TEST(PatternMatcher, ReportsTheCostOfWhatItRemovedLessWhatItMade) {
  for (const bool innerRead : {false, true}) {
    Engine e;
    SCMachineInst* const inner = e.b.Emit(VNotB32, e.Input());
    SCMachineInst* const root = e.b.Emit(VNotB32, inner);
    const SCMachineInst* const store = e.Keep(root);
    if (innerRead) e.Keep(inner);
    const i32 removed = i32(root->GetCost()) + (innerRead ? 0 : i32(inner->GetCost()));
    const SCPeepholePattern* doubleNot = nullptr;
    for (const auto& filed : e.registry->FindPatterns(VNotB32)) {
      if (filed.value->number == 5) doubleNot = filed.value;
    }
    ASSERT_TRUE(doubleNot);
    i32 benefit = 0;
    EXPECT_EQ(e.compiler->Try([&] {
      SCPatternMatcherPass matcher(e.compiler);
      matcher.Init();
      SCPatternMatch match(matcher, *doubleNot, 0);
      ASSERT_TRUE(matcher.Match(match, root));
      matcher.Apply(match, root, 1);
      benefit = match.appliedBenefit;
    }),
              SCError::None)
        << e.compiler->LastFailure();
    const SCMachineInst* const made = e.StoredBy(store);
    ASSERT_TRUE(made->Is(VMovB32)) << innerRead;
    EXPECT_EQ(benefit, removed - i32(made->GetCost())) << innerRead;
    EXPECT_EQ(inner->IsLinked(), innerRead);
  }
}

// Each fresh result of a replacement takes the next number of its kind: two rewrites never share one.
TEST(PatternMatcher, NumbersEachFreshResultFromTheCounterOfItsKind) {
  Engine e(kFreshResultRules);
  std::vector<const SCMachineInst*> stores;
  for (u32 i = 0; i < 2; ++i) {
    SCMachineInst* const inverted = e.b.Emit(VXorB32, e.Input(), ~0u);
    stores.push_back(e.Keep(e.b.Emit(VAddU32, inverted, e.Input())));
  }
  EXPECT_EQ(e.Run(), 2u);
  const i32 next = NewVirtualRegister(*e.compiler, OperandKind::VirtualVgpr);
  for (u32 i = 0; i < 2; ++i) {
    const SCMachineInst* const sum = e.StoredBy(stores[i]);
    ASSERT_TRUE(sum->Is(VAddU32));
    const SCMachineInst* const inverted = sum->GetSrcDef(0);
    ASSERT_TRUE(inverted->Is(VNotB32));
    EXPECT_EQ(inverted->GetDstKind(), OperandKind::VirtualVgpr);
    EXPECT_EQ(inverted->GetDst()->reg, next - 2 + i32(i));
  }
}

// The replacement reads what the match found at an optional source, or nothing where the matched instruction has none.
TEST(PatternMatcher, LeavesEmptyAnOptionalSourceThatTheMatchLacks) {
  for (const bool hasOptional : {false, true}) {
    Engine e(kOptionalSourceRules);
    SCMachineInst* const address = e.Input();
    SCMachineInst* const sum = e.b.Emit(VAddU32, address, 0);
    SCMachineInst* const store =
        AtByteOffset(e.b.EmitVoid(BufferStoreDword, sum, 0, e.Input(), e.Input(MachineReg::NewSgpr(16))));
    store->SetKept();
    store->SetDst(0, OperandKind::UavToken, -1, 4);
    SCMachineInst* const extra = hasOptional ? e.Input(MachineReg::NewSgpr()) : nullptr;
    if (extra) store->SetSrc(4, extra->GetDst());
    EXPECT_EQ(e.Run(), 1u) << hasOptional;
    const SCMachineInst* const made = e.entry->GetLastInst();
    ASSERT_TRUE(made->Is(BufferStoreDword));
    EXPECT_NE(made, store);
    EXPECT_EQ(made->GetSrcDef(0), address);
    EXPECT_EQ(made->GetSrcDef(4), extra) << hasOptional;
    EXPECT_EQ(made->GetNumSrcSlots() > 4 && made->GetSrc(4), hasOptional);
  }
}

// The records of the shader's values that the instruction had go along to the one that takes its result over.
TEST(PatternMatcher, CopiesTheRecordsOfTheInstructionWhoseResultItTakesOver) {
  Engine e(kRules, 14, SCChipFlag::DebugInfo);
  SCDebugInfoMap& records = e.cfg.DebugInfo();
  ASSERT_TRUE(records.IsEnabled());
  SCMachineInst* const root = e.b.Emit(VAddU32, e.Input(), 0);
  records.AddRecord(root->Id(), 3, 0, 7);
  records.AddRecord(root->Id(), 3, 1, 8);
  const SCMachineInst* const store = e.Keep(root);
  EXPECT_EQ(e.Run(), 1u);
  const SCMachineInst* const made = e.StoredBy(store);
  ASSERT_NE(made, root);
  EXPECT_EQ(records.CountRecords(made->Id()), 2u);
  EXPECT_EQ(records.CountRecords(root->Id()), 2u);
}

// A carried source keeps its sign extension where the replacement still reads a part of a register; a narrow source
// without it stays zero-extended, and a whole one reads no part.
TEST(PatternMatcher, CarriesTheSignExtensionOfANarrowSource) {
  struct Case {
    u16 size;
    bool signExtends;
    bool carried;
  };
  for (const Case& c : {Case{2, true, true}, Case{2, false, false}, Case{4, true, false}}) {
    Engine e(kCarriedPartRules);
    SCMachineInst* const x = e.Input();
    SCMachineInst* const product = e.b.Emit(VMulLegacyF32, x, 0x3F800000u);
    product->SetSrcPart(0, x->GetDst(), 0, c.size);
    product->AsValu()->SetSrcSext(0, c.signExtends);
    const SCMachineInst* const store = e.Keep(product);
    EXPECT_EQ(e.Run(), 1u) << c.size << c.signExtends;
    const SCMachineInstValu& move = *e.StoredBy(store)->AsValu();
    ASSERT_TRUE(move.Is(VMovB32));
    EXPECT_EQ(move.GetSrcSlot(0).size, c.size);
    EXPECT_EQ(move.GetSrcSext(0), c.carried) << c.size << c.signExtends;
  }
}

// A source that the replacement reads as a double is read whole (a narrower part of a register is no operand of a
// double), so a sign extension of the matched source is not carried onto it.
TEST(PatternMatcher, CarriesNoSignExtensionOntoADoubleSourceReadWhole) {
  struct Case {
    u16 size;
    bool signExtends;
    bool carried;
  };
  for (const Case& c : {Case{8, true, false}, Case{8, false, false}}) {
    Engine e(kWideCarriedPartRules);
    SCMachineInst* const x = e.Input(MachineReg::NewVgpr(8));
    SCMachineInst* const y = e.Input(MachineReg::NewVgpr(8));
    SCMachineInst* const product = e.b.Emit(VMulF64, x, y);
    product->SetSrcPart(0, x->GetDst(), 0, c.size);
    product->AsValu()->SetSrcSext(0, c.signExtends);
    const SCMachineInst* const store = e.Keep(product);
    EXPECT_EQ(e.Run(), 1u) << c.size << c.signExtends;
    const SCMachineInstValu& sum = *e.StoredBy(store)->AsValu();
    ASSERT_TRUE(sum.Is(VAddF64));
    EXPECT_EQ(sum.GetSrcSlot(0).size, c.size);
    EXPECT_EQ(sum.GetSrcSext(0), c.carried) << c.size << c.signExtends;
  }
}

// The replacement stands where the root stood, with the root's origin, and is needed where the root was. Its
// immediate is the template's own, with the template's slot.
TEST(PatternMatcher, PlacesTheReplacementWhereTheRootStoodWithItsOriginAndNeed) {
  for (const bool needed : {false, true}) {
    Engine e;
    SCMachineInst* const x = e.Input();
    SCMachineInst* const before = e.b.Emit(VNotB32, x);
    SCMachineInst* const root = e.b.Emit(VAndB32, before, 0);
    root->origin = {12, 3};
    if (needed) root->flags.Set(MachineInstFlag::Needed);
    const SCMachineInst* const store = e.Keep(root);
    e.Keep(before);
    EXPECT_EQ(e.Run(), 1u) << needed;
    const SCMachineInst* const move = Engine::StoredBy(store);
    ASSERT_TRUE(move->Is(VMovB32)) << needed;
    EXPECT_EQ(move->Prev(), before) << needed;
    EXPECT_EQ(move->Next(), store) << needed;
    EXPECT_EQ(move->origin.line, 12);
    EXPECT_EQ(move->origin.column, 3);
    EXPECT_EQ(move->Has(MachineInstFlag::Needed), needed);
    ASSERT_TRUE(move->GetSrc(0)->IsImmediate());
    EXPECT_EQ(move->GetSrc(0)->Imm32(), 0u);
    EXPECT_EQ(move->GetSrcSlot(0).size, 4u);
  }
}

// A rewrite that takes over a value whose writer stands in no block (an operand shared through the table) has no
// place for its instruction: the compile fails instead of linking it before the table.
TEST(PatternMatcher, FailsToTakeOverAValueThatNoInstructionOfTheFunctionWrites) {
  Engine e;
  SCMachineInst* const add = e.b.Emit(VAddU32, e.Input(), 0);
  auto& table = e.Create(ScOpndTable)->Cast<SCMachineInstOperandTable>();
  add->SetDstOperand(0, table.GetOperand(OperandKind::VirtualVgpr, 900, 4));
  e.Keep(add);
  EXPECT_EQ(e.compiler->Try([&] {
    SCPatternMatcherPass matcher(e.compiler);
    matcher.Run();
  }),
            SCError::Internal);
  EXPECT_NE(e.compiler->LastFailure().find("no instruction of the function writes"), std::string::npos)
      << e.compiler->LastFailure();
}

// New instructions get their own divergence: a rewrite of a per-lane value stays per lane.
TEST(PatternMatcher, KeepsDivergenceUpToDate) {
  Engine e;
  SCMachineInst* const lane = e.b.Emit(VMbcntLoU32B32, ~0u, 0);
  e.Keep(e.b.Emit(VAddU32, lane, 0));
  e.Keep(e.b.Emit(VAddU32, e.Input(MachineReg::NewSgpr()), 0));
  EXPECT_EQ(e.compiler->Try([&] {
    SCPatternMatcherPass matcher(e.compiler);
    matcher.Init();
    matcher.MatchAll();
    ASSERT_EQ(matcher.AppliedCount(), 2u);
    SCUseMap uses(e.compiler->PassArena());
    uses.Build(e.cfg);
    SCDivergenceAnalysis fresh(e.compiler, uses);
    fresh.Run();
    for (const SCMachineBlock* block : e.cfg.Blocks()) {
      for (const SCMachineInst* inst : block->Insts()) {
        EXPECT_EQ(matcher.IsDivergent(inst), fresh.IsDivergent(*inst)) << inst->Info().name;
      }
    }
  }),
            SCError::None)
      << e.compiler->LastFailure();
}

// Two selects on per-lane masks merged into one select on their AND: the new mask is a lane mask, which carries the
// lanes' difference on to the select that reads it.
TEST(PatternMatcher, MergedMasksStayPerLane) {
  Engine e(SelectMaskLogicRules());
  const auto perLaneMask = [&](u32 bound) { return e.b.Compare(VCmpU32, SCCompareCond::Lt, e.b.Emit(LaneId), bound); };
  SCMachineInst* const value = e.b.Emit(VMovB32, 7);
  SCMachineInst* const inner = e.b.Emit(VCndmaskB32, perLaneMask(5), 0, value);
  const SCMachineInst* const store = e.Keep(e.b.Emit(VCndmaskB32, perLaneMask(9), 0, inner));
  EXPECT_EQ(e.compiler->Try([&] {
    SCPatternMatcherPass matcher(e.compiler);
    matcher.Init();
    matcher.MatchAll();
    ASSERT_EQ(matcher.AppliedCount(), 1u);
    const SCMachineInst* const select = Engine::StoredBy(store);
    const SCMachineInst* const mask = select->GetSrcDef(0);
    ASSERT_TRUE(mask->Is(SAndB64));
    EXPECT_EQ(mask->GetDstKind(), OperandKind::LaneMask);
    EXPECT_TRUE(matcher.IsDivergent(select));
    SCUseMap uses(e.compiler->PassArena());
    uses.Build(e.cfg);
    SCDivergenceAnalysis fresh(e.compiler, uses);
    fresh.Run();
    EXPECT_TRUE(fresh.IsDivergent(*mask));
    EXPECT_TRUE(fresh.IsDivergent(*select));
  }),
            SCError::None)
      << e.compiler->LastFailure();
}

// A part of a register that a permute reads folds into its selector; a part of what is no register does not.
TEST(PatternMatcher, PermutesFoldThePartsOfRegistersOnly) {
  constexpr u32 kPermuteGeneration = 15;
  for (const bool isRegister : {true, false}) {
    Engine e(BytePermuteRules(), kPermuteGeneration);
    const MachineSrc whole = isRegister ? MachineSrc(e.Input()) : MachineSrc(e.exit);
    SCMachineInst* const perm = e.b.Emit(VPermB32, whole, e.Input(), 0x05040100u);
    // Bytes 2 and 3, zero-extended.
    perm->MutableSrcSlot(0).offset = 2;
    perm->MutableSrcSlot(0).size = 2;
    e.Keep(perm);
    EXPECT_EQ(e.Run(), isRegister ? 1u : 0u) << (isRegister ? "register" : "block");
  }
}

// The round trip narrows the mode of the producer of its half as it is matched, and the producer keeps that mode when
// a rule of more benefit wins the root.
TEST(PatternMatcher, HalfRoundTripNarrowsItsProducerWhenMatched) {
  constexpr u32 kRoundTrip = 536;
  constexpr u32 kFloatModeGeneration = 15;
  const auto found = std::ranges::find(HalfConversionRules(), kRoundTrip, &SCPatternRule::number);
  ASSERT_NE(found, HalfConversionRules().end());
  const SCPatternRule rules[] = {
      *found,
      {kRoundTrip + 1000, "Better",
       "t = v_cvt_f32_f16(x) {any denorm round}; r = v_cvt_f16_f32!(t) {any denorm round} => r = v_mov_b32(x)"
       " with cost=9"},
  };
  for (const bool alone : {true, false}) {
    Engine e(std::span(rules, alone ? 1 : 2), kFloatModeGeneration);
    SCMachineInstValu& producer = *e.b.Emit(VAddF32, e.Input(), e.Input())->AsValu();
    SCMachineInstValu& widen = *e.b.Emit(VCvtF32F16, &producer)->AsValu();
    SCMachineInstValu& narrow = *e.b.Emit(VCvtF16F32, &widen)->AsValu();
    const SCMachineInst* const store = e.Keep(&narrow);
    producer.denormMode = DenormMode::Any;
    widen.denormMode = DenormMode::Flush;
    narrow.denormMode = DenormMode::Any;
    EXPECT_EQ(e.Run(), 1u);
    EXPECT_TRUE(Engine::StoredBy(store)->Is(alone ? VAndB32 : VMovB32)) << alone;
    EXPECT_EQ(producer.denormMode, DenormMode::FlushDstAnySrc) << alone;
  }
}

// A shift of an add of an immediate takes the vector add with its carry left implicit, and its scalar twin, as any
// template that does not refuse its twin does, whatever the width of its result. A zero-extended value shifted within
// its dword takes the merge of either unit.
TEST(PatternMatcher, ShiftsOfSumsAndOfExtensionsTakeEachFormOfTheirDefiner) {
  const auto rules = [](u32 number) {
    const auto found =
        std::ranges::find(number < 250 ? AddImmediateShiftRules() : DwordSplitRules(), number, &SCPatternRule::number);
    return std::span(&*found, 1);
  };
  for (const bool scalar : {false, true}) {
    Engine e(rules(145));
    const MachineReg wide = scalar ? MachineReg::NewSgpr(8) : MachineReg::NewVgpr(8);
    SCMachineInst* const sum = e.b.EmitTo(wide, scalar ? SAddU64 : VAddCoU64, e.Input(wide), u64{0x80000000});
    ASSERT_EQ(sum->GetNumDsts(), 1u);
    const SCMachineInst* const store = e.Keep(e.b.Emit(VMovB32, Lo(e.b.Emit(VLshlB64, sum, 1u))));
    EXPECT_EQ(e.Run(), 1u) << scalar;
    const SCMachineInst* const add = Engine::StoredBy(store)->GetSrcDef(0);
    ASSERT_TRUE(add->Is(VAddCoU64));
    EXPECT_EQ(add->GetSrc(1)->value, 0x1'00000000u);
    EXPECT_TRUE(add->GetSrcDef(0)->Is(VLshlB64));
  }
  // A sum whose high dword nothing reads narrows, its carry left implicit.
  {
    Engine e(rules(251));
    const MachineReg wide = MachineReg::NewVgpr(8);
    SCMachineInst* const sum = e.b.EmitTo(wide, VAddCoU64, e.Input(wide), e.Input(wide));
    const SCMachineInst* const store = e.Keep(e.b.Emit(VMovB32, Lo(sum)));
    EXPECT_EQ(e.Run(), 1u);
    EXPECT_TRUE(Engine::StoredBy(store)->GetSrcDef(0)->Is(VAddU32));
  }
  for (const bool scalar : {false, true}) {
    Engine e(rules(255));
    const MachineReg low = scalar ? MachineReg::NewSgpr() : MachineReg::NewVgpr();
    SCMachineInst* const extended =
        e.b.EmitTo(scalar ? MachineReg::NewSgpr(8) : MachineReg::NewVgpr(8), Merge, e.b.EmitTo(low, InitOpnd), 0u);
    e.Keep(e.b.Emit(VMovB32, Lo(e.b.Emit(VLshlB64, extended, 0u))));
    EXPECT_EQ(e.Run(), 1u) << scalar;
  }
}

// A template of an 8-byte result takes the scalar twin only where its rule says so: the shift of a sum of an
// immediate does, the reassociations of a sum under a shift whose uses are all 64-bit adds do not, and neither does a
// sum of two sums.
TEST(PatternMatcher, AWideTemplateTakesItsScalarTwinOnlyWhereItsRuleSaysSo) {
  const auto rule = [](std::span<const SCPatternRule> table, u32 number) {
    return std::span(&*std::ranges::find(table, number, &SCPatternRule::number), 1);
  };
  struct Case {
    std::span<const SCPatternRule> rules;
    bool twinMatches;
  };
  const Case cases[] = {
      {rule(AddImmediateShiftRules(), 145), true},
      {rule(AdditiveIdentityRules(), 393), false},
  };
  for (const Case& c : cases) {
    for (const bool scalar : {false, true}) {
      SCOPED_TRACE(testing::Message() << "rule " << c.rules[0].number << (scalar ? ", scalar sum" : ", vector sum"));
      Engine e(c.rules);
      const MachineReg wide = scalar ? MachineReg::NewSgpr(8) : MachineReg::NewVgpr(8);
      SCMachineInst* const sum = e.b.EmitTo(wide, scalar ? SAddU64 : VAddCoU64, e.Input(wide), u64{1});
      SCMachineInst* const shift = e.b.Emit(VLshlB64, sum, 3u);
      const SCMachineInst* const store =
          e.Keep(e.b.Emit(VMovB32, Lo(e.b.Emit(VAddCoU64, shift, e.Input(MachineReg::NewVgpr(8))))));
      EXPECT_EQ(e.Run(), !scalar || c.twinMatches ? 1u : 0u);
      const SCMachineInst* const outer = Engine::StoredBy(store)->GetSrcDef(0)->GetSrcDef(0);
      if (scalar && !c.twinMatches) {
        EXPECT_EQ(outer, shift);
        continue;
      }
      ASSERT_TRUE(outer->Is(VAddCoU64));
      EXPECT_EQ(outer->GetSrc(1)->value, 8u);
      EXPECT_TRUE(outer->GetSrcDef(0)->Is(VLshlB64));
    }
  }
}

// An LDS address that is the low half of a shifted 64-bit join narrows to a 32-bit shift of the low half, whichever
// unit made the 64-bit shift.
TEST(PatternMatcher, ShiftedLdsAddressesNarrowFromTheShiftOfEitherUnit) {
  const std::span<const SCPatternRule> rules = LdsShiftedAddressRules().first(1);
  for (const bool scalar : {false, true}) {
    SCOPED_TRACE(scalar ? "scalar shift" : "vector shift");
    Engine e(rules);
    const auto reg = [&](u32 bytes) { return scalar ? MachineReg::NewSgpr(bytes) : MachineReg::NewVgpr(bytes); };
    SCMachineInst* const lo = e.Input(reg(4));
    SCMachineInst* const join = e.b.EmitTo(reg(8), Merge, lo, e.Input(reg(4)));
    SCMachineInst* const shift = e.b.EmitTo(reg(8), scalar ? SLshlB64 : VLshlB64, join, 2u);
    SCMachineInstDs& read = e.b.Emit(DsReadB32, Lo(shift), e.Input(MachineReg::NewSgpr(4)))->Cast<SCMachineInstDs>();
    read.offset0 = 12;
    const SCMachineInst* const store = e.Keep(&read);
    ASSERT_EQ(e.Run(), 1u);
    const SCMachineInst* const narrowed = Engine::StoredBy(store);
    ASSERT_TRUE(narrowed->Is(DsReadB32));
    EXPECT_EQ(narrowed->Cast<SCMachineInstDs>().offset0, 12u);
    const SCMachineInst* const address = narrowed->GetSrcDef(0);
    ASSERT_TRUE(address->Is(VLshlB32));
    EXPECT_EQ(address->GetSrcDef(0), lo);
    EXPECT_EQ(address->GetSrc(1)->value, 2u);
  }
}

// A 64-bit scalar add of a zero merged from two zero dwords is a move of the other addend, whichever addend the zero
// is, and also where the zero has further readers. A merge of 0 and 1 is no zero.
TEST(PatternMatcher, ScalarAddsOfAMergedZeroBecomeMoves) {
  const auto rule = std::ranges::find(AddImmediateShiftRules(), 147u, &SCPatternRule::number);
  struct AddCase {
    u32 high;
    bool zeroFirst, mergeRead, fires;
  };
  for (const auto& [high, zeroFirst, mergeRead, fires] : {
           AddCase{0, false, false, true},
           {0, true, false, true},
           {0, false, true, true},
           {1, false, false, false},
       }) {
    SCOPED_TRACE(testing::Message() << "high " << high << (zeroFirst ? ", zero first" : "")
                                    << (mergeRead ? ", merge read" : ""));
    Engine e(std::span(&*rule, 1));
    const MachineReg wide = MachineReg::NewSgpr(8);
    SCMachineInst* const zero = e.b.EmitTo(MachineReg::NewSgpr(8), Merge, 0u, high);
    SCMachineInst* const input = e.Input(wide);
    SCMachineInst* const sum =
        zeroFirst ? e.b.EmitTo(wide, SAddU64, zero, input) : e.b.EmitTo(wide, SAddU64, input, zero);
    const SCMachineInst* const store = e.Keep(e.b.Emit(VMovB32, Lo(sum)));
    const SCMachineInst* const mergeStore = mergeRead ? e.Keep(e.b.Emit(VMovB32, Lo(zero))) : nullptr;
    EXPECT_EQ(e.Run(), fires ? 1u : 0u);
    const SCMachineInst* const made = Engine::StoredBy(store)->GetSrcDef(0);
    EXPECT_TRUE(made->Is(fires ? SMovB64 : SAddU64));
    if (fires) {
      EXPECT_EQ(made->GetSrcDef(0), input);
    }
    // The other reader of the zero still reads it, from the merge or as the immediate that the clean-up made of it.
    if (mergeStore) {
      const SCMachineOperand& data = *mergeStore->GetSrc(2);
      EXPECT_TRUE(data.IsImmediate() ? data.value == 0 : Engine::StoredBy(mergeStore)->GetSrcDef(0)->Is(Merge));
    }
  }
}

// A float add or multiply of a select of two constants folds each constant as the root's float mode treats denormals:
// they are flushed on the side that the mode flushes or leaves open, and kept where it keeps them or asks nothing.
TEST(PatternMatcher, FloatFoldsIntoSelectConstantsFollowTheFloatMode) {
  constexpr u32 kDenormal = 0x00000001, kOne = 0x3F800000, kHalf = 0x3F000000;
  constexpr u32 kSmallestNormal = 0x00800000, kHalfOfSmallest = 0x00400000;
  struct ModeCase {
    DenormMode mode;
    u32 sum, product;  // kDenormal + 0.0 and kSmallestNormal * 0.5
  };
  using enum DenormMode;
  for (const auto& [mode, sum, product] : {
           ModeCase{Unset, kDenormal, kHalfOfSmallest},
           {Flush, 0, 0},
           {FlushDstKeepSrc, 0, 0},
           {KeepDstFlushSrc, 0, kHalfOfSmallest},
           {Keep, kDenormal, kHalfOfSmallest},
           {Any, 0, 0},
           {FlushDstAnySrc, 0, 0},
           {KeepDstAnySrc, 0, kHalfOfSmallest},
           {AnyDstFlushSrc, 0, 0},
           {AnyDstKeepSrc, 0, 0},
       }) {
    for (const auto& [op, constant, other, folded] :
         {std::tuple{VAddF32, kDenormal, 0u, sum}, std::tuple{VMulF32, kSmallestNormal, kHalf, product}}) {
      SCOPED_TRACE(testing::Message() << InfoOf(op).name << " in mode " << u32(mode));
      Engine e(SelectConstantFoldRules());
      const SCMachineInst* const mask = e.b.Compare(VCmpU32, SCCompareCond::Lt, e.b.Emit(LaneId), 5u);
      SCMachineInst* const root = e.b.Emit(op, e.b.Emit(VCndmaskB32, mask, constant, kOne), other);
      root->AsValu()->denormMode = mode;
      const SCMachineInst* const store = e.Keep(root);
      ASSERT_EQ(e.Run(), 1u);
      const SCMachineInst* const select = Engine::StoredBy(store);
      ASSERT_TRUE(select->Is(VCndmaskB32));
      EXPECT_EQ(select->GetSrc(1)->Imm32(), folded);
      EXPECT_EQ(select->GetSrc(2)->Imm32(), op == VAddF32 ? kOne : kHalf);
    }
  }
}

// A chain of shifts by one amount, the last stored. Each rule makes what the other matches and tries the shift above
// again, so that every rewrite of the chain leads to one more: more rewrites than the budget allows.
const SCMachineInst* KeepShiftChain(Engine& e) {
  constexpr u32 kShifts = 16;
  SCMachineInst* const amount = e.Input();
  SCMachineInst* shifted = e.Input();
  for (u32 i = 0; i < kShifts; ++i) shifted = e.b.Emit(VLshlB32, shifted, amount);
  return e.Keep(shifted);
}

// The pass stops where its budget is spent, silently: the compile goes on with what the rewrites made.
TEST(PatternMatcher, StopsAtItsBudgetWhereRulesUndoEachOther) {
  Engine e(kUndoingRules);
  const SCMachineInst* const store = KeepShiftChain(e);
  bool workLeft = false;
  EXPECT_EQ(e.compiler->Try([&] { workLeft = SCPatternMatcherPass(e.compiler).Run(); }), SCError::None);
  EXPECT_TRUE(workLeft);
  EXPECT_EQ(VerifyMachineIr(e.cfg), "");
  EXPECT_TRUE(e.StoredBy(store)->Is(VLshlB32, VLshlrevB32));

  Engine pipeline(kUndoingRules);
  KeepShiftChain(pipeline);
  EXPECT_EQ(pipeline.compiler->Try([&] { RunPatternMatcher(pipeline.compiler); }), SCError::None);
  EXPECT_EQ(VerifyMachineIr(pipeline.cfg), "");
}

// The second try of a pattern filed twice finds the match again, then fails exchanged after binding the root's
// sources the other way round: the rewrite still reads what the best match bound.
TEST(PatternMatcher, APatternTriedTwiceRewritesWithTheBindingsOfItsMatch) {
  Engine e(kTwiceFiledRules);
  EXPECT_EQ(e.Filed(SAndB32), (std::vector<u32>{1, 1}));
  SCMachineInst* const x = e.Input(MachineReg::NewSgpr());
  SCMachineInst* const y = e.b.Emit(SNotB32, e.Input(MachineReg::NewSgpr()));
  SCMachineInst* const doubleNot = e.b.Emit(SNotB32, e.b.Emit(SNotB32, x));
  const SCMachineInst* const store = e.Keep(e.b.Emit(SAndB32, doubleNot, y));
  EXPECT_EQ(e.Run(), 1u);
  const SCMachineInst* const rewritten = e.StoredBy(store);
  ASSERT_TRUE(rewritten->Is(VAndB32, SAndB32));
  EXPECT_EQ(rewritten->GetSrcDef(0), x);
  EXPECT_EQ(rewritten->GetSrcDef(1), y);
}

// A match whose replacement has an opcode that the generation lacks fails.
TEST(PatternMatcher, FailsWhereTheGenerationLacksAReplacementOpcode) {
  for (const u32 generation : {14u, 15u}) {
    Engine e(kEarlyOpcodeRules, generation);
    SCMachineInst* const log = e.b.Emit(VLogF32, e.Input());
    const SCMachineInst* const store = e.Keep(log);
    const bool has = generation == 14;
    EXPECT_EQ(e.Run(), has ? 1u : 0u) << generation;
    EXPECT_EQ(e.StoredBy(store)->Is(VLogClampF32), has) << generation;
  }
}

// A root whose best match is a loss goes to the queue of losses, is tried once more in the next iteration, and is
// then dropped.
TEST(PatternMatcher, TriesALossOnceMoreInTheNextIteration) {
  for (const bool iterations : {false, true}) {
    unprofitableTries = 0;
    Engine e(kLossRules);
    const SCMachineInst* const loss = e.Keep(e.b.Emit(VOrB32, e.Input(), 0));
    if (iterations) e.Keep(e.b.Emit(VLshrrevB32, 0, e.Input()));
    EXPECT_EQ(e.Run(), iterations ? 1u : 0u);
    EXPECT_TRUE(e.StoredBy(loss)->Is(VOrB32));
    // Without a root to try again there is no further iteration.
    EXPECT_EQ(unprofitableTries, iterations ? 2u : 1u) << iterations;
  }
}

// A function without instructions has a budget of nothing.
TEST(PatternMatcher, AppliesNothingInAnEmptyFunction) {
  Engine e;
  EXPECT_EQ(e.Run(), 0u);
}

}  // namespace
}  // namespace qor::test
