// The evaluator on instructions whose sources are immediates, against results worked out by hand.
#include <gmock/gmock.h>

#include "compiler/isa/evaluate/evaluator.h"
#include "tests/support/machine_ir_fixture.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// Runs each table row as one instruction: Build sets its immediates and modifiers, a new evaluator
// folds it, and Check compares the value and, where the row gives one, the condition. A row
// without a value expects the fold to be refused and ends there.
struct Case {
  MachineOp op;
  std::vector<u64> srcs;  // 8-byte immediates where the opcode reads 8 bytes.
  std::optional<u64> value;  // Empty: refused.
  // Empty leaves the condition unchecked; it does not expect it to be absent.
  std::optional<bool> condition = std::nullopt;
  SCCompareCond compare = SCCompareCond::False;
  bool clamp = false;
};

class EvaluatorTest : public testing::Test, public test::MachineIrFixture {
 protected:
  EvaluatorTest() : MachineIrFixture(15) {}

  SCMachineInst* Build(const Case& c) {
    SCMachineInst* const inst = Create(c.op);
    // The count comes from the row, so a row must list its sources in the opcode's own order.
    for (u32 i = 0; i < c.srcs.size(); ++i) {
      const u32 size = inst->GetSrcSize(i) == 8 ? 8 : 4;
      inst->SetSrcImmediate(i, c.srcs[i], size);
    }
    if (auto* vopc = inst->As<SCMachineInstVopc>()) vopc->condition = c.compare;
    if (auto* sopc = inst->As<SCMachineInstSopc>()) sopc->condition = c.compare;
    if (SCMachineInstValu* valu = inst->AsValu()) valu->clamp = c.clamp;
    return inst;
  }

  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOpcodeEvaluator evaluator(isa);
      SCMachineInst* const inst = Build(c);
      const bool folded = evaluator.FoldConstantInstruction(*inst);
      SCOPED_TRACE(std::string(inst->Info().name));
      // ASSERT leaves Check at the first mismatch, which skips the later rows but also keeps the
      // dereference of c.value below from reaching an empty optional.
      ASSERT_EQ(folded, c.value.has_value());
      if (!folded) continue;
      // Compares are checked on all 64 bits because their value is a lane mask, such as ~u64{0}
      // for true; other results narrower than 8 bytes count only in their low 32 bits.
      const u64 mask = inst->GetDstSize() == 8 || inst->IsCompare() ? ~u64{0} : 0xFFFFFFFF;
      EXPECT_EQ(evaluator.Result().value & mask, *c.value) << std::hex << evaluator.Result().value;
      if (c.condition) {
        EXPECT_EQ(evaluator.Result().condition, *c.condition);
      }
    }
  }
};

// Shift counts wrap at the operand width, so 1 << 32 stays 1. The second source of SBfeI32 holds
// the offset low and the width from bit 16: 0x00080000 takes 8 bits at 0, and 0x80 sign-extends to
// 0xFFFFFF80. SFlbitI32 finds no bit unlike the sign in 0 or 0xFFFFFFFF and returns all ones.
TEST_F(EvaluatorTest, ScalarAluFollowsTheHardwareRules) {
  Check({
      {SAddI32, {0x7FFFFFFF, 1}, 0x80000000, true},
      {SSubI32, {0x80000000, 1}, 0x7FFFFFFF, true},
      {SLshlB32, {1, 32}, 1, true},
      {SLshlB64, {1, 64}, 1, true},
      {SAshrI32, {0x80000000, 31}, 0xFFFFFFFF},
      {SBfeI32, {0x80, 0x00080000}, 0xFFFFFF80, true},
      {SBfeI32, {0x80, 0}, 0, false},
      {SBfmB64, {40, 8}, 0x0000FFFFFFFFFF00},
      {SDivI32, {0x80000000, 0xFFFFFFFF}, 0x7FFFFFFF},
      {SModU32, {5, 0}, 0xFFFFFFFF},
      {SLshl4AddU32, {0x10000000, 0}, 0, true},
      {SFlbitI32, {0}, 0xFFFFFFFF},
      {SFlbitI32, {0xFFFFFFFF}, 0xFFFFFFFF},
      {SFlbitI32, {1}, 31},
      {SFlbitI32B32, {1}, 31},
      {SFf0I32B32, {0xFFFFFFFF}, 0xFFFFFFFF},
      {SWqmB32, {0x00010200}, 0x000F0F00},
      {SMinI32, {7, 7}, 7, false},
      {SCmpU32, {0xFFFFFFFF, 1}, 0, true, SCCompareCond::Gt},
      {SCmpI32, {0xFFFFFFFF, 1}, 0, false, SCCompareCond::Gt},
      {SCmpI32, {1, 2}, std::nullopt, std::nullopt, SCCompareCond::Ne},
      {SBitset0B32, {1}, std::nullopt},
  });
}

