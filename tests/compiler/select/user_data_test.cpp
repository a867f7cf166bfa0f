// Where descriptors and hardware inputs are placed.
#include "compiler/select/hardware_inputs.h"
#include "compiler/select/user_data/layout.h"
#include "tests/compiler/select/selector_fixture.h"

namespace qor::sc {
namespace {

using enum UsageKind;

class UserData : public SelectorFixture {
 protected:
  UserData() { compiler.chip.userData = {u32(registers.size()), registers.data(), 0, 0, table.data()}; }

  void Use(UsageKind kind, u32 count, u32 dwords) {
    for (u32 number = 0; number < count; ++number) s.usage.GetEntry(kind, number).SetSize(dwords);
  }

  SCError LayOut(Flags<SCLayoutFlag> flags) {
    compiler.chip.layoutFlags = flags;
    return compiler->Try([&] { LayoutUserData(s); });
  }

  static i32 RegisterOf(const SCUsageRecord* record) { return record->inst ? record->inst->GetDstRegister() : -1; }

  std::array<SCUserRegEntry, 16> registers{};
  std::array<SCUserRegEntry, 16> table{};
  SCSelector& s = Start();
};

// A read at a known vector of a buffer needs that vector; one at an index known only when the shader runs needs all.
TEST_F(UserData, ConstantReadsNoteTheVectorsThatTheyRead) {
  const auto buffer = [&](i32 number) {
    SCInst* const symbol = Add(IrOp::SymbolDef);
    symbol->SetOperandReg(0, RegType::ConstBuffer, number);
    return symbol;
  };
  const auto read = [&](SCInst* from, SCInst* index) {
    SCInst* const load = Add(IrOp::LoadConstant, {from});
    if (index) load->SetSrcDef(2, index);
    return load;
  };
  SCInst* const known = buffer(3);
  for (const u32 vector : {5, 2}) read(known, nullptr)->SetSrcLiteral(2, IntLiteral(vector));
  read(buffer(4), AddValue());
  compiler.chip.integerAndBooleanBuffer = 7;
  read(buffer(SCTarget::kIntConstBuffer), AddValue());
  read(buffer(SCTarget::kImmConstBuffer), nullptr)->SetSrcLiteral(2, IntLiteral(1));
  compiler.chip.layoutFlags = {};  // The compiler lays the user data out.
  PrepareBlockForSelection(s, body);

  const SCUsageEntry& three = *s.usage.FindEntry(ConstantBuffer, 3);
  EXPECT_FALSE(three.isWhole);
  ASSERT_EQ(three.slots.size(), 2u);
  EXPECT_EQ(three.slots[0]->number, 2u);
  EXPECT_EQ(three.slots[1]->number, 5u);
  EXPECT_EQ(three.size, kBufferDescriptorDwords);
  const SCUsageEntry& four = *s.usage.FindEntry(ConstantBuffer, 4);
  EXPECT_TRUE(four.isWhole);
  EXPECT_TRUE(four.slots.empty());
  // The integer and immediate constants are the client's one buffer, which the shader reads as its descriptor.
  const SCUsageEntry& integers = *s.usage.FindEntry(ConstantBuffer, 7);
  EXPECT_FALSE(integers.isWhole);
  EXPECT_TRUE(integers.slots.empty());
  EXPECT_EQ(integers.size, kBufferDescriptorDwords);
  EXPECT_EQ(integers.alignment, 4u);
  // The entries lie in the order of their numbers.
  const SCUsageTable& buffers = *s.usage.Find(ConstantBuffer);
  EXPECT_EQ(buffers.EntryAt(0), &three);
  EXPECT_EQ(buffers.EntryAt(1), &four);
  EXPECT_EQ(buffers.EntryAt(2), &integers);
  EXPECT_EQ(buffers.EntryAt(3), nullptr);
  // Asking past the last entry adds nothing, so that a later entry still finds its place by its number.
  EXPECT_EQ(buffers.entries.size(), 3u);
  const SCUsageEntry& nine = s.usage.GetEntry(ConstantBuffer, 9);
  EXPECT_EQ(buffers.EntryAt(3), &nine);
}

// An append or a consume is a scalar load of its counter where the client lays out ranges of descriptors.
TEST_F(UserData, CountersAreScalarResourceLoadsUnderARangeLayout) {
  for (const bool hasRanges : {false, true}) {
    compiler.chip.layoutFlags = {};
    if (hasRanges) compiler.chip.layoutFlags = SCLayoutFlag::ClientRangeLayout;
    for (const IrOp op : {IrOp::GdsAppend, IrOp::GdsConsume, IrOp::GdsOrderedCount, IrOp::LdsAppend}) {
      const bool isCounter = op == IrOp::GdsAppend || op == IrOp::GdsConsume;
      EXPECT_EQ(IsScalarResourceLoad(s, Add(op)), hasRanges && isCounter) << InfoOf(op).name;
    }
  }
}

// The declaration of the global share asks for its memory's range, whatever reads it; its counters' range is asked
// for by the counters alone.
TEST_F(UserData, TheGlobalShareDeclarationAsksForItsMemorysRange) {
  compiler.chip.layoutFlags = {};
  SCInst* const share = Add(IrOp::SymbolDef);
  share->SetOperandReg(0, RegType::Gds, 0);
  PrepareBlockForSelection(s, body);
  ASSERT_NE(s.usage.Find(UsageKind::GdsMemoryRange), nullptr);
  EXPECT_EQ(s.usage.Find(UsageKind::GdsMemoryRange)->size, 1u);
  EXPECT_EQ(s.usage.Find(UsageKind::GdsCounterRange), nullptr);
}

// The constants of counted loops are read by the vector where their index is known. Outside such a loop a constant
// notes only its buffer, whose size the layout gives; inside one, an unknown constant needs the whole buffer, and a
// known one then its three dwords.
TEST_F(UserData, LoopConstantsNoteTheirVectorsInCountedLoops) {
  compiler.chip.layoutFlags = {};
  compiler.chip.loopConstantsBuffer = 6;
  Add(IrOp::LoopControl, {AddValue()});
  PrepareBlockForSelection(s, body);
  const SCUsageEntry& buffer = *s.usage.FindEntry(ConstantBuffer, 6);
  EXPECT_FALSE(buffer.isWhole);
  EXPECT_TRUE(buffer.slots.empty());
  EXPECT_EQ(buffer.size, 0u);

  body->inCountedLoop = true;
  SCInst* const known = Add(IrOp::LoopControl);
  known->SetSrcLiteral(1, {IntLiteral(8), IntLiteral(0), IntLiteral(1), IntLiteral(0)});
  PrepareBlockForSelection(s, body);
  EXPECT_TRUE(buffer.isWhole);
  const u32 first = 4 * u32(known->GetSrcDef(1)->Dst().regNum);
  ASSERT_EQ(buffer.slots.size(), 3u);
  for (u32 c = 0; c < 3; ++c) EXPECT_EQ(buffer.slots[c]->number, first + c);
  EXPECT_EQ(buffer.size, kBufferDescriptorDwords);
}

// A loop constant read through a register that nothing defines is one whose value is not known.
TEST_F(UserData, ALoopConstantWithoutADefinitionIsNotKnown) {
  compiler.chip.layoutFlags = {};
  compiler.chip.loopConstantsBuffer = 6;
  SCInst* const control = Add(IrOp::LoopControl);
  control->SetOperandReg(1, RegType::IntConst, 3);
  ASSERT_EQ(control->GetSrcDef(1), nullptr);
  PrepareBlockForSelection(s, body);
  const SCUsageEntry& buffer = *s.usage.FindEntry(ConstantBuffer, 6);
  EXPECT_FALSE(buffer.isWhole);
  EXPECT_EQ(buffer.size, 0u);

  body->inCountedLoop = true;
  PrepareBlockForSelection(s, body);
  EXPECT_TRUE(buffer.isWhole);
  EXPECT_TRUE(buffer.slots.empty());
  EXPECT_EQ(buffer.size, kBufferDescriptorDwords);
}

// The buffer of a constant that a loop outside a counted loop reads where it stands gets a descriptor's room.
TEST_F(UserData, ALoopConstantReadWhereItStandsGetsItsBuffersDescriptor) {
  compiler.chip.layoutFlags = {};
  compiler.chip.loopConstantsBuffer = 6;
  Add(IrOp::LoopControl, {AddValue()});
  PrepareBlockForSelection(s, body);
  ASSERT_EQ(LayOut(SCLayoutFlag::DescriptorsInRegisters | SCLayoutFlag::TablesInRegisters), SCError::None);
  const SCUsageEntry& buffer = *s.usage.FindEntry(ConstantBuffer, 6);
  EXPECT_TRUE(buffer.placed);
  EXPECT_EQ(buffer.size, kBufferDescriptorDwords);
  EXPECT_EQ(buffer.alignment, 4u);
}

// The client learns which of its float constants are read: at a known index that one, also where the load writes the
// loop-indexed constants; at an index that names no register, as a swizzle of constants does, from the first on.
TEST_F(UserData, FloatConstantReadsAreMarkedForTheClient) {
  compiler.chip.layoutFlags = {};
  unit.flags.Set(UnitFlag::ReadsFloatConstants);
  SCInst* const buffer = Add(IrOp::SymbolDef);
  buffer->SetOperandReg(0, RegType::ConstBuffer, i32(s.target.GetFloatConstBuffer()));
  SCInst* const known = Add(IrOp::LoadConstant, {buffer});
  known->SetSrcLiteral(2, IntLiteral(3));
  known->SetOperandReg(0, RegType::ConstLoopIndexed, 0);
  SCInst* const unnamed = Add(IrOp::LoadConstant, {buffer});
  unnamed->SetSwizzle(2, Swizzle::Replicate(Swizzle::kZero));
  ASSERT_EQ(unnamed->GetSrcDef(2), nullptr);
  SCBlock* const blocks[] = {unit.Entry(), body};  // The literals are made in the entry.
  for (SCBlock* const block : blocks) PrepareBlockForSelection(s, block);
  EXPECT_TRUE(compiler->Result().usage.written.Has(3));
  EXPECT_TRUE(compiler->Result().usage.read.Has(0));
  EXPECT_TRUE(s.usage.FindEntry(ConstantBuffer, 0)->isWhole);  // The loop-indexed constants.
  EXPECT_TRUE(s.usage.FindEntry(ConstantBuffer, s.target.GetFloatConstBuffer())->isWhole);
}

// A literal index past the client's float constants names no register of theirs: the read is taken as one whose
// index is not known.
TEST_F(UserData, AFloatConstantPastTheRegistersIsReadAsNotKnown) {
  compiler.chip.layoutFlags = {};
  unit.flags.Set(UnitFlag::ReadsFloatConstants);
  SCInst* const buffer = Add(IrOp::SymbolDef);
  buffer->SetOperandReg(0, RegType::ConstBuffer, i32(s.target.GetFloatConstBuffer()));
  Add(IrOp::LoadConstant, {buffer})->SetSrcLiteral(2, IntLiteral(SCTarget::kMaxFloatConstants + 44));
  SCBlock* const blocks[] = {unit.Entry(), body};
  for (SCBlock* const block : blocks) PrepareBlockForSelection(s, block);
  EXPECT_TRUE(compiler->Result().usage.read.Has(0));
  EXPECT_FALSE(compiler->Result().usage.written.Has(SCTarget::kMaxFloatConstants + 44));
}

// A loop outside a counted loop names the buffer of its constants also when they are all literal: its entry takes a
// descriptor's room, aligned past the ring table.
TEST_F(UserData, ALoopOfLiteralConstantsStillNamesItsBuffer) {
  compiler.chip.layoutFlags = {};
  compiler.chip.loopConstantsBuffer = 6;
  Add(IrOp::LoopControl)->SetSrcLiteral(1, {IntLiteral(8), IntLiteral(0), IntLiteral(1), IntLiteral(0)});
  PrepareBlockForSelection(s, body);
  const SCUsageEntry* const buffer = s.usage.FindEntry(ConstantBuffer, 6);
  ASSERT_NE(buffer, nullptr);
  EXPECT_FALSE(buffer->isWhole);
  EXPECT_TRUE(buffer->slots.empty());
  ASSERT_EQ(LayOut(SCLayoutFlag::DescriptorsInRegisters | SCLayoutFlag::TablesInRegisters), SCError::None);
  EXPECT_TRUE(buffer->placed);
  EXPECT_EQ(buffer->size, kBufferDescriptorDwords);
  EXPECT_EQ(buffer->alignment, 4u);
  EXPECT_EQ(s.builder.userRegisterCount, 4u + kBufferDescriptorDwords);
}

// The driver's tables of resources and samplers are read as constant buffers: a known index needs that descriptor, one
// past the first table the extended table, and one known only when the shader runs the whole table.
TEST_F(UserData, ReadsOfTheDriversTablesNoteTheirDescriptors) {
  compiler.chip.resourceTable.entryCount = 16;
  unit.resourceSlots[2].dimension = ResourceDimension::Buffer;
  const auto read = [&](u32 table, std::optional<u32> index) {
    SCInst* const symbol = Add(IrOp::SymbolDef);
    symbol->SetOperandReg(0, RegType::ConstBuffer, i32(table));
    SCInst* const load = Add(IrOp::LoadConstant, {symbol});
    if (index) {
      load->SetSrcLiteral(2, IntLiteral(*index));
    } else {
      load->SetSrcDef(2, AddValue());
    }
  };
  read(SCTarget::kResourceTableBuffer, 1);
  read(SCTarget::kResourceTableBuffer, 2);
  read(SCTarget::kResourceTableBuffer, 20);
  read(SCTarget::kSamplerTableBuffer, 5);
  read(SCTarget::kSamplerTableBuffer, std::nullopt);
  SCInst* const loopIndexed = Add(IrOp::Mov, {AddValue()});
  loopIndexed->SetOperandReg(0, RegType::ConstLoopIndexed, 0);
  SCInst* const boolean = Add(IrOp::Mov);
  boolean->SetSrcLiteral(1, ReferenceLiteral(kBoolConstantReference, 3));
  SCInst* const below = Add(IrOp::Mov);  // The index of a value of the user data is signed.
  below->SetSrcLiteral(1, ReferenceLiteral(kBoolConstantReference, 0xFFFF));
  compiler.chip.layoutFlags = {};
  SCBlock* const blocks[] = {unit.Entry(), body};  // The literals are made in the entry.
  for (SCBlock* const block : blocks) PrepareBlockForSelection(s, block);

  EXPECT_EQ(s.usage.FindEntry(Resource, 1)->size, kImageDescriptorDwords);
  EXPECT_EQ(s.usage.FindEntry(Resource, 2)->size, kBufferDescriptorDwords);
  EXPECT_EQ(s.usage.FindEntry(Resource, 20), nullptr);
  EXPECT_TRUE(s.usage.Find(ExtendedResource)->isForced);
  EXPECT_FALSE(s.usage.Find(Resource)->isForced);
  EXPECT_EQ(s.usage.FindEntry(Sampler, 5)->size, 4u);
  EXPECT_TRUE(s.usage.Find(Sampler)->isForced);
  EXPECT_TRUE(s.usage.FindEntry(ConstantBuffer, 0)->isWhole);
  EXPECT_EQ(s.usage.FindEntry(BoolConstant, 3)->size, 1u);
  EXPECT_EQ(s.usage.FindEntry(BoolConstant, u32(-1))->size, 1u);
  EXPECT_EQ(s.usage.FindEntry(BoolConstant, 0xFFFF), nullptr);
}

// A constant read through a loop index names its buffer by a reference; without one any buffer may be read.
TEST_F(UserData, IndexedConstantReadsNoteTheirBuffer) {
  compiler.chip.layoutFlags = {};
  const auto read = [&](LiteralComponent buffer) {
    SCInst* const reference = Add(IrOp::Mov);
    reference->SetSrcLiteral(1, buffer);
    SCInst* const load = Add(IrOp::LoadIndexedConstant, {AddValue()});
    load->SetSrcDef(load->GetNumFixedSrcs() + 1, reference);
  };
  read(ReferenceLiteral(kConstBufferReference, 6));
  SCBlock* const blocks[] = {unit.Entry(), body};
  for (SCBlock* const block : blocks) PrepareBlockForSelection(s, block);
  EXPECT_EQ(s.usage.FindEntry(ConstantBuffer, 6)->size, kBufferDescriptorDwords);
  EXPECT_FALSE(s.usage.Find(ConstantBuffer)->isForced);

  read(IntLiteral(6));
  for (SCBlock* const block : blocks) PrepareBlockForSelection(s, block);
  EXPECT_TRUE(s.usage.Find(ConstantBuffer)->isForced);
}

// A declared view needs its descriptor, an image's twice as long as a buffer's, unless its memory is the shader's own
// scratch; an access that picks its view when the shader runs needs the whole table.
TEST_F(UserData, ViewsNoteTheirDescriptors) {
  compiler.chip.layoutFlags = {};
  const UavDescription views[] = {
      {.dimension = ResourceDimension::Tex2D, .kind = ResourceKind::Typed},
      {.dimension = ResourceDimension::Buffer, .kind = ResourceKind::Raw},
      {.dimension = ResourceDimension::Buffer, .kind = ResourceKind::Raw, .storage = ResourceStorage::Scratch},
  };
  for (u32 number = 0; number < std::size(views); ++number) {
    static_cast<UavDescription&>(unit.uavs.At(number)) = views[number];
    Add(IrOp::SymbolDef)->SetOperandReg(0, RegType::Uav, i32(number));
  }
  unit.uavs.At(2).extent = 64;
  PrepareBlockForSelection(s, body);
  EXPECT_EQ(s.usage.FindEntry(Uav, 0)->size, kImageDescriptorDwords);
  EXPECT_EQ(s.usage.FindEntry(Uav, 1)->size, kBufferDescriptorDwords);
  EXPECT_EQ(s.usage.FindEntry(Uav, 2), nullptr);
  const SCScratchSegment& segment = s.builder.scratchSegments[unit.uavs[2].scratchSegment];
  EXPECT_EQ(segment.size * segment.count, 16u);
  EXPECT_FALSE(s.usage.Find(Uav)->isForced);

  SCInst* const indexed = Add(IrOp::UavStore, {AddValue(), AddValue()});
  indexed->Uav().isIndexed = true;
  PrepareBlockForSelection(s, body);
  EXPECT_TRUE(s.usage.Find(Uav)->isForced);
}

// Stores and atomics need a view that they can write, and a raw view is one: the byte-address buffers are written
// through it, by its own number or by one that the shader picks.
TEST_F(UserData, StoresAndAtomicsOnARawViewArePrepared) {
  compiler.chip.layoutFlags = {};
  static_cast<UavDescription&>(unit.uavs.At(0)) = {.dimension = ResourceDimension::Buffer, .kind = ResourceKind::Raw};
  for (const IrOp op : {IrOp::UavStore, IrOp::UavAtomic, IrOp::UavCompareExchange}) {
    Add(op, {AddValue(), AddValue()})->Uav().resource = 0;
    SCInst* const indexed = Add(op, {AddValue(), AddValue()});
    indexed->Uav().isIndexed = true;
    indexed->Uav().description = unit.uavs.At(0);
  }
  EXPECT_EQ(compiler->Try([&] { PrepareBlockForSelection(s, body); }), SCError::None);
  EXPECT_TRUE(s.usage.Find(Uav)->isForced);
}

// Asking past the last entry makes none: a gap among the entries would stop the search by number.
TEST_F(UserData, AskingForAnEntryPastTheLastMakesNone) {
  SCUsageTable& buffers = s.usage.Get(ConstantBuffer);
  buffers.GetEntry(2);
  EXPECT_EQ(buffers.EntryAt(3), nullptr);
  EXPECT_EQ(buffers.entries.size(), 1u);
  buffers.GetEntry(7);
  buffers.GetEntry(5);
  ASSERT_EQ(buffers.entries.size(), 3u);
  EXPECT_EQ(buffers.EntryAt(1)->number, 5u);
  EXPECT_EQ(buffers.FindEntry(7), buffers.EntryAt(2));
}

// A descriptor that the program declares at a known slot needs that slot: the literal component that its index reads,
// whichever lane of the literal pool holds it.
TEST_F(UserData, ADeclaredDescriptorNeedsTheSlotThatItsIndexReads) {
  compiler.chip.layoutFlags = {};
  SCInst* const resourceTable = Add(IrOp::SymbolDef);
  resourceTable->SetOperandReg(0, RegType::ConstBuffer, i32(SCTarget::kResourceTableBuffer));
  const auto declare = [&](RegType type, u32 component) {
    SCInst* const decl = Add(IrOp::DescriptorDecl, {AddValue(), resourceTable});
    decl->SetDstReg(type, 0);
    decl->SetSwizzle(1, Swizzle::Identity());
    decl->SetSrcLiteralInt(1, 5, 6, 7, 8);
    decl->SetSwizzle(1, Swizzle::Replicate(decl->GetSwizzle(1)[component]));
    return decl;
  };
  SCInst* const view = declare(RegType::BufferDescriptor, kZ);
  SCInst* const uav = declare(RegType::BufferUavDescriptor, kW);
  const u32 fixedSrcs = view->numSrcs;
  PrepareBlockForSelection(s, body);

  ASSERT_EQ(view->numSrcs, fixedSrcs + 1);
  const SCInst* const load = view->GetSrcDef(view->numSrcs);
  ASSERT_TRUE(load->Is(IrOp::LoadConstant));
  EXPECT_EQ(load->GetSrcDef(1), resourceTable);
  EXPECT_EQ(load->Operand(1).regType, RegType::ConstBuffer);
  EXPECT_EQ(load->Operand(1).regNum, i32(SCTarget::kResourceTableBuffer));
  EXPECT_EQ(load->GetSrcLiteral(2, kChannelsX)->value, 7u);
  EXPECT_EQ(unit.resourceSlots[7].dimension, ResourceDimension::Buffer);

  EXPECT_EQ(uav->numSrcs, fixedSrcs);
  ASSERT_NE(s.usage.FindEntry(Uav, 8), nullptr);
  EXPECT_EQ(s.usage.FindEntry(Uav, 8)->size, kBufferDescriptorDwords);
  EXPECT_EQ(unit.uavs.At(8).dimension, ResourceDimension::Buffer);
  EXPECT_EQ(s.usage.FindEntry(Uav, 7), nullptr);
}

TEST_F(UserData, DescriptorsThatFitArePassedThemselves) {
  Use(ConstantBuffer, 2, 4);
  Use(DrawValue, 1, 1);
  ASSERT_EQ(LayOut(SCLayoutFlag::DescriptorsInRegisters | SCLayoutFlag::TablesInRegisters), SCError::None);
  EXPECT_EQ(RegisterOf(s.usage.Find(RingTable)), 0);
  EXPECT_EQ(RegisterOf(s.usage.FindEntry(DrawValue, 0)), 2);
  EXPECT_EQ(RegisterOf(s.usage.FindEntry(ConstantBuffer, 0)), 4);
  EXPECT_EQ(RegisterOf(s.usage.FindEntry(ConstantBuffer, 1)), 8);
  EXPECT_EQ(s.builder.userRegisterCount, 12u);
}

TEST_F(UserData, TheLargestKindIsPassedByAddress) {
  Use(Resource, 2, 8);
  Use(Sampler, 2, 4);
  ASSERT_EQ(LayOut(SCLayoutFlag::DescriptorsInRegisters | SCLayoutFlag::TablesInRegisters), SCError::None);
  EXPECT_EQ(s.usage.FindEntry(Resource, 1)->GetEntryId(), UserDataId::ResourceTable);
  EXPECT_EQ(RegisterOf(s.usage.Find(Resource)), 2);
  EXPECT_EQ(RegisterOf(s.usage.FindEntry(Sampler, 1)), 8);
}

// Of two kinds that take as many registers, the one that comes first goes by address.
TEST_F(UserData, ATieGoesToTheFirstKind) {
  Use(Resource, 1, 8);
  Use(Uav, 1, 8);
  ASSERT_EQ(LayOut(SCLayoutFlag::DescriptorsInRegisters | SCLayoutFlag::TablesInRegisters), SCError::None);
  EXPECT_EQ(s.usage.FindEntry(Resource, 0)->GetEntryId(), UserDataId::ResourceTable);
  EXPECT_EQ(s.usage.FindEntry(Uav, 0)->GetEntryId(), UserDataId::Uav);
  EXPECT_EQ(RegisterOf(s.usage.FindEntry(Uav, 0)), 4);
}

TEST_F(UserData, TheSpillTableTakesTheRest) {
  compiler.chip.userData.tableEntryCount = u32(table.size());
  compiler.chip.userData.tableBytes = 256;
  Use(Resource, 3, 8);
  ASSERT_EQ(LayOut(SCLayoutFlag::DescriptorsInRegisters | SCLayoutFlag::DescriptorsInSpillTable), SCError::None);
  EXPECT_EQ(RegisterOf(s.usage.FindEntry(Table, 1)), 2);
  EXPECT_EQ(RegisterOf(s.usage.FindEntry(Resource, 0)), 4);
  ASSERT_EQ(s.cfg.tableEntryCount, 2u);
  EXPECT_EQ(table[1], (SCUserRegEntry{SCUserDataType::Resource, 2, 0, 0, 8, 8, 1, 0}));
}

// A table of values with no entries is a value of its own.
TEST_F(UserData, AValueTableWithoutEntriesTakesARegister) {
  Use(Resource, 1, 8);
  s.usage.Get(DrawValue);
  ASSERT_EQ(LayOut(SCLayoutFlag::DescriptorsInRegisters), SCError::None);
  const SCUsageTable& values = *s.usage.Find(DrawValue);
  EXPECT_EQ(values.GetEntryId(), UserDataId::DrawValue);
  EXPECT_EQ(RegisterOf(s.usage.FindEntry(Resource, 0)), 4);
  ASSERT_EQ(RegisterOf(&values), 2);
  EXPECT_EQ(values.inst->GetDst()->size, 4);
  EXPECT_EQ(values.inst->Cast<SCMachineInstInitValue>().inputKind, ToUnderlying(UserDataId::DrawValue));
}

TEST_F(UserData, FailsWithoutRoom) {
  Use(Resource, 3, 8);
  EXPECT_EQ(LayOut(SCLayoutFlag::DescriptorsInRegisters), SCError::UserDataOverflow);
}

// Three dwords need no more than an even register: the first free one behind the ring table's address.
TEST_F(UserData, ARecordPacksAtTheStrictestAlignmentThatItMeets) {
  Use(DrawValue, 1, 3);
  ASSERT_EQ(LayOut(SCLayoutFlag::DescriptorsInRegisters), SCError::None);
  EXPECT_EQ(RegisterOf(s.usage.FindEntry(DrawValue, 0)), 2);
  EXPECT_EQ(s.builder.userRegisterCount, 5u);
}

// A count of user-data registers that the result holds already is kept where the layout needs fewer.
TEST_F(UserData, TheResultsCountOfRegistersIsRaisedNotLowered) {
  Use(DrawValue, 1, 3);
  for (const auto& [before, after] : {std::pair(0u, 5u), std::pair(9u, 9u)}) {
    s.builder.userRegisterCount = before;
    ASSERT_EQ(LayOut(SCLayoutFlag::DescriptorsInRegisters), SCError::None);
    EXPECT_EQ(s.builder.userRegisterCount, after) << before;
  }
}

// A table of tables goes to the spill table where the client lets tables spill, though the registers have room for
// its address; otherwise it keeps them.
class TablesOfTables : public UserData, public testing::WithParamInterface<bool> {};

TEST_P(TablesOfTables, GoToTheSpillTableWhereTablesMaySpill) {
  const bool tablesSpill = GetParam();
  compiler.chip.userData.tableEntryCount = u32(table.size());
  compiler.chip.userData.tableBytes = 256;
  Use(Resource, 1, 8);
  Use(DrawValue, 5, 3);
  Flags<SCLayoutFlag> flags = SCLayoutFlag::DescriptorsInRegisters | SCLayoutFlag::TablesInRegisters |
                              SCLayoutFlag::DescriptorsInSpillTable | SCLayoutFlag::TwoLevelResourceTable;
  if (tablesSpill) flags |= SCLayoutFlag::TablesInSpillTable;
  ASSERT_EQ(LayOut(flags), SCError::None);
  ASSERT_NE(s.usage.FindEntry(Table, 1), nullptr);
  const SCUsageTable& resources = *s.usage.Find(Resource);
  EXPECT_EQ(resources.GetEntryId(), UserDataId::TwoLevelResourceTable);
  EXPECT_TRUE(resources.placed);
  EXPECT_EQ(resources.IsInRegisters(), !tablesSpill);
  EXPECT_EQ(resources.inst != nullptr, !tablesSpill);
  const auto listed = std::span(table).first(s.cfg.tableEntryCount);
  const bool isListed = std::ranges::any_of(listed, [](const SCUserRegEntry& entry) {
    return entry.type == UserDataTypeOf(UserDataId::TwoLevelResourceTable);
  });
  EXPECT_EQ(isListed, tablesSpill);
}

INSTANTIATE_TEST_SUITE_P(UserData, TablesOfTables, testing::Bool());

// Three-dword values leave gaps at even registers: the one that finds none goes to the spill table beside the one that
// was never listed, where the compile would otherwise fail with room to spare.
TEST_F(UserData, ARecordThatFindsNoGapGoesToTheSpillTable) {
  compiler.chip.userData.tableEntryCount = u32(table.size());
  compiler.chip.userData.tableBytes = 256;
  Use(DrawValue, 5, 3);
  ASSERT_EQ(LayOut(SCLayoutFlag::DescriptorsInRegisters | SCLayoutFlag::TablesInRegisters |
                   SCLayoutFlag::DescriptorsInSpillTable),
            SCError::None);
  EXPECT_EQ(RegisterOf(s.usage.FindEntry(Table, 1)), 2);
  for (const auto& [number, first] : {std::pair(0u, 4), std::pair(1u, 8), std::pair(2u, 12)}) {
    EXPECT_EQ(RegisterOf(s.usage.FindEntry(DrawValue, number)), first) << number;
  }
  for (const auto& [number, offset] : {std::pair(3u, 0u), std::pair(4u, 3u)}) {
    const SCUsageEntry& value = *s.usage.FindEntry(DrawValue, number);
    EXPECT_EQ(std::tuple(value.placed, value.ownerTable, value.offset), std::tuple(true, 1u, offset)) << number;
  }
}

// The client bars tables from the registers, and the ring table that every stage has is one: its address goes through
// the spill table, although the registers would hold everything.
TEST_F(UserData, AFixedRecordThatTheClientBarsAsksForTheSpillTable) {
  compiler.chip.userData.tableEntryCount = u32(table.size());
  compiler.chip.userData.tableBytes = 256;
  Use(ConstantBuffer, 1, 4);
  ASSERT_EQ(LayOut(SCLayoutFlag::DescriptorsInRegisters | SCLayoutFlag::DescriptorsInSpillTable), SCError::None);
  ASSERT_NE(s.usage.FindEntry(Table, 1), nullptr);
  EXPECT_EQ(s.usage.FindEntry(Table, 1)->GetEntryId(), UserDataId::Table);
  EXPECT_EQ(RegisterOf(s.usage.FindEntry(ConstantBuffer, 0)), 4);
}

// Where the client allows no spill table, the room that it gives one must not keep the largest kind from being passed
// by address: the registers alone would not hold it.
TEST_F(UserData, RoomForASpillTableThatIsNotAllowedCountsForNothing) {
  compiler.chip.userData.tableEntryCount = u32(table.size());
  compiler.chip.userData.tableBytes = 256;
  Use(Resource, 2, 8);
  Use(Sampler, 2, 4);
  ASSERT_EQ(LayOut(SCLayoutFlag::DescriptorsInRegisters | SCLayoutFlag::TablesInRegisters), SCError::None);
  EXPECT_EQ(s.usage.Find(Resource)->GetEntryId(), UserDataId::ResourceTable);
  EXPECT_EQ(s.usage.FindEntry(Table, 1), nullptr);
}

// A vector of constants in registers is defined there only if it is a float constant; of any other the client is told.
class RegisterConstants : public UserData, public testing::WithParamInterface<bool> {};

TEST_P(RegisterConstants, AreDefinedOnlyForTheFloatConstants) {
  const bool isFloatConstant = GetParam();
  compiler.chip.userData.tableEntryCount = u32(table.size());
  SCUsageSlot& slot = s.usage.GetEntry(ConstantBuffer, 3).GetSlot(2);
  slot.entryId = UserDataId::Constants;
  slot.used = slot.placed = true;
  slot.offset = 12;
  slot.isUserConstant = isFloatConstant;
  ASSERT_EQ(LayOut(SCLayoutFlag::DescriptorsInRegisters | SCLayoutFlag::TablesInRegisters), SCError::None);
  if (isFloatConstant) {
    EXPECT_EQ(RegisterOf(&slot), 12);
    EXPECT_EQ(s.cfg.tableEntryCount, 0u);
    return;
  }
  EXPECT_EQ(slot.inst, nullptr);
  ASSERT_EQ(s.cfg.tableEntryCount, 1u);
  SCUserRegEntry expected{.type = SCUserDataType::Constants, .offset = 12, .size = 4};
  expected.SetConstants(3, 2);
  EXPECT_EQ(table[0], expected);
}

INSTANTIATE_TEST_SUITE_P(Slots, RegisterConstants, testing::Bool());

TEST_F(UserData, ARangeLayoutIsTakenAsItIsAndTheHardwareInputsFollow) {
  registers[0] = {SCUserDataType::Table, 1, 0, 0, 0, 2, 0, 0};
  registers[1] = {SCUserDataType::Constants, 0, 0, 0, 2, 3, 0, 7};
  table[0] = {SCUserDataType::Uav, 5, 7, 0, 16, 24, 1, 9};
  compiler.chip.userData = {2, registers.data(), 1, 0, table.data()};
  ASSERT_EQ(LayOut(SCLayoutFlag::ClientRangeLayout), SCError::None);

  EXPECT_EQ(s.usage.FindEntry(ConstantBuffer, 7)->inst->GetDst()->size, 12);
  const SCUsageEntry& range = *s.usage.FindEntry(Uav, 9);
  EXPECT_EQ(std::tuple(range.clientIndex, range.size, range.offset, range.ownerTable), std::tuple(5u, 8u, 16u, 1u));

  s.builder.AddScratchSegment(4, 4);
  EmitStageEntry(s);
  s.inputs.groupId = s.AtEntry().EmitTo(MachineReg::Sgpr(0, 8), MachineOp::SysInput);
  AssignInputRegisters(s);
  EXPECT_EQ(s.inputs.groupId->GetDstRegister(), 5);
  EXPECT_EQ(s.inputs.scratchOffset->GetDstRegister(), 7);
  EXPECT_EQ(s.builder.sgprCount, 8u);
}

// A client that places every record itself and gives no ring table has no scratch memory to offer: a shader that may
// spill still gets its scratch offset, but no descriptor that it could not load, and compiles.
TEST_F(UserData, MaySpillWithoutARingTableWhereTheClientGivesNone) {
  compiler->Options().Set(Option::RegisterSpilling, true);
  registers[0] = {SCUserDataType::Table, 1, 0, 0, 0, 2, 0, 0};
  compiler.chip.userData = {1, registers.data(), 0, 0, table.data()};
  ASSERT_EQ(LayOut(SCLayoutFlag::ClientRangeLayout), SCError::None);
  ASSERT_EQ(s.usage.Find(UsageKind::RingTable), nullptr);

  EXPECT_EQ(compiler->Try([&] { EmitStageEntry(s); }), SCError::None) << compiler->LastFailure();
  EXPECT_TRUE(s.inputs.scratchOffset);
  EXPECT_EQ(s.cfg.scratchOffsetInput, s.inputs.scratchOffset);
  EXPECT_EQ(s.cfg.scratchDescriptorInput, nullptr);
}

// Constants that the client places a vector at a time, in line in one table, become one buffer there where the client
// asks; a gap between them leaves them apart.
class TableConstants : public UserData, public testing::WithParamInterface<std::tuple<bool, u32>> {};

TEST_P(TableConstants, InLineBecomeOneBufferWhereTheClientAsks) {
  const auto [asks, secondOffset] = GetParam();
  compiler->Options().Set(Option::DynamicConstantBufferRanges, asks);
  registers[0] = {SCUserDataType::Table, 1, 0, 0, 0, 2, 0, 0};
  table[0] = {.type = SCUserDataType::Constants, .offset = 8, .size = 4, .ownerTable = 1};
  table[0].SetConstants(3, 0);
  table[1] = {.type = SCUserDataType::Constants, .offset = secondOffset, .size = 4, .ownerTable = 1};
  table[1].SetConstants(3, 1);
  compiler.chip.userData = {1, registers.data(), 2, 0, table.data()};
  ASSERT_EQ(LayOut(SCLayoutFlag::ClientLayout), SCError::None);

  const SCUsageEntry& buffer = *s.usage.FindEntry(ConstantBuffer, 3);
  ASSERT_EQ(buffer.slots.size(), 2u);
  EXPECT_EQ(buffer.slots[1]->offset, secondOffset);
  if (!asks || secondOffset != 12) {
    EXPECT_FALSE(buffer.placed);
    return;
  }
  EXPECT_TRUE(buffer.placed && buffer.IsUsed());
  EXPECT_EQ(buffer.GetEntryId(), UserDataId::Constants);
  EXPECT_EQ(std::tuple(buffer.offset, buffer.size, buffer.ownerTable), std::tuple(8u, 8u, 1u));
}

INSTANTIATE_TEST_SUITE_P(Layouts, TableConstants, testing::Combine(testing::Bool(), testing::Values(12u, 16u)));

// The stages that read their rings' descriptors find them in the ring table, whether or not they may use scratch
// memory; a compute shader that may not use it has no ring table.
class RingStages : public SelectorFixture, public testing::WithParamInterface<SCStage> {
 protected:
  RingStages() : SelectorFixture(GetParam()) {
    compiler.chip.userData = {u32(registers.size()), registers.data(), 0, 0, nullptr};
  }

