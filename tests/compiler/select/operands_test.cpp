// How the sources of middle-IR instructions become those of machine instructions.
#include <map>

#include "common/il/controls.h"
#include "compiler/machine/ir/verifier.h"
#include "compiler/select/merges.h"
#include "tests/compiler/select/selector_fixture.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

// The sampling opcodes that carry a texel offset, a bias, or a compare value in a gather, by number.
TEST(ImageOpcodes, CarryTheirExtraValuesByNumber) {
  const auto inRanges = [](u32 n, std::initializer_list<std::pair<u32, u32>> ranges) {
    return std::ranges::any_of(ranges, [n](const auto& range) { return n >= range.first && n <= range.second; });
  };
  for (u32 n = 0; n < kNumIrOps; ++n) {
    const IrOp op{u16(n)};
    if (!HasDescriptor(op)) continue;
    const bool hasOffset = inRanges(n, {{286, 294},
                                        {322, 322},
                                        {324, 324},
                                        {335, 343},
                                        {345, 345},
                                        {347, 347},
                                        {578, 581},
                                        {584, 585},
                                        {754, 754},
                                        {756, 756},
                                        {758, 758},
                                        {760, 760},
                                        {762, 762},
                                        {764, 764}});
    const bool isGather = inRanges(n, {{320, 324}, {344, 347}, {574, 585}, {753, 764}});
    const bool hasBias = inRanges(n, {{121, 121},
                                      {285, 285},
                                      {287, 287},
                                      {294, 294},
                                      {311, 311},
                                      {319, 319},
                                      {326, 326},
                                      {334, 334},
                                      {336, 336},
                                      {343, 343},
                                      {562, 563},
                                      {572, 573},
                                      {582, 585},
                                      {753, 754},
                                      {759, 760}});
    const bool comparesInGather = inRanges(n, {{323, 324}, {346, 347}, {574, 581}, {757, 758}, {763, 764}});
    EXPECT_EQ(HasOffsetOperand(op), hasOffset) << n;
    EXPECT_EQ(InfoOf(op).Has(OpTrait::Gather), isGather) << n;
    EXPECT_EQ(InfoOf(op).Has(OpTrait::LodBias), hasBias) << n;
    EXPECT_EQ(isGather && InfoOf(op).Has(OpTrait::DepthCompare), comparesInGather) << n;
  }
}

// The compares that become v_cmp, by number, and the relation that each tests. A class test of halves carries the
// class code too: that code is what tells the later passes that source 1 is a mask of classes, which takes no sign
// modifiers, and not a half.
TEST(CompareCodes, FollowTheRelationOfEachCompare) {
  using enum SCCompareCond;
  const std::pair<SCCompareCond, std::vector<u32>> rows[] = {
      {Eq, {182, 203, 462, 526, 700, 726}},
      {Ne, {185, 208, 463, 529, 703, 731}},
      {Gt, {183, 204, 206, 464, 702, 727, 729}},
      {Ge, {184, 205, 207, 465, 527, 536, 701, 728, 730}},
      {Lt, {528, 537}},
      {Class, {560, 561, 708}},
  };
  for (u32 n = 0; n < kNumIrOps; ++n) {
    SCCompareCond expected = False;
    for (const auto& [code, ops] : rows) {
      if (std::ranges::find(ops, n) != ops.end()) expected = code;
    }
    EXPECT_EQ(GetCompareCode(IrOp{u16(n)}), expected) << n;
  }
}

// The machine operand of a middle-IR register, by the number of its type; every other type, and one past the last,
// has none. A geometry shader whose rings lie in LDS reaches them through its LDS token.
class OperandKinds : public SelectorFixture {
 protected:
  OperandKinds() : SelectorFixture(SCStage::Geometry, 14) {}
};

