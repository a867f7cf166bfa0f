// The steps that every stage's unit takes last: discards ordered by the views, the live-pixel mask, and the
// descriptor tables and constant buffers defined where the program starts.
#include <gtest/gtest.h>

#include "compiler/ir/unit/shader_unit.h"
#include "compiler/pipeline/hand_over.h"
#include "compiler/target/lowering/steps.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

using test::TestCompiler;

class PhaseHook : public testing::Test {
 protected:
  void Start(SCStage stage) {
    compiler.Restart(stage);
    CreateShaderUnit(compiler);
  }

  SCShaderUnit& Unit() const { return compiler->Unit(); }

  SCInst* Append(SCInst* inst) const {
    SCSymbolBuilder::AtEnd(Unit().Exit()->Prev()).Insert(inst);
    return inst;
  }

  void DeclareUav(u32 number, ResourceKind kind, ResourceStorage storage) const {
    if (Unit().uavs.size() <= number) Unit().uavs.resize(number + 1);
    Unit().uavs[number].kind = kind;
    Unit().uavs[number].storage = storage;
  }

  static bool Reads(const SCInst* inst, RegType type, i32 number) {
    for (const u32 k : inst->Srcs()) {
      const SCIlSymbol* const symbol = inst->GetOperandSymbol(k);
      if (symbol && symbol->Type() == type && symbol->Number() == number) return true;
    }
    return false;
  }

  // What source k reads in channel `channel`, through the pooled literal that it names.
  static LiteralComponent LiteralRead(const SCInst* inst, u32 k, u32 channel = kX) {
    const SCIlSymbol* const symbol = inst->GetOperandSymbol(k);
    const SCInst* const literal = symbol ? symbol->GetFirstDef() : nullptr;
    if (!literal || !literal->IsLiteral()) return {};
    return literal->Literal().components[inst->GetSwizzle(k)[channel]];
  }

  // The definitions of the two descriptor tables, in the entry block's order.
  std::vector<const SCInst*> TableDefinitions() const {
    std::vector<const SCInst*> defs;
    for (const SCInst* const inst : Unit().Entry()->Insts()) {
      if (inst->Is(IrOp::SymbolDef) && inst->DstType() == RegType::ConstBuffer &&
          (u32(inst->GetDstSymbol()->Number()) == SCTarget::kResourceTableBuffer ||
           u32(inst->GetDstSymbol()->Number()) == SCTarget::kSamplerTableBuffer)) {
        defs.push_back(inst);
      }
    }
    return defs;
  }

  TestCompiler compiler{15, SCStage::Compute};
};

// A compute shader has no phase steps of its own, and its discard-like instruction still follows every shared view:
// the declared ones that are not scratch memory.
TEST_F(PhaseHook, ADiscardReadsItsOwnMaskAndTheSharedViews) {
  Start(SCStage::Compute);
  DeclareUav(0, ResourceKind::Raw, ResourceStorage::Global);
  DeclareUav(2, ResourceKind::Typed, ResourceStorage::Scratch);
  DeclareUav(3, ResourceKind::Structured, ResourceStorage::Uniform);
  SCIlSymbol* const mask = Unit().symbols.GetOrCreate(RegType::Kill, 0);
  SCInst* const kill = Append(SCCreateInst(Unit(), IrOp::FKillEq, mask, {FloatLiteral(0), FloatLiteral(1)}));

  ASSERT_EQ(compiler->Try([&] { compiler->Target().RunPhaseHook(); }), SCError::None);
  EXPECT_TRUE(Reads(kill, RegType::Kill, 0));
  EXPECT_TRUE(Reads(kill, RegType::Uav, 0));
  EXPECT_FALSE(Reads(kill, RegType::Uav, 1)) << "undeclared";
  EXPECT_FALSE(Reads(kill, RegType::Uav, 2)) << "scratch";
  EXPECT_TRUE(Reads(kill, RegType::Uav, 3));
}

