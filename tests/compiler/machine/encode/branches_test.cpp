// Short and long branches, alignment, and the pseudo instructions that branch.
#include "compiler/machine/cfg/dominators.h"
#include "compiler/machine/cfg/region.h"
#include "tests/compiler/machine/encode/encode_fixture.h"

namespace qor::test {
namespace {

QOR_ON_EACH_GENERATION(Branches);

// Each of the words counts in s10.
void EmitCountingWords(MachineBuilder& b, u32 words) {
  for (u32 i = 0; i < words; ++i) b.EmitTo(S(10), SAddI32, S(10), 1);
}

u32 RunCounting(MachineProgram& p, bool scc = true) {
  gpu::Wave& wave = p.Start();
  wave.SetSgpr(10, 0);
  wave.scc = scc;
  return p.Run(wave).Sgpr(10);
}

TEST_P(Branches, ForwardOnesLandOnBothSidesOfTheShortRange) {
  for (const auto& [op, distance, branchWords] :
       {std::tuple{SCbranchScc1, 32767u, 1u}, {SCbranchScc1, 32768u, 7u}, {SBranch, 32768u, 5u}}) {
    MachineProgram p(GetParam());
    SCMachineBlock *const skipped = p.NewBlock(), *const target = p.NewBlock();
    p.b.EmitTo(S(4, 2), op, target);
    p.StartBlock(skipped);
    EmitCountingWords(p.b, distance);
    p.StartBlock(target);
    EmitCountingWords(p.b, 1);

    EXPECT_EQ(p.Code().size(), branchWords + distance + 2);
    EXPECT_EQ(RunCounting(p, true), 1u);
    EXPECT_EQ(RunCounting(p, false), op == SBranch ? 1 : distance + 1);
  }
}

// A branch is measured from the end of its long form, which for a backward one is part of the distance: the loop's
// footer adds two words, and the long conditional branch seven.
TEST_P(Branches, BackwardOnesLandOnBothSidesOfTheShortRange) {
  for (const u32 body : {32759u, 32760u}) {
    MachineProgram p(GetParam());
    EmitLoop(p, [&] { EmitCountingWords(p.b, body); });
    EXPECT_EQ(ImmediatesOf(p, "s_setpc_b64").size(), body == 32759 ? 0u : 1u);
    EXPECT_EQ(RunCounting(p), 3 * body);
  }
}

TEST(Layout, ABranchThatGrowsCanPushAnotherOutOfRange) {
  MachineProgram p;
  SCMachineBlock *const body = p.NewBlock(), *const near = p.NewBlock(), *const far = p.NewBlock();
  p.b.EmitTo(S(4, 2), SCbranchScc1, near);
  p.b.EmitTo(S(4, 2), SBranch, far);
  p.StartBlock(body);
  EmitCountingWords(p.b, 32766);
  p.StartBlock(near);
  EmitCountingWords(p.b, 2);
  EXPECT_EQ(RunCounting(p, true), 2u);
  EXPECT_EQ(RunCounting(p, false), 0u);
}

// Where the client asks, a fork that jumps back takes the long form however near its target; one that jumps on may stay
// short.
TEST(Layout, AForkBackIsLongWhereTheClientAsks) {
  for (const bool forksBackLong : {false, true}) {
    for (const bool jumpsBack : {false, true}) {
      SCOPED_TRACE(testing::Message() << forksBackLong << jumpsBack);
      MachineProgram p;
      p.compiler->Options().Set(Option::ForkBackJumpWorkaround, forksBackLong);
      SCMachineBlock* const before = p.StartBlock();
      EmitCountingWords(p.b, 1);
      SCMachineBlock* const fork = p.StartBlock();
      SCMachineBlock* const after = p.StartBlock();
      EmitCountingWords(p.b, 1);
      MachineBuilder::AtEnd(fork).EmitTo(S(22, 2), SCbranchFork, S(20, 2))->SetSrcBlock(1, jumpsBack ? before : after);
      const bool isLong = forksBackLong && jumpsBack;
      EXPECT_EQ(ImmediatesOf(p, "s_cbranch_fork").size(), isLong ? 0u : 1u);
      EXPECT_EQ(ImmediatesOf(p, "s_cbranch_g_fork").size(), isLong ? 1u : 0u);
    }
  }
}

// A fork may keep its mask in VCC: the short form names it in its field, the long form moves it to VCC unchanged.
TEST(Layout, AForkTakesItsMaskFromVcc) {
  constexpr u32 kSdstShift = 16, kFieldMask = 0x7F, kSsrc0Mask = 0xFF;
  for (const bool isLong : {false, true}) {
    SCOPED_TRACE(isLong);
    MachineProgram p;
    p.compiler->Options().Set(Option::ForkBackJumpWorkaround, isLong);
    SCMachineBlock* const before = p.StartBlock();
    EmitCountingWords(p.b, 1);
    SCMachineBlock* const fork = p.StartBlock();
    p.StartBlock();
    EmitCountingWords(p.b, 1);
    MachineBuilder::AtEnd(fork).EmitTo(S(22, 2), SCbranchFork, kVccReg)->SetSrcBlock(1, before);
    bool found = false;
    for (std::span<const u32> words = p.Code(); !words.empty();) {
      const gpu::Instruction inst = gpu::Decode(p.bench.machine.generation, words);
      const std::string_view name = inst.info->name;
      if (name == "s_cbranch_fork") {
        EXPECT_EQ(words[0] >> kSdstShift & kFieldMask, src_code::kVcc);
      }
      if (name == "s_mov_b64") {
        EXPECT_EQ(words[0] & kSsrc0Mask, src_code::kVcc);
      }
      found |= name == (isLong ? "s_cbranch_g_fork" : "s_cbranch_fork");
      words = words.subspan(inst.dwords);
    }
    EXPECT_TRUE(found);
  }
}

// A call writes its return address to a register pair, whichever its form: the short one where the generation has a
// call of its own, the long one elsewhere.
TEST(Layout, ACallWithoutRegistersFails) {
  for (const u32 generation : {13u, 14u, 15u, 16u}) {
    MachineProgram p(generation);
    SCMachineBlock* const callee = p.NewBlock();
    p.b.EmitVoid(Call, callee);
    p.StartBlock(callee);
    EmitCountingWords(p.b, 1);
    EXPECT_EQ(p.TryEncode(), SCError::NoEncoding) << generation;
  }
}

TEST(Layout, ALongBranchWithoutRegistersFails) {
  MachineProgram p;
  p.b.EmitVoid(SBranch, p.exit);
  EmitCountingWords(p.b, 32768);
  EXPECT_EQ(p.TryEncode(), SCError::NoEncoding);
}

// The taking of an address ends its block.
TEST(Layout, ALabelsAddressIsThatOfItsFirstWord) {
  MachineProgram p;
  SCMachineBlock* const label = p.NewBlock();
  const SCMachineInst* const address = p.b.EmitTo(S(4, 2), LabelAddrOf, label);
  const SCMachineInst* const jump = p.b.EmitVoid(SSetpcB64, S(4, 2));
  EmitCountingWords(p.b, 5);
  p.StartBlock(label);
  EmitCountingWords(p.b, 2);
  EXPECT_EQ(RunCounting(p), 2u);
  EXPECT_EQ(address->Block()->GetLastInst(), address);
  EXPECT_EQ(jump->Block()->GetFirstInst(), jump);
  EXPECT_EQ(jump->Block()->preds.size(), 1u);
  EXPECT_EQ(jump->Block()->preds[0], address->Block());
}

TEST(Layout, LoopsAndLongRunsAreAligned) {
  for (u32 header = 1; header <= 8; ++header) {
    MachineProgram p;
    EmitCountingWords(p.b, header - 1);
    EmitLoop(p, [] {});
    EXPECT_EQ(ImmediatesOf(p, "s_nop").size(), header >= 5 && header <= 7 ? 8 - header : 0) << header;
  }
  for (const auto& [start, length, nops] : {std::array{1u, 8u, 0u}, {1u, 9u, 1u}, {2u, 9u, 0u}, {1u, 30u, 1u}}) {
    MachineProgram p;
    EmitCountingWords(p.b, start);
    for (u32 i = 0; i < length; ++i) p.b.EmitTo(V(1), VMadF32, V(0), V(0), V(0));
    EXPECT_EQ(ImmediatesOf(p, "s_nop").size(), nops);
  }
}

// A run is counted from what chooses each instruction's form, before a word is written: the wait states in front of an
// instruction do not end it; an image access, and a 64-bit move that becomes two, are not counted in it.
TEST(Layout, ARunIsCountedFromTheFormsOfItsInstructions) {
  enum class Run { WaitedFor, Images, SplitMoves };
  for (const Run run : {Run::WaitedFor, Run::Images, Run::SplitMoves}) {
    MachineProgram p;
    EmitCountingWords(p.b, 1);
    std::string_view first;
    for (u32 i = 0; i < 9; ++i) {
      if (run == Run::WaitedFor) {
        // The first move writes what the store has yet to read.
        if (i == 0) Store(p.b, BufferStoreDwordx4, V(4, 4));
        if (i > 0) p.b.EmitTo(V(4), VMadF32, V(0), V(0), V(0));
        first = "buffer_store_dwordx4";
      } else if (run == Run::Images) {
        p.b.EmitTo(V(1), ImageLoad, V(2, 2), MachineSrc(), S(8, 8))->Cast<SCMachineInstImage>().channelMask = 1;
        first = "image_load";
      } else {
        p.b.EmitTo(V(2, 2), VMovB64, u64{0x123456789ABCDEF1});
        first = "v_mov_b32";
      }
    }
    std::vector<std::string_view> names;
    std::vector<u32> addresses;
    const std::span<const u32> code = p.Code();
    for (std::span<const u32> words = code; !words.empty();) {
      const gpu::Instruction inst = gpu::Decode(p.bench.machine.generation, words);
      names.push_back(inst.info->name);
      addresses.push_back(code.size() - words.size());
      words = words.subspan(inst.dwords);
    }
    const auto at = std::ranges::find(names, first);
    ASSERT_NE(at, names.end());
    if (run == Run::WaitedFor) {
      ASSERT_EQ(*(at + 1), "s_nop");
    }
    EXPECT_EQ(addresses[at - names.begin()] % 2, run == Run::WaitedFor ? 0u : 1u) << int(run);
  }
}

// Alignment counts each branch before a loop in the form that it takes in the end, and leaves out a loop that holds
// another.
TEST(Layout, AnInnermostLoopIsAlignedWhereItEndsUp) {
  const auto nopsBefore = [](u32 start) { return start % 8 > 4 ? 8 - start % 8 : 0; };
  for (u32 header = 2; header <= 9; ++header) {
    MachineProgram p;
    EmitCountingWords(p.b, header - 2);
    SCMachineBlock* const next = p.NewBlock();
    p.b.EmitTo(S(4, 2), SBranch, next);
    p.StartBlock(next);
    SCMachineBlock *outer = nullptr, *inner = nullptr;
    EmitLoop(p, [&] {
      outer = p.b.Block();
      EmitLoop(p, [&] { inner = p.b.Block(); });
    });
    inner->region->parent = outer->region;
    EXPECT_EQ(ImmediatesOf(p, "s_nop").size(), nopsBefore(header + 1)) << header;
    EXPECT_EQ(RunCounting(p), header - 2);
  }
}

// A value is found at its own instruction, not at the wait states put in front of it.
TEST(Layout, AValueIsFoundBehindTheWaitStatesBeforeIt) {
  MachineProgram p(14, SCStage::Compute, SCChipFlag::DebugInfo);
  Store(p.b, BufferStoreDwordx4, V(4, 4));
  const SCMachineInst* const move = p.b.EmitTo(V(6), VMovB32, 0);
  p.cfg.DebugInfo().AddRecord(move->Id(), 0, 0, 0);

  const std::span<const u32> code = p.Code();
  ASSERT_EQ(ImmediatesOf(p, "s_nop").size(), 1u);
  const std::span<const SCDebugLocation> locations = p.cfg.DebugInfo().SortedLocations();
  ASSERT_EQ(locations.size(), 1u);
  const gpu::Instruction found = gpu::Decode(p.bench.machine.generation, code.subspan(locations[0].codeOffset / 4));
  EXPECT_EQ(found.info->name, "v_mov_b32");
  EXPECT_EQ(found.dst.index, 6u);
}

// The debug information says where each value is written, after the branches and the alignment have their words.
TEST(Layout, ValuesAreFoundWhereTheirInstructionsEndUp) {
  MachineProgram p(14, SCStage::Compute, SCChipFlag::DebugInfo);
  std::vector<const SCMachineInst*> traced;
  EmitCountingWords(p.b, 1);
  for (i32 i = 0; i < 9; ++i) {
    SCMachineInst* const mad = p.b.EmitTo(V(1 + i), VMadF32, V(0), V(0), V(0));
    if (i == 0 || i == 8) traced.push_back(mad);
  }
  SCMachineBlock* const label = p.NewBlock();
  p.b.EmitTo(S(4, 2), LabelAddrOf, label);
  traced.push_back(p.b.EmitTo(V(20), VMovB32, S(4)));
  p.StartBlock(label);
  EmitCountingWords(p.b, 1);
  for (i32 i = 0; const SCMachineInst* inst : traced) p.cfg.DebugInfo().AddRecord(inst->Id(), 0, 0, i++);

  const std::span<const u32> code = p.Code();
  const std::span<const SCDebugLocation> locations = p.cfg.DebugInfo().SortedLocations();
  ASSERT_EQ(locations.size(), traced.size());
  EXPECT_EQ(ImmediatesOf(p, "s_nop").size(), 1u);
  // The block that follows the taking of the address starts behind the words that take it.
  u32 afterAddress = 0;
  for (std::span<const u32> words = code; afterAddress == 0;) {
    const gpu::Instruction inst = gpu::Decode(p.bench.machine.generation, words);
    words = words.subspan(inst.dwords);
    if (inst.info->name == "s_addc_u32") afterAddress = code.size() - words.size();
  }
  for (const SCDebugLocation& location : locations) {
    const SCMachineInst& inst = *traced[location.record.position];
    EXPECT_EQ(location.context, inst.Block()->Id());
    const u32 blockStart = inst.Block() == p.entry ? 0 : afterAddress;
    const gpu::Instruction found =
        gpu::Decode(p.bench.machine.generation, code.subspan(blockStart + location.codeOffset / 4));
    EXPECT_EQ(found.info->name, inst.Info().name) << location.record.position;
    EXPECT_EQ(found.dst.index, u32(inst.GetDstRegister())) << location.record.position;
  }
}

TEST(Layout, ADebuggableShaderStartsEachLineWithAWordOfItsOwn) {
  for (const bool isDebuggable : {false, true}) {
    MachineProgram p(14, SCStage::Compute,
                     isDebuggable ? SCChipFlag::DebugInfo | SCChipFlag::Debuggable : Flags<SCChipFlag>{});
    p.b.EmitTo(S(4), SMovB32, 1)->origin.line = 2;
    p.StartBlock();
    for (const i32 line : {3, 3, 4, 5, 5, MachineOrigin::kUnknownLine, 5, MachineOrigin::kGeneratedLine, 6}) {
      p.b.EmitTo(S(4), SAddI32, S(4), 1)->origin.line = line;
    }
    p.b.EmitVoid(SNop, 0)->origin.line = 7;
    p.b.EmitTo(S(4), SAddI32, S(4), 1)->origin.line = 7;
    // Besides the program's own s_nop: one at each of the four lines that the second block enters, and one at the end.
    EXPECT_EQ(ImmediatesOf(p, "s_nop").size(), isDebuggable ? 6u : 1u);
  }
}

// Each branch lies within the other's reach: both reach in the short form, but neither does while the other is long,
// and every branch is laid out long until it is known to reach.
TEST_P(Branches, TwoThatReachOnlyWhenBothAreShortStayLong) {
  MachineProgram p(GetParam());
  SCMachineBlock* const start = p.StartBlock();
  SCMachineBlock *const middle = p.NewBlock(), *const target = p.NewBlock();
  p.b.EmitTo(S(4, 2), SBranch, target);
  p.StartBlock(middle);
  EmitCountingWords(p.b, 32766);
  p.b.EmitTo(S(6, 2), SCbranchScc1, start);
  p.StartBlock(target);
  EmitCountingWords(p.b, 1);
  EXPECT_EQ(ImmediatesOf(p, "s_getpc_b64").size(), 2u);
  EXPECT_EQ(RunCounting(p, false), 1u);
}

TEST_P(Branches, AKillOfEveryPixelLeavesHoweverFarTheExitIs) {
  for (const u32 distance : {10u, 40000u}) {
    for (const u64 killed : {u64{0xF0}, gpu::kAllLanes}) {
      MachineProgram p(GetParam(), SCStage::Pixel);
      p.b.EmitTo(S(6, 2), Killnz, S(2, 2), S(4, 2))->SetDst(1, OperandKind::Exec, 0, 8);
      EmitCountingWords(p.b, distance);

      gpu::Wave& wave = p.Start();
      wave.SetSgpr(10, 0);
      wave.SetScalar(gpu::Operand::Sgpr(2, 2), killed);
      wave.SetScalar(gpu::Operand::Sgpr(4, 2), gpu::kAllLanes);
      p.Run(wave);
      EXPECT_EQ(wave.Sgpr(10), killed == gpu::kAllLanes ? 0 : distance);
      if (killed != gpu::kAllLanes) {
        EXPECT_EQ(wave.Exec(), ~killed);
      }
    }
  }
}

// A kill that narrows EXEC brings whole-quad mode back only where the helper lanes reach the end: from a block that
// lies on every path to the exit, or where no join around the kill sets EXEC first, and never inside a loop. A kill
// in a called function leaves EXEC to the caller.
TEST_P(Branches, AKillReentersWholeQuadModeWhereTheJoinsKeepIt) {
  enum class Place { Function, ArmBeforeExecJoin, HeaderBeforeExecJoin, ArmBeforePlainJoin, ArmInLoop, Called };
  const struct {
    Place place;
    bool narrows, reenters;
  } kCases[] = {
      {Place::Function, true, true},
      {Place::ArmBeforeExecJoin, true, false},
      {Place::HeaderBeforeExecJoin, true, true},
      {Place::ArmBeforePlainJoin, true, true},
      {Place::ArmInLoop, true, false},
      {Place::Called, false, false},
  };
  for (const auto& [place, narrows, reenters] : kCases) {
    MachineProgram p(GetParam(), SCStage::Pixel);
    p.builder.pixel.needsWholeQuads = true;
    SCMachineBlock* killed = p.entry;
    if (place == Place::Called) {
      killed = p.NewBlock();
      p.cfg.NewRegion<SCFunctionRegion>(killed, p.NewBlock());
    } else if (place != Place::Function) {
      const auto diamond = p.NewDiamond();
      auto* const around = p.cfg.NewRegion<SCIfRegion>(RegionKind::IfThenElse, p.entry, diamond.join);
      around->parent = p.function;
      diamond.left->region = diamond.right->region = around;
      MachineBuilder join = MachineBuilder::AtEnd(diamond.join);
      if (place == Place::ArmBeforePlainJoin) {
        join.EmitTo(S(30), SMovB32, 0);
      } else {
        join.EmitTo(kExecReg, SMovB64, S(20, 2));
      }
      if (place == Place::ArmInLoop) {
        auto* const loop = p.cfg.NewRegion<SCLoopRegion>(p.NewBlock(), p.NewBlock(), p.NewBlock());
        loop->parent = p.function;
        loop->depth = 1;
        around->parent = loop;
      }
      if (place != Place::HeaderBeforeExecJoin) killed = diamond.left;
    }
    MachineBuilder::AtEnd(killed).EmitTo(S(6, 2), Killnz, S(2, 2), S(4, 2))->SetDst(1, OperandKind::Exec, 0, 8);
    BuildDominators(p.cfg);
    EXPECT_EQ(ImmediatesOf(p, "s_and_b64").size(), narrows ? 1u : 0u) << int(place);
    EXPECT_EQ(ImmediatesOf(p, "s_wqm_b64").size(), reenters ? 1u : 0u) << int(place);
  }
}

// A kill that ends a block which goes on to the exit needs no branch of its own to the exit, wherever the layout puts
// the exit; one that instructions follow does.
TEST_P(Branches, AKillThatEndsABlockGoingToTheExitBranchesNowhere) {
  for (const bool isLast : {false, true}) {
    MachineProgram p(GetParam(), SCStage::Pixel);
    const auto diamond = p.NewDiamond();
    diamond.left->RemoveEdge(diamond.join);
    diamond.left->AddEdge(p.exit);
    MachineBuilder left = MachineBuilder::AtEnd(diamond.left);
    left.EmitTo(S(6, 2), Killnz, S(2, 2), S(4, 2));
    if (!isLast) left.EmitTo(S(8), SMovB32, 1);
    BuildDominators(p.cfg);
    EXPECT_EQ(ImmediatesOf(p, "s_cbranch_scc0").size(), isLast ? 0u : 1u) << isLast;
  }
}

// A kill that ends the block before the exit still takes the killed pixels out of EXEC there: the exit's last export
// hands EXEC on as the pixels that live.
TEST_P(Branches, AKillJustBeforeTheExitDropsItsPixelsFromTheFinalExport) {
  constexpr u64 kKilled = 0xF0F0;
  MachineProgram p(GetParam(), SCStage::Pixel);
  p.b.EmitTo(S(6, 2), Killnz, S(2, 2), S(4, 2))->SetDst(1, OperandKind::Exec, 0, 8);
  SCMachineInst* const exp =
      MachineBuilder::AtEnd(p.exit).EmitTo(MachineReg::Of(OperandKind::ColorExport, 0), Exp, V(0), V(0), V(0), V(0));
  for (const i32 temporary : {1, 2, 3}) exp->SetDst(exp->GetNumDsts(), OperandKind::Vgpr, temporary, 4);
  exp->Cast<SCMachineInstExport>().channelMask = 0xF;
  p.builder.pixel.colorTargets = 1;
  p.compiler.chip.exportFormats[0] = SCExportFormat::RGBA32;
  BuildDominators(p.cfg);

  gpu::Wave& wave = p.Start();
  wave.SetScalar(gpu::Operand::Sgpr(2, 2), kKilled);
  wave.SetScalar(gpu::Operand::Sgpr(4, 2), gpu::kAllLanes);
  p.Run(wave);
  EXPECT_TRUE(ImmediatesOf(p, "s_cbranch_scc0").empty());
  ASSERT_EQ(wave.exports.size(), 1u);
  EXPECT_TRUE(wave.exports[0].validMask);
  EXPECT_EQ(wave.exports[0].exec, ~kKilled);
}

// A kill that the lowering leaves inside a region keeps the killed lanes in EXEC as helpers: the masks of the region
// count on EXEC as they made it, and the live pixels of a quad take their derivatives from them.
TEST_P(Branches, AKillInsideARegionLeavesExecAlone) {
  MachineProgram p(GetParam(), SCStage::Pixel);
  p.builder.pixel.needsWholeQuads = true;
  const auto diamond = p.NewDiamond();
  auto* const around = p.cfg.NewRegion<SCIfRegion>(RegionKind::IfThenElse, p.entry, diamond.join);
  around->parent = p.function;
  diamond.left->region = diamond.right->region = around;
  MachineBuilder::AtEnd(diamond.left).EmitTo(S(6, 2), Killnz, S(2, 2), S(4, 2));
  BuildDominators(p.cfg);
  EXPECT_TRUE(ImmediatesOf(p, "s_and_b64").empty());
  EXPECT_TRUE(ImmediatesOf(p, "s_wqm_b64").empty());
}

TEST_P(Branches, ArraysTakeADifferentIndexInEachLane) {
  MachineProgram p(GetParam());
  const auto withLoopRegisters = [](SCMachineInst* access) {
    for (u32 dst = 1; const MachineReg reg : {S(1), S(2, 2), S(4, 2), S(6, 2), S(8)}) {
      access->SetDst(dst++, reg.kind, reg.reg, reg.size);
    }
  };
  p.b.EmitTo(kM0Reg, SMovB32, 77);
  p.b.EmitTo(V(1), VAndB32, 3, V(0));
  for (i32 i = 0; i < 4; ++i) p.b.EmitTo(V(4 + i), VMovB32, 100 + i);
  withLoopRegisters(p.b.EmitTo(V(2), ReadArray, V(1), V(4, 4)));
  withLoopRegisters(p.b.EmitTo(V(4, 4), WriteArray, V(1), V(0)));
  p.b.EmitTo(S(9), SMovB32, kM0Reg);
  p.b.EmitTo(V(3), ReadArrayUniformIndex, 2, V(4, 4));

  const gpu::Wave& wave = p.Run();
  EXPECT_EQ(wave.Exec(), gpu::kAllLanes);
  EXPECT_EQ(wave.Sgpr(9), 77u);
  for (u32 lane = 0; lane < gpu::kWaveSize; ++lane) {
    EXPECT_EQ(wave.Vgpr(2)[lane], 100 + lane % 4);
    EXPECT_EQ(wave.Vgpr(3)[lane], lane % 4 == 2 ? lane : 102);
  }
}

// Without the index mode a round takes its index into M0 as soon as it has read it, before it picks the lanes.
TEST_P(Branches, ARoundOfAnArrayLoopSetsM0RightAfterReadingItsIndex) {
  MachineProgram p(GetParam());
  SCMachineInst* const access = p.b.EmitTo(V(2), ReadArray, V(1), V(4, 4));
  for (u32 dst = 1; const MachineReg reg : {S(1), S(2, 2), S(4, 2), S(6, 2)}) {
    access->SetDst(dst++, reg.kind, reg.reg, reg.size);
  }
  const std::vector<std::string> listing = p.Listing();
  const auto read =
      std::ranges::find_if(listing, [](const std::string& line) { return line.starts_with("v_readfirstlane_b32"); });
  ASSERT_NE(read, listing.end());
  const bool hasIndexMode = GetParam() >= 15;
  EXPECT_EQ(read[1].starts_with("s_mov_b32 m0"), !hasIndexMode) << read[1];
  EXPECT_EQ(std::ranges::count_if(listing, [](const std::string& line) { return line.starts_with("s_mov_b32 m0"); }),
            hasIndexMode ? 0 : 1);
}

}  // namespace
}  // namespace qor::test