TEST_F(OperandKinds, FollowTheTypeOfTheRegister) {
  using K = OperandKind;
  const std::map<u32, OperandKind> kinds = {
      {0, K::VirtualVgpr},      {5, K::RingToken},    {6, K::PositionExport}, {7, K::NullExport},
      {8, K::DepthExport},      {10, K::ColorExport}, {19, K::Vgpr},          {24, K::ParamExport},
      {25, K::ParamExport},     {26, K::ParamExport}, {27, K::ParamExport},   {34, K::VirtualVgpr},
      {36, K::LiveMask},        {41, K::ParamExport}, {46, K::VirtualVgpr},   {47, K::StageOutput},
      {49, K::RingToken},       {61, K::VirtualVgpr}, {62, K::VirtualVgpr},   {63, K::ScratchToken},
      {76, K::StageOutput},     {80, K::GlobalToken}, {82, K::VirtualVgpr},   {86, K::VirtualVgpr},
      {87, K::VirtualVgpr},     {88, K::StageOutput}, {89, K::LdsToken},      {90, K::GdsToken},
      {91, K::TessFactorToken}, {95, K::UavToken},    {100, K::Sgpr},         {102, K::Attribute},
  };
  for (const bool ringsInLds : {false, true}) {
    compiler.chip.flags.Set(SCChipFlag::GeometryRingInLds, ringsInLds);
    SCSelector& s = Start();
    for (u32 type = 0; type <= kNumRegTypes; ++type) {
      const auto row = kinds.find(type);
      OperandKind expected = row == kinds.end() ? K::None : row->second;
      if (type == 49 && ringsInLds) expected = K::LdsToken;
      EXPECT_EQ(OperandKindOf(s, RegType(type)), expected) << "type " << type;
    }
  }
}

class Operands : public SelectorFixture {
 protected:
  // A value that is selected as one instruction for all its channels.
  SCInst* Selected(ChannelSet written, Op op = Op::TbufferLoadFormatXyzw) {
    SCInst* const inst = Add(IrOp::FAdd);
    inst->mask = written;
    s.Append(CreateFor(s, inst, op));
    return inst;
  }

  SCInst* Reader(SCInst* def, Swizzle swizzle, IrOp op = IrOp::Mov) {
    SCInst* const inst = Add(op, {def});
    inst->SetSwizzle(1, swizzle);
    return inst;
  }

  SCMachineInst* Read(const SCInst* reader, Op op, u32 index = 0) {
    SCMachineInst* const mi = s.Create(op);
    BuildSrc(s, reader, 1, mi, index);
    return mi;
  }

  SCSelector& s = Start();
};

// An access of a rasterizer-ordered view asks to be placed in primitive order: the loads, stores and atomics of views
// by number, and no other access.
TEST_F(Operands, OrderedViewAccessesAskForPlacementByOpcode) {
  const auto isOrderable = [](u32 n) {
    return (n >= 374 && n <= 388) || n == 514 || n == 515 || (n >= 783 && n <= 785) || n == 879;
  };
  u32 orderable = 0;
  for (u32 n = 0; n < kNumIrOps; ++n) {
    const IrOp op{u16(n)};
    if (!HasDescriptor(op)) continue;
    SCInst* const inst = SCCreateInst(unit, op);
    if (!inst->IsUavAccess()) continue;
    inst->Uav().isOrdered = true;
    SCMachineInst* const mi = s.Create(Op::BufferStoreDword);
    CopyInstAttributes(inst, mi);
    EXPECT_EQ(mi->Has(MachineInstFlag::AsksPlacement), isOrderable(n)) << n;
    orderable += isOrderable(n);
  }
  EXPECT_EQ(orderable, 21u);
}

// What stays whatever its uses is kept on the machine side too, and the graph registers it among its kept inputs.
TEST_F(Operands, AnInstructionThatStaysIsRegisteredInTheGraph) {
  for (const bool stays : {false, true}) {
    SCInst* const inst = SCCreateInst(unit, IrOp::IAdd);
    if (stays) inst->Set(InstFlag::Root);
    SCMachineInst* const mi = s.Create(Op::VAddU32);
    CopyInstAttributes(inst, mi);
    EXPECT_EQ(mi->IsKept(), stays);
    EXPECT_EQ(s.cfg.HoldsOperand(mi), stays);
  }
}

