// The arithmetic opcodes that a generation has without a hardware opcode of its own: lowering expands every one of
// them into instructions that it can encode, or refuses the shader.
#include <map>

#include "compiler/machine/cfg/dominators.h"
#include "compiler/machine/lower/lower_insts.h"
#include "tests/compiler/machine/lower/lowering_fixture.h"

namespace qor::test {
namespace {

using enum MachineOp;

QOR_ON_EACH_GENERATION(Macros);

bool IsArithmetic(MachineClass machineClass) {
  using enum MachineClass;
  const MachineClass classes[] = {Vop1,     Vop2,     Vop2Carry, Vcndmask, Vop3, Vop3Binary, Vop3Sdst,
                                  VdivFmas, VmovWide, Vop3p,     Sop1,     Sop2, Sopc};
  return std::ranges::count(classes, machineClass) != 0;
}

// The encoder numbers a compare by its condition.
bool IsNumberedByCondition(MachineOp op, const SCIsaGeneration& isa) {
  return isa.GetCompareHwOpcode(op, SCCompareCond::Lt) != kNoHwOpcode;
}

MachineSrc Operand(LoweredProgram& p, const SCMachineInst& inst, u32 index) {
  // A wide scalar source may be a lane mask, but not of an integer opcode.
  const DataType type = inst.Info().srcType;
  const bool isInteger = type == DataType::Uint || type == DataType::Int;
  if (inst.IsSrcLaneMask(index) && !isInteger) return p.b.Compare(VCmpU32, SCCompareCond::Lt, p.x, p.y);
  const bool isIndex = inst.Is(VMovreldB32, VMovrelsB32, VMovrelsdB32) && index == 1;
  SCMachineInst* const* const regs = inst.IsSalu() || isIndex ? p.scalars : p.vectors;
  const u32 size = std::max(inst.GetSrcSize(index), 1u);
  const MachineSrc reg = regs[index % 3];
  return size >= 8 ? reg : Part(reg, 0, std::min(size, 4u));
}

TEST_P(Macros, AreExpandedOrRefused) {
  // No lowering is written for these: the compile fails.
  const MachineOp kRefused[] = {VMovrelsdB32};
  const MachineIrFixture target(GetParam());
  for (u32 number = 0; number < kNumMachineOps; ++number) {
    const MachineOp op{u16(number)};
    const SCMachineOpcodeInfo& info = InfoOf(op);
    if (!target.isa.HasOpcode(op) || target.isa.IsOpcodeSupported(op) || !IsArithmetic(info.machineClass)) continue;
    if (IsNumberedByCondition(op, target.isa)) continue;
    SCOPED_TRACE(info.name);
    LoweredProgram p(GetParam());
    SCMachineInst* const inst = p.Create(op);
    for (u32 i = 0; i < inst->GetNumFixedSrcs(); ++i) Operand(p, *inst, i).StoreIn(inst, i);
    p.b.Insert(inst);
    if (inst->IsCompare()) inst->SetCondition(SCCompareCond::Lt);
    const bool isScalar = inst->IsSalu();
    p.Output(inst->SetNewDst(0, isScalar ? OperandKind::VirtualSgpr : OperandKind::VirtualVgpr,
                             AlignUp(std::max(inst->GetDstSize(), 1u), 4)));
    const bool refused = std::ranges::count(kRefused, op) != 0;
    EXPECT_EQ(p.TryCompile() != SCError::None, refused) << p.compiler->LastFailure();
  }
}

// A swizzle or a lane rotation may carry one more source, which keeps it among the lanes that were active where it
// was written while the code could still move. It is dropped before encoding; the plain forms are left as they are.
TEST(Lowering, DropsTheSourceThatTiesCrossLaneReadsToTheirLanes) {
  struct Case {
    MachineOp op;
    u32 slots, slotsLeft;
  };
  constexpr Case kCases[] = {
      {DsSwizzleB32, 1, 1}, {DsSwizzleB32, 2, 1}, {DsSwizzleB32, 3, 3}, {VReadOtherB32, 4, 4}, {VReadOtherB32, 5, 4}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << InfoOf(c.op).name << " with " << c.slots << " sources");
    LoweredProgram p(15);
    SCMachineInst* const inst = p.Create(c.op);
    for (u32 i = 0; i < c.slots; ++i) {
      const bool isTie = i >= inst->GetNumFixedSrcs();
      const MachineSrc src = i == 0 ? p.x : isTie ? MachineSrc(p.b.Compare(VCmpU32, SCCompareCond::Lt, p.x, p.y)) : 15;
      src.StoreIn(inst, i);
    }
    p.b.Insert(inst);
    p.Output(inst->SetNewDst(0, OperandKind::VirtualVgpr, 4));
    EXPECT_EQ(ExpandInsts(p.cfg), c.slotsLeft != c.slots);
    EXPECT_EQ(inst->GetNumSrcSlots(), c.slotsLeft);
    EXPECT_EQ(inst->Block(), p.b.Block());
  }
}

// What a division is taken apart into keeps the division's place in the source: the magnitudes that a signed 64-bit
// division divides carry its origin, and each step of a scalar division is marked as one.
TEST(Lowering, DivisionsPassOnTheirOriginAndMarkTheirSteps) {
  LoweredProgram p(15);
  SCMachineInst* const wide = p.b.Emit(VDivI64, p.vectors[0], p.vectors[1]);
  wide->origin = {.line = 41, .column = 7};
  p.Output(wide);
  p.Output(p.b.Emit(SDivU32, Lo(p.scalars[0]), Lo(p.scalars[1])));
  ExpandInsts(p.cfg);
  u32 magnitudes = 0, steps = 0;
  for (SCMachineBlock* block : p.cfg.Blocks()) {
    for (SCMachineInst* inst : block->Insts()) {
      if (inst->Is(DivStepU32)) {
        ++steps;
        EXPECT_TRUE(inst->Has(MachineInstFlag::Flag4));
      }
      if (!inst->Is(Merge) || inst->GetNumSrcSlots() != 2 || !inst->GetSrcDef(0) ||
          !inst->GetSrcDef(0)->Is(VCndmaskB32))
        continue;
      ++magnitudes;
      EXPECT_EQ(inst->origin.line, 41);
      EXPECT_EQ(inst->origin.column, 7);
    }
  }
  EXPECT_GE(magnitudes, 2u);
  EXPECT_GT(steps, 0u);
}

// Selection may have chosen the default lanes already; they are chosen once.
TEST(Lowering, LaneReceiveGetsOneDefaultSelect) {
  LoweredProgram p(15);
  SCMachineInst* const mask = p.b.Compare(VCmpU32, SCCompareCond::Lt, p.x, p.y);
  auto& receive = p.b.Emit(VReceivelaneB32, p.x, Lo(p.scalars[0]), 7, mask)->Cast<SCMachineInstVreceivelane>();
  receive.mode = SCMachineInstVreceivelane::kChecksActiveLanes;
  p.Output(&receive);
  const auto count = [&](MachineOp op) {
    return std::ranges::count_if(p.b.Block()->Insts(), [&](auto* inst) { return inst->Is(op); });
  };
  for (u32 run = 0; run < 2; ++run) {
    LegalizeInsts(p.cfg);
    EXPECT_EQ(count(VCndmaskB32), 1) << run;
    EXPECT_EQ(count(LaneActive), 1) << run;
    EXPECT_EQ(count(SOrn2B64), 1) << run;
  }
}

// Records what the walk offers it, and rewrites one instruction as a test asks.
class OfferRecorder final : public SCLoweringVisitor {
 public:
  enum class Rewrite { None, ReplaceByThree, SplitAfter };

