// Which channels of its sources an instruction reads, and the edits built on that answer.
#include "tests/compiler/ir/unit_fixture.h"

namespace qor::sc {
namespace {

using enum IrOp;
constexpr u32 kUnused = Swizzle::kUnused;
constexpr ChannelSet kNone;
constexpr ChannelSet kChannelsW = ChannelSet::Of(kW);
constexpr ChannelSet kChannelsZ = ChannelSet::Of(kZ);

class ChannelUsage : public UnitFixture {
 protected:
  ChannelUsage() { EnterSsaForm(); }

  // An instruction whose sources are all plain values.
  SCInst* AddReading(IrOp op, u32 numSrcs) {
    SCInst* const inst = Add(op);
    // The count restarts at zero and grows with each source, so a case may ask for a number of its
    // own, as the Op172 rows do with four and five sources.
    inst->numSrcs = 0;
    for (u32 k = 1; k <= numSrcs; ++k) {
      inst->numSrcs = k;
      inst->SetSrcDef(k, AddValue());
    }
    return inst;
  }
};

TEST_F(ChannelUsage, EachCategoryReadsItsChannels) {
  // One question to an instruction: given the wanted result channels, which channels of source k
  // does it read?
  struct Case {
    IrOp op;
    u32 numSrcs;
    u32 k;
    ChannelSet wanted;  // The destination channels asked about.
    ChannelSet read;
  };
  const ChannelSet yw = ChannelSet::Of(kY, kW);
  // Plain operations read the channels asked for, while dot products read a fixed set whatever the
  // result. The eight sources of DotPairs go two to a channel: source 1 is read in x, source 4 in
  // y, source 6 in z and source 8 in w, which is channel (k - 1) / 2 counted from x.
  const Case cases[] = {
      {FAdd, 2, 1, yw, yw},
      {TexKill, 1, 1, yw, yw},
      {ShareWrite, 2, 2, yw, yw},
      {Lit, 3, 2, kChannelsX, ChannelSet::Of(kX, kY, kW)},
      {Dot2AddLegacy, 3, 1, kChannelsX, kChannelsXY},
      {Dot2AddLegacy, 3, 3, kChannelsX, kChannelsZ},
      {Dot3Legacy, 2, 2, kChannelsX, kChannelsXYZ},
      {Dot4Legacy, 2, 1, kChannelsX, kAllChannels},
      {DotPairs, 8, 1, kChannelsX, kChannelsX},
      {DotPairs, 8, 4, kChannelsX, ChannelSet::Of(kY)},
      {DotPairs, 8, 6, kChannelsX, kChannelsZ},
      {DotPairs, 8, 8, kChannelsX, kChannelsW},
      {RingWrite, 2, 2, kChannelsX, kAllChannels},
      {Op159, 3, 0, kChannelsX, kChannelsXYZ},
      {Op159, 3, 2, kChannelsX, kChannelsXYZ},
      {Op159, 3, 3, kChannelsX, kChannelsW},
      {Op114, 2, 1, kChannelsX, kAllChannels},
      {LoadArray, 2, 1, kChannelsX, kAllChannels},
      {LoadArray, 2, 2, kChannelsX, kChannelsX},
      {StoreArray, 3, 1, yw, yw},
      {StoreArray, 3, 2, yw, kChannelsX},
      {StoreArray, 3, 3, yw, kAllChannels},
      {DLdexp, 2, 1, kChannelsXY, kChannelsXY},
      {DLdexp, 2, 2, kChannelsXY, kChannelsX},
      {FToD, 1, 1, kChannelsXY, kChannelsX},
      {IToD, 1, 1, kChannelsXY, kChannelsX},
      {DFract, 1, 1, kChannelsXY, kChannelsXY},
      {ShareRead, 2, 1, kChannelsX, kAllChannels},
      {ShareRead, 2, 2, kChannelsX, kChannelsXY},
      {Op389, 2, 2, kChannelsX, kChannelsX},
      {Op389, 2, 1, kChannelsX, kAllChannels},
      // Channels go in pairs.
      {CountLowerLanes, 1, 1, ChannelSet::Of(kY), kChannelsXY},
      {CountLowerLanes, 1, 1, kChannelsW, kChannelsZW},
      // Nothing is read for no result, also where a source is read in x alone.
      {IEq64, 2, 1, kNone, kNone},
      {QuadSadU16, 3, 2, kNone, kNone},
      {QuadSadU16, 3, 2, kChannelsX, kChannelsX},
      {QuadSadU16, 3, 1, kChannelsX, kChannelsXY},
      {UMad64, 3, 1, kChannelsXY, kChannelsX},
      {UMad64, 3, 3, kChannelsXY, kChannelsXY},
      {IEq64, 2, 2, kChannelsX, kChannelsXY},
      {Shl64, 2, 2, kChannelsXY, kChannelsX},
      {Shl64, 2, 1, kChannelsXY, kChannelsXY},
      // A data-share address is one dword.
      {LdsRead, 2, 1, kAllChannels, kChannelsX},
      {LdsRead64, 2, 2, kChannelsXY, kChannelsX},
      {LdsWrite64, 3, 1, kChannelsXY, kChannelsX},
      {LdsWrite64, 3, 2, kChannelsXY, kChannelsXY},
      {Op172, 4, 1, kChannelsX, kChannelsXY},
      {Op172, 4, 2, kChannelsX, kChannelsZ},
      {Op172, 4, 3, kChannelsX, kChannelsW},
      {Op172, 4, 4, kChannelsX, kAllChannels},
      {Op172, 5, 5, kChannelsX, kNone},
  };
  for (const Case& c : cases) {
    // The source count comes from the row and not from the opcode's table entry.
    SCInst* const inst = AddReading(c.op, c.numSrcs);
    EXPECT_EQ(inst->GetSrcChannelUsage(c.k, c.wanted), c.read) << InfoOf(c.op).name << " source " << c.k;
  }
}

// Source 1 follows the instruction's own mask: asked about w with a mask of x and z, it answers x
// and z. Source 2 ignores the mask and is covered by the table above.
TEST_F(ChannelUsage, ARingWriteReadsTheChannelsItWritesWhateverIsAsked) {
  SCInst* const inst = AddReading(RingWrite, 2);
  inst->mask = ChannelMask::Of(kX, kZ);
  EXPECT_EQ(inst->GetSrcChannelUsage(1, ChannelMask::Of(kW)), ChannelSet::Of(kX, kZ));
}

TEST_F(ChannelUsage, ABarrierReadsItsCountsAndOtherFencesReadEverything) {
  SCInst* const fence = AddReading(Fence, 2);
  EXPECT_EQ(fence->GetSrcChannelUsage(1), kAllChannels);
  // The same instruction changes its answer with this flag, so the usage depends on the fence's
  // data as well as on its opcode.
  fence->Fence().isBarrier = true;
  EXPECT_EQ(fence->GetSrcChannelUsage(1), kChannelsXYZ);
  EXPECT_EQ(fence->GetSrcChannelUsage(2), kChannelsX);
  // The fence has two sources, so this asks past the last one and still gets the full set.
  EXPECT_EQ(fence->GetSrcChannelUsage(3), kAllChannels);
}

// A source that stands for a whole array or for the geometry stage's output list is read in x alone.
TEST_F(ChannelUsage, ArraysAndOutputListsAreReadInX) {
  for (const RegType type : {RegType::Array, RegType::GsOutput}) {
    SCInst* const whole = AddValue();
    // The register type of the defining instruction's result decides here. Dot4Legacy would
    // otherwise read all four channels, as its second source shows.
    whole->SetOperandReg(0, type, 0);
    SCInst* const dot = Add(Dot4Legacy, {whole, AddValue()});
    EXPECT_EQ(dot->GetSrcChannelUsage(1), kChannelsX);
    EXPECT_EQ(dot->GetSrcChannelUsage(2), kAllChannels);
  }
}

TEST_F(ChannelUsage, ImagesReadTheCoordinatesOfTheirDimension) {
  // A 2D array needs three coordinates: x and y for the position and z for the layer.
  std::array<SCResourceSlotRecord, 1> slots{{{.dimension = ResourceDimension::Tex2DArray}}};
  unit.resourceSlots = slots;
  // Makes an instruction with the opcode's full number of sources, bound to slot 0, and asks about
  // one of them with no wanted channels given.
  const auto read = [&](IrOp op, u32 k) {
    SCInst* const inst = AddReading(op, InfoOf(op).numSrcs);
    inst->Image().resource = 0;
    return inst->GetSrcChannelUsage(k);
  };
  EXPECT_EQ(read(Sample, 1), kChannelsXYZ);
  // The layer has no gradient.
  EXPECT_EQ(read(SampleDOld, 1), kChannelsXYZ);
  // Sources 2 and 3 are the gradients, which cover x and y and leave out the layer.
  EXPECT_EQ(read(SampleDOld, 2), kChannelsXY);
  EXPECT_EQ(read(SampleDOld, 3), kChannelsXY);
  // In this opcode the coordinates are source 2, so the gradients move up to sources 3 and 4.
  EXPECT_EQ(read(SampleCD, 2), kChannelsXYZ);
  EXPECT_EQ(read(SampleCD, 3), kChannelsXY);
  EXPECT_EQ(read(SampleCD, 4), kChannelsXY);
  EXPECT_EQ(read(ResInfo, 1), kChannelsX);
  EXPECT_EQ(read(SampleLzExtra, 2), kChannelsX);
  // A derivative reads what it writes.
  EXPECT_EQ(read(DerivX, 1), kAllChannels);

  // The dimension is changed in the local array, without assigning the slots to the unit again.
  // The variant then reads w besides the two coordinates and skips z.
  slots[0].dimension = ResourceDimension::Tex2D;
  SCInst* const variant = AddReading(Sample, 1);
  variant->Image().resource = 0;
  variant->Image().isVariant = true;
  EXPECT_EQ(variant->GetSrcChannelUsage(1), ChannelSet::Of(kX, kY, kW));
}

TEST_F(ChannelUsage, TheResourceOperandIsReadInXOrAsAPair) {
  SCInst* const inst = AddReading(SampleDIndexed, InfoOf(SampleDIndexed).numSrcs);
  // The place of the resource operand differs between opcodes, so it is asked of the instruction
  // and not written down here.
  const u32 resource = u32(inst->GetResourceSrcIndex());
  EXPECT_EQ(inst->GetSrcChannelUsage(resource), kChannelsX);
  // With this flag the operand is read in x and y instead of x alone.
  inst->Set(InstFlag::DescriptorInOperand);
  EXPECT_EQ(inst->GetSrcChannelUsage(resource), kChannelsXY);

  SCInst* const buffer = AddReading(StructuredLoadIndexed, InfoOf(StructuredLoadIndexed).numSrcs);
  const u32 bufferResource = u32(buffer->GetResourceSrcIndex());
  EXPECT_EQ(buffer->GetSrcChannelUsage(bufferResource), kChannelsX);
  buffer->Set(InstFlag::DescriptorInOperand);
  EXPECT_EQ(buffer->GetSrcChannelUsage(bufferResource), kChannelsXY);
  // The address of a structured load takes two channels of its own, apart from the descriptor
  // pair.
  EXPECT_EQ(buffer->GetSrcChannelUsage(1), kChannelsXY);

  SCInst* const info = AddReading(ResInfoIndexed, InfoOf(ResInfoIndexed).numSrcs);
  EXPECT_EQ(info->GetSrcChannelUsage(1), kChannelsX);
}

TEST_F(ChannelUsage, UavAddressesTakeTheChannelsOfTheirView) {
  struct Case {
    UavDescription view;
    bool usesStride;
    bool hasMipLevel;
    ChannelSet address;
  };
  using enum ResourceDimension;
  // The kind is looked at before the dimension: a raw view reads x even when it is declared as
  // Tex2D, and a structured one reads x and y even as Tex3D. Typed views follow their dimension. A
  // stride adds y to a raw address, and a sample or mip level is read from w.
  const Case cases[] = {
      {{.dimension = Tex2D, .kind = ResourceKind::Raw}, false, false, kChannelsX},
      {{.dimension = Tex2D, .kind = ResourceKind::Raw}, true, false, kChannelsXY},
      {{.dimension = Tex3D, .kind = ResourceKind::Structured}, false, false, kChannelsXY},
      {{.dimension = Tex2DMsaa, .kind = ResourceKind::Typed}, false, false, ChannelSet::Of(kX, kY, kW)},
      {{.dimension = Tex2DArray, .kind = ResourceKind::Typed}, false, false, kChannelsXYZ},
      {{.dimension = Tex2D, .kind = ResourceKind::Typed}, false, true, ChannelSet::Of(kX, kY, kW)},
  };
  for (const Case& c : cases) {
    // The list is emptied first so that the view of this case gets index 0, the one the load names
    // below.
    unit.uavs.clear();
    unit.uavs.push_back({c.view});
    SCInst* const load = AddReading(UavLoad, 2);
    load->Uav().resource = 0;
    load->Uav().usesStride = c.usesStride;
    load->Uav().hasMipLevel = c.hasMipLevel;
    EXPECT_EQ(load->GetSrcChannelUsage(2), c.address) << ToUnderlying(c.view.dimension);
    // Source 1 is not the address, so the view has no influence on it.
    EXPECT_EQ(load->GetSrcChannelUsage(1), kAllChannels);
  }
}

TEST_F(ChannelUsage, RegisterChannelsFollowTheSwizzle) {
  SCInst* const inst = Add(FAdd, {AddValue(), AddValue()});
  inst->mask = ChannelMask::Of(kX, kY);
  inst->SetSwizzle(1, Swizzle::Replicate(kZ));
  // The result channels x and y both select z, so the register is read in z alone.
  EXPECT_EQ(inst->GetSrcRegChannelsRead(1), kChannelsZ);
  inst->SetSwizzle(1, {kUnused, kW, kX, kY});
  // x selects nothing and y selects w. The selectors in the z and w places do not count, because
  // the mask leaves those channels out.
  EXPECT_EQ(inst->GetSrcRegChannelsRead(1), kChannelsW);
  EXPECT_EQ(inst->GetSrcRegChannelsRead(1, kChannelsX), kNone);

  inst->mask = ChannelMask::Of(kY);
  inst->SetSwizzle(2, Swizzle::Identity());
  inst->TrimSrcSwizzle(2);
  // Only the y place survives, as y is the one channel written.
  EXPECT_EQ(inst->GetSwizzle(2), Swizzle({kUnused, kY, kUnused, kUnused}));

  SCInst* const dot = Add(Dot3Legacy, {AddValue(), AddValue()});
  dot->mask = ChannelMask::Of(kX);
  dot->TrimSrcSwizzle(1);
  // Trimming goes by the channels the operation reads and not by the mask: one written channel of
  // a three-component dot product still needs x, y and z.
  EXPECT_EQ(dot->GetSwizzle(1), Swizzle({kX, kY, kZ, kUnused}));
}

TEST_F(ChannelUsage, UnwrittenChannelsReadNothing) {
  SCInst* const inst = Add(FAdd, {AddValue(), AddValue()});
  inst->mask.Set(kY, ChannelWrite::Unwritten);
  // A channel written as zero keeps its selector, unlike an unwritten one. Only the y place is
  // cleared below.
  inst->mask.Set(kZ, ChannelWrite::Zero);
  inst->ClearSwizzlesOfUnwrittenChannels();
  for (const u32 k : {1u, 2u}) EXPECT_EQ(inst->GetSwizzle(k), Swizzle({kX, kUnused, kZ, kW}));
}

TEST_F(ChannelUsage, ASourceIsComparedWithTheChannelsItsDefinitionWrites) {
  SCInst* const def = Add(Mov, {AddValue()});
  def->mask = ChannelMask::Of(kX, kY);
  SCInst* const inst = Add(FAdd, {def, def});
  // The places that select something name x or y, both written by def, and the unused place is
  // ignored. Source 2 selects z and w, neither of which def writes.
  inst->SetSwizzle(1, {kY, kX, kUnused, kY});
  inst->SetSwizzle(2, {kZ, kW, kZ, kUnused});
  EXPECT_TRUE(inst->SrcReadsOnlyDefinedChannels(1));
  EXPECT_FALSE(inst->SrcReadsNoDefinedChannel(1));
  EXPECT_FALSE(inst->SrcReadsOnlyDefinedChannels(2));
  EXPECT_TRUE(inst->SrcReadsNoDefinedChannel(2));

  // Against another definition, and only over the channels the operation reads.
  SCInst* const other = Add(Mov, {AddValue()});
  other->mask = ChannelMask::Of(kZ);
  // With x and z written, source 2 reads z through both places, and other writes z. The w selected
  // in its y place no longer counts. Source 1 reads y through its x place, which other does not
  // write.
  inst->mask = ChannelMask::Of(kX, kZ);
  EXPECT_TRUE(inst->SrcUsesOnlyDefinedChannels(2, other));
  EXPECT_FALSE(inst->SrcUsesOnlyDefinedChannels(1, other));
}

TEST_F(ChannelUsage, AWriteConflictsWhereTheOtherLeavesAChannel) {
  SCInst* const a = Add(Mov, {AddValue()});
  SCInst* const b = Add(Mov, {AddValue()});
  a->mask = ChannelMask::Of(kX, kY);
  b->mask = ChannelMask::Of(kX, kY, kZ);
  // The order matters: a writes nothing that b leaves out, but b writes z, which a leaves out.
  EXPECT_FALSE(a->WriteMasksConflict(b));
  EXPECT_TRUE(b->WriteMasksConflict(a));

  // A read of an indexed output conflicts where it writes too.
  SCInst* const output = AddValue();
  output->SetOperandReg(0, RegType::OutputIndexed, 0);
  SCInst* const read = Add(SecondaryResult, {output});
  read->mask = ChannelMask::Of(kZ);
  // For such a read the rule turns round, and shared channels conflict. The read covers z, which b
  // writes and a does not.
  EXPECT_FALSE(a->WriteMasksConflict(read));
  EXPECT_TRUE(b->WriteMasksConflict(read));
}

TEST_F(ChannelUsage, DuplicateChannelsAreMergedIntoTheFirst) {
  SCInst* const inst = Add(FAdd, {AddValue(), AddValue()});
  inst->mask = ChannelMask::Of(kX, kY, kZ);
  inst->SetSwizzle(1, {kX, kX, kY, kW});
  inst->SetSwizzle(2, {kZ, kZ, kW, kW});
  // x and y select the same channels in both sources, x in the first and z in the second, so y is
  // dropped and its selectors are cleared. z stays, since it selects y and w. The w selectors are
  // left alone because w was not in the mask.
  inst->RemoveDuplicateChannels();
  EXPECT_EQ(inst->mask, ChannelMask::Of(kX, kZ));
  EXPECT_EQ(inst->GetSwizzle(1), Swizzle({kX, kUnused, kY, kW}));
  EXPECT_EQ(inst->GetSwizzle(2), Swizzle({kZ, kUnused, kW, kW}));

  // Different channels of a literal agree where they hold the same bits.
  SCInst* const literal = Add(Literal);
  literal->Literal().defined = kAllChannels;
  // The components are 3, 3, 7 and 3. With the other source reading x everywhere, y and w repeat
  // the sum in x and only z differs.
  for (const u32 channel : kAllChannels) literal->Literal().components[channel] = IntLiteral(channel == kZ ? 7 : 3);
  SCInst* const sum = Add(IAdd, {literal, AddValue()});
  sum->SetSwizzle(2, Swizzle::Replicate(kX));
  sum->RemoveDuplicateChannels();
  EXPECT_EQ(sum->mask, ChannelMask::Of(kX, kZ));

  // Without sources every channel computes the first one's value.
  SCInst* const undefined = AddValue();
  undefined->mask = ChannelMask::Of(kY, kW);
  undefined->RemoveDuplicateChannels();
  // Of y and w the first written channel stays, which need not be x.
  EXPECT_EQ(undefined->mask, ChannelMask::Of(kY));
}

}  // namespace
}  // namespace qor::sc