// A load that also returns its status gets one register more, behind its values, however they are counted.
TEST_F(Operands, AStatusTakesOneMoreRegister) {
  struct Case {
    IrOp op;
    ChannelSet written;
    Op machineOp;
    bool status;
    u32 bytes;
  };
  const Case cases[] = {
      {IrOp::FAdd, kChannelsXY, Op::BufferLoadDwordx2, false, 8},
      {IrOp::FAdd, kChannelsXY, Op::BufferLoadDwordx2, true, 12},                   // Eight bytes of value.
      {IrOp::BufferLoad, ChannelSet::Of(kX, kZ), Op::BufferLoadDwordx3, true, 16},  // Channels in place.
      {IrOp::FAdd, ChannelSet::Of(kY, kW), Op::BufferLoadDwordx3, true, 16},        // From the first to the last.
      {IrOp::FAdd, ChannelSet::Of(kX, kZ), Op::ImageLoad, false, 8},                // Only the written ones.
      {IrOp::FAdd, ChannelSet::Of(kX, kZ), Op::ImageLoad, true, 12},
  };
  for (const Case& c : cases) {
    SCInst* const inst = Add(c.op);
    inst->mask = c.written;
    SCMachineInst* const mi = s.Create(c.machineOp);
    if (auto* const buffer = mi->As<SCMachineInstBuffer>()) buffer->tfe = c.status;
    if (auto* const image = mi->As<SCMachineInstImage>()) image->tfe = c.status;
    EXPECT_EQ(BuildDst(s, inst, mi)->size, c.bytes) << mi->Info().name;
  }
}

TEST_F(Operands, ChannelsAreFoundThroughPartialWrites) {
  SCInst* const older = Selected(ChannelSet::Of(kY, kZ));
  SCInst* const newer = Selected(kChannelsX);
  newer->AddExtraSrc(older);

  EXPECT_EQ(ReadSrc(s, Reader(newer, kXXXX), 1).slot, (SCMachineSrcSlot{s.ResultOperand(newer), 4, 0}));
  EXPECT_EQ(ReadSrc(s, Reader(newer, kZZZZ), 1).slot, (SCMachineSrcSlot{s.ResultOperand(older), 4, 4}));
  EXPECT_EQ(ReadSrc(s, Reader(newer, kWWWW), 1).Operand().def, s.GetUndefinedValue());
}

TEST_F(Operands, VectorsAreMergedOnlyWhenScattered) {
  constexpr u32 kUnused = Swizzle::kUnused;
  SCInst* const value = Selected(kAllChannels);
  EXPECT_EQ(ReadVectorSrc(s, Reader(value, {kY, kZ, kW, kUnused}), 1).slot,
            (SCMachineSrcSlot{s.ResultOperand(value), 12, 4}));

  const SCMachineInst* const merge = ReadVectorSrc(s, Reader(value, {kW, Swizzle::kOne, kX, kUnused}), 1).Operand().def;
  ASSERT_TRUE(merge->Is(Op::Merge));
  EXPECT_EQ(merge->GetDst()->size, 12);
  EXPECT_EQ(merge->GetSrcSlot(0).offset, 12);
  EXPECT_EQ(merge->GetSrc(1)->value, FloatBits(1.0f));
  EXPECT_EQ(merge->GetSrcSlot(2).offset, 0);
}

// A vector that a phi reads keeps the modifiers of the phi's source off the instruction that it is built into.
TEST_F(Operands, APhisVectorSourceTakesNoModifiers) {
  SCInst* const value = Selected(kAllChannels);
  for (const IrOp op : {IrOp::Mov, IrOp::Phi}) {
    SCInst* const reader = Reader(value, {kY, kZ, Swizzle::kUnused, Swizzle::kUnused}, op);
    reader->Operand(1).neg = true;
    SCMachineInst* const mi = s.Create(Op::VAddF64);
    BuildVectorSrc(s, reader, 1, mi, 0);
    EXPECT_EQ(mi->AsValu()->GetSrcNeg(0), op == IrOp::Mov);
  }
}