// What a discarded pixel must not do reads the mask of the live pixels; outside a pixel shader nothing does.
TEST_F(PhaseHook, OnlyAPixelShadersWritesWaitForItsDiscards) {
  for (const SCStage stage : {SCStage::Pixel, SCStage::Vertex, SCStage::Compute}) {
    Start(stage);
    DeclareUav(0, ResourceKind::Raw, ResourceStorage::Global);
    SCIlSymbol* const view = Unit().symbols.GetOrCreate(RegType::Uav, 0);
    SCInst* const store = Append(SCCreateInst(Unit(), IrOp::UavStore, view, {IntLiteral(0), IntLiteral(1)}));
    SCInst* const add =
        Append(SCCreateInst(Unit(), IrOp::IAdd, {Unit().NewTempSymbol(), kChannelsX}, {IntLiteral(1), IntLiteral(2)}));

    ASSERT_EQ(compiler->Try([&] { compiler->Target().RunPhaseHook(); }), SCError::None);
    EXPECT_EQ(Reads(store, RegType::Kill, 0), stage == SCStage::Pixel) << ToUnderlying(stage);
    EXPECT_FALSE(Reads(add, RegType::Kill, 0)) << ToUnderlying(stage);
  }
}

// The two tables are defined whether or not anything reads them, after the declarations that open the entry block
// and before what the program computes there, the resource table first; each definition names its buffer.
TEST_F(PhaseHook, TheDescriptorTablesAreDefinedOnceAfterTheDeclarations) {
  for (const bool isDefinedBefore : {false, true}) {
    Start(SCStage::Vertex);
    SCInst* const computed =
        SCSymbolBuilder::AtEnd(Unit().Entry()).Emit(IrOp::Mov, {Unit().NewTempSymbol(), kChannelsX}, {IntLiteral(7)});
    if (isDefinedBefore) {
      SCIlSymbol* const table = Unit().symbols.GetOrCreate(RegType::ConstBuffer, SCTarget::kResourceTableBuffer);
      SCInst* const def = SCCreateInst(Unit(), IrOp::SymbolDef, table, {});
      table->AddDef(def);
      SCSymbolBuilder::AtEnd(Unit().Entry()).Insert(def);
    }

    ASSERT_EQ(compiler->Try([&] { compiler->Target().RunPhaseHook(); }), SCError::None);
    const std::vector<const SCInst*> defs = TableDefinitions();
    ASSERT_EQ(defs.size(), 2u) << isDefinedBefore;
    EXPECT_NE(defs[0]->GetDstSymbol(), defs[1]->GetDstSymbol());
    if (!isDefinedBefore) {
      EXPECT_EQ(u32(defs[0]->GetDstSymbol()->Number()), SCTarget::kResourceTableBuffer);
      EXPECT_EQ(u32(defs[1]->GetDstSymbol()->Number()), SCTarget::kSamplerTableBuffer);
    }
    for (const SCInst* const def : defs) {
      const u32 buffer = u32(def->GetDstSymbol()->Number());
      ASSERT_EQ(def->numSrcs, 1u);
      EXPECT_EQ(LiteralRead(def, 1), ReferenceLiteral(kConstBufferReference, buffer));
      EXPECT_EQ(def->GetDstSymbol()->GetFirstDef(), def);
    }
    // Before the first instruction that computes.
    bool seenComputed = false;
    for (const SCInst* const inst : Unit().Entry()->Insts()) {
      seenComputed |= inst == computed;
      if (inst == defs[0] || inst == defs[1]) {
        EXPECT_FALSE(seenComputed) << isDefinedBefore;
      }
    }
  }
}

// A branch on a boolean constant reads it through the driver's reference, and keeps its condition as a further source.
TEST_F(PhaseHook, ABranchOnABooleanConstantReadsItsReference) {
  Start(SCStage::Compute);
  SCInst* branch = nullptr;
  ASSERT_EQ(compiler->Try([&] {
    branch = SCCreateInst(Unit(), IrOp::IfBool);
    Unit().Exit()->Prev()->AppendInst(branch);
    branch->SetOperandReg(1, RegType::BoolConst, 3);
  }),
            SCError::None);

  ASSERT_EQ(compiler->Try([&] { compiler->Target().RunPhaseHook(); }), SCError::None);
  ASSERT_EQ(branch->numSrcs, 2u);
  for (const u32 channel : kAllChannels) {
    EXPECT_EQ(LiteralRead(branch, 1, channel), ReferenceLiteral(kBoolConstantReference)) << channel;
  }
  EXPECT_EQ(branch->Operand(2).regType, RegType::BoolConst);
  EXPECT_EQ(branch->Operand(2).regNum, 3);
}

}  // namespace
}  // namespace qor::sc