  std::array<SCUserRegEntry, 4> registers{};
};

TEST_P(RingStages, HaveTheRingTable) {
  compiler->Options().Set(Option::RegisterSpilling, false);
  SCSelector& s = Start();
  compiler.chip.layoutFlags = SCLayoutFlag::TablesInRegisters;
  ASSERT_EQ(compiler->Try([&] { LayoutUserData(s); }), SCError::None);
  const SCUsageTable* const rings = s.usage.Find(UsageKind::RingTable);
  if (GetParam() == SCStage::Compute) {
    EXPECT_EQ(rings, nullptr);
    return;
  }
  ASSERT_NE(rings, nullptr);
  EXPECT_TRUE(rings->placed);
  EXPECT_EQ(rings->GetEntryId(), UserDataId::RingTable);
}

INSTANTIATE_TEST_SUITE_P(Stages, RingStages,
                         testing::Values(SCStage::Geometry, SCStage::Hull, SCStage::Domain, SCStage::Compute));

// The hardware loads its inputs behind the user data in a fixed order, and leaves room for those it always loads.
class StageInputs : public SelectorFixture {
 protected:
  explicit StageInputs(SCStage stage = SCStage::Vertex) : SelectorFixture(stage) {}

  SCSelector& Enter(SCHardwareStage stage) {
    compiler.chip.hardwareStage = stage;
    SCSelector& s = Start();
    s.userDataSgprCount = 2;
    EmitStageEntry(s);
    return s;
  }
};

// The inputs of the export, vertex and pixel stages, and the scratch offset, come at the end of the entry block, behind
// what the entry code put there; those of the hull and geometry stages right behind the entry's leading inputs.
TEST_F(StageInputs, SomeFollowTheEntryCodeAndOthersTheLeadingInputs) {
  compiler.chip.flags.Set(SCChipFlag::StreamOutput);
  compiler.chip.streamOut.declarationCount = 1;
  compiler.chip.streamOut.declarations[0] = {.outputRegister = 0, .buffer = 1, .componentMask = 0xF};
  struct Case {
    SCHardwareStage stage;
    std::vector<SCMachineInst * SystemInputs::*> appended, leading;
  };
  using In = SystemInputs;
  const Case cases[] = {
      {SCHardwareStage::Export, {&In::exportRingOffset, &In::scratchOffset}, {}},
      {SCHardwareStage::Vertex, {&In::packed, &In::streamOutIndex, &In::scratchOffset}, {}},
      {SCHardwareStage::Pixel, {&In::primitiveMask, &In::scratchOffset}, {}},
      {SCHardwareStage::Geometry, {&In::scratchOffset}, {&In::geometryRingOffset, &In::geometryWaveId}},
      {SCHardwareStage::Hull, {&In::scratchOffset}, {&In::tessFactorOffset}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "hardware stage " << u32(c.stage));
    compiler.chip.hardwareStage = c.stage;
    SCSelector& s = Start();
    SCMachineInst* const entryCode = MachineBuilder::AtEnd(s.cfg.MainEntry()).Emit(MachineOp::SMovB32, 5);
    EmitStageEntry(s);
    const auto comesAfterEntryCode = [&](const SCMachineInst* input) {
      for (const SCMachineInst* mi = entryCode->Next(); mi; mi = mi->Next()) {
        if (mi == input) return true;
      }
      return false;
    };
    for (const auto input : c.appended) {
      ASSERT_TRUE(s.inputs.*input);
      EXPECT_TRUE(comesAfterEntryCode(s.inputs.*input));
    }
    for (const auto input : c.leading) {
      ASSERT_TRUE(s.inputs.*input);
      EXPECT_EQ((s.inputs.*input)->Block(), s.cfg.MainEntry());
      EXPECT_FALSE(comesAfterEntryCode(s.inputs.*input));
    }
    EXPECT_EQ(s.inputs.streamOutOffsets[1] != nullptr, c.stage == SCHardwareStage::Vertex);
    if (s.inputs.streamOutOffsets[1]) {
      EXPECT_TRUE(comesAfterEntryCode(s.inputs.streamOutOffsets[1]));
    }
  }
}

// The pixel stage's input is copied to M0 for the interpolations, a copy that stands for no line of the source; where a
// barycentric pair is enabled both at the centre and at the centroid, its top bit, set where every pixel of the wave
// is fully covered, becomes a mask of all ones or zero.
TEST_F(StageInputs, ThePixelInputGoesToM0AndGivesTheCoverageMask) {
  for (const bool hasCentroid : {false, true}) {
    compiler.chip.hardwareStage = SCHardwareStage::Pixel;
    SCSelector& s = Start();
    s.builder.pixel.Enable(PixelInputSlot::LinearCenter);
    if (hasCentroid) s.builder.pixel.Enable(PixelInputSlot::LinearCentroid);
    EmitStageEntry(s);
    const SCMachineInst* const copy = s.shared.pixelM0;
    ASSERT_TRUE(copy && copy->Is(MachineOp::SMovB32));
    EXPECT_EQ(copy->GetDstKind(), OperandKind::VirtualM0);
    EXPECT_EQ(copy->GetSrcDef(0), s.inputs.primitiveMask);
    EXPECT_TRUE(copy->flags.Has(MachineInstFlag::Flag4));
    EXPECT_EQ(copy->origin.line, MachineOrigin::kGeneratedLine);
    EXPECT_EQ(copy->origin.column, 0);
    ASSERT_EQ(s.shared.centroidMask != nullptr, hasCentroid);
    if (!hasCentroid) continue;
    const SCMachineInst* const shift = s.shared.centroidMask->def;
    ASSERT_TRUE(shift->Is(MachineOp::SAshrI64));
    EXPECT_EQ(shift->GetSrc(1)->Imm32(), 63u);
    const SCMachineInst* const pair = shift->GetSrcDef(0);
    ASSERT_TRUE(pair->Is(MachineOp::Merge));
    EXPECT_EQ(pair->GetSrc(0)->Imm32(), 0u);
    EXPECT_EQ(pair->GetSrcDef(1), s.inputs.primitiveMask);
    EXPECT_EQ(pair->GetDst()->size, 8);
  }
}

TEST_F(StageInputs, AnAlwaysLoadedInputThatIsNotReadKeepsItsRegister) {
  SCSelector& s = Enter(SCHardwareStage::Geometry);
  s.inputs.geometryRingOffset = nullptr;
  AssignInputRegisters(s);
  EXPECT_EQ(s.inputs.geometryWaveId->GetDstRegister(), 3);
}

// The scratch offset is an input only where scratch memory may be used; the descriptor only where spilling may want it,
// and then every request gets the same load.
TEST_F(StageInputs, ScratchInputsExistOnlyWhereScratchMayBeUsed) {
  struct Case {
    bool spilling;
    std::optional<u32> segment;  // In dwords of each lane.
    bool hasOffset;
    bool hasDescriptor;
  };
  const Case cases[] = {{false, std::nullopt, false, false},
                        {false, 0, false, false},
                        {false, 8, true, false},
                        {true, std::nullopt, true, true}};
  std::array<SCUserRegEntry, 8> registers{};
  compiler.chip.userData = {u32(registers.size()), registers.data(), 0, 0, nullptr};
  for (const Case& c : cases) {
    compiler->Options().Set(Option::RegisterSpilling, c.spilling);
    compiler.chip.layoutFlags = SCLayoutFlag::DescriptorsInRegisters | SCLayoutFlag::TablesInRegisters;
    compiler.chip.hardwareStage = SCHardwareStage::Vertex;
    SCSelector& s = Start();
    if (c.segment) s.builder.AddScratchSegment(*c.segment, kNumChannels);
    LayoutUserData(s);
    EmitStageEntry(s);
    EXPECT_EQ(s.inputs.scratchOffset != nullptr, c.hasOffset);
    EXPECT_EQ(s.cfg.scratchOffsetInput, s.inputs.scratchOffset);
    EXPECT_EQ(s.cfg.scratchDescriptorInput != nullptr, c.hasDescriptor);
    if (c.hasDescriptor) {
      EXPECT_EQ(s.GetScratchDescriptor(), s.cfg.scratchDescriptorInput);
    }
  }
}

// A vertex shader that fetches its inputs calls the fetch shader, which reads its address and the vertex buffers'; one
// whose outputs may be streamed out reads the table of stream-out buffers. The graph keeps the two registers that the
// fetch shader reads as its inputs, where nothing in the shader reads them.
TEST_F(StageInputs, VertexInputsAndOutputsNoteTheirTables) {
  compiler.chip.flags.Set(SCChipFlag::StreamOutput);
  compiler.chip.layoutFlags = {};
  SCSelector& s = Start();
  Add(IrOp::RegisterInput);
  Add(IrOp::Export, {AddValue()})->SetOperandReg(0, RegType::Position, 0);
  PrepareBlockForSelection(s, body);

  EXPECT_TRUE(s.builder.vertex.callsFetchShader);
  for (const UsageKind kind : {FetchShader, VertexBuffer}) EXPECT_EQ(s.usage.Find(kind)->size, kAddressDwords);
  EXPECT_TRUE(s.usage.Find(StreamOut)->isForced);

  std::array<SCUserRegEntry, 8> registers{};
  compiler.chip.userData = {u32(registers.size()), registers.data(), 0, 0, nullptr};
  compiler.chip.layoutFlags = SCLayoutFlag::TablesInRegisters;
  ASSERT_EQ(compiler->Try([&] { LayoutUserData(s); }), SCError::None);
  for (const UsageKind kind : {FetchShader, VertexBuffer}) {
    const SCMachineInst* const input = s.usage.Find(kind)->inst;
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(input->IsKept() && s.cfg.HoldsOperand(input));
  }
  EXPECT_FALSE(s.cfg.HoldsOperand(s.usage.Find(StreamOut)->inst));
}

TEST_F(StageInputs, StreamOutOffsetsFollowTheIndexInBufferOrder) {
  compiler.chip.flags.Set(SCChipFlag::StreamOutput);
  SCStreamOutInfo& streamOut = compiler.chip.streamOut;
  streamOut.declarationCount = 3;
  streamOut.declarations[0] = {.outputRegister = 0, .buffer = 2, .componentMask = 0xF};
  streamOut.declarations[1] = {.outputRegister = 1, .buffer = 0, .componentMask = 0xF};
  streamOut.declarations[2] = {.outputRegister = 2, .bufferOffset = 4, .buffer = 2, .componentMask = 0xF};
  SCSelector& s = Enter(SCHardwareStage::Vertex);
  AssignInputRegisters(s);
  EXPECT_EQ(s.inputs.packed->GetDstRegister(), 2);
  EXPECT_EQ(s.inputs.streamOutIndex->GetDstRegister(), 3);
  EXPECT_EQ(s.inputs.streamOutOffsets[0]->GetDstRegister(), 4);
  EXPECT_EQ(s.inputs.streamOutOffsets[1], nullptr);
  EXPECT_EQ(s.inputs.streamOutOffsets[2]->GetDstRegister(), 5);
  EXPECT_EQ(s.builder.vertex.streamOutBuffers[0], 0b101u);
  ASSERT_TRUE(s.inputs.scratchOffset);  // Spilling may want it, and it always comes last.
  EXPECT_EQ(s.inputs.scratchOffset->GetDstRegister(), 6);
  EXPECT_EQ(s.builder.sgprCount, 7u);
}

// Each hardware stage's inputs in its order, behind two registers of user data. A domain shader whose patches are off
// the chip reads where they are, and the register behind that is always loaded, whichever the ring mode and whether the
// shader reads it or not: a register left out would move the ring offset onto the patch location, and one that is read
// but left unnumbered would read the user data in its place.
struct StageInputCase {
  SCStage stage;
  SCHardwareStage hardwareStage;
  Flags<SCChipFlag> flags;
  std::vector<std::pair<SCMachineInst * SystemInputs::*, i32>> expected;
  bool readsPatchLocation = false;
};

class StageInputOrder : public SelectorFixture, public testing::WithParamInterface<StageInputCase> {
 protected:
  StageInputOrder() : SelectorFixture(GetParam().stage) {}
};

TEST_P(StageInputOrder, FollowsTheHardwareStage) {
  compiler.chip.hardwareStage = GetParam().hardwareStage;
  compiler.chip.flags.Set(GetParam().flags);
  SCSelector& s = Start();
  s.userDataSgprCount = 2;
  EmitStageEntry(s);
  ASSERT_TRUE(s.inputs.scratchOffset);
  if (GetParam().readsPatchLocation) s.inputs.packed = s.NewSystemInput();
  AssignInputRegisters(s);
  for (const auto& [input, reg] : GetParam().expected) {
    ASSERT_TRUE(s.inputs.*input);
    EXPECT_EQ((s.inputs.*input)->GetDstRegister(), reg);
  }
}

using Inputs = SystemInputs;
INSTANTIATE_TEST_SUITE_P(
    Stages, StageInputOrder,
    testing::Values(
        StageInputCase{SCStage::Hull,
                       SCHardwareStage::Hull,
                       SCChipFlag::OffchipTessellation,
                       {{&Inputs::offchipOffset, 2}, {&Inputs::tessFactorOffset, 3}, {&Inputs::scratchOffset, 4}}},
        StageInputCase{SCStage::Domain,
                       SCHardwareStage::Export,
                       SCChipFlag::DynamicOffchipTessellation,
                       {{&Inputs::offchipOffset, 2}, {&Inputs::exportRingOffset, 4}, {&Inputs::scratchOffset, 5}}},
        StageInputCase{SCStage::Domain,
                       SCHardwareStage::Export,
                       SCChipFlag::DynamicOffchipTessellation,
                       {{&Inputs::offchipOffset, 2}, {&Inputs::packed, 3}, {&Inputs::exportRingOffset, 4}},
                       true},
        StageInputCase{SCStage::Domain,
                       SCHardwareStage::Export,
                       SCChipFlag::OffchipTessellation,
                       {{&Inputs::offchipOffset, 2}, {&Inputs::packed, 3}, {&Inputs::exportRingOffset, 4}},
                       true},
        StageInputCase{SCStage::Domain,
                       SCHardwareStage::Vertex,
                       SCChipFlag::OffchipTessellation,
                       {{&Inputs::offchipOffset, 3}, {&Inputs::scratchOffset, 4}}},
        StageInputCase{SCStage::Domain,
                       SCHardwareStage::Vertex,
                       SCChipFlag::OffchipTessellation,
                       {{&Inputs::packed, 2}, {&Inputs::offchipOffset, 3}, {&Inputs::scratchOffset, 4}},
                       true},
        StageInputCase{SCStage::Vertex,
                       SCHardwareStage::Export,
                       SCChipFlag::OffchipTessellation,
                       {{&Inputs::exportRingOffset, 2}, {&Inputs::scratchOffset, 3}}},
        StageInputCase{
            SCStage::Pixel, SCHardwareStage::Pixel, {}, {{&Inputs::primitiveMask, 2}, {&Inputs::scratchOffset, 3}}}));

}  // namespace
}  // namespace qor::sc
