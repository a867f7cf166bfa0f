// Readers of a pixel input times one read the input.
#include <gtest/gtest.h>

#include "compiler/middle/pixel_input_forwarding.h"
#include "tests/compiler/ir/unit_fixture.h"

namespace qor::sc {
namespace {

// Builds small units by hand, runs ForwardPixelInputs over them and checks which value each
// reader's first source then names. In the pixel test a single pass covers the table's products
// and a clamped copy, all fed by one shared input, so a wrongly rewritten reader shows up beside
// correct ones. The vertex test repeats the plain product by one in another stage.
constexpr u32 kEarlierGeneration = 5;

class PixelInputForwarding : public UnitFixture {
 protected:
  PixelInputForwarding() : UnitFixture(SCStage::Pixel, kEarlierGeneration) { EnterSsaForm(); }

  SCInst* Product(SCInst* input, float factor) {
    SCInst* const product = Add(IrOp::FMulLegacy, {input});
    // Add was given one source, so the count is raised by hand to take in the literal placed in
    // slot 2.
    product->numSrcs = 2;
    product->SetSrcLiteral(2, FloatLiteral(factor));
    return product;
  }
  // Reads `value` in x.
  SCInst* Reader(SCInst* value) { return Add(IrOp::Mov, {value}); }

  // This initializer runs after the UnitFixture constructor but before the body that calls
  // EnterSsaForm, so the input is already in the unit by then.
  SCInst* input = Add(IrOp::PixelInput);
};

TEST_F(PixelInputForwarding, OnlyAProductWithOneThatLeavesTheInputAsItIsHandsOverItsReaders) {
  struct Case {
    const char* name;
    float factor;
    void (*change)(SCInst* product);
    bool forwards;
  };
  const Case cases[] = {
      {"times one", 1.0f, [](SCInst*) {}, true},
      {"one times", 1.0f, [](SCInst* product) { product->SwapOperands(1, 2); }, true},
      {"times two", 2.0f, [](SCInst*) {}, false},
      {"negated input", 1.0f, [](SCInst* product) { product->Operand(1).neg = true; }, false},
      {"other channels", 1.0f, [](SCInst* product) { product->SetSwizzle(1, Swizzle(kY, kX, kZ, kW)); }, false},
      {"clamped", 1.0f, [](SCInst* product) { product->Set(InstFlag::Clamp); }, false},
      {"scaled", 1.0f, [](SCInst* product) { product->outputScale = 1; }, false},
  };
  // The pass may redirect a reader's source, so each product is kept beside its reader, in the
  // order of `cases`.
  std::vector<std::pair<SCInst*, SCInst*>> readers;
  for (const Case& c : cases) {
    SCInst* const product = Product(input, c.factor);
    c.change(product);
    readers.emplace_back(Reader(product), product);
  }
  // A copy that clamps the input is no copy of it.
  SCInst* const clampedCopy = Add(IrOp::Mov, {input});
  clampedCopy->Set(InstFlag::Clamp);
  SCInst* const clampedReader = Reader(clampedCopy);

  ForwardPixelInputs(unit);
  for (u32 i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const auto [reader, product] = readers[i];
    EXPECT_EQ(reader->GetSrcDef(1), cases[i].forwards ? input : product);
    // The reader is the product's sole user: once it reads the input directly, the user list must
    // be empty, and otherwise it still holds the reader.
    EXPECT_EQ(product->users.empty(), cases[i].forwards);
  }
  EXPECT_EQ(clampedReader->GetSrcDef(1), clampedCopy);
  EXPECT_EQ(VerifyUnit(unit), "");
}

class VertexInputForwarding : public UnitFixture {
 protected:
  VertexInputForwarding() : UnitFixture(SCStage::Vertex, kEarlierGeneration) { EnterSsaForm(); }
};

TEST_F(VertexInputForwarding, OtherStagesAreLeftAlone) {
  // Same shape as the "times one" case, which forwards in a pixel unit, so only the stage can
  // account for the different result.
  SCInst* const product = Add(IrOp::FMulLegacy, {Add(IrOp::PixelInput)});
  product->numSrcs = 2;
  product->SetSrcLiteral(2, FloatLiteral(1.0f));
  SCInst* const reader = Add(IrOp::Mov, {product});
  ForwardPixelInputs(unit);
  EXPECT_EQ(reader->GetSrcDef(1), product);
}

}  // namespace
}  // namespace qor::sc