  OfferRecorder(SCCfg& cfg, const SCMachineInst* target, Rewrite rewrite)
      : SCLoweringVisitor(cfg), target_(target), rewrite_(rewrite) {}

  std::vector<const SCMachineInst*> offered;

 private:
  void VisitValu(SCMachineInstValu& inst) override {
    offered.push_back(&inst);
    if (&inst != target_) return;
    if (rewrite_ == Rewrite::ReplaceByThree) {
      MachineBuilder b = MachineBuilder::Before(&inst);
      b.Emit(VMovB32, 1);
      b.Emit(VMovB32, 2);
      b.Replace(&inst, b.Emit(VMovB32, 3));
      NoteChange();
    } else if (rewrite_ == Rewrite::SplitAfter) {
      // Says nothing of it: a new block counts as a change all the same.
      SplitBlockBefore(inst.Block(), inst.Next());
    }
  }

  const SCMachineInst* target_;
  Rewrite rewrite_;
};

// The walk offers every instruction once and none that a visit inserts, goes on after a visit that removes its own
// instruction, and follows the instructions that a visit moves into a new block. A block without instructions offers
// nothing. Only a change rebuilds the dominator tree, once, and then no link of the old tree is left.
TEST(Lowering, TheWalkOffersEachInstructionOnce) {
  using Rewrite = OfferRecorder::Rewrite;
  for (const Rewrite rewrite : {Rewrite::None, Rewrite::ReplaceByThree, Rewrite::SplitAfter}) {
    SCOPED_TRACE(int(rewrite));
    MachineIrFixture f(15);
    SCMachineBlock* const empty = f.NewBlock();
    SCMachineBlock* const last = f.NewBlock();
    f.entry->RemoveEdge(f.exit);
    f.entry->AddEdge(empty);
    empty->AddEdge(last);
    last->AddEdge(f.exit);
    SCMachineInst* const x = f.Input();
    SCMachineInst* const first = f.b.Emit(VAddU32, x, 1);
    SCMachineInst* const second = f.b.Emit(VAddU32, first, 2);
    SCMachineInst* const third = f.b.Emit(VAddU32, second, 3);
    SCMachineInst* const fourth = MachineBuilder::AtEnd(last).Emit(VAddU32, third, 4);
    BuildDominators(f.cfg);
    SCMachineBlock* const stale = f.exit;
    empty->dom.nextSibling = stale;

    OfferRecorder visitor(f.cfg, second, rewrite);
    const u32 blocksBefore = f.cfg.BlockCount();
    const bool changed = visitor.Run();
    EXPECT_EQ(visitor.offered, (std::vector<const SCMachineInst*>{first, second, third, fourth}));
    EXPECT_EQ(changed, rewrite != Rewrite::None);
    if (rewrite == Rewrite::None) {
      EXPECT_EQ(empty->dom.nextSibling, stale);
      continue;
    }
    EXPECT_EQ(empty->dom.nextSibling, nullptr);
    EXPECT_EQ(f.cfg.BlockCount(), blocksBefore + (rewrite == Rewrite::SplitAfter ? 1 : 0));
    EXPECT_EQ(third->Block()->dom.parent, rewrite == Rewrite::SplitAfter ? f.entry : nullptr);
    EXPECT_EQ(empty->dom.parent, third->Block());
    EXPECT_EQ(second->Block(), f.entry);
  }
}

// The early pass answers whether it rewrote anything: renaming a signed form counts, while a clamped one that stays, a
// lane receive that reads any lane and only gets its default of 0 and the conversions of an export do not.
TEST(Lowering, TheEarlyPassSaysWhetherItChangedTheProgram) {
  struct Case {
    const char* name;
    bool changes;
    void (*build)(LoweredProgram& p);
  };
  const Case kCases[] = {
      {"unclamped v_add_i32", true, [](LoweredProgram& p) { p.Output(p.b.Emit(VAddI32, p.x, p.y)); }},
      {"clamped v_add_i32", false,
       [](LoweredProgram& p) {
         SCMachineInst* const add = p.b.Emit(VAddI32, p.x, p.y);
         add->AsValu()->clamp = true;
         p.Output(add);
       }},
      {"lane receive that reads any lane", false,
       [](LoweredProgram& p) {
         auto* const receive = p.b.Emit(VReceivelaneB32, p.x, p.y, 7, 0);
         receive->Cast<SCMachineInstVreceivelane>().mode = SCMachineInstVreceivelane::kReadsAnyLane;
         p.Output(receive);
       }},
      {"lane receive that checks the lane", true,
       [](LoweredProgram& p) {
         auto* const receive = p.b.Emit(VReceivelaneB32, p.x, p.y, 7, 0);
         receive->Cast<SCMachineInstVreceivelane>().mode = SCMachineInstVreceivelane::kChecksActiveLanes;
         p.Output(receive);
       }},
      {"packed halves of registers", false,
       [](LoweredProgram& p) {
         p.Output(p.b.Emit(VPkAddU16, Part(p.x, 0, 2), Part(p.x, 2, 2), Part(p.y, 0, 2), Part(p.y, 2, 2)));
       }},
      {"packed halves read from a permute that repeats one half", true,
       [](LoweredProgram& p) {
         SCMachineInst* const repeated = p.b.Emit(VPermB32, p.y, p.x, 0x01000100u);
         SCMachineInst* const add =
             p.b.Emit(VPkAddU16, Part(repeated, 0, 2), Part(repeated, 2, 2), Part(p.y, 0, 2), Part(p.y, 2, 2));
         p.Output(add);
         p.Output(repeated);
       }},
      {"export converted to half floats", false,
       [](LoweredProgram& p) {
         auto& color = p.b.EmitTo(MachineReg::Of(OperandKind::ColorExport), Exp, p.x, p.y)->Cast<SCMachineInstExport>();
         color.channelMask = 0b0011;
         color.format = ExportFormat::Fp16Abgr;
         color.SetKept();
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    LoweredProgram p(15);
    c.build(p);
    EXPECT_EQ(LegalizeInsts(p.cfg), c.changes);
  }
}

// The unsigned forms of signed adds and subtracts, and the multiply-add that clamps a product, are new instructions
// that take over the result, the sources and the origin; what they replace leaves its block.
TEST(Lowering, SignedAddsAndClampedMultipliesBecomeNewInstructions) {
  constexpr MachineOrigin kOrigin{7, 3};
  LoweredProgram p(15);
  p.b.origin = kOrigin;
  struct Case {
    SCMachineInst* inst;
    MachineOp becomes;
  };
  const Case cases[] = {
      {p.b.Emit(VAddI32, p.x, p.y), VAddU32},
      {p.b.Emit(VSubI32, p.x, p.y), VSubU32},
      {Clamped(p.b.Emit(VMulLoU16, Part(p.x, 0, 2), Part(p.y, 0, 2))), VMadU16},
  };
  SCMachineInst* const clampedAdd = Clamped(p.b.Emit(VAddI32, p.x, p.y));
  std::vector<SCMachineOperand*> results;
  for (const Case& c : cases) {
    results.push_back(c.inst->GetDst());
    p.Output(Part(c.inst, 0, c.inst->GetDstSize()));
  }
  p.Output(clampedAdd);
  ASSERT_TRUE(LegalizeInsts(p.cfg));
  EXPECT_TRUE(clampedAdd->IsLinked() && clampedAdd->Is(VAddI32));
  for (u32 i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(InfoOf(c.becomes).name);
    const SCMachineInst* const made = results[i]->def;
    ASSERT_NE(made, c.inst);
    EXPECT_FALSE(c.inst->IsLinked());
    EXPECT_TRUE(made->Is(c.becomes));
    EXPECT_EQ(made->origin.line, kOrigin.line);
    for (const u32 src : {0, 1}) EXPECT_EQ(made->GetSrc(src), c.inst->GetSrc(src));
    EXPECT_EQ(made->AsValu()->clamp, c.becomes == VMadU16);
  }
  const SCMachineInst* const mad = results[2]->def;
  EXPECT_TRUE(mad->IsSrcImmediate(2) && mad->GetSrc(2)->value == 0);
  const Inputs lanes[] = {{0x300, 0x100}, {0x7FFFFFFF, 1}};
  ASSERT_NO_FATAL_FAILURE(p.Execute(lanes));
  EXPECT_EQ(p.Result(0, 0), 0x400u);
  EXPECT_EQ(p.Result(1, 0), 0x200u);
  EXPECT_EQ(p.Result(2, 0) & 0xFFFF, 0xFFFFu);
  EXPECT_EQ(p.Result(0, 1), 0x80000000u);
  EXPECT_EQ(p.Result(2, 1) & 0xFFFF, 0xFFFFu);
  EXPECT_EQ(p.Result(3, 1), 0x7FFFFFFFu);
}

// A clamped packed multiply that the generation cannot clamp becomes a multiply-add with a zero addend, unsplit, and
// the pass says that it changed the program.
TEST_P(Macros, AClampedPackedMultiplyBecomesAMultiplyAddThatCounts) {
  LoweredProgram p(GetParam());
  auto* const multiply =
      p.b.Emit(VPkMulLoU16, Part(p.x, 0, 2), Part(p.x, 2, 2), Part(p.y, 0, 2), Part(p.y, 2, 2))->AsValu();
  multiply->clamp = true;
  p.Output(multiply);
  const bool lacksItsClamp = !multiply->SupportsClampNatively();
  EXPECT_EQ(LegalizeInsts(p.cfg), lacksItsClamp);
  EXPECT_EQ(multiply->Is(VPkMadU16), lacksItsClamp);
  EXPECT_EQ(multiply->Block(), p.b.Block());
  EXPECT_TRUE(!lacksItsClamp || (multiply->IsSrcImmediate(4) && multiply->IsSrcImmediate(5)));
}

// The late pass answers whether it rewrote anything: every rewrite that it makes counts, and an instruction that the
// generation runs as it stands, or that the pass has nothing for, leaves the answer as it was.
TEST_P(Macros, TheLatePassSaysWhetherItChangedTheProgram) {
  enum class Operands { Vector, TwoVectors, Wide, TwoWide, LaneRead, TwoScalars, TwoPacked, ThreePacked };
  struct Case {
    MachineOp op;
    Operands operands;
    OutputModifier omod = OutputModifier::None;
  };
  const Case kCases[] = {
      {VRcpClampF32, Operands::Vector},   {VLshlB32, Operands::TwoVectors},
      {VLshlB64, Operands::TwoWide},      {VAshrI16, Operands::TwoVectors},
      {VDivU32, Operands::TwoVectors},    {VDivF64, Operands::TwoWide},
      {VMulU64, Operands::TwoWide},       {VFfbhU64, Operands::Wide},
      {VSqrtIeeeF32, Operands::Vector},   {VReadlaneB32, Operands::LaneRead},
      {VAddU32, Operands::TwoVectors},    {SMulU64, Operands::TwoScalars},
      {SDivU32, Operands::TwoScalars},    {SAddU32, Operands::TwoScalars},
      {VPkAddF16, Operands::TwoPacked},   {VPkAddF16, Operands::TwoPacked, OutputModifier::Times2},
      {VPkMulLoI16, Operands::TwoPacked}, {VPkMed3U16, Operands::ThreePacked},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << InfoOf(c.op).name << " scaled by " << i32(c.omod));
    LoweredProgram p(GetParam());
    const auto halves = [](const MachineSrc& src) { return std::pair{Part(src, 0, 2), Part(src, 2, 2)}; };
    const auto [x0, x1] = halves(p.x);
    const auto [y0, y1] = halves(p.y);
    SCMachineInst* inst = nullptr;
    switch (c.operands) {
      case Operands::Vector: inst = p.b.Emit(c.op, p.x); break;
      case Operands::TwoVectors: inst = p.b.Emit(c.op, p.x, p.y); break;
      case Operands::Wide: inst = p.b.Emit(c.op, p.vectors[0]); break;
      case Operands::TwoWide: inst = p.b.Emit(c.op, p.vectors[0], p.vectors[1]); break;
      case Operands::LaneRead: inst = p.b.Emit(c.op, p.x, Lo(p.scalars[0])); break;
      case Operands::TwoScalars: inst = p.b.Emit(c.op, Lo(p.scalars[0]), Lo(p.scalars[1])); break;
      case Operands::TwoPacked: inst = p.b.Emit(c.op, x0, x1, y0, y1); break;
      case Operands::ThreePacked: inst = p.b.Emit(c.op, x0, x1, y0, y1, y1, x0); break;
    }
    if (SCMachineInstValu* const valu = inst->AsValu()) valu->omod = c.omod;
    p.Output(inst);
    const bool runsAsItIs = p.isa.IsOpcodeSupported(c.op) && c.omod == OutputModifier::None;
    const bool hasNoRewrite = c.op == VReadlaneB32 || c.op == VAddU32 || c.op == SAddU32;
    EXPECT_EQ(ExpandInsts(p.cfg), !runsAsItIs && !hasNoRewrite);
  }
}

// The form of a lane receive follows its operands: a value that every lane holds is moved, a generation with a
// permute reads the value through it, and any other reads one lane, in a loop over the distinct indices when they lie
// in VGPRs. The note that keeps the value live through that loop is a kept input of the graph, and no new instruction
// takes the receive's place in the source.
TEST_P(Macros, LaneReceiveTakesTheFormOfItsOperands) {
  enum class Shape { Move, Permute, ReadLane };
  struct Case {
    const char* name;
    bool uniformValue;
    OperandKind laneKind;
  };
  const Case kCases[] = {
      {"uniform value", true, OperandKind::VirtualVgpr},
      {"index in VGPRs", false, OperandKind::VirtualVgpr},
      {"index in an SGPR", false, OperandKind::Sgpr},
      {"index in a virtual SGPR", false, OperandKind::VirtualSgpr},
      {"index in a lane mask", false, OperandKind::LaneMask},
      {"immediate index", false, OperandKind::Immediate},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    LoweredProgram p(GetParam());
    const MachineSrc value = c.uniformValue ? Lo(p.scalars[0]) : MachineSrc(p.x);
    MachineSrc index = p.y;
    if (c.laneKind == OperandKind::Sgpr) index = MachineReg::Sgpr(4);
    if (c.laneKind == OperandKind::VirtualSgpr) index = p.b.Emit(SAddU32, Lo(p.scalars[1]), 1);
    if (c.laneKind == OperandKind::LaneMask) index = p.b.Compare(VCmpU32, SCCompareCond::Lt, p.x, p.y);
    if (c.laneKind == OperandKind::Immediate) index = 5;
    SCMachineInst* const receive = p.b.Emit(VReceivelaneB32, value, index, 0, 0);
    receive->origin = {.line = 12, .column = 3};
    p.Output(receive);
    const u32 blocks = p.cfg.BlockCount();
    const u32 operands = p.cfg.NumOperands();
    const u32 firstNewId = p.b.Emit(SMovB32, 0)->Id();
    EXPECT_TRUE(ExpandInsts(p.cfg));

    const Shape shape = c.uniformValue                   ? Shape::Move
                        : p.isa.HasOpcode(DsBpermuteB32) ? Shape::Permute
                                                         : Shape::ReadLane;
    const bool hasNote = shape == Shape::ReadLane && c.laneKind != OperandKind::Sgpr &&
                         c.laneKind != OperandKind::LaneMask && c.laneKind != OperandKind::Immediate;
    std::map<MachineOp, u32> counts;
    for (SCMachineBlock* block : p.cfg.Blocks()) {
      for (SCMachineInst* inst : block->Insts()) {
        if (inst->Id() <= firstNewId || !inst->Is(VMovB32, VLshlrevB32, DsBpermuteB32, VReadlaneB32, Note)) continue;
        ++counts[inst->Opcode()];
        EXPECT_NE(inst->origin.line, 12) << inst->Info().name;
        if (inst->Is(Note)) {
          EXPECT_TRUE(p.cfg.HoldsOperand(inst));
        }
      }
    }
    EXPECT_EQ(counts[VMovB32], shape == Shape::Permute ? 0u : 1u);
    EXPECT_EQ(counts[VLshlrevB32], shape == Shape::Permute ? 1u : 0u);
    EXPECT_EQ(counts[DsBpermuteB32], shape == Shape::Permute ? 1u : 0u);
    EXPECT_EQ(counts[VReadlaneB32], shape == Shape::ReadLane ? 1u : 0u);
    EXPECT_EQ(counts[Note], hasNote ? 1u : 0u);
    EXPECT_EQ(p.cfg.NumOperands(), operands + (hasNote ? 1 : 0));
    // Only an index in VGPRs needs the loop.
    const bool loops = shape == Shape::ReadLane && c.laneKind == OperandKind::VirtualVgpr;
    EXPECT_EQ(p.cfg.BlockCount() != blocks, loops);
  }
}

// Each lane receives the value of the lane that its index names, or the default where the mask says so.
TEST_P(Macros, LaneReceiveReadsTheNamedLane) {
  LoweredProgram p(GetParam());
  const MachineSrc sharedIndex = Lo(p.scalars[1]), sharedValue = Lo(p.scalars[0]);
  SCMachineInst* const takesDefault = p.b.Compare(VCmpU32, SCCompareCond::Eq, p.z, 1);
  p.Output(p.b.Emit(VReceivelaneB32, p.x, p.y, 0, 0));
  p.Output(p.b.Emit(VReceivelaneB32, p.x, sharedIndex, 0, 0));
  p.Output(p.b.Emit(VReceivelaneB32, p.x, 5, 0, 0));
  p.Output(p.b.Emit(VReceivelaneB32, sharedValue, p.y, 0, 0));
  p.Output(p.b.Emit(VReceivelaneB32, p.x, p.y, 77, takesDefault));
  // An index that a scalar instruction computed.
  p.Output(p.b.Emit(VReceivelaneB32, p.x, p.b.Emit(SAddU32, sharedIndex, 1), 0, 0));
  std::mt19937 random(7);
  std::vector<Inputs> cases(gpu::kWaveSize);
  for (Inputs& in : cases) in = {random(), random() % gpu::kWaveSize, random() % 2};
  p.ForEachCase(cases, [&](const Inputs& in, u32 lane) {
    const auto valueOf = [&](u64 index) { return u32(cases[index][0]); };
    EXPECT_EQ(p.Result(0, lane), valueOf(in[1])) << lane;
    EXPECT_EQ(p.Result(1, lane), valueOf(cases[0][1])) << lane;
    EXPECT_EQ(p.Result(2, lane), valueOf(5)) << lane;
    EXPECT_EQ(p.Result(3, lane), valueOf(0)) << lane;
    EXPECT_EQ(p.Result(4, lane), in[2] == 1 ? 77 : valueOf(in[1])) << lane;
    EXPECT_EQ(p.Result(5, lane), valueOf((cases[0][1] + 1) % gpu::kWaveSize)) << lane;
  });
}

// In a branch, a lane whose index names a lane that does not run takes the default, also where every lane holds the
// value and the receive becomes a plain move.
TEST_P(Macros, LaneReceiveFromAnInactiveLaneTakesTheDefault) {
  for (const bool isUniform : {false, true}) {
    SCOPED_TRACE(isUniform ? "uniform value" : "value of each lane");
    LoweredProgram p(GetParam());
    const MachineSrc value = isUniform ? Lo(p.scalars[0]) : MachineSrc(p.x);
    SCMachineInst* const runs = p.b.Compare(VCmpU32, SCCompareCond::Ne, 0, p.z);
    SCMachineInst* const result = p.b.Emit(VMovB32, 0);
    p.Output(result);
    p.MoveFromBranch(
        result, runs,
        [&](MachineBuilder& then) {
          auto& receive = then.Emit(VReceivelaneB32, value, p.y, 99, 0)->Cast<SCMachineInstVreceivelane>();
          receive.mode = SCMachineInstVreceivelane::kChecksActiveLanes;
          return &receive;
        },
        1);
    std::mt19937 random(9);
    std::vector<Inputs> cases(gpu::kWaveSize);
    for (Inputs& in : cases) in = {random() | 2, random() % gpu::kWaveSize, random() % 2};
    p.ForEachCase(cases, [&](const Inputs& in, u32 lane) {
      const Inputs& source = cases[in[1]];
      const u32 held = isUniform ? u32(cases[0][0]) : u32(source[0]);
      const u32 expected = in[2] == 0 ? 1 : source[2] == 0 ? 99 : held;
      EXPECT_EQ(p.Result(0, lane), expected) << lane << " reads " << in[1];
    });
  }
}

}  // namespace
}  // namespace qor::test