TEST_F(Operands, LiteralsTakeTheirModifiersAndTheSizeOfTheSource) {
  SCInst* const reader = Add(IrOp::Mov);
  reader->SetSrcLiteralInt(1, 0x80008005, 0x40000000, 0, 0);
  EXPECT_EQ(Read(reader, Op::VAddCoU64)->GetSrc(0)->value, 0x80008005u);
  EXPECT_EQ(Read(reader, Op::VReceivelaneB32, 3)->GetSrc(3)->value, UINT64_MAX);

  reader->Operand(1).abs = true;
  EXPECT_EQ(Read(reader, Op::VAddF32)->GetSrc(0)->value, 0x8005u);
  EXPECT_EQ(Read(reader, Op::VAddF16)->GetSrc(0)->value, 5u);

  reader->Operand(1).neg = true;
  reader->SetSwizzle(1, reader->GetSwizzle(1).RestrictedTo(kChannelsXY));
  EXPECT_EQ(ReadVectorSrc(s, reader, 1).Operand().value, 0xC0000000'80008005);
}

// The first two channels of a literal make one 64-bit immediate, low word first; more than two do not, since the
// immediate would drop the others. Channels elsewhere in the swizzle, and a selector of zero or one, are gathered
// channel by channel.
TEST_F(Operands, OnlyTheFirstTwoLiteralChannelsMakeOneWideImmediate) {
  constexpr u32 kUnused = Swizzle::kUnused;
  const auto reader = [&](Swizzle positions) {
    SCInst* const inst = Add(IrOp::Mov);
    inst->SetSwizzle(1, positions);
    inst->SetSrcLiteralInt(1, 1, 2, 3, 4);
    return inst;
  };
  EXPECT_EQ(ReadVectorSrc(s, reader({kX, kY, kUnused, kUnused}), 1).Operand().value, 0x00000002'00000001u);
  for (const Swizzle positions : {Swizzle{kUnused, kUnused, kZ, kW}, Swizzle{kX, kY, kZ, kW}}) {
    const SCMachineInst* const merge = ReadVectorSrc(s, reader(positions), 1).Operand().def;
    ASSERT_TRUE(merge && merge->Is(Op::Merge));
    const u32 first = positions[kX] == kUnused ? kZ : kX;
    ASSERT_EQ(merge->GetNumSrcSlots(), kNumChannels - first);
    for (u32 c = 0; c < merge->GetNumSrcSlots(); ++c) EXPECT_EQ(merge->GetSrc(c)->value, first + c + 1);
  }
  SCInst* const withSelector = reader({kX, kY, kUnused, kUnused});
  Swizzle swizzle = withSelector->GetSwizzle(1);
  swizzle.Set(kY, Swizzle::kOne);
  withSelector->SetSwizzle(1, swizzle);
  const SCMachineInst* const merge = ReadVectorSrc(s, withSelector, 1).Operand().def;
  ASSERT_TRUE(merge && merge->Is(Op::Merge));
  EXPECT_EQ(merge->GetSrc(0)->value, 1u);
  EXPECT_EQ(merge->GetSrc(1)->value, FloatBits(1.0f));
}

// The channels of a pixel input that the window position fills take one register each, one after another, however
// far apart they are; the other channels of an input keep their distance from the first.
TEST_F(Operands, AWindowPositionInARegisterTupleHasOnlyTheChannelsItWrites) {
  for (const ChannelUsage usage : {ChannelUsage::Position, ChannelUsage::WindowPosition, ChannelUsage::Generic}) {
    SCInst* const input = Add(IrOp::PixelInput);
    input->mask = ChannelSet::Of(kY, kW);
    for (ChannelSemantic& channel : input->Io().channels) channel.usage = usage;
    const u32 size = usage == ChannelUsage::Generic ? 12 : 8;
    SCMachineInst* const vgprs = s.AtEnd().EmitTo(MachineReg::Vgpr(0, size), Op::SysInput);
    s.SetResultOperand(input, vgprs->GetDst());
    const u16 offset = usage == ChannelUsage::Generic ? 8 : 4;
    EXPECT_EQ(Read(Reader(input, kWWWW), Op::VMovB32)->GetSrcSlot(0), (SCMachineSrcSlot{vgprs->GetDst(), 4, offset}))
        << u32(usage);
  }
}

TEST_F(Operands, MasksAndValuesAreConvertedForTheReader) {
  SCInst* const mask = Selected(kChannelsX, Op::VCmpF32);
  const SCMachineInst* const asValue = Read(Reader(mask, kXXXX), Op::VMovB32)->GetSrcDef(0);
  ASSERT_TRUE(asValue->Is(Op::VCndmaskB32));
  EXPECT_EQ(asValue->GetSrc(2)->Imm32(), UINT32_MAX);
  EXPECT_EQ(Read(Reader(mask, kXXXX, IrOp::Select), Op::VCndmaskB32)->GetSrc(0), s.ResultOperand(mask));

  // A false mask is zero, which is not greater than zero either.
  EXPECT_EQ(Read(Reader(mask, kXXXX, IrOp::ISelectGt), Op::VCndmaskB32)->GetSrcDef(0)->GetCondition(),
            SCCompareCond::Le);
  SCInst* const value = Selected(kChannelsX);
  EXPECT_EQ(Read(Reader(value, kXXXX, IrOp::ISelectGe), Op::VCndmaskB32)->GetSrcDef(0)->GetCondition(),
            SCCompareCond::Lt);
  // A lane-mask slot holds no VGPR, whatever reads the value into it: the value becomes a mask of its non-zero lanes.
  const SCMachineInst* const asMask = Read(Reader(value, kXXXX), Op::VCndmaskB32)->GetSrcDef(0);
  ASSERT_TRUE(asMask->Is(Op::VCmpI32));
  EXPECT_EQ(asMask->GetCondition(), SCCompareCond::Ne);
  EXPECT_EQ(asMask->GetSrc(0), s.ResultOperand(value));
}

// A typed access takes its data format from its element size and count; a natural format whose bytes are what the
// opcode moves stays natural, and a packed layout, whose size says nothing, keeps the one it names. The packed layouts
// are numbered otherwise in the shader's code than in the access: kept by number they would read other bits.
TEST_F(Operands, ATypedAccessTakesTheFormatOfItsElements) {
  using enum BufferDataFormat;
  struct Case {
    il::DataLayout layout;
    Op op;
    u32 count;
    BufferDataFormat format;
  };
  const Case cases[] = {
      {il::DataLayout::X8, Op::TbufferLoadFormatXyz, 3, X8Y8Z8W8},
      {il::DataLayout::X16Y16, Op::TbufferLoadFormatXy, 2, X16Y16},
      {il::DataLayout::X16, Op::TbufferLoadFormatXyz, 3, X16Y16Z16W16},
      {il::DataLayout::X32, Op::TbufferLoadFormatXyzw, 4, X32Y32Z32W32},
      {il::DataLayout::None, Op::TbufferLoadFormatXy, 2, Natural},
      {il::DataLayout::None, Op::TbufferLoadFormatXy, 1, X32},
      {il::DataLayout::X11Y11Z10, Op::TbufferLoadFormatXyz, 3, X11Y11Z10},
      {il::DataLayout::X10Y10Z10W2, Op::TbufferLoadFormatXyzw, 4, X10Y10Z10W2},
  };
  for (const Case& c : cases) {
    SCInst* const load = Add(IrOp::RawLoad);
    load->Buffer().dataFormat = u32(c.layout);
    load->Buffer().numberFormat = u32(BufferNumberFormat::Uint);
    SCMachineInst* const mi = s.Create(c.op);
    SetMemoryFormat(load, mi, c.count);
    EXPECT_EQ(mi->Cast<SCMachineInstTbuffer>().dataFormat, c.format) << u32(c.layout) << " " << c.count;
    EXPECT_EQ(mi->Cast<SCMachineInstTbuffer>().numberFormat, BufferNumberFormat::Uint);
  }
}

// A vector is read only from where its channels were put; one whose writer has no register yet stops the compile
// rather than leave the reader a part that the back end would find missing.
TEST_F(Operands, AVectorReadBeforeItsWriterIsSelectedFailsTheCompile) {
  SCInst* const unselected = Add(IrOp::FAdd);
  unselected->mask = kAllChannels;
  SCInst* const reader = Reader(unselected, {kX, kY, Swizzle::kUnused, Swizzle::kUnused});
  EXPECT_EQ(compiler->Try([&] { ReadVectorSrc(s, reader, 1); }), SCError::Internal);
}

TEST_F(Operands, ModifiersAreNotLostOnAnExport) {
  SCInst* const reader = Reader(Selected(kChannelsX), kXXXX);
  reader->Operand(1).neg = true;
  const SCMachineInst* const move = Read(reader, Op::Exp)->GetSrcDef(0);
  ASSERT_TRUE(move->Is(Op::VMovB32));
  EXPECT_TRUE(move->AsValu()->GetSrcNeg(0));
}

TEST_F(Operands, TuplesAreJoinedAndReused) {
  MachineBuilder b = s.AtEnd();
  SCMachineInst* const x = b.Emit(Op::VMovB32, 1);
  SCMachineInst* const y = b.Emit(Op::VMovB32, 2);
  SCMachineInst* const z = b.Emit(Op::VMovB32, 3);
  SCMachineInst* const first = b.Emit(Op::ImageSample, b.Emit(Op::Merge, y, z), x);
  MergeSrcPair(s, first, 1, 0);
  const SCMachineInst* const tuple = first->GetSrcDef(0);
  EXPECT_EQ(first->GetNumSrcSlots(), 1u);
  ASSERT_EQ(tuple->GetNumSrcSlots(), 3u);
  EXPECT_EQ(tuple->GetSrcDef(0), x);
  EXPECT_EQ(tuple->GetSrcDef(2), z);

  SCMachineInst* const second = b.Emit(Op::ImageSample, b.Emit(Op::Merge, x, x, z));
  CoalesceMergeParts(second);
  EXPECT_EQ(second->GetSrcDef(0)->GetSrcDef(1), x);
  EXPECT_EQ(second->GetSrcDef(0)->GetSrcSlot(2), (SCMachineSrcSlot{tuple->GetDst(), 4, 8}));
}

// The tuples that a joined pair reads stay as they were, in size, parts and place, for their other readers.
TEST_F(Operands, JoiningTuplesLeavesThemToTheirOtherReaders) {
  MachineBuilder b = s.AtEnd();
  SCMachineInst* const x = b.Emit(Op::VMovB32, 1);
  SCMachineInst* const y = b.Emit(Op::VMovB32, 2);
  SCMachineInst* const z = b.Emit(Op::VMovB32, 3);
  SCMachineInst* const low = b.Emit(Op::Merge, x, y);
  SCMachineInst* const high = b.Emit(Op::Merge, y, z);
  const SCMachineInst* const otherReader = b.Emit(Op::ImageSample, low, high);
  for (const auto& [a, c] : {std::pair{0u, 1u}, std::pair{1u, 0u}}) {
    SCMachineInst* const reader = b.Emit(Op::ImageSample, low, high);
    MergeSrcPair(s, reader, a, c);
    EXPECT_EQ(reader->GetSrcDef(0)->GetNumSrcSlots(), 4u);
    for (const SCMachineInst* const tuple : {low, high}) {
      EXPECT_TRUE(tuple->IsLinked());
      EXPECT_EQ(tuple->GetNumSrcSlots(), 2u);
      EXPECT_EQ(tuple->GetDst()->size, 8);
    }
    EXPECT_EQ(low->GetSrcDef(0), x);
    EXPECT_EQ(high->GetSrcDef(0), y);
    EXPECT_EQ(otherReader->GetSrcDef(0), low);
    EXPECT_EQ(otherReader->GetSrcDef(1), high);
  }
  EXPECT_EQ(VerifyMachineIr(s.cfg, MachineIrForm::Ssa), "");
}

// An instruction that an earlier rewrite left in another block gets its tuple there, right before it, where the tuple
// is made before it is read; at the end of the current block the reader would come first.
TEST_F(Operands, AJoinedPairIsMadeRightBeforeItsReaderWhereverThatIs) {
  MachineBuilder b = s.AtEnd();
  SCMachineInst* const x = b.Emit(Op::VMovB32, 1);
  SCMachineInst* const y = b.Emit(Op::VMovB32, 2);
  SCMachineInst* const reader = b.Emit(Op::ImageSample, x, y);
  SCMachineBlock* const home = s.curBlock;
  s.curBlock = home->SplitEdge(home->succs[0], /*placeAfterThis=*/true);
  MergeSrcPair(s, reader, 0, 1);
  EXPECT_EQ(reader->GetSrcDef(0)->Block(), home);
  EXPECT_EQ(reader->GetSrcDef(0)->Next(), reader);
  EXPECT_EQ(VerifyMachineIr(s.cfg, MachineIrForm::Ssa), "");
}

// A phi reads its sources at the end of other blocks, so a half of a register that it reads is taken out right where
// the register is made; any other reader keeps the half as a 2-byte slot. Scattered scalars gather in a scalar.
TEST_F(Operands, HalvesAreTakenOutForPhisAndScalarsStayScalar) {
  SCInst* const pair = Add(IrOp::FAdd);
  pair->mask = kChannelsXY;
  SCMachineInst* const packed = s.AtEnd().EmitTo(MachineReg::NewVgpr(4), Op::VPkAddF16, 0, 0);
  s.SetResultOperand(pair, packed->GetDst(), kX, 2, 0);
  s.SetResultOperand(pair, packed->GetDst(), kY, 2, 2);
  s.AtEnd().Emit(Op::VNop);

  EXPECT_EQ(Read(Reader(pair, kYYYY), Op::VMovB32)->GetSrcSlot(0), (SCMachineSrcSlot{packed->GetDst(), 2, 2}));
  const SCMachineInst* const high = Read(Reader(pair, kYYYY), Op::Phi)->GetSrcDef(0);
  ASSERT_TRUE(high->Is(Op::VBfeU32));
  EXPECT_EQ(high->Prev(), packed);
  EXPECT_EQ(high->GetSrcSlot(0), (SCMachineSrcSlot{packed->GetDst(), 4, 0}));
  EXPECT_EQ(high->GetSrc(1)->Imm32(), 16u);
  EXPECT_EQ(high->GetSrc(2)->Imm32(), 16u);

  SCInst* const scalars = Add(IrOp::FAdd);
  scalars->mask = kChannelsXY;
  for (const u32 c : {kX, kY}) {
    s.SetResultOperand(scalars, s.AtEnd().EmitTo(MachineReg::NewSgpr(4), Op::SMovB32, c)->GetDst(), c);
  }
  const SCMachineInst* const gathered =
      ReadVectorSrc(s, Reader(scalars, {kY, kX, Swizzle::kUnused, Swizzle::kUnused}), 1).Operand().def;
  ASSERT_TRUE(gathered->Is(Op::Merge));
  EXPECT_EQ(gathered->GetDstKind(), OperandKind::VirtualSgpr);
  EXPECT_EQ(gathered->GetDst()->size, 8);
}

// A tuple of scalars stays one only while every part is a scalar.
TEST_F(Operands, AJoinedTupleIsScalarOnlyIfAllItsPartsAre) {
  MachineBuilder b = s.AtEnd();
  SCMachineInst* const x = b.EmitTo(MachineReg::NewSgpr(4), Op::SMovB32, 1);
  SCMachineInst* const y = b.EmitTo(MachineReg::NewSgpr(4), Op::SMovB32, 2);
  SCMachineInst* const z = b.Emit(Op::VMovB32, 3);
  for (SCMachineInst* const last : {y, z}) {
    SCMachineInst* const scalars = b.EmitTo(MachineReg::NewSgpr(8), Op::Merge, x, y);
    SCMachineInst* const reader = b.Emit(Op::ImageSample, scalars, last);
    MergeSrcPair(s, reader, 0, 1);
    const SCMachineInst* const tuple = reader->GetSrcDef(0);
    ASSERT_EQ(tuple->GetNumSrcSlots(), 3u);
    EXPECT_EQ(tuple->GetDst()->size, 12);
    EXPECT_EQ(tuple->GetDstKind(), last == y ? OperandKind::VirtualSgpr : OperandKind::VirtualVgpr);
    EXPECT_EQ(tuple->Next(), reader);
  }

  // The kind comes from the first source's tuple: a vector tuple of scalars stays one, joined with a scalar tuple.
  SCMachineInst* const vectorOfScalars = b.EmitTo(MachineReg::NewVgpr(8), Op::Merge, x, y);
  SCMachineInst* const scalars = b.EmitTo(MachineReg::NewSgpr(8), Op::Merge, x, y);
  SCMachineInst* const reader = b.Emit(Op::ImageSample, vectorOfScalars, scalars);
  MergeSrcPair(s, reader, 0, 1);
  EXPECT_EQ(reader->GetSrcDef(0)->GetDstKind(), OperandKind::VirtualVgpr);
}

// A tuple that differs from the one before it in no part is a copy of that one; one that differs in one part reads
// the others from it; one that differs in two stays as it is.
TEST_F(Operands, ATupleReusesTheOneBeforeItWhereAtMostOnePartDiffers) {
  MachineBuilder b = s.AtEnd();
  SCMachineInst* const parts[] = {b.Emit(Op::VMovB32, 1), b.Emit(Op::VMovB32, 2), b.Emit(Op::VMovB32, 3)};
  b.Emit(Op::Merge, parts[0], parts[1], parts[2]);
  SCMachineInst* const other = b.Emit(Op::VMovB32, 4);

  SCMachineInst* const twoOthers = b.Emit(Op::ImageSample, b.Emit(Op::Merge, parts[0], other, other));
  CoalesceMergeParts(twoOthers);
  EXPECT_EQ(twoOthers->GetSrcDef(0)->GetSrcDef(0), parts[0]);
  EXPECT_EQ(twoOthers->GetSrcDef(0)->GetSrcDef(1), other);

  const SCMachineInst* const previous = b.Emit(Op::Merge, parts[0], parts[1], parts[2]);
  SCMachineInst* const same = b.Emit(Op::ImageSample, b.Emit(Op::Merge, parts[0], parts[1], parts[2]));
  CoalesceMergeParts(same);
  ASSERT_EQ(same->GetSrcDef(0)->GetNumSrcSlots(), 1u);
  EXPECT_EQ(same->GetSrcDef(0)->GetSrcSlot(0), (SCMachineSrcSlot{previous->GetDst(), 12, 0}));
}

// An earlier tuple's part that is a piece of a still earlier tuple is followed there only at the piece's own place:
// the earlier tuple's first dword here is the second of the one before it, which holds x in its first.
TEST_F(Operands, ATupleFollowsAPartIntoAnEarlierTupleOnlyAtThePartsOwnPlace) {
  MachineBuilder b = s.AtEnd();
  SCMachineInst* const x = b.Emit(Op::VMovB32, 1);
  SCMachineInst* const w = b.Emit(Op::VMovB32, 2);
  SCMachineInst* const z = b.Emit(Op::VMovB32, 3);
  SCMachineInst* const oldest = b.Emit(Op::Merge, x, w);
  const SCMachineInst* const previous = b.Emit(Op::Merge, Dword(oldest, 1), z);
  SCMachineInst* const tuple = b.Emit(Op::Merge, x, z);
  CoalesceMergeParts(b.Emit(Op::ImageSample, tuple));
  ASSERT_EQ(tuple->GetNumSrcSlots(), 2u);
  EXPECT_EQ(tuple->GetSrcDef(0), x);
  EXPECT_EQ(tuple->GetSrcSlot(1), (SCMachineSrcSlot{previous->GetDst(), 4, 4}));
}

// However far back in the block the earlier tuple stands.
TEST_F(Operands, ATupleReusesAnEarlierOneAcrossALongBlock) {
  MachineBuilder b = s.AtEnd();
  SCMachineInst* const parts[] = {b.Emit(Op::VMovB32, 1), b.Emit(Op::VMovB32, 2)};
  const SCMachineInst* const previous = b.Emit(Op::Merge, parts[0], parts[1]);
  for (u32 i = 0; i < 1000; ++i) b.Emit(Op::VNop);
  SCMachineInst* const same = b.Emit(Op::ImageSample, b.Emit(Op::Merge, parts[0], parts[1]));
  CoalesceMergeParts(same);
  ASSERT_EQ(same->GetSrcDef(0)->GetNumSrcSlots(), 1u);
  EXPECT_EQ(same->GetSrcDef(0)->GetSrcSlot(0), (SCMachineSrcSlot{previous->GetDst(), 8, 0}));
}

}  // namespace
}  // namespace qor::sc