// Clamp saturates VAddCoU32 at 0xFFFFFFFF, yet the carry stays true. In VPermB32 the selectors,
// low byte first, are 00 (byte 0x11), 08 (sign of 0x80, so 0xFF), 0D (0xFF) and 0C (0), giving
// 0x00FFFF11. VCndmaskB32 folds only when the mask picks one source for all lanes, so mask 1 is
// refused.
TEST_F(EvaluatorTest, VectorIntegerOpcodes) {
  Check({
      {VAddCoU32, {0xFFFFFFFF, 1}, 0xFFFFFFFF, true, SCCompareCond::False, true},
      {VAddCoU32, {0xFFFFFFFF, 1}, 0, true},
      {VDivI32, {7, 0}, 0x7FFFFFFF},
      {VDivI32, {u32(-7), 0}, 0x80000000},
      {VModI32, {0x80000000, 0xFFFFFFFF}, 0},
      {VDivU32, {7, 0}, 0xFFFFFFFF},
      {VMadI32I16, {0xFFFF, 2, 0}, u32(-2)},
      {VMadU32U16, {0xFFFF, 2, 0}, 0x1FFFE},
      {VMin3I16, {3, 1, 5}, 1},
      {VMed3I32, {3, 1, 5}, 3},
      {VLshlB32, {1, 33}, 2},
      {VLshlB16, {1, 17}, 2},
      {VPermB32, {0, 0x00008011, 0x0C0D0800}, 0x00FFFF11},
      {VSadU8, {0x01020304, 0x04030201, 0}, 8},
      {VMbcntLoU32B32, {1, 2}, std::nullopt},
      {VAddU32, {0xFFFFFFFF, 1}, std::nullopt, std::nullopt, SCCompareCond::False, true},
      {VSadU16, {0, 0xFFFF, 0xFFFFFFFF}, std::nullopt, std::nullopt, SCCompareCond::False, true},
      {VCndmaskB32, {~u64{0}, 1, 2}, 2},
      {VCndmaskB32, {0, 1, 2}, 1},
      {VCndmaskB32, {1, 1, 2}, std::nullopt},
  });
}

// The sum of two negative zeros keeps its sign, but -0 + 0 gives +0. 0xC1E0000000200000 is
// -2147483649, one below the i32 range, so it clamps to 0x80000000. NaN is unordered: Lg fails and
// its negation Nlg holds.
TEST_F(EvaluatorTest, VectorFloatOpcodes) {
  Check({
      {VAddF32, {0x80000000, 0x80000000}, 0x80000000},
      {VAddF32, {0x80000000, 0}, 0},
      {VSubrevF32, {0x3F800000, 0x40400000}, 0x40000000},
      {VCvtI32F64, {0xC1E0000000200000}, 0x80000000},
      {VCvtI32F64, {0x41E0000000000000}, 0x7FFFFFFF},
      {VCvtU32F32, {0xCF800000}, 0},
      {VCvtI32F32, {0xCF000001}, 0x80000000},
      {VSqrtIeeeF32, {0xBF800000}, 0x7FC00000},
      {VCmpF32, {0x7FC00000, 0}, ~u64{0} * 0, false, SCCompareCond::Lg},
      {VCmpF32, {0x7FC00000, 0}, ~u64{0}, true, SCCompareCond::Nlg},
  });
}

}  // namespace
}  // namespace qor::sc
