// The selection routines, on the paths that no job takes.
#include "compiler/select/ops/routines.h"

#include <set>

#include "compiler/machine/ir/printer.h"
#include "compiler/machine/ir/verifier.h"
#include "compiler/select/block_selector.h"
#include "compiler/select/descriptor_loads.h"
#include "compiler/select/descriptor_sources.h"
#include "compiler/select/hardware_inputs.h"
#include "compiler/select/ops/memory/access.h"
#include "compiler/select/ops/memory/arrays.h"
#include "compiler/select/user_data/layout.h"
#include "tests/compiler/select/selector_fixture.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

class Routines : public SelectorFixture {
 protected:
  explicit Routines(SCStage stage = SCStage::Compute, u32 generation = 16) : SelectorFixture(stage, generation) {}
  ~Routines() override { EXPECT_EQ(VerifyMachineIr(s.cfg, MachineIrForm::Ssa), ""); }

  // Four channels in one tuple of VGPRs.
  SCInst* Vector() {
    SCInst* const inst = Add(IrOp::Mov);
    s.SetResultOperand(inst, s.AtEntry().EmitTo(MachineReg::NewVgpr(16), Op::Undefined)->GetDst());
    return inst;
  }

  // The memory of view `number`, declared at the entry.
  SCInst* ViewMemory(i32 number) {
    SCInst* const memory = Add(IrOp::Mov);
    memory->SetDstReg(RegType::Uav, number);
    s.SetResultOperand(memory, s.AtEntry().EmitTo(MachineReg::Of(OperandKind::UavToken), Op::InitOpnd)->GetDst());
    return memory;
  }

  SCInst* WithVectors(IrOp op, ChannelSet written = kAllChannels) {
    SCInst* const inst = Add(op);
    inst->mask = written;
    for (const u32 k : inst->FixedSrcs()) inst->SetSrcDef(k, Vector());
    return inst;
  }

  // The last instruction that it becomes.
  SCMachineInst* Select(SCInst* inst) {
    SelectInst(s, inst);
    return s.curBlock->GetLastInst();
  }

  // A raw load of one channel whose descriptor the declaration `decl` gives.
  SCInst* LoadThrough(SCInst* decl) {
    SCInst* const load = WithVectors(IrOp::RawLoadIndexed, kChannelsX);
    load->Buffer().resource = 0;
    load->Set(InstFlag::DescriptorFromDef);
    load->SetSrcDef(2, decl);
    return load;
  }

  // Selects a raw load of slot 3 through the declaration `decl` and checks that its descriptor is left to load later:
  // the number shifted by the 32-byte stride, the base the address of `table`, no descriptor loaded now.
  SCInst* SelectSlotThreeLeftToLoadLater(SCInst* decl, const SCMachineInst* table) {
    SCInst* const load = LoadThrough(decl);
    const SCMachineInst* const access = Select(load);
    const SCMachineInst* const offset = access->GetSrcDef(u32(access->GetResourceSrcIndex()));
    const bool shifted = offset && offset->Is(Op::SLshlB32);
    EXPECT_TRUE(shifted) << (offset ? offset->Info().name : "no definition");
    if (shifted) {
      EXPECT_EQ(Imm(offset, 0), 3u);
      EXPECT_EQ(Imm(offset, 1), 5u);
    }
    EXPECT_EQ(access->GetSrcDef(u32(access->GetResourceBaseSrcIndex())), table);
    EXPECT_TRUE(Find(Op::SLoadDwordx).empty()) << "the descriptor is loaded later";
    return load;
  }

  template <typename Record>
  Record& Place(Record& record, UserDataId id, u32 size, u32 offset, u32 ownerTable = 0) {
    record.entryId = id;
    record.used = record.placed = true;
    record.size = size;
    record.offset = offset;
    record.ownerTable = ownerTable;
    if (ownerTable == 0) record.inst = s.AtEntry().EmitTo(MachineReg::Sgpr(i32(offset), 4 * size), Op::InitOpnd);
    return record;
  }

  // A read of constant buffer `number` through its declaration, the declaration selected.
  SCInst* DeclareConstantBuffer(u32 number) {
    SCInst* const reference = Add(IrOp::Mov);
    reference->SetSrcLiteral(1, ReferenceLiteral(kConstBufferReference, number));
    SelectInst(s, reference->GetSrcDef(1));
    return reference;
  }

  // The instruction whose result the declaration of constant buffer `number` became, if any.
  const SCMachineInst* DeclaredDescriptor(u32 number) {
    const SCMachineOperand* const result = s.ResultOperand(DeclareConstantBuffer(number)->GetSrcDef(1));
    return result ? result->def : nullptr;
  }

  void UseScratch() {
    Place(s.usage.Get(UsageKind::RingTable), UserDataId::RingTable, 2, 0);
    s.inputs.scratchOffset = s.NewSystemInput();
  }

  void UseRanges() {
    compiler.chip.layoutFlags = SCLayoutFlag::ClientRangeLayout;
    Place(s.usage.GetEntry(UsageKind::Table, 1), UserDataId::Table, 2, 4);
  }

  // A descriptor chosen by an index, in a table of the shape that the client gives the kind's.
  SCMachineInst* LoadChosen(UsageKind kind, MachineSrc index, u32 firstSlot = 0) {
    return LoadResourceDescriptorDynamic(s, kind, index, firstSlot, 0, DescriptorTableShapeOf(compiler.chip, kind));
  }

  std::vector<SCMachineInst*> Find(Op op) const {
    std::vector<SCMachineInst*> found;
    for (SCMachineInst* const mi : s.curBlock->Insts()) {
      if (mi->Is(op)) found.push_back(mi);
    }
    return found;
  }

  static u32 Imm(const SCMachineInst* mi, u32 index) { return FindConstant(Src(mi, index)).value(); }
  SCMachineSrcSlot Channel(const SCInst* inst, u32 k, u32 channel) { return ReadSrc(s, inst, k, channel).slot; }

  SCSelector& s = Start();
};

TEST_F(Routines, EveryArithmeticAndDataShareOpcodeGivesSoundIr) {
  compiler.chip.layoutFlags = {};
  Place(s.usage.Get(UsageKind::GdsMemoryRange), UserDataId::GdsMemoryRange, 1, 0);
  Place(s.usage.Get(UsageKind::GdsCounterRange), UserDataId::GdsCounterRange, 1, 1);
  u32 selected = 0;
  for (u32 number = 0; number < kNumIrOps; ++number) {
    const IrOp op = IrOp(number);
    const SCOpcodeInfo& info = InfoOf(op);
    const bool isComputed = info.visit == OpVisit::Alu || (info.visit == OpVisit::Gds && op != IrOp::TessFactorWrite);
    const TargetOpInfo& target = TargetInfoOf(op);
    if (!info.name || !isComputed || target.machineOp == Op::None || info.Has(OpTrait::Interpolation) ||
        op == IrOp::InterpConstant || target.selectionClass == SelectionClass::Message) {
      continue;
    }
    SCInst* const inst =
        WithVectors(op, target.Is64Bit() || target.Has(TargetOpFlag::HasPackedForm) ? kChannelsXY : kChannelsX);
    if (info.Has(OpTrait::Lds)) inst->Memory().atomicOp = AtomicOp::Add;
    if (info.Has(OpTrait::Gds)) inst->Gds().atomicOp = AtomicOp::Add;
    if (inst->Is(IrOp::LdsAppend, IrOp::LdsConsume)) inst->SetSrcLiteral(1, IntLiteral(3));
    EXPECT_EQ(compiler->Try([&] { Select(inst); }), SCError::None) << info.name;
    EXPECT_NE(s.ResultOperand(inst), nullptr) << info.name;
    ++selected;
  }
  EXPECT_GT(selected, 400u);
}

// Among them what the structuring and the lowering leave none of: a jump out of a function or a switch that has no
// guard, and an evaluation of an input that was not lowered to its interpolation.
TEST_F(Routines, WhatHasNoInstructionFailsTheCompile) {
  for (const IrOp op : {IrOp::Dot3, IrOp::Dot4Legacy, IrOp::Op109, IrOp::FAdd50, IrOp::Return, IrOp::SwitchBreak,
                        IrOp::EvalCentroid, IrOp::EvalAtOffset}) {
    EXPECT_EQ(compiler->Try([&] { Select(WithVectors(op)); }), SCError::UnsupportedOpcode) << InfoOf(op).name;
  }
}

// An atomic of the local share carries the operation that it names, none included, which no encoding has.
TEST_F(Routines, ADataShareAtomicCarriesTheOperationThatItNames) {
  for (const AtomicOp operation : {AtomicOp::None, AtomicOp::Add, AtomicOp::Xor}) {
    SCInst* const atomic = WithVectors(IrOp::LdsAtomic402, kChannelsX);
    atomic->Memory().atomicOp = operation;
    const SCMachineInst* const mi = Select(atomic);
    ASSERT_TRUE(mi->Is(Op::DsAtomicU32)) << mi->Info().name;
    EXPECT_EQ(mi->Cast<SCMachineInstDs>().atomicOp, operation);
  }
}

// A 64-bit operation on a value of the middle IR records its register accesses under its own id.
TEST_F(Routines, AWideOperationKeepsItsRegisterAccesses) {
  SCInst* const sum = WithVectors(IrOp::DAdd, kChannelsXY);
  unit.inputAccesses.Insert(sum->Id(), SCRegisterAccess{.componentMask = 3});
  const SCMachineInst* const mi = Select(sum);
  ASSERT_TRUE(mi->Is(Op::VAddF64));
  EXPECT_EQ(s.builder.registerAccesses.AccessesOf(mi->Id()).size(), 1u);
}

// A private array in scratch memory: a per-lane index is scaled by the element's bytes, by the dword elements that
// share a dword, and a constant one counts the channels of an element within those dwords.
TEST_F(Routines, ScratchArrayAddressesFollowTheElementAndItsPacking) {
  constexpr u32 kUnset = ~0u;
  struct Case {
    const char* name;
    ChannelSet written;
    ArrayPacking packing;
    u32 constantIndex;  // kUnset: a per-lane index.
    Op addressOp;       // None: no address register.
    u32 scale;
    std::vector<u32> offsets;  // From the array's first byte.
  };
  const Case cases[] = {
      {"three dwords", kChannelsXYZ, ArrayPacking::Dword, kUnset, Op::VMulU32U24, 12, {0, 4, 8}},
      {"two dwords", kChannelsXY, ArrayPacking::Dword, kUnset, Op::VLshlB32, 3, {0, 4}},
      {"bytes, once", kAllChannels, ArrayPacking::Byte, kUnset, Op::VLshlB32, 2, {0}},
      {"halves of three dwords", kChannelsXYZ, ArrayPacking::Half, kUnset, Op::VMulU32U24, 6, {0, 4, 8}},
      {"halves, constant", kAllChannels, ArrayPacking::Half, 3, Op::None, 0, {24, 28, 28, 32}},
      {"bytes, constant", kAllChannels, ArrayPacking::Byte, 5, Op::None, 0, {20}},
      {"three dwords, constant", kChannelsXYZ, ArrayPacking::Dword, 2, Op::None, 0, {24, 28, 32}},
  };
  UseScratch();
  for (u32 number = 0; number < std::size(cases); ++number) {
    const Case& c = cases[number];
    unit.arrays.At(number) = {.size = 8, .writtenChannels = c.written, .isIndexed = true, .packing = c.packing};
    const u32 base = 4 * s.builder.scratchSegments[s.builder.AddScratchSegment(8, kNumChannels)].offset;
    SCInst* const store = Add(IrOp::StoreArray);
    store->SetOperandReg(0, RegType::Array, i32(number));
    store->mask = c.written;
    store->SetSrcDef(1, Vector());
    if (c.constantIndex == kUnset) {
      store->SetSrcDef(2, Vector());
    } else {
      store->SetSrcLiteral(2, IntLiteral(c.constantIndex));
    }
    const std::vector<SCMachineInst*> before = Find(Op::BufferStoreDword);
    Select(store);
    std::vector<SCMachineInst*> stores = Find(Op::BufferStoreDword);
    stores.erase(stores.begin(), stores.begin() + std::ptrdiff_t(before.size()));

    ASSERT_EQ(stores.size(), c.offsets.size()) << c.name;
    for (u32 i = 0; i < stores.size(); ++i) {
      const auto& access = stores[i]->Cast<SCMachineInstBuffer>();
      EXPECT_EQ(access.offset, base + c.offsets[i]) << c.name << " " << i;
      const SCMachineInst* const address = access.offen ? access.GetSrcDef(0) : nullptr;
      if (c.addressOp == Op::None) {
        EXPECT_EQ(address, nullptr) << c.name;
        continue;
      }
      ASSERT_NE(address, nullptr) << c.name;
      EXPECT_TRUE(address->Is(c.addressOp)) << c.name;
      EXPECT_EQ(Imm(address, 1), c.scale) << c.name;
    }
  }
}

// A fixed offset moves the array's first dword by its elements, counted in dwords whatever the array's own element
// size, and packed elements share their dwords.
TEST_F(Routines, AScratchArrayAccessAddsItsFixedOffsetInDwords) {
  struct Case {
    ChannelSet written;
    ArrayPacking packing;
    u32 offset;
    u32 bytes;
  };
  const Case cases[] = {
      {kChannelsX, ArrayPacking::Dword, 3, 12},   {kChannelsXY, ArrayPacking::Dword, 3, 12},
      {kAllChannels, ArrayPacking::Dword, 3, 12}, {kChannelsX, ArrayPacking::Byte, 9, 8},
      {kChannelsXY, ArrayPacking::Half, 5, 8},
  };
  UseScratch();
  for (u32 number = 0; number < std::size(cases); ++number) {
    const Case& c = cases[number];
    unit.arrays.At(number) = {.size = 8, .writtenChannels = c.written, .isIndexed = true, .packing = c.packing};
    const u32 base = 4 * s.builder.scratchSegments[s.builder.AddScratchSegment(8, kNumChannels)].offset;
    SCInst* const store = Add(IrOp::StoreArray);
    store->SetOperandReg(0, RegType::Array, i32(number));
    store->mask = kChannelsX;
    store->SetSrcDef(1, Vector());
    store->SetSrcDef(2, Vector());
    store->Memory().offsetType = RegType::LoadStoreOffset;
    store->Memory().offset = c.offset;
    const SCMachineInst* const last = Select(store);
    ASSERT_TRUE(last->Is(Op::BufferStoreDword)) << number;
    EXPECT_EQ(last->Cast<SCMachineInstBuffer>().offset, base + c.bytes) << number;
  }
}

// Past the reach of the immediate offset, each channel's offset joins the index in a multiply-add of its own; a
// constant index puts the whole byte offset in the address register.
TEST_F(Routines, AFarScratchArrayAddsItsOffsetToTheScaledIndex) {
  unit.arrays.At(0) = {.size = 1024, .writtenChannels = kAllChannels, .isIndexed = true};
  unit.arrays.At(1) = {.size = 8, .writtenChannels = kChannelsXYZ, .isIndexed = true};
  s.builder.AddScratchSegment(1024, kNumChannels);
  s.builder.AddScratchSegment(8, kNumChannels);
  UseScratch();
  constexpr u32 kBase = 4 * 1024 * kNumChannels;
  SCInst* const array = Add(IrOp::SymbolDef);
  array->SetOperandReg(0, RegType::Array, 1);
  for (const bool isConstant : {false, true}) {
    SCOPED_TRACE(isConstant);
    SCInst* const load = Add(IrOp::LoadArray);
    load->mask = kChannelsXY;
    load->SetSrcDef(1, array);
    if (isConstant) {
      load->SetSrcLiteral(2, IntLiteral(2));
    } else {
      load->SetSrcDef(2, Vector());
    }
    const size_t before = Find(Op::BufferLoadDword).size();
    Select(load);

    const std::vector<SCMachineInst*> loads = Find(Op::BufferLoadDword);
    ASSERT_EQ(loads.size() - before, 2u);
    for (u32 c = 0; c < 2; ++c) {
      const auto& access = loads[before + c]->Cast<SCMachineInstBuffer>();
      EXPECT_TRUE(access.offen);
      EXPECT_FALSE(access.idxen);
      EXPECT_EQ(access.offset, 0u);
      if (isConstant) {
        EXPECT_TRUE(access.IsSrcImmediate(0));
        EXPECT_EQ(FindConstant(Src(&access, 0)), kBase + 2 * 12 + 4 * c);
        continue;
      }
      const SCMachineInst* const address = access.GetSrcDef(0);
      ASSERT_TRUE(address->Is(Op::VMadU32U24)) << address->Info().name;
      EXPECT_EQ(Imm(address, 1), 12u);
      EXPECT_EQ(Imm(address, 2), kBase + 4 * c);
    }
  }
}

// Each channel of an element at a per-lane index has an address register of its own, and its offset in the access.
TEST_F(Routines, EachChannelOfAScratchElementHasItsOwnAddress) {
  unit.arrays.At(0) = {.size = 8, .writtenChannels = kAllChannels, .isIndexed = true};
  s.builder.AddScratchSegment(8, kNumChannels);
  UseScratch();
  SCInst* const store = Add(IrOp::StoreArray, {Vector(), Vector()});
  store->SetOperandReg(0, RegType::Array, 0);
  store->mask = kChannelsXYZ;
  Select(store);
  const std::vector<SCMachineInst*> stores = Find(Op::BufferStoreDword);
  ASSERT_EQ(stores.size(), 3u);
  std::set<const SCMachineInst*> addresses;
  for (u32 c = 0; c < 3; ++c) {
    const auto& access = stores[c]->Cast<SCMachineInstBuffer>();
    EXPECT_EQ(access.offset, 4 * c);
    const SCMachineInst* const address = access.GetSrcDef(0);
    ASSERT_TRUE(address->Is(Op::VLshlB32)) << address->Info().name;
    EXPECT_EQ(Imm(address, 1), 4u);
    addresses.insert(address);
  }
  EXPECT_EQ(addresses.size(), 3u);
}

// The address of an element scales the index by the stride in bytes, shifting where the stride is a power of two, and
// by the packed elements in a dword; a stride of 0 is the first element whatever the index. An offset past the reach
// of the access's own joins the scaled index.
TEST_F(Routines, AnArrayAddressScalesTheIndexByTheStride) {
  struct Case {
    u32 stride, byteOffset;
    ArrayPacking packing;
    Op op;
    std::vector<u32> immediates;  // After the index, or all sources of a move.
    u32 accessOffset;
  };
  const Case cases[] = {
      {0, 8, ArrayPacking::Dword, Op::VMovB32, {0}, 8},
      {16, 8, ArrayPacking::Dword, Op::VLshlB32, {4}, 8},
      {16, 0, ArrayPacking::Byte, Op::VLshlB32, {2}, 0},
      {16, 0, ArrayPacking::Half, Op::VLshlB32, {3}, 0},
      {12, 4, ArrayPacking::Dword, Op::VMulU32U24, {12}, 4},
      {12, 4, ArrayPacking::Half, Op::VMulU32U24, {6}, 4},
      {12, 8192, ArrayPacking::Dword, Op::VMadU32U24, {12, 8192}, 0},
      {16, 4096, ArrayPacking::Byte, Op::VMadU32U24, {4, 4096}, 0},
  };
  SCInst* const index = Vector();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stride << " " << c.byteOffset << " " << u32(c.packing));
    auto& access = s.Create(Op::BufferLoadDword)->Cast<SCMachineInstBuffer>();
    const SCMachineInst* const address =
        EmitArrayAddress(s, access, s.ResultOperand(index), c.stride, c.byteOffset, c.packing);
    ASSERT_TRUE(address->Is(c.op)) << address->Info().name;
    const u32 first = c.op == Op::VMovB32 ? 0 : 1;
    for (u32 i = 0; i < c.immediates.size(); ++i) EXPECT_EQ(Imm(address, first + i), c.immediates[i]);
    if (c.op != Op::VMovB32) {
      EXPECT_EQ(address->GetSrc(0), s.ResultOperand(index));
    }
    EXPECT_EQ(access.offset, c.accessOffset);
  }
}

// An array that no declaration lays out has no place in scratch: taking the first dword of scratch for it would read
// and write another array's element.
TEST_F(Routines, AnArrayWithoutALayoutFailsTheCompile) {
  unit.arrays.At(0) = {.size = 8, .writtenChannels = kChannelsX, .isIndexed = true};
  s.builder.AddScratchSegment(8, kNumChannels);
  UseScratch();
  SCInst* const array = Add(IrOp::SymbolDef);
  array->SetOperandReg(0, RegType::Array, i32(unit.arrays.size()));
  SCInst* const load = Add(IrOp::LoadArray, {array, Vector()});
  load->mask = kChannelsX;
  EXPECT_EQ(compiler->Try([&] { Select(load); }), SCError::UndeclaredArray);
  SCInst* const store = Add(IrOp::StoreArray, {Vector(), Vector()});
  store->SetOperandReg(0, RegType::Array, i32(unit.arrays.size()));
  store->mask = kChannelsX;
  EXPECT_EQ(compiler->Try([&] { Select(store); }), SCError::UndeclaredArray);
}

// An array declared by a type other than the tessellation ring's is read from scratch like any private array.
TEST_F(Routines, AnArrayOfAnyOtherTypeIsReadFromScratch) {
  unit.arrays.At(0) = {.size = 8, .writtenChannels = kChannelsXY, .isIndexed = true};
  s.builder.AddScratchSegment(8, kNumChannels);
  UseScratch();
  SCInst* const array = Add(IrOp::SymbolDef);
  array->SetOperandReg(0, RegType::Temp, 0);
  SCInst* const load = Add(IrOp::LoadArray, {array, Vector()});
  load->mask = kChannelsXY;
  Select(load);

  const std::vector<SCMachineInst*> loads = Find(Op::BufferLoadDword);
  ASSERT_EQ(loads.size(), 2u);
  EXPECT_EQ(loads[1]->Cast<SCMachineInstBuffer>().offset, loads[0]->Cast<SCMachineInstBuffer>().offset + 4);
}

TEST_F(Routines, OnlyNeighbouringHalvesArePacked) {
  compiler->Options().Set(Option::PackedMath);
  SCInst* const pair = WithVectors(IrOp::Shl16, kChannelsZW);
  const SCMachineInst* const shift = Select(pair);
  ASSERT_TRUE(shift->Is(Op::VPkLshlrevB16));
  EXPECT_EQ(shift->GetSrcSlot(1), Channel(pair, 2, kW));
  EXPECT_EQ(shift->GetSrcSlot(2), Channel(pair, 1, kZ));
  EXPECT_EQ(s.ResultOf(pair, kW), (SCMachineSrcSlot{shift->GetDst(), 2, 2}));

  Select(WithVectors(IrOp::HAdd, ChannelSet::Of(kX, kZ)));
  EXPECT_EQ(Find(Op::VAddF16).size(), 2u);
}

// Two floats converted to halves read the high half of a register in place of its shift down, and the low half in
// place of its mask.
TEST_F(Routines, APackedConversionReadsHalvesInPlace) {
  compiler->Options().Set(Option::PackedMath);
  SCMachineInst* const word = s.AtEntry().EmitTo(MachineReg::NewVgpr(4), Op::Undefined);
  SCInst* const halves = Add(IrOp::Mov);
  s.SetResultOperand(halves, s.AtEnd().Emit(Op::VLshrB32, word, 16)->GetDst(), kX, 4, 0);
  s.SetResultOperand(halves, s.AtEnd().Emit(Op::VAndB32, word, 0xFFFF)->GetDst(), kY, 4, 0);
  SCInst* const pair = Add(IrOp::FToHTowardZero, {halves});
  pair->mask = kChannelsXY;
  const SCMachineInst* const conversion = Select(pair);
  ASSERT_TRUE(conversion->Is(Op::VCvtPkrtzF16F32));
  EXPECT_EQ(conversion->GetSrcSlot(0), (SCMachineSrcSlot{word->GetDst(), 2, 2}));
  EXPECT_EQ(conversion->GetSrcSlot(1), (SCMachineSrcSlot{word->GetDst(), 2, 0}));

  // A shift of a half has no half of the word to read, and neither has the high half of a shift.
  SCInst* const others = Add(IrOp::Mov);
  const SCMachineInst* const ofHalf = s.AtEnd().Emit(Op::VLshrB32, SCMachineSrcSlot{word->GetDst(), 2, 0}, 16);
  const SCMachineInst* const shifted = s.AtEnd().Emit(Op::VLshrB32, word, 16);
  s.SetResultOperand(others, ofHalf->GetDst(), kX, 4, 0);
  s.SetResultOperand(others, shifted->GetDst(), kY, 2, 2);
  SCInst* const kept = Add(IrOp::FToHTowardZero, {others});
  kept->mask = kChannelsXY;
  const SCMachineInst* const unchanged = Select(kept);
  ASSERT_TRUE(unchanged->Is(Op::VCvtPkrtzF16F32));
  EXPECT_EQ(unchanged->GetSrcDef(0), ofHalf);
  EXPECT_EQ(unchanged->GetSrcDef(1), shifted);
}

// A copy of a 16-bit copy is one too, channel by channel: a channel beside it that copies a whole dword keeps it.
TEST_F(Routines, AMoveNarrowsOnlyTheChannelsThatCopyHalves) {
  SCMachineInst* const word = s.AtEntry().EmitTo(MachineReg::NewVgpr(4), Op::Undefined);
  SCMachineInst* const half = s.AtEnd().Emit(Op::VMovB16, word);
  SCInst* const parts = Add(IrOp::Mov);
  s.SetResultOperand(parts, half->GetDst(), kX, 4, 0);
  s.SetResultOperand(parts, word->GetDst(), kY, 4, 0);
  SCInst* const copy = Add(IrOp::Mov, {parts});
  copy->mask = kChannelsXY;
  Select(copy);
  EXPECT_TRUE(s.ResultOperand(copy, kX)->def->Is(Op::VMovB16));
  EXPECT_TRUE(s.ResultOperand(copy, kY)->def->Is(Op::VMovB32));
}

// Four bytes make one register of the destination's kind, whatever channels are written; an unwritten channel
// reads 0.
TEST_F(Routines, PackedBytesFillOneRegisterOfTheDestinationsKind) {
  for (const RegType type : {RegType::Temp, RegType::Kill}) {
    SCOPED_TRACE(InfoOf(type).name);
    SCInst* const sum = WithVectors(IrOp::IAdd8, ChannelSet::Of(kX, kZ));
    sum->SetOperandReg(0, type, 0);
    const SCMachineInst* const mi = Select(sum);
    ASSERT_TRUE(mi->Is(Op::VPkAddI8));
    const OperandKind kind = type == RegType::Temp ? OperandKind::VirtualVgpr : OperandKind::LiveMask;
    EXPECT_EQ((std::pair{mi->GetDstKind(), u32(mi->GetDst()->size)}), (std::pair{kind, GetTypeByteSize(kind)}));
    for (const u32 c : kAllChannels) EXPECT_EQ(s.ResultOf(sum, c), (SCMachineSrcSlot{mi->GetDst(), 1, u16(c)}));
    EXPECT_EQ(mi->GetSrcSlot(2), (SCMachineSrcSlot{Channel(sum, 1, kZ).operand, 1, Channel(sum, 1, kZ).offset}));
    EXPECT_TRUE(mi->IsSrcImmediate(1));
    EXPECT_EQ(Imm(mi, 5), 0u);
  }
}

TEST_F(Routines, AConstantConditionChoosesItsSource) {
  const std::tuple<IrOp, i32, u32> cases[] = {{IrOp::Select, 0, 2},     {IrOp::Select, 7, 3},
                                              {IrOp::ISelectGt, 0, 3},  {IrOp::ISelectGt, 1, 2},
                                              {IrOp::ISelectGe, -1, 3}, {IrOp::ISelectGe, 0, 2}};
  for (const auto& [op, condition, chosen] : cases) {
    SCInst* const inst = WithVectors(op, kChannelsX);
    inst->SetSrcLiteral(1, IntLiteral(u32(condition)));
    const SCMachineInst* const move = Select(inst);
    EXPECT_TRUE(move->Is(Op::VMovB32));
    EXPECT_EQ(move->GetSrcSlot(0), Channel(inst, chosen, kX));
  }
}

TEST_F(Routines, AConversionToHalfRoundsInEveryChannel) {
  Select(WithVectors(IrOp::FToHDown, kChannelsXY));
  for (const SCMachineInst* conversion : Find(Op::VCvtF16F32))
    EXPECT_EQ(conversion->AsValu()->roundMode, RoundMode::Down);
}

// A select of two sources by a compare of the first with 0, or 1.0 where a compare of two holds. Only the select acts
// on the value chosen.
TEST_F(Routines, CompareSelectsFollowTheirTable) {
  using enum SCCompareCond;
  const std::tuple<IrOp, SCCompareCond, bool> cases[] = {
      {IrOp::FSelectEq, Eq, true}, {IrOp::FSelectGe, Ge, true}, {IrOp::FSelectGt, Gt, true}, {IrOp::FSetEq, Eq, false},
      {IrOp::FSetGt, Gt, false},   {IrOp::FSetGe, Ge, false},   {IrOp::FSetNe, Ne, false}};
  for (const auto& [op, condition, choosesSrc] : cases) {
    SCInst* const inst = WithVectors(op, ChannelSet::Of(kX, kZ));
    inst->flags.Set(InstFlag::Clamp);
    Select(inst);
    const SCMachineInst* const select = s.ResultOperand(inst, kZ)->def;
    ASSERT_TRUE(select->Is(Op::VCndmaskB32)) << InfoOf(op).name;
    const SCMachineInst* const compare = select->GetSrcDef(0);
    ASSERT_TRUE(compare->Is(Op::VCmpF32));
    EXPECT_EQ(compare->GetCondition(), condition);
    EXPECT_EQ(compare->GetSrcSlot(0), Channel(inst, 1, kZ));
    EXPECT_TRUE(select->AsValu()->clamp && !compare->AsValu()->clamp);
    if (choosesSrc) {
      EXPECT_EQ(Imm(compare, 1), FloatBits(0.0f));
      EXPECT_EQ(select->GetSrcSlot(1), Channel(inst, 3, kZ));
      EXPECT_EQ(select->GetSrcSlot(2), Channel(inst, 2, kZ));
    } else {
      EXPECT_EQ(compare->GetSrcSlot(1), Channel(inst, 2, kZ));
      EXPECT_EQ(Imm(select, 1), FloatBits(0.0f));
      EXPECT_EQ(Imm(select, 2), FloatBits(1.0f));
    }
  }
}

// The cube coordinates read the direction as zwx; a carry is a value of 0 or 1.
TEST_F(Routines, CubeCoordinatesAndCarriesTakeTheirOwnSources) {
  static constexpr Op kCubeOps[] = {Op::VCubetcF32, Op::VCubescF32, Op::VCubemaF32, Op::VCubeidF32};
  SCInst* const cube = WithVectors(IrOp::Cube);
  Select(cube);
  for (const u32 c : kAllChannels) {
    const SCMachineInst* const mi = s.ResultOperand(cube, c)->def;
    ASSERT_TRUE(mi->Is(kCubeOps[c]));
    EXPECT_EQ(mi->GetSrcSlot(0), Channel(cube, 1, kZ));
    EXPECT_EQ(mi->GetSrcSlot(1), Channel(cube, 1, kW));
    EXPECT_EQ(mi->GetSrcSlot(2), Channel(cube, 1, kX));
  }

  SCInst* const carry = WithVectors(IrOp::AddCarry, kChannelsX);
  const SCMachineInst* const value = Select(carry);
  ASSERT_TRUE(value->Is(Op::VCndmaskB32));
  EXPECT_EQ(s.ResultOperand(carry), value->GetDst());
  EXPECT_EQ(Imm(value, 2), 1u);
  EXPECT_TRUE(value->GetSrcDef(0)->Is(Op::VAddCoU32));
}

// Every channel reads from the same lane, so the channels share the test of whether it is active, and the lanes that
// take the default value; with no such lanes and no test, nothing is chosen after the read.
TEST_F(Routines, ChannelsReceivedFromALaneShareItsTest) {
  SCInst* const checked = WithVectors(IrOp::ReceiveLane, kChannelsXY);
  checked->ReceiveLane().mode = 0;
  Select(checked);
  const std::vector<SCMachineInst*> receives = Find(Op::VReceivelaneB32);
  ASSERT_EQ(receives.size(), 2u);
  for (const u32 index : {1u, 3u}) EXPECT_EQ(receives[1]->GetSrcSlot(index), receives[0]->GetSrcSlot(index));
  EXPECT_EQ(Find(Op::LaneActive).size(), 1u);
  EXPECT_EQ(Find(Op::VCndmaskB32).size(), 2u);

  SCInst* const plain = WithVectors(IrOp::ReceiveLane, kChannelsX);
  plain->ReceiveLane().mode = 3;
  plain->SetSrcLiteral(4, IntLiteral(0));
  Select(plain);
  const SCMachineInst* const receive = Find(Op::VReceivelaneB32).back();
  EXPECT_EQ(Imm(receive, 2), 0u);
  // The receive keeps its mode as the middle IR gives it.
  EXPECT_EQ(receive->Cast<SCMachineInstVreceivelane>().mode, 3u);
  EXPECT_EQ(receives[0]->Cast<SCMachineInstVreceivelane>().mode, 0u);
  EXPECT_EQ(Find(Op::LaneActive).size(), 1u);
  EXPECT_EQ(Find(Op::VCndmaskB32).size(), 2u);
}

// The emit of a geometry shader tells by a lane mask which lanes have not reached their most vertices; a constant one
// is all lanes or none.
TEST_F(Routines, MessagesTakeTheirSources) {
  s.shared.messageM0 = EmitM0Copy(s.AtEntry(), 0);
  for (const u32 literal : {0u, 5u}) {
    SCInst* const mask = Add(IrOp::Mov);
    mask->mask = kChannelsX;
    mask->SetSrcLiteral(1, IntLiteral(literal));
    SCInst* const emit = WithVectors(IrOp::Emit, kChannelsX);
    emit->SetSrcDef(2, mask);
    emit->numSrcs = 2;
    const auto& message = Select(emit)->Cast<SCMachineInstSopp>();
    EXPECT_EQ(message.message, MessageKind::GsEmit);
    EXPECT_EQ(message.GetSrcDef(0), s.shared.messageM0);
    EXPECT_EQ(message.GetSrcSlot(1), Channel(emit, 1, kX));
    EXPECT_EQ(message.GetSrc(2)->value, literal != 0 ? UINT64_MAX : 0);
    EXPECT_TRUE(s.cfg.HoldsOperand(&message)) << "the graph keeps its messages by id";
  }
  // Of a literal whose channels differ, the one that the copy's first used position reads decides.
  for (const u32 first : {kX, kY}) {
    SCInst* const mask = Add(IrOp::Mov);
    mask->mask = kChannelsXY;
    mask->SetSrcLiteralInt(1, 0, 7, 0, 0);
    const Swizzle literal = mask->GetSwizzle(1);
    if (first == kY) mask->SetSwizzle(1, Swizzle(Swizzle::kUnused, literal[kY], literal[kZ], literal[kW]));
    SCInst* const emit = WithVectors(IrOp::Emit, kChannelsX);
    emit->SetSrcDef(2, mask);
    emit->numSrcs = 2;
    const SCMachineInst* const message = Select(emit);
    ASSERT_TRUE(message->IsSrcImmediate(2));
    EXPECT_EQ(message->GetSrc(2)->value, first == kY ? UINT64_MAX : 0);
  }
  // A register that nothing defines is read as any other source, and is no literal.
  {
    SCInst* const emit = WithVectors(IrOp::Emit, kChannelsX);
    emit->SetOperandReg(2, RegType::Temp, 41);
    emit->SetOperandDef(2, nullptr);
    emit->numSrcs = 2;
    ASSERT_EQ(emit->GetSrcDef(2), nullptr);
    const SCError error = compiler->Try([&] { Select(emit); });
    ASSERT_EQ(error, SCError::None);
    EXPECT_FALSE(Find(Op::SSendmsg).back()->IsSrcImmediate(2));
  }
  const auto& cut = Select(WithVectors(IrOp::Cut, kChannelsX))->Cast<SCMachineInstSopp>();
  EXPECT_EQ(cut.message, MessageKind::GsCut);
  EXPECT_EQ(cut.GetNumSrcSlots(), 2u);

  SCInst* const sleep = WithVectors(IrOp::Sleep, kChannelsX);
  EXPECT_EQ(Select(sleep)->GetSrcSlot(0), Channel(sleep, 1, kX));
  const SCMachineInst* const trap = Select(WithVectors(IrOp::Trap, kChannelsX));
  ASSERT_TRUE(trap->Is(Op::STrap));
  EXPECT_NE(trap->GetSrc(1), nullptr);
  EXPECT_EQ(Imm(Select(WithVectors(IrOp::Wakeup, kChannelsX)), 0), 0u);

  // A message of no machine instruction sends nothing.
  const SCMachineInst* const last = s.curBlock->GetLastInst();
  SelectMessageInst(s, WithVectors(IrOp::IfBool, kChannelsX));
  EXPECT_EQ(s.curBlock->GetLastInst(), last);
}

// A 64-bit shift takes its value from a pair of channels and its count from one.
TEST_F(Routines, AWideShiftCountsInOneChannel) {
  SCInst* const shift = WithVectors(IrOp::Shl64, kChannelsXY);
  const SCMachineInst* const mi = Select(shift);
  ASSERT_TRUE(mi->Is(Op::VLshlB64));
  EXPECT_EQ(mi->GetSrcSlot(0).size, 8u);
  EXPECT_EQ(mi->GetSrcSlot(1), Channel(shift, 2, kX));
}

// A counter of the local data share whose address is known keeps it in the offset field. Every access of the share
// reads the limit that one M0 copy on entry holds.
TEST_F(Routines, DataShareCountersAndAccessesShareTheLimitOfTheShare) {
  SCInst* const append = WithVectors(IrOp::LdsAppend, kChannelsX);
  append->SetSrcLiteral(1, IntLiteral(3));
  const auto& counter = Select(append)->Cast<SCMachineInstDs>();
  ASSERT_TRUE(counter.Is(Op::DsAppend));
  EXPECT_EQ(counter.offset0, 12u);
  EXPECT_EQ(counter.GetNumSrcSlots(), 1u) << "no address, only the limit";

  const SCMachineInst* const read = Select(WithVectors(IrOp::LdsRead, kChannelsX));
  ASSERT_TRUE(read->Is(Op::DsReadB32));
  const SCMachineInst* const limit = counter.GetSrcDef(counter.GetNumSrcSlots() - 1);
  EXPECT_EQ(read->GetSrcDef(read->GetNumSrcSlots() - 1), limit);
  EXPECT_EQ(limit->Block(), s.cfg.MainEntry());
  EXPECT_EQ(Imm(limit, 0), SCIsaGeneration::kM0InitValue);
}

// A read of the share that writes only its last channels gets registers for those alone: its channels are found
// by their rank there, never past the registers' end.
TEST_F(Routines, AShareReadOfItsLastChannelsIsReadInsideItsRegisters) {
  SCInst* const read = WithVectors(IrOp::LdsRead64, kChannelsZW);
  Select(read);
  SCMachineOperand* const registers = s.ResultOperand(read, kZ);
  ASSERT_NE(registers, nullptr);
  ASSERT_EQ(registers->size, 8u);
  EXPECT_EQ(LocateComponent(s, {read, kZ}), (SCMachineSrcSlot{registers, 4, 0}));
  EXPECT_EQ(LocateComponent(s, {read, kW}), (SCMachineSrcSlot{registers, 4, 4}));
}

// A literal counter is known whatever sign modifiers its source carries: they touch only bit 31, which the offset,
// four bytes to a counter, shifts out.
TEST_F(Routines, ALiteralCounterWithSignModifiersIsStillKnown) {
  compiler.chip.layoutFlags = {};
  Place(s.usage.Get(UsageKind::GdsCounterRange), UserDataId::GdsCounterRange, 1, 1);
  for (const IrOp op : {IrOp::LdsAppend, IrOp::LdsConsume, IrOp::GdsAppend, IrOp::GdsConsume}) {
    for (const auto& [neg, abs] : {std::pair{true, false}, {false, true}, {true, true}}) {
      SCOPED_TRACE(::testing::Message() << u32(op) << " neg " << neg << " abs " << abs);
      SCInst* const counter = WithVectors(op, kChannelsX);
      counter->SetSrcLiteral(1, IntLiteral(3));
      counter->Operand(1).neg = neg;
      counter->Operand(1).abs = abs;
      const auto& mi = Select(counter)->Cast<SCMachineInstDs>();
      ASSERT_TRUE(mi.Is(Op::DsAppend, Op::DsConsume)) << mi.Info().name;
      EXPECT_EQ(mi.offset0, 12u);
      EXPECT_EQ(mi.GetNumSrcSlots(), 1u) << "no address, only M0";
    }
  }
}

// The channel of a literal counter is the one that the first used position of the source selects.
TEST_F(Routines, ALiteralCounterIsTheChannelThatTheFirstUsedPositionSelects) {
  for (const IrOp op : {IrOp::LdsAppend, IrOp::LdsConsume}) {
    SCInst* const counter = WithVectors(op, kChannelsX);
    counter->SetSrcLiteral(1, {IntLiteral(7), IntLiteral(3), IntLiteral(9), IntLiteral(11)});
    const Swizzle pooled = counter->GetSwizzle(1);
    counter->SetSwizzle(1, Swizzle(Swizzle::kUnused, pooled[kZ], Swizzle::kUnused, pooled[kY]));
    SCMachineInst* const last = Select(counter);
    ASSERT_TRUE(last->Is(Op::DsAppend, Op::DsConsume)) << last->Info().name;
    const auto& mi = last->Cast<SCMachineInstDs>();
    EXPECT_EQ(mi.offset0, 36u);
    EXPECT_EQ(mi.GetNumSrcSlots(), 1u) << "no address, only M0";
  }
}

// A counter of the global share whose place is known is the offset field alone. One whose place varies is the address,
// and the range in M0 starts at it: its base moves up by the counter's bytes and its size down by as many.
TEST_F(Routines, AGlobalShareCounterIsTheAddressWhereItsPlaceVaries) {
  compiler.chip.layoutFlags = {};
  const SCMachineInst* const range =
      Place(s.usage.Get(UsageKind::GdsCounterRange), UserDataId::GdsCounterRange, 1, 1).inst;
  SCInst* const known = WithVectors(IrOp::GdsAppend, kChannelsX);
  known->SetSrcLiteral(1, IntLiteral(5));
  const auto& fixed = Select(known)->Cast<SCMachineInstDs>();
  ASSERT_TRUE(fixed.Is(Op::DsAppend) && fixed.gds);
  EXPECT_EQ(fixed.offset0, 20u);
  ASSERT_EQ(fixed.GetNumSrcSlots(), 1u) << "no address, only M0";
  EXPECT_EQ(fixed.GetSrcDef(0)->GetSrcDef(0), range);

  SCInst* const varying = WithVectors(IrOp::GdsConsume, kChannelsX);
  const auto& counted = Select(varying)->Cast<SCMachineInstDs>();
  ASSERT_TRUE(counted.Is(Op::DsConsume));
  EXPECT_EQ(counted.offset0, 0u);
  EXPECT_EQ(counted.GetSrcSlot(0), Channel(varying, 1, kX));
  const SCMachineInst* const start = counted.GetSrcDef(1)->GetSrcDef(0);
  ASSERT_TRUE(start->Is(Op::SSubU32)) << start->Info().name;
  EXPECT_EQ(start->GetSrcDef(0), range);
  const SCMachineInst* const moves = start->GetSrcDef(1);
  ASSERT_TRUE(moves->Is(Op::SOrB32));
  const SCMachineInst* const bytes = moves->GetSrcDef(0);
  ASSERT_TRUE(bytes->Is(Op::SLshlB32));
  EXPECT_EQ(Imm(bytes, 1), 2u);
  ASSERT_TRUE(bytes->GetSrcDef(0)->Is(Op::VReadfirstlaneB32));
  EXPECT_EQ(bytes->GetSrcDef(0)->GetSrcSlot(0), Channel(varying, 1, kX));
}

// Only a literal counter of the global share is the offset field; one that is a known value otherwise is at its
// address, as one whose place varies is. Of the local share, whose counters the hardware finds at the offset field
// alone, a known value is taken there too.
TEST_F(Routines, OnlyALiteralCounterOfTheGlobalShareIsTheOffsetField) {
  compiler.chip.layoutFlags = {};
  Place(s.usage.Get(UsageKind::GdsCounterRange), UserDataId::GdsCounterRange, 1, 1);
  SCInst* const five = Add(IrOp::Mov);
  s.SetResultOperand(five, s.AtEntry().Emit(Op::VMovB32, 5)->GetDst());
  for (const IrOp op : {IrOp::GdsAppend, IrOp::LdsAppend}) {
    SCInst* const counter = WithVectors(op, kChannelsX);
    counter->SetSrcDef(1, five);
    const auto& mi = Select(counter)->Cast<SCMachineInstDs>();
    ASSERT_TRUE(mi.Is(Op::DsAppend)) << mi.Info().name;
    if (op == IrOp::GdsAppend) {
      EXPECT_EQ(mi.offset0, 0u);
      EXPECT_EQ(mi.GetSrcSlot(0), Channel(counter, 1, kX));
      EXPECT_EQ(mi.GetNumSrcSlots(), 2u) << "the address and M0";
    } else {
      EXPECT_EQ(mi.offset0, 20u);
      EXPECT_EQ(mi.GetNumSrcSlots(), 1u) << "no address, only the limit";
    }
  }
}

// The declaration of the global share makes its two ranges once: the counters' from their entry's input, the
// memory's made where its entry in the registers has none, and every access reads those.
TEST_F(Routines, TheGlobalShareDeclarationMakesBothRangesOnce) {
  compiler.chip.layoutFlags = {};
  const SCMachineInst* const counters =
      Place(s.usage.Get(UsageKind::GdsCounterRange), UserDataId::GdsCounterRange, 1, 1).inst;
  SCUsageTable& memory = Place(s.usage.Get(UsageKind::GdsMemoryRange), UserDataId::GdsMemoryRange, 1, 3);
  memory.inst = nullptr;
  for (u32 i = 0; i < 2; ++i) {
    SCInst* const share = Add(IrOp::SymbolDef);
    share->SetOperandReg(0, RegType::Gds, 0);
    Select(share);
  }
  EXPECT_EQ(s.shared.gdsCounterInput, counters);
  std::vector<SCMachineInst*> inputs;
  for (SCMachineInst* const mi : s.cfg.MainEntry()->Insts()) {
    if (mi->Is(Op::InitOpnd)) inputs.push_back(mi);
  }
  const auto isMemoryRange = [](const SCMachineInst* mi) {
    return mi->Cast<SCMachineInstInitValue>().inputKind == ToUnderlying(UserDataId::GdsMemoryRange);
  };
  ASSERT_EQ(std::ranges::count_if(inputs, isMemoryRange), 1);
  SCMachineInst* const base = *std::ranges::find_if(inputs, isMemoryRange);
  EXPECT_EQ(base->Cast<SCMachineInstInitValue>().inputSlot, 0u);
  EXPECT_EQ(base->GetDst()->kind, OperandKind::Sgpr);
  EXPECT_EQ(base->GetDst()->reg, 3);
  EXPECT_EQ(base->GetDst()->size, 4u);
  EXPECT_EQ(base->Block(), s.cfg.MainEntry());
  EXPECT_EQ(memory.inst, base);
  EXPECT_EQ(s.shared.gdsBaseInput, base);

  SCInst* const write = WithVectors(IrOp::GdsExchange, kChannelsX);
  write->Gds().atomicOp = AtomicOp::Add;
  const SCMachineInst* const access = Select(write);
  EXPECT_EQ(access->GetSrcDef(access->GetNumSrcSlots() - 1)->GetSrcDef(0), base);
  SCInst* const append = WithVectors(IrOp::GdsAppend, kChannelsX);
  append->SetSrcLiteral(1, IntLiteral(2));
  const SCMachineInst* const counter = Select(append);
  EXPECT_EQ(counter->GetSrcDef(0)->GetSrcDef(0), counters);
}

// A source that names a data share keeps its place among the counted sources; of the sources past them, those that
// name a data share follow, and no other state does.
TEST_F(Routines, TheSharesThatADataShareAccessNamesAreItsSources) {
  SCInst* const share = Add(IrOp::Mov);
  share->SetDstReg(RegType::Lds, 0);
  s.SetResultOperand(share, GetInitialLdsToken(s));
  SCInst* const memory = ViewMemory(0);

  SCInst* const write = WithVectors(IrOp::LdsWrite2, kChannelsX);
  write->SetSrcDef(2, share);
  write->SetSrcDef(4, memory);
  write->SetSrcDef(5, share);
  write->numSrcs = 5;
  const SCMachineInst* const mi = Select(write);
  ASSERT_TRUE(mi->Is(Op::DsWrite2B32)) << mi->Info().name;
  EXPECT_EQ(mi->GetSrcSlot(0), Channel(write, 1, kX));
  EXPECT_EQ(mi->GetSrc(1), GetInitialLdsToken(s));
  EXPECT_EQ(mi->GetSrcSlot(2), Channel(write, 3, kX));
  EXPECT_EQ(mi->GetSrc(3), GetInitialLdsToken(s));
  EXPECT_TRUE(mi->GetSrc(4)->IsM0()) << "the limit";
  EXPECT_EQ(mi->GetNumSrcSlots(), 5u);
}

// Any memory that a counted source names keeps its place, and the sources after it are still built.
TEST_F(Routines, AMemoryNamedAmongTheCountedSourcesKeepsItsPlace) {
  SCInst* const memory = ViewMemory(0);
  SCInst* const write = WithVectors(IrOp::LdsWrite2, kChannelsX);
  write->SetSrcDef(2, memory);
  const SCMachineInst* const mi = Select(write);
  ASSERT_TRUE(mi->Is(Op::DsWrite2B32)) << mi->Info().name;
  ASSERT_EQ(mi->GetNumSrcSlots(), 4u) << "the address, the memory, the data and the limit";
  EXPECT_EQ(mi->GetSrcSlot(0), Channel(write, 1, kX));
  EXPECT_EQ(mi->GetSrc(1), s.ResultOperand(memory));
  EXPECT_EQ(mi->GetSrcSlot(2), Channel(write, 3, kX));
  EXPECT_TRUE(mi->GetSrc(3)->IsM0());
}

// Each source past the counted ones that names a data share is a source of the access, the same share twice too.
TEST_F(Routines, EveryShareNamedPastTheCountedSourcesIsASource) {
  SCInst* const share = Add(IrOp::Mov);
  share->SetDstReg(RegType::Lds, 0);
  s.SetResultOperand(share, GetInitialLdsToken(s));
  SCInst* const read = WithVectors(IrOp::LdsRead, kChannelsX);
  const u32 counted = read->GetNumFixedSrcs();
  read->SetSrcDef(counted + 1, share);
  read->SetSrcDef(counted + 2, share);
  read->numSrcs = counted + 2;
  const SCMachineInst* const mi = Select(read);
  ASSERT_TRUE(mi->Is(Op::DsReadB32)) << mi->Info().name;
  ASSERT_EQ(mi->GetNumSrcSlots(), counted + 3) << "the address, the share twice and the limit";
  EXPECT_EQ(mi->GetSrc(counted), GetInitialLdsToken(s));
  EXPECT_EQ(mi->GetSrc(counted + 1), GetInitialLdsToken(s));
  EXPECT_TRUE(mi->GetSrc(counted + 2)->IsM0()) << "the limit";

  // The state that an access replaces comes last, as its extra source, and orders it after what read that state.
  SCInst* const extra = WithVectors(IrOp::LdsRead, kChannelsX);
  extra->SetSrcDef(counted + 1, share);
  extra->numSrcs = counted + 1;
  extra->AddExtraSrc(share);
  const SCMachineInst* const withExtra = Select(extra);
  ASSERT_EQ(withExtra->GetNumSrcSlots(), counted + 3) << "the address, the share, the replaced share and the limit";
  EXPECT_EQ(withExtra->GetSrc(counted + 1), GetInitialLdsToken(s));
  EXPECT_TRUE(withExtra->GetSrc(counted + 2)->IsM0()) << "the limit";
}

// A counter of the local data share at a place that varies is counted by a returning atomic at its address: the first
// active lane adds (or takes) the number of active lanes and the others 0, and every lane gets what the first found.
TEST_F(Routines, ADataShareCounterAtAPlaceThatVariesIsCountedByTheFirstLane) {
  for (const IrOp op : {IrOp::LdsAppend, IrOp::LdsConsume}) {
    SCOPED_TRACE(op == IrOp::LdsAppend ? "append" : "consume");
    SCInst* const counter = WithVectors(op, kChannelsX);
    const SCMachineInst* const result = Select(counter);
    ASSERT_TRUE(result->Is(Op::VMovB32)) << result->Info().name;
    EXPECT_EQ(s.ResultOperand(counter), result->GetDst());
    const SCMachineInst* const broadcast = result->GetSrcDef(0);
    ASSERT_TRUE(broadcast->Is(Op::VReadfirstlaneB32)) << broadcast->Info().name;

    const auto& atomic = broadcast->GetSrcDef(0)->Cast<SCMachineInstDs>();
    ASSERT_TRUE(atomic.Is(Op::DsAtomicU32)) << atomic.Info().name;
    EXPECT_EQ(atomic.atomicOp, op == IrOp::LdsAppend ? AtomicOp::Add : AtomicOp::Subtract);
    EXPECT_FALSE(atomic.gds);
    EXPECT_EQ(atomic.offset0, 0u);
    EXPECT_TRUE(atomic.GetDst()->IsVgpr()) << "returns the value found";
    const SCMachineInst* const address = atomic.GetSrcDef(0);
    ASSERT_TRUE(address->Is(Op::VMovB32) && address->GetSrcDef(0)->Is(Op::SLshlB32));
    EXPECT_EQ(Imm(address->GetSrcDef(0), 1), 2u);

    const SCMachineInst* const amount = atomic.GetSrcDef(1);
    ASSERT_TRUE(amount->Is(Op::VCndmaskB32)) << amount->Info().name;
    EXPECT_EQ(Imm(amount, 1), 0u);
    const SCMachineInst* const lanes = amount->GetSrcDef(2);
    ASSERT_TRUE(lanes->Is(Op::SBcnt1I32B64)) << lanes->Info().name;
    EXPECT_EQ(lanes->GetSrcDef(0), s.shared.activeMask);
    const SCMachineInst* const isFirst = amount->GetSrcDef(0);
    ASSERT_TRUE(isFirst->Is(Op::VCmpU32) && isFirst->GetCondition() == SCCompareCond::Eq);
    EXPECT_EQ(Imm(isFirst, 1), 0u);
    const SCMachineInst* const rank = isFirst->GetSrcDef(0);
    ASSERT_TRUE(rank->Is(Op::VMbcntHiU32B32) && rank->GetSrcDef(1)->Is(Op::VMbcntLoU32B32));
    EXPECT_EQ(rank->GetSrcDef(0), s.shared.activeMask);
  }
}

// The order of a compute wave is bits 6 to 16 of its input; the counter's base goes above it, the counter and the way
// of counting into the offsets.
TEST_F(Routines, AnOrderedCountTellsTheWaveItsTurn) {
  SCInst* const count = WithVectors(IrOp::GdsOrderedCount, kChannelsX);
  count->Gds().counter = 2;
  count->Gds().orderedMode = 2;
  count->Gds().orderedOperation = 1;
  const auto& mi = Select(count)->Cast<SCMachineInstDs>();
  ASSERT_TRUE(mi.Is(Op::DsOrderedCount));
  EXPECT_TRUE(mi.gds);
  EXPECT_EQ(mi.offset0, 8u);
  EXPECT_EQ(mi.offset1, 3u | 1u << 4);
  EXPECT_EQ(mi.GetSrcSlot(0), Channel(count, 1, kX));

  const SCMachineInst* const m0 = mi.GetSrcDef(1);
  const SCMachineInst* const control = m0->GetSrcDef(0);
  ASSERT_TRUE(control->Is(Op::SOrB32));
  EXPECT_TRUE(control->GetSrcDef(0)->Is(Op::SLshlB32));
  const SCMachineInst* const order = control->GetSrcDef(1);
  ASSERT_TRUE(order->Is(Op::SAndB32));
  EXPECT_EQ(Imm(order, 1), 2047u);
  EXPECT_EQ(order->GetSrcDef(0)->GetSrcDef(0), s.inputs.orderedCount);
  EXPECT_EQ(Imm(order->GetSrcDef(0), 1), 6u);
  EXPECT_TRUE(s.cfg.HoldsOperand(s.inputs.orderedCount));
}

// Generation 13 computes x - floor(x), generation 14 bounds its v_fract below 1; both keep a NaN as it is. A source of
// which only the absolute value is taken cannot round up to 1.
class FractRoutines : public Routines, public testing::WithParamInterface<u32> {
 protected:
  FractRoutines() : Routines(SCStage::Compute, GetParam()) {}
};

TEST_P(FractRoutines, AreExpandedWhereTheGenerationNeedsIt) {
  const bool takesFloor = GetParam() == 13, isBounded = GetParam() <= 14;
  SCInst* const fract = WithVectors(IrOp::DFract, kChannelsXY);
  const SCMachineInst* const result = Select(fract);
  EXPECT_EQ(Find(Op::VFloorF64).size(), takesFloor ? 1u : 0u);
  EXPECT_EQ(Find(Op::VFractF64).size(), takesFloor ? 0u : 1u);
  ASSERT_TRUE(result->Is(isBounded ? Op::VMaxF64 : Op::VFractF64));
  EXPECT_EQ(s.ResultOperand(fract), result->GetDst());
  if (isBounded) {
    EXPECT_EQ(Find(Op::VMinF64).size(), 1u);
    EXPECT_EQ(Find(Op::VCmpClassF64).size(), 1u);
  }

  SCInst* const magnitude = WithVectors(IrOp::DFract, kChannelsXY);
  magnitude->Operand(1).abs = true;
  EXPECT_TRUE(Select(magnitude)->Is(GetParam() == 14 ? Op::VFractF64 : result->Opcode()));
}

INSTANTIATE_TEST_SUITE_P(Generations, FractRoutines, testing::Values(13u, 14u, 15u));

// A root constant buffer's descriptor, built from its address, covers the largest buffer that a view may name: 64 KiB,
// in bytes where the generation counts them and in vectors where it counts records.
class RootBufferRoutines : public Routines, public testing::WithParamInterface<u32> {
 protected:
  RootBufferRoutines() : Routines(SCStage::Compute, GetParam()) {}
};

TEST_P(RootBufferRoutines, CoverTheLargestConstantBuffer) {
  UseRanges();
  Place(s.usage.GetEntry(UsageKind::ConstantBuffer, 2), UserDataId::ConstantBuffer, kAddressDwords, 6);
  SCInst* const range = Add(IrOp::SymbolDef);
  range->SetOperandReg(0, RegType::ConstBuffer, 2);
  SCInst* const fetch = Add(IrOp::FetchDescriptor351);
  fetch->SetSrcLiteral(1, IntLiteral(0));
  fetch->SetSrcDef(2, range);

  const SCMachineInst* const descriptor = LoadRangeConstantBuffer(s, fetch).descriptor.slot.operand->def;
  ASSERT_TRUE(descriptor->Is(Op::Merge)) << descriptor->Info().name;
  EXPECT_EQ(Imm(descriptor->GetSrcDef(1), 1), kVectorBytes << 16);
  EXPECT_EQ(Imm(descriptor, 2), GetParam() >= 15 ? 65536u : 4096u);
}

INSTANTIATE_TEST_SUITE_P(Generations, RootBufferRoutines, testing::Values(13u, 14u, 15u, 16u));

// In 32 bits, generation 13 keeps its v_fract in a pixel shader.
TEST_P(FractRoutines, OfSinglesAreBoundedBelowOne) {
  const bool takesFloor = GetParam() == 13, isBounded = GetParam() <= 14;
  SCInst* const fract = WithVectors(IrOp::Fract, kChannelsX);
  Select(fract);
  const SCMachineInst* const result = s.ResultOperand(fract)->def;
  EXPECT_EQ(Find(Op::VFloorF32).size(), takesFloor ? 1u : 0u);
  EXPECT_TRUE(result->Is(isBounded ? Op::VCndmaskB32 : Op::VFractF32));
  if (isBounded) {
    const SCMachineInst* const bounded = result->GetSrcDef(1);
    ASSERT_TRUE(bounded->Is(Op::VMinLegacyF32, Op::VMinF32));
    EXPECT_EQ(Imm(bounded, 0), 0x3F7FFFFFu);
    EXPECT_EQ(result->GetSrcDef(0)->GetCondition(), SCCompareCond::Class);
  }
}

class PixelFract : public Routines {
 protected:
  PixelFract() : Routines(SCStage::Pixel, 13) {}
};

TEST_F(PixelFract, KeepsTheInstructionOfGeneration13) {
  EXPECT_TRUE(Select(WithVectors(IrOp::Fract, kChannelsX))->Is(Op::VFractF32));
}

// The field that follows the shader engine's number is one bit wide on generation 13 and two on the later ones.
class HwIdRoutines : public Routines, public testing::WithParamInterface<u32> {
 protected:
  HwIdRoutines() : Routines(SCStage::Compute, GetParam()) {}
};

TEST_P(HwIdRoutines, ReadTheFieldsOfTheGeneration) {
  const auto read = &SCIsaGeneration::EncodeHwIdRead;  // (width, offset)
  const u32 engine = GetParam() == 13 ? 1 : 2;
  const u32 unit = 4 + 1 + engine;  // The compute unit, the array and the engine, from bit 8.
  struct Case {
    IrOp op;
    std::vector<u32> reads;
    u32 shift;  // Of the first read, which is then added to the second; 0 if there is one read.
  };
  const Case cases[] = {
      {IrOp::ComputeUnitId, {read(unit, 8)}, 0},
      {IrOp::WaveSlotId, {read(unit, 8), read(6, 0)}, 6},
      {IrOp::SimdSlotId, {read(unit, 8), read(2, 4)}, 2},
      {IrOp::HwIdFields3And4, {read(1 + engine, 12)}, 0},
      {IrOp::HwIdField4, {read(engine, 13)}, 0},
      {IrOp::HwIdField5, {read(4, 16)}, 0},
      {IrOp::HwIdField7, {read(3, 24)}, 0},
      {IrOp::HwIdField8, {read(3, 27)}, 0},
  };
  EXPECT_EQ(cases[0].reads[0], GetParam() == 13 ? 0x2A04u : 0x3204u);
  for (const Case& c : cases) {
    SCOPED_TRACE(InfoOf(c.op).name);
    const size_t before = Find(Op::SGetregB32).size();
    SCInst* const inst = Add(c.op);
    inst->mask = kChannelsX;
    const SCMachineInst* const last = Select(inst);
    EXPECT_EQ(s.ResultOperand(inst), last->GetDst());

    const std::vector<SCMachineInst*> reads = Find(Op::SGetregB32);
    ASSERT_EQ(reads.size() - before, c.reads.size());
    for (u32 i = 0; i < c.reads.size(); ++i) EXPECT_EQ(Imm(reads[before + i], 0), c.reads[i]);
    if (c.shift == 0) continue;
    ASSERT_TRUE(last->Is(Op::SAddI32));
    const SCMachineInst* const shift = last->GetSrcDef(0);
    ASSERT_TRUE(shift->Is(Op::SLshlB32));
    EXPECT_EQ(shift->GetSrcDef(0), reads[before]);
    EXPECT_EQ(Imm(shift, 1), c.shift);
    EXPECT_EQ(last->GetSrcDef(1), reads[before + 1]);
  }
}

INSTANTIATE_TEST_SUITE_P(Generations, HwIdRoutines, testing::Values(13u, 14u));

// The first input SGPR is one input, made at the end of the main function's entry block, held by the machine graph and
// copied for each reader;
// an instruction of its opcode with a source is an ordinary one and reads no input.
TEST_F(Routines, TheFirstInputSgprIsSharedAndOnlyReadWithoutSources) {
  SCInst* const first = Add(IrOp::FirstInputSgpr);
  SCInst* const second = Add(IrOp::FirstInputSgpr);
  const SCMachineInst* const entryCode = s.GetUndefinedValue();
  const SCMachineInst* const copy = Select(first);
  EXPECT_TRUE(copy->Is(Op::SMovB32));
  ASSERT_TRUE(s.inputs.hullGroupInfo);
  EXPECT_EQ(s.inputs.hullGroupInfo->GetDst()->kind, OperandKind::Sgpr);
  EXPECT_EQ(s.inputs.hullGroupInfo->Block(), s.cfg.MainEntry());
  EXPECT_EQ(s.inputs.hullGroupInfo->Prev(), entryCode);
  EXPECT_TRUE(s.cfg.HoldsOperand(s.inputs.hullGroupInfo));
  EXPECT_EQ(copy->GetSrcDef(0), s.inputs.hullGroupInfo);
  EXPECT_EQ(Select(second)->GetSrcDef(0), s.inputs.hullGroupInfo);
  EXPECT_EQ(Find(Op::SMovB32).size(), 2u);

  for (const IrOp op : {IrOp::FirstInputSgpr, IrOp::InputBitField, IrOp::ComputeUnitId, IrOp::HwIdField8}) {
    SCOPED_TRACE(InfoOf(op).name);
    const size_t reads = Find(Op::SGetregB32).size() + Find(Op::SMovB32).size() + Find(Op::SBfeU32).size();
    SCInst* const inst = Add(op, {Vector()});
    inst->numSrcs = 1;
    inst->mask = kChannelsX;
    const SCError error = compiler->Try([&] { Select(inst); });
    EXPECT_EQ(error, SCError::UnsupportedOpcode);
    EXPECT_EQ(Find(Op::SGetregB32).size() + Find(Op::SMovB32).size() + Find(Op::SBfeU32).size(), reads);
  }
}

class ClockRoutines : public Routines, public testing::WithParamInterface<u32> {
 protected:
  ClockRoutines() : Routines(SCStage::Compute, GetParam()) {}
};

TEST_P(ClockRoutines, TheRealTimeClockIsReadOnlyWhereTheGenerationHasIt) {
  SCInst* const clock = Add(IrOp::ReadClock);
  clock->mask = kChannelsXY;
  EXPECT_TRUE(Select(clock)->Is(Op::SMemtime));

  SCInst* const realTime = Add(IrOp::ReadRealTime);
  realTime->mask = kChannelsXY;
  if (GetParam() >= 15) {
    EXPECT_TRUE(Select(realTime)->Is(Op::SMemrealtime));
  } else {
    EXPECT_EQ(compiler->Try([&] { Select(realTime); }), SCError::UnsupportedOpcode);
  }
}

INSTANTIATE_TEST_SUITE_P(Generations, ClockRoutines, testing::Values(13u, 14u, 15u, 16u));

// x + width * (y + height * z), ahead of what the entry block already holds, for a group of 8 x 4 x 1 threads.
TEST_F(Routines, TheFlatThreadIndexCountsRowsOfTheGroup) {
  s.builder.compute.groupSize = {8, 4, 1};
  SCMachineInst* const input = s.NewSystemInput();
  SCMachineInst* const earlier = MachineBuilder::AtEnd(s.cfg.MainEntry()).Emit(Op::SMovB32, 5);
  EmitFlatThreadIndex(s);
  const SCMachineInst* const index = s.cfg.threadIndexInst;
  const SCMachineInst* const id = s.shared.threadId;
  ASSERT_TRUE(index && id);
  EXPECT_EQ(id->GetDstKind(), OperandKind::Vgpr);
  EXPECT_EQ(id->GetDst()->size, 12u);
  EXPECT_EQ(s.cfg.groupThreadCount, 32u);
  EXPECT_EQ(s.builder.compute.lastThreadIdComponent, kZ);
  const auto idDword = [&](u32 c) { return SCMachineSrcSlot{id->GetDst(), 4, u16(4 * c)}; };

  ASSERT_TRUE(index->Is(Op::VAddU32));
  EXPECT_EQ(index->GetSrcSlot(1), idDword(kX));
  const SCMachineInst* const x = index->GetSrcDef(0);
  ASSERT_TRUE(x->Is(Op::VMulU32U24));
  EXPECT_EQ(Imm(x, 0), 8u);
  const SCMachineInst* const row = x->GetSrcDef(1);
  ASSERT_TRUE(row->Is(Op::VAddU32));
  EXPECT_EQ(row->GetSrcSlot(1), idDword(kY));
  const SCMachineInst* const y = row->GetSrcDef(0);
  ASSERT_TRUE(y->Is(Op::VMulU32U24));
  EXPECT_EQ(Imm(y, 0), 4u);
  EXPECT_EQ(y->GetSrcSlot(1), idDword(kZ));

  // Behind the last input, in the order of the computation, and before the block's own code.
  const SCMachineInst* const lastInput = input->Next() == id ? id : input;
  EXPECT_EQ(lastInput->Next(), y);
  EXPECT_EQ(y->Next(), row);
  EXPECT_EQ(row->Next(), x);
  EXPECT_EQ(x->Next(), index);
  EXPECT_EQ(index->Next(), earlier);
}

// Only the dispatch knows the group's size: its width and height are the 8 bytes at 16 of constant buffer 0.
TEST_F(Routines, TheFlatThreadIndexOfAGroupOfUnknownSizeReadsItsWidthAndHeight) {
  s.builder.compute.groupSize = {0, 0, 0};
  Place(s.usage.GetEntry(UsageKind::ConstantBuffer, 0), UserDataId::ConstantBuffer, 4, 0);
  SCMachineInst* const earlier = MachineBuilder::AtEnd(s.cfg.MainEntry()).Emit(Op::SMovB32, 5);
  const u32 loadsBefore = s.constantBufferDescriptorLoads;
  EmitFlatThreadIndex(s);
  EXPECT_EQ(s.constantBufferDescriptorLoads, loadsBefore + 1);
  EXPECT_EQ(s.cfg.groupThreadCount, s.isa.GetMaxGroupThreads(1));
  // The registers are shared as by the largest group; the LDS is shared as by groups of one wave.
  EXPECT_TRUE(s.cfg.groupSizeAtDispatch);
  EXPECT_EQ(s.isa.GetWavesForLds(s.isa.GetLdsBytesPerComputeUnit() / 4), 1u);

  const SCMachineInst* const index = s.cfg.threadIndexInst;
  ASSERT_TRUE(index && index->Is(Op::VAddU32));
  const SCMachineInst* const x = index->GetSrcDef(0);
  const SCMachineInst* const y = x->GetSrcDef(1)->GetSrcDef(0);
  const SCMachineInst* const size = y->GetSrcDef(0);
  ASSERT_TRUE(size->Is(Op::SBufferLoadDwordx));
  EXPECT_EQ(size->GetDst()->size, 8);
  EXPECT_EQ(Imm(size, 1), 16u);
  EXPECT_TRUE(size->GetSrcDef(0)->Is(Op::InitOpnd));
  EXPECT_EQ(x->GetSrcDef(0), size);
  EXPECT_EQ(x->GetSrcSlot(0), (SCMachineSrcSlot{size->GetDst(), 4, 0}));
  EXPECT_EQ(y->GetSrcSlot(0), (SCMachineSrcSlot{size->GetDst(), 4, 4}));
  EXPECT_EQ(size->Next(), y);
  EXPECT_EQ(index->Next(), earlier);
}

// Vector 1 of constant buffer 0 holds the size of the group, whether or not the compile knows it.
TEST_F(Routines, TheGroupSizeVectorIsAskedForWithAKnownSizeToo) {
  s.builder.compute.groupSize = {8, 4, 1};
  RecordGroupSizeUse(s);
  const SCUsageEntry* const buffer = s.usage.FindEntry(UsageKind::ConstantBuffer, 0);
  ASSERT_TRUE(buffer);
  EXPECT_EQ(std::pair(buffer->size, buffer->alignment), std::pair(4u, 4u));
  const SCUsageSlot* const vector = buffer->FindSlot(1);
  ASSERT_TRUE(vector);
  EXPECT_EQ(std::pair(vector->size, vector->alignment), std::pair(4u, 4u));
}

TEST_F(Routines, TheGroupThreadCountOfAnUnknownSizeIsTheGenerationsForItsDepth) {
  s.builder.compute.groupSize = {0, 0, 4};
  EXPECT_EQ(CountGroupThreads(s), s.isa.GetMaxGroupThreads(4));
  s.builder.compute.groupSize = {16, 0, 2};
  EXPECT_EQ(CountGroupThreads(s), 32u);
}

TEST_F(Routines, ADescriptorIsFoundThroughNestedTables) {
  UseRanges();
  Place(s.usage.GetEntry(UsageKind::Table, 2), UserDataId::Table, 2, 6, 1);
  Place(s.usage.GetEntry(UsageKind::Resource, 3), UserDataId::Resource, 8, 16, 2).clientIndex = 5;
  SCInst* const load = WithVectors(IrOp::RawLoadIndexed, kChannelsX);
  load->Buffer().resource = 3;
  load->SetSrcLiteral(2, IntLiteral(7));

  const SCMachineInst* const descriptor = Select(load)->GetSrcDef(2);
  EXPECT_EQ(descriptor->GetDst()->size, 16);
  EXPECT_EQ(Imm(descriptor, 1), 4 * (16 + 8 * (7 - 5)));
  EXPECT_EQ(Imm(descriptor->GetSrcDef(0), 1), 4 * 6);

  // A register below the range's first is no descriptor of it: neither the one before the range's place in the table,
  // nor, further down, one before the table itself.
  for (const u32 below : {4u, 2u}) {
    load->SetSrcLiteral(2, IntLiteral(below));
    EXPECT_EQ(compiler->Try([&] { Select(load); }), SCError::InvalidShader) << below;
  }

  // Only an index that is marked is left to vary.
  load->SetSrcDef(2, Vector());
  EXPECT_TRUE(Select(load)->IsSrcSgpr(2));
  load->Set(InstFlag::NonUniformResource);
  const SCMachineInst* const varying = Select(load);
  EXPECT_TRUE(varying->IsSrcVgpr(2));
  EXPECT_EQ(varying->GetSrcSlot(3).size, 8);

  load->Buffer().resource = 4;
  EXPECT_EQ(compiler->Try([&] { Select(load); }), SCError::InvalidShader);
}

// A range of values that the client passes through unchanged gives the access what its operand names the resource by,
// and nothing is loaded; one read with no such operand has nothing to give.
TEST_F(Routines, ARangeOfValuesPassedThroughGivesTheOperandItself) {
  UseRanges();
  Place(s.usage.GetEntry(UsageKind::Resource, 3), UserDataId::Constants, 4, 12);
  SCInst* const load = WithVectors(IrOp::RawLoadIndexed, kChannelsX);
  load->Buffer().resource = 3;
  SCInst* const value = Add(IrOp::Mov);
  s.SetResultOperand(value, s.AtEntry().EmitTo(MachineReg::NewSgpr(4), Op::Undefined)->GetDst());
  load->SetSrcDef(2, value);

  const SCMachineInst* const access = Select(load);
  EXPECT_EQ(access->GetSrcSlot(u32(access->GetResourceSrcIndex())).operand, s.ResultOperand(value));
  EXPECT_TRUE(Find(Op::SLoadDwordx).empty());

  SCInst* const named = WithVectors(IrOp::RawLoad, kChannelsX);
  named->Buffer().resource = 3;
  EXPECT_EQ(compiler->Try([&] { Select(named); }), SCError::InvalidShader);
}

// A static sampler that the client lists in a table, and not in registers, is loaded from where the list puts it.
TEST_F(Routines, AStaticSamplerInATableIsLoadedFromIt) {
  UseRanges();
  Place(s.usage.GetEntry(UsageKind::Resource, 0), UserDataId::Resource, 8, 0, 1);
  Place(s.usage.GetEntry(UsageKind::Sampler, 0), UserDataId::StaticSampler, 4, 8, 1);
  SCInst* const sample = WithVectors(IrOp::SampleCLIndexed, kChannelsX);
  sample->Image().resource = 0;
  sample->Image().dimension = ResourceDimension::Tex1DArray;
  sample->SetSrcLiteral(u32(sample->GetSamplerSrcIndex()), IntLiteral(0));

  const SCMachineInst* const image = Select(sample);
  const SCMachineInst* const sampler = image->GetSrcDef(u32(image->GetSamplerSrcIndex()));
  ASSERT_TRUE(sampler && sampler->Is(Op::SLoadDwordx)) << (sampler ? sampler->Info().name : "none");
  EXPECT_EQ(sampler->GetDst()->size, kBufferDescriptorBytes);
  EXPECT_EQ(Imm(sampler, 1), 4 * 8);
}

// Under a range layout the choice of a constant buffer by a uniform index loads the buffer's descriptor once, as its
// own value, which every read through it takes. An index that differs from lane to lane chooses no one descriptor:
// its reads load from the table lane by lane.
TEST_F(Routines, AConstantBufferChosenByAUniformIndexIsItsDescriptor) {
  UseRanges();
  Place(s.usage.GetEntry(UsageKind::ConstantBuffer, 3), UserDataId::ConstantBuffer, 4, 12, 1).clientIndex = 1;
  SCInst* const range = Add(IrOp::Mov);
  range->SetOperandReg(0, RegType::ConstBuffer, 3);
  const auto choose = [&](SCInst* index) {
    SCInst* const fetch = Add(IrOp::FetchDescriptor351, {index, range});
    fetch->mask = kChannelsX;
    SelectInst(s, fetch);
    return fetch;
  };
  const auto read = [&](SCInst* fetch) {
    SCInst* const load = Add(IrOp::LoadConstant, {fetch});
    load->mask = kChannelsXY;
    load->SetSrcLiteral(2, IntLiteral(2));
    return Select(load);
  };

  SCInst* const literal = Add(IrOp::Mov);
  literal->SetSrcLiteral(1, IntLiteral(4));
  SCInst* const index = Add(IrOp::Mov, {literal});
  s.SetResultOperand(index, s.AtEntry().EmitTo(MachineReg::NewSgpr(4), Op::SMovB32, 4)->GetDst());
  const SCInst* const uniform = choose(index);
  const SCMachineSrcSlot chosen = s.ResultOf(uniform);
  ASSERT_TRUE(chosen.operand);
  const SCMachineInst* const descriptor = chosen.operand->def;
  ASSERT_TRUE(descriptor->Is(Op::SLoadDwordx)) << descriptor->Info().name;
  EXPECT_EQ(chosen.size, kBufferDescriptorBytes);
  EXPECT_EQ(descriptor->GetDst()->size, kBufferDescriptorBytes);
  const size_t loadsBefore = Find(Op::SLoadDwordx).size();
  const SCMachineInst* const vector = read(const_cast<SCInst*>(uniform));
  ASSERT_TRUE(vector->Is(Op::SBufferLoadDwordx)) << vector->Info().name;
  EXPECT_EQ(vector->GetSrcDef(0), descriptor);
  EXPECT_EQ(Find(Op::SLoadDwordx).size(), loadsBefore) << "the read loads no descriptor of its own";

  SCInst* const varying = choose(Vector());
  EXPECT_FALSE(s.ResultOf(varying).operand);
  EXPECT_FALSE(read(varying)->IsSrcSgpr(0));
}

// A descriptor that a declaration names by a per-lane slot is left to be loaded later: the access gets the slot's
// offset in the table, a descriptor of 32 bytes a slot (28 in the seven-dword layout), and the table's address.
TEST_F(Routines, ADeclaredDescriptorOfAVaryingSlotIsLeftToLoadLater) {
  compiler.chip.layoutFlags = {};
  const SCMachineInst* const table = Place(s.usage.Get(UsageKind::Resource), UserDataId::ResourceTable, 2, 4).inst;
  SCInst* const decl = Add(IrOp::DescriptorDecl);
  decl->SetSrcDef(1, Vector());
  SCInst* const load = LoadThrough(decl);

  const SCMachineInst* const access = Select(load);
  const SCMachineInst* const offset = access->GetSrcDef(u32(access->GetResourceSrcIndex()));
  ASSERT_TRUE(offset->Is(Op::VLshlB32)) << offset->Info().name;
  EXPECT_EQ(Imm(offset, 1), 5u);
  EXPECT_EQ(offset->GetSrcSlot(0), Channel(decl, 1, kX));
  EXPECT_EQ(access->GetSrcDef(u32(access->GetResourceBaseSrcIndex())), table);

  // Descriptors of seven dwords lie 28 bytes apart.
  compiler.chip.layoutFlags = SCLayoutFlag::SevenDwordDescriptors;
  const SCMachineInst* const seven = Select(load);
  const SCMachineInst* const scaled = seven->GetSrcDef(u32(seven->GetResourceSrcIndex()));
  ASSERT_TRUE(scaled->Is(Op::VMulU32U24)) << scaled->Info().name;
  EXPECT_EQ(Imm(scaled, 1), 28u);
  EXPECT_EQ(scaled->GetSrcSlot(0), Channel(decl, 1, kX));
}

// A declared sampler of a per-lane slot is left to be loaded later from the table of samplers, 16 bytes a slot, beside
// a declared view that is left to be loaded from the table of views.
TEST_F(Routines, ADeclaredSamplerOfAVaryingSlotIsInTheTableOfSamplers) {
  compiler.chip.layoutFlags = {};
  const SCMachineInst* const views = Place(s.usage.Get(UsageKind::Resource), UserDataId::ResourceTable, 2, 4).inst;
  const SCMachineInst* const samplers = Place(s.usage.Get(UsageKind::Sampler), UserDataId::SamplerTable, 2, 6).inst;
  const auto declare = [&](RegType type) {
    SCInst* const decl = Add(IrOp::DescriptorDecl);
    decl->SetOperandReg(0, type, 0);
    decl->SetSrcDef(1, Vector());
    return decl;
  };
  SCInst* const sample = WithVectors(IrOp::SampleCLIndexed, kChannelsX);
  sample->Image().resource = 0;
  sample->Image().dimension = ResourceDimension::Tex2D;
  sample->Set(InstFlag::DescriptorFromDef);
  SCInst* const view = declare(RegType::ImageDescriptor);
  SCInst* const sampler = declare(RegType::SamplerDescriptor);
  sample->SetSrcDef(u32(sample->GetResourceSrcIndex()), view);
  sample->SetSrcDef(u32(sample->GetSamplerSrcIndex()), sampler);

  const SCMachineInst* const image = Select(sample);
  const struct Expected {
    i32 descriptor, table;
    const SCInst* decl;
    u32 shift;
    const SCMachineInst* base;
  } expected[] = {
      {image->GetResourceSrcIndex(), image->GetResourceBaseSrcIndex(), view, 5, views},
      {image->GetSamplerSrcIndex(), image->GetSamplerBaseSrcIndex(), sampler, 4, samplers},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.shift);
    const SCMachineInst* const offset = image->GetSrcDef(u32(e.descriptor));
    ASSERT_TRUE(offset->Is(Op::VLshlB32)) << offset->Info().name;
    EXPECT_EQ(Imm(offset, 1), e.shift);
    EXPECT_EQ(offset->GetSrcSlot(0), Channel(e.decl, 1, kX));
    EXPECT_EQ(image->GetSrcDef(u32(e.table)), e.base);
  }
}

// A declaration that names its slot by a number, with no descriptor loaded for it, is left to be loaded later from its
// table like one of a per-lane slot: the number shifted by the stride, and the table's address. A slot that the client
// placed on its own is in no table, and a scalar load has no place for one: there the descriptor is loaded here.
TEST_F(Routines, ADeclaredDescriptorOfAKnownSlotIsLeftToLoadLaterFromItsTable) {
  compiler.chip.layoutFlags = {};
  const SCMachineInst* const uavs = Place(s.usage.Get(UsageKind::Uav), UserDataId::UavTable, 2, 4).inst;
  SCInst* const decl = Add(IrOp::DescriptorDecl);
  decl->SetOperandReg(0, RegType::BufferUavDescriptor, 0);
  decl->SetSrcLiteral(1, IntLiteral(3));
  SCInst* const load = SelectSlotThreeLeftToLoadLater(decl, uavs);
  EXPECT_TRUE(s.builder.usedUavs.Has(3));

  // A scalar load has no place for the table.
  SCMachineInst* const scalar = s.Create(Op::SBufferLoadDwordx);
  ASSERT_EQ(compiler->Try([&] { BuildDescriptorSrcs(s, load, scalar); }), SCError::None) << compiler->LastFailure();
  const SCMachineInst* const loaded = scalar->GetSrcDef(u32(scalar->GetResourceSrcIndex()));
  ASSERT_TRUE(loaded && loaded->Is(Op::SLoadDwordx)) << (loaded ? loaded->Info().name : "no definition");

  // Slot 3 placed on its own: its record is the descriptor, in registers.
  const SCMachineInst* const own = Place(s.usage.GetEntry(UsageKind::Uav, 3), UserDataId::Uav, 4, 8).inst;
  const SCMachineInst* const direct = Select(load);
  EXPECT_EQ(direct->GetSrcDef(u32(direct->GetResourceSrcIndex())), own);
}

// Only what names a sampler gives one, and only a sampling machine instruction takes one: a sample made a plain image
// load gets only its view, and a sampling instruction made for what names no sampler fails the compile.
TEST_F(Routines, OnlyASampleGivesASampler) {
  compiler.chip.layoutFlags = {};
  Place(s.usage.Get(UsageKind::Resource), UserDataId::ResourceTable, 2, 4);
  Place(s.usage.Get(UsageKind::Sampler), UserDataId::SamplerTable, 2, 6);
  SCInst* const sample = WithVectors(IrOp::SampleCLIndexed, kChannelsX);
  sample->Image().resource = 0;
  sample->Image().dimension = ResourceDimension::Tex2D;
  sample->SetSrcLiteral(u32(sample->GetResourceSrcIndex()), IntLiteral(2));
  sample->SetSrcLiteral(u32(sample->GetSamplerSrcIndex()), IntLiteral(1));
  SCMachineInst* const load = s.Create(Op::ImageLoad);
  ASSERT_EQ(compiler->Try([&] { BuildDescriptorSrcs(s, sample, load); }), SCError::None) << compiler->LastFailure();
  EXPECT_TRUE(load->IsSrcSgpr(u32(load->GetResourceSrcIndex())));

  SCInst* const plain = WithVectors(IrOp::ImageLoad);
  plain->Image().resource = 0;
  plain->Image().dimension = ResourceDimension::Tex2D;
  SCMachineInst* const sampling = s.Create(Op::ImageSample);
  EXPECT_EQ(compiler->Try([&] { BuildDescriptorSrcs(s, plain, sampling); }), SCError::Internal);
}

// Where a source behind the fixed ones reads the table of views or of samplers, that read names the descriptor: its
// table gives the kind and its index the slot, whatever number the access itself carries.
TEST_F(Routines, AReadOfTheTableOfViewsOrSamplersNamesTheDescriptor) {
  compiler.chip.layoutFlags = {};
  Place(s.usage.Get(UsageKind::Resource), UserDataId::ResourceTable, 2, 4);
  Place(s.usage.Get(UsageKind::Sampler), UserDataId::SamplerTable, 2, 6);
  unit.resourceSlots[2].dimension = ResourceDimension::Tex2D;
  const auto readTable = [&](u32 number, u32 slot) {
    SCInst* const table = Add(IrOp::SymbolDef);
    table->SetOperandReg(0, RegType::ConstBuffer, i32(number));
    SCInst* const read = Add(IrOp::LoadConstant, {table});
    read->SetSrcLiteral(2, IntLiteral(slot));
    SelectInst(s, read);
    return read;
  };
  SCInst* const view = readTable(SCTarget::kResourceTableBuffer, 2);
  SCInst* const sampler = readTable(SCTarget::kSamplerTableBuffer, 1);
  SCInst* const sample = WithVectors(IrOp::Sample);
  sample->Image().resource = 5;
  sample->Image().dimension = ResourceDimension::Tex2D;
  const u32 fixed = sample->GetNumFixedSrcs();
  sample->SetSrcDef(fixed + 1, view);
  sample->SetSrcDef(fixed + 2, sampler);
  sample->numSrcs = fixed + 2;

  SCMachineInst* const image = s.Create(Op::ImageSample);
  ASSERT_EQ(compiler->Try([&] { BuildDescriptorSrcs(s, sample, image); }), SCError::None) << compiler->LastFailure();
  const SCMachineInst* const resource = image->GetSrcDef(u32(image->GetResourceSrcIndex()));
  EXPECT_EQ(resource, s.ResultOperand(view)->def);
  EXPECT_EQ(resource, LoadResourceDescriptor(s, UsageKind::Resource, 2));
  const SCMachineInst* const samplerDescriptor = image->GetSrcDef(u32(image->GetSamplerSrcIndex()));
  EXPECT_EQ(samplerDescriptor, s.ResultOperand(sampler)->def);
  EXPECT_EQ(samplerDescriptor, LoadResourceDescriptor(s, UsageKind::Sampler, 1));
  EXPECT_EQ(image->GetSrcSlot(u32(image->GetSamplerSrcIndex())).size, kBufferDescriptorBytes);
}

// A source behind the fixed ones that reads any other buffer names no descriptor: the access still gets the one of its
// own number, from the table of views, and is not left without one.
TEST_F(Routines, AReadOfAnotherBufferBehindTheFixedSourcesNamesNoDescriptor) {
  compiler.chip.layoutFlags = {};
  Place(s.usage.Get(UsageKind::Resource), UserDataId::ResourceTable, 2, 4);
  unit.resourceSlots[5].dimension = ResourceDimension::Buffer;
  SCInst* const buffer = Add(IrOp::SymbolDef);
  buffer->SetOperandReg(0, RegType::ConstBuffer, 3);
  SCInst* const other = Add(IrOp::LoadConstant, {buffer});
  other->SetSrcLiteral(2, IntLiteral(2));
  SCInst* const load = WithVectors(IrOp::RawLoad, kChannelsX);
  load->Buffer().resource = 5;
  const u32 fixed = load->GetNumFixedSrcs();
  load->SetSrcDef(fixed + 1, other);
  load->numSrcs = fixed + 1;

  SCMachineInst* const mi = s.Create(Op::BufferLoadDword);
  ASSERT_EQ(compiler->Try([&] { BuildDescriptorSrcs(s, load, mi); }), SCError::None) << compiler->LastFailure();
  EXPECT_EQ(mi->GetSrcDef(u32(mi->GetResourceSrcIndex())), LoadResourceDescriptor(s, UsageKind::Resource, 5));
}

// A declared view of a known slot for which no descriptor was loaded is left to be loaded later from the table of
// views.
TEST_F(Routines, ADeclaredViewOfAKnownSlotIsLeftToLoadLaterFromTheTable) {
  compiler.chip.layoutFlags = {};
  const SCMachineInst* const views = Place(s.usage.Get(UsageKind::Resource), UserDataId::ResourceTable, 2, 4).inst;
  unit.resourceSlots[3].dimension = ResourceDimension::Buffer;
  SCInst* const decl = Add(IrOp::DescriptorDecl);
  decl->SetSrcLiteral(1, IntLiteral(3));
  SelectSlotThreeLeftToLoadLater(decl, views);
  EXPECT_TRUE(s.builder.usedViews.Has(3));
}

// A view whose descriptor no source has loaded reads it from the table of views, at its slot or at the index.
TEST_F(Routines, AViewThatNoSourceDescribesIsLoadedFromItsTable) {
  compiler.chip.layoutFlags = {};
  Place(s.usage.Get(UsageKind::Resource), UserDataId::ResourceTable, 2, 4);
  unit.resourceSlots[5].dimension = ResourceDimension::Buffer;
  SCInst* const load = WithVectors(IrOp::RawLoad, kChannelsX);
  load->Buffer().resource = 5;

  const SCMachineInst* const access = Select(load);
  EXPECT_EQ(access->GetSrcDef(u32(access->GetResourceSrcIndex())), LoadResourceDescriptor(s, UsageKind::Resource, 5));
  EXPECT_TRUE(s.builder.usedViews.Has(5));

  SCInst* const indexed = WithVectors(IrOp::RawLoadIndexed, kChannelsX);
  indexed->Buffer().resource = 5;
  const SCMachineInst* const chosen = Select(indexed);
  const SCMachineInst* const descriptor = chosen->GetSrcDef(u32(chosen->GetResourceSrcIndex()));
  ASSERT_TRUE(descriptor->Is(Op::SLoadDwordx)) << descriptor->Info().name;
  EXPECT_NE(descriptor, access->GetSrcDef(u32(access->GetResourceSrcIndex())));
  EXPECT_EQ(Find(Op::VReadfirstlaneB32).size(), 1u);
}

// A query of a shader resource view's size, samples or length reads the view's own descriptor, from the table of the
// views, not from that of the unordered-access views, which a shader that has none is not given.
// A view read by its number is recorded for the stage, and raises the highest number read; a formatted or typed buffer
// load records only a buffer that a declaration describes, and a query of a view's size at its slot only marks the view
// as read.
TEST_F(Routines, AReadViewIsRecordedWhereItsDeclarationDescribesIt) {
  compiler.chip.layoutFlags = {};
  Place(s.usage.Get(UsageKind::Resource), UserDataId::ResourceTable, 2, 4);
  const struct Case {
    IrOp op;
    u32 slot;
    ResourceDimension dimension;
    bool recorded;
  } cases[] = {
      {IrOp::BufferLoad, 3, ResourceDimension::Buffer, true},
      {IrOp::RawLoad, 9, ResourceDimension::Unknown, false},
      {IrOp::StructuredLoad, 4, ResourceDimension::Buffer, true},
      {IrOp::BufferLoad, 11, ResourceDimension::Unknown, false},
      {IrOp::ResInfo, 2, ResourceDimension::Tex2D, false},
      {IrOp::ImageLoadOld, 7, ResourceDimension::Tex2D, true},
  };
  i32 highest = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(InfoOf(c.op).name);
    unit.resourceSlots[c.slot].dimension = c.dimension;
    SCInst* const read = WithVectors(c.op, kChannelsX);
    if (read->Has(OpTrait::BufResource)) {
      read->Buffer().resource = i32(c.slot);
    } else {
      read->Image().resource = i32(c.slot);
      read->Image().dimension = c.dimension;
    }
    ASSERT_EQ(compiler->Try([&] { SelectInst(s, read); }), SCError::None) << compiler->LastFailure();
    EXPECT_EQ(compiler->Result().usage.written.Has(c.slot), c.recorded);
    if (read->Has(OpTrait::TexResource)) {
      EXPECT_TRUE(s.builder.usedViews.Has(c.slot));
    }
    if (c.recorded) highest = std::max(highest, i32(c.slot));
    EXPECT_EQ(unit.highestResource, highest);
  }
}

TEST_F(Routines, AQueryOfAViewReadsItFromTheTableOfViews) {
  compiler.chip.layoutFlags = {};
  Place(s.usage.Get(UsageKind::Resource), UserDataId::ResourceTable, 2, 4);
  const std::tuple<IrOp, ResourceDimension, u32> cases[] = {
      {IrOp::ResInfo, ResourceDimension::Tex2D, 5},
      {IrOp::SampleInfo, ResourceDimension::Tex2DMsaa, 6},
      {IrOp::BufferInfo, ResourceDimension::Buffer, 7},
  };
  for (const auto& [op, dimension, slot] : cases) {
    SCOPED_TRACE(InfoOf(op).name);
    unit.resourceSlots[slot].dimension = dimension;
    SCInst* const query = WithVectors(op, kChannelsX);
    if (query->Has(OpTrait::BufResource)) {
      query->Buffer().resource = i32(slot);
    } else {
      query->Image().resource = i32(slot);
      query->Image().dimension = dimension;
    }
    ASSERT_EQ(compiler->Try([&] { SelectInst(s, query); }), SCError::None) << compiler->LastFailure();
    const SCMachineInst* const reader = Find(op == IrOp::ResInfo ? Op::ImageGetResinfo : Op::DescriptorBfeU32).back();
    EXPECT_EQ(reader->GetSrcDef(u32(reader->GetResourceSrcIndex())),
              LoadResourceDescriptor(s, UsageKind::Resource, slot));
  }
}

// Where the client places single descriptors, a view that it passes by its address alone is described by the shader:
// once at the entry where the address is in registers, and behind the load of the address where it is in memory.
TEST_F(Routines, AViewPassedByItsAddressIsDescribedByTheShader) {
  compiler.chip.layoutFlags = SCLayoutFlag::ClientLayout;
  Place(s.usage.GetEntry(UsageKind::Table, 1), UserDataId::Table, 2, 4);
  const SCMachineInst* const address =
      Place(s.usage.GetEntry(UsageKind::Resource, 3), UserDataId::Resource, kAddressDwords, 6).inst;
  Place(s.usage.GetEntry(UsageKind::Resource, 5), UserDataId::Resource, kAddressDwords, 10, 1);
  unit.resourceSlots[3].dimension = unit.resourceSlots[5].dimension = ResourceDimension::Buffer;
  SCInst* const load = WithVectors(IrOp::RawLoad, kChannelsX);
  const auto descriptorOf = [&](u32 view) {
    load->Buffer().resource = i32(view);
    const SCMachineInst* const access = Select(load);
    return access->GetSrcDef(u32(access->GetResourceSrcIndex()));
  };

  const SCMachineInst* const inRegisters = descriptorOf(3);
  ASSERT_TRUE(inRegisters->Is(Op::Merge)) << inRegisters->Info().name;
  EXPECT_EQ(inRegisters->GetDst()->size, kBufferDescriptorBytes);
  EXPECT_EQ(inRegisters->GetSrcDef(0)->GetSrcSlot(0), (SCMachineSrcSlot{address->GetDst(), 4, 0}));
  EXPECT_EQ(inRegisters->Block(), s.cfg.MainEntry());
  EXPECT_EQ(descriptorOf(3), inRegisters);

  const SCMachineInst* const inMemory = descriptorOf(5);
  ASSERT_TRUE(inMemory->Is(Op::Merge)) << inMemory->Info().name;
  const SCMachineInst* const loaded = inMemory->GetSrcDef(0)->GetSrcDef(0);
  ASSERT_TRUE(loaded->Is(Op::SLoadDwordx)) << loaded->Info().name;
  EXPECT_EQ(std::pair(u32(loaded->GetDst()->size), Imm(loaded, 1)), std::pair(kAddressBytes, 4u * 10));
  EXPECT_EQ(Imm(inMemory, 2), UINT32_MAX);
}

// A per-lane index takes each lane's descriptor from an array of them; a table whose value is the descriptor itself, or
// one that holds tables, has no entry for a lane, and the compile fails rather than read other bytes as descriptors.
TEST_F(Routines, APerLaneIndexReadsOnlyAnArrayOfDescriptors) {
  compiler.chip.layoutFlags = {};
  unit.resourceSlots[5].dimension = ResourceDimension::Buffer;
  for (const UserDataId id : {UserDataId::ResourceTable, UserDataId::FetchShader, UserDataId::Table}) {
    SCOPED_TRACE(ToUnderlying(id));
    Place(s.usage.Get(UsageKind::Resource), id, 2, 4);
    SCInst* const load = WithVectors(IrOp::RawLoadIndexed, kChannelsX);
    load->Buffer().resource = 5;
    load->Set(InstFlag::NonUniformResource);
    EXPECT_EQ(compiler->Try([&] { Select(load); }),
              id == UserDataId::ResourceTable ? SCError::None : SCError::Unsupported);
  }
}

// Under a range layout a declared descriptor is found in the range of its kind; one of no kind of descriptor is in
// none.
TEST_F(Routines, ADeclaredDescriptorIsFoundInTheRangeOfItsKind) {
  UseRanges();
  const SCMachineInst* const image = Place(s.usage.GetEntry(UsageKind::Resource, 3), UserDataId::Resource, 8, 6).inst;
  SCInst* const decl = Add(IrOp::DescriptorDecl);
  decl->SetSrcLiteral(1, IntLiteral(3));
  SCInst* const load = LoadThrough(decl);

  EXPECT_EQ(compiler->Try([&] { Select(load); }), SCError::InvalidShader);
  decl->SetOperandReg(0, RegType::ImageDescriptor, 0);
  const SCMachineInst* const access = Select(load);
  EXPECT_EQ(access->GetSrcDef(u32(access->GetResourceSrcIndex())), image);
}

TEST_F(Routines, ARootViewIsUnboundedAndDescribedOnce) {
  UseRanges();
  Place(s.usage.GetEntry(UsageKind::Resource, 0), UserDataId::Resource, 2, 6);
  SCInst* const load = WithVectors(IrOp::StructuredLoadIndexed, ChannelSet::Of(kY, kZ));
  load->Buffer().resource = 0;
  load->Buffer().stride = 3;

  const auto& access = Select(load)->Cast<SCMachineInstBuffer>();
  EXPECT_TRUE(access.Is(Op::TbufferLoadFormatXy) && access.idxen && access.offen);
  EXPECT_EQ(access.offset, 4u);
  const SCMachineInst* const descriptor = access.GetSrcDef(2);
  EXPECT_EQ(Imm(descriptor->GetSrcDef(1), 1), 12u << 16);
  EXPECT_EQ(Imm(descriptor, 2), UINT32_MAX);
  EXPECT_EQ(Select(load)->GetSrcDef(2), descriptor);
}

// A view's descriptor is loaded at its own size: a buffer's of 16 bytes, and where the chip packs them, a line's or a
// plane's too; every other view's of 32. A UAV's is 32 bytes only for a typed image.
TEST_F(Routines, ADescriptorIsLoadedAtTheSizeOfItsView) {
  using enum ResourceDimension;
  Place(s.usage.Get(UsageKind::Resource), UserDataId::ResourceTable, 2, 4);
  Place(s.usage.Get(UsageKind::Uav), UserDataId::UavTable, 2, 6);
  const struct Case {
    ResourceDimension dimension;
    u32 bytes, compactBytes, uavBytes, untypedUavBytes;
  } cases[] = {
      {Buffer, 16, 16, 16, 16},     {Tex1D, 32, 16, 32, 16},      {Tex2D, 32, 16, 32, 16},
      {Tex3D, 32, 32, 32, 16},      {Cube, 32, 32, 32, 16},       {Tex2DMsaa, 32, 32, 32, 16},
      {Tex1DArray, 32, 32, 32, 16}, {Tex2DArray, 32, 32, 32, 16}, {Unknown, 32, 32, 32, 16},
  };
  const auto bytes = [&](UsageKind kind, u32 slot) { return LoadResourceDescriptor(s, kind, slot)->GetDst()->size; };
  constexpr u32 kSlot = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUnderlying(c.dimension));
    unit.resourceSlots[kSlot] = {.dimension = c.dimension, .kind = ResourceKind::Typed};
    static_cast<UavDescription&>(unit.uavs.At(kSlot)) = {.dimension = c.dimension, .kind = ResourceKind::Typed};
    compiler.chip.flags.Clear(SCChipFlag::CompactBufferDescriptors);
    EXPECT_EQ(bytes(UsageKind::Resource, kSlot), c.bytes);
    EXPECT_EQ(bytes(UsageKind::Uav, kSlot), c.uavBytes);
    compiler.chip.flags.Set(SCChipFlag::CompactBufferDescriptors);
    EXPECT_EQ(bytes(UsageKind::Resource, kSlot), c.compactBytes);
    unit.uavs.At(kSlot).kind = ResourceKind::Raw;
    EXPECT_EQ(bytes(UsageKind::Uav, kSlot), c.untypedUavBytes);
    // A view that is not typed, or that no declaration describes, is a buffer whatever its dimension says.
    compiler.chip.flags.Clear(SCChipFlag::CompactBufferDescriptors);
    for (const ResourceKind kind : {ResourceKind::Undeclared, ResourceKind::Raw, ResourceKind::Structured}) {
      unit.resourceSlots[kSlot].kind = kind;
      EXPECT_EQ(bytes(UsageKind::Resource, kSlot), 16u) << ToUnderlying(kind);
    }
  }
  // A UAV or a view that no declaration describes is a buffer.
  EXPECT_EQ(bytes(UsageKind::Uav, u32(unit.uavs.size())), 16u);
  EXPECT_EQ(bytes(UsageKind::Resource, u32(unit.resourceSlots.size())), 16u);
}

// A view chosen by an index is loaded at the size that the declaration of its first slot describes, and never smaller
// than its access reads: a machine image instruction reads eight dwords even of a view declared a buffer.
TEST_F(Routines, AChosenViewIsLoadedAtTheSizeOfItsDeclaration) {
  using enum ResourceDimension;
  compiler.chip.layoutFlags = {};
  Place(s.usage.Get(UsageKind::Resource), UserDataId::ResourceTable, 2, 4);
  const struct Case {
    ResourceDimension dimension;
    Op access;
    u32 loaded, read;
  } cases[] = {
      {Tex2D, Op::BufferLoadDword, 32, 16},
      {Buffer, Op::BufferLoadDword, 16, 16},
      {Tex3D, Op::ImageLoad, 32, 32},
      {Buffer, Op::ImageLoad, 32, 32},
  };
  constexpr u32 kSlot = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << ToUnderlying(c.dimension) << " " << ToUnderlying(c.access));
    unit.resourceSlots[kSlot] = {.dimension = c.dimension, .kind = ResourceKind::Typed};
    SCInst* const load = WithVectors(IrOp::RawLoadIndexed, kChannelsX);
    load->Buffer().resource = kSlot;
    SCMachineInst* const mi = s.Create(c.access);
    ASSERT_EQ(compiler->Try([&] { BuildDescriptorSrcs(s, load, mi); }), SCError::None) << compiler->LastFailure();
    const SCMachineSrcSlot source = mi->GetSrcSlot(u32(mi->GetResourceSrcIndex()));
    ASSERT_TRUE(source.operand->def->Is(Op::SLoadDwordx)) << source.operand->def->Info().name;
    EXPECT_EQ(source.operand->size, c.loaded);
    EXPECT_EQ(source.size, c.read);
  }
}

// A UAV access that chooses its view by an index and describes the view itself loads the descriptor at the size that
// its own description gives, whatever the record of the first slot says; one that does not takes the record's.
TEST_F(Routines, AViewThatTheAccessDescribesIsLoadedAtItsOwnSize) {
  using enum ResourceDimension;
  compiler.chip.layoutFlags = {};
  Place(s.usage.Get(UsageKind::Uav), UserDataId::UavTable, 2, 4);
  constexpr u32 kSlot = 2;
  unit.uavs.At(kSlot) = {};
  const struct Case {
    ResourceDimension record, own;
    bool describesItself;
    u32 loaded;
  } cases[] = {
      {Tex2D, Buffer, true, 16},
      {Buffer, Tex2D, true, 32},
      {Tex2D, Buffer, false, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << ToUnderlying(c.record) << " " << ToUnderlying(c.own) << " "
                                    << c.describesItself);
    static_cast<UavDescription&>(unit.uavs.At(kSlot)) = {.dimension = c.record, .kind = ResourceKind::Typed};
    SCInst* const load = Add(IrOp::UavLoad);
    load->SetDstToOwnTemp();
    load->mask = kChannelsX;
    load->Uav() = {.resource = kSlot, .element = UavElement::Dword};
    load->Uav().isIndexed = c.describesItself;
    load->Uav().description = {.dimension = c.own, .kind = ResourceKind::Typed};
    load->SetSrcDef(1, Vector());
    load->SetSrcDef(2, Vector());
    load->SetSrcLiteral(3, IntLiteral(1));
    load->numSrcs = 3;
    SCMachineInst* const mi = s.Create(Op::BufferLoadDword);
    ASSERT_EQ(compiler->Try([&] { BuildDescriptorSrcs(s, load, mi); }), SCError::None) << compiler->LastFailure();
    const SCMachineSrcSlot source = mi->GetSrcSlot(u32(mi->GetResourceSrcIndex()));
    ASSERT_TRUE(source.operand && source.operand->def->Is(Op::SLoadDwordx));
    EXPECT_EQ(source.operand->size, c.loaded);
    EXPECT_EQ(source.size, kBufferDescriptorBytes);
  }
}

// A grouped table holds the 8-byte addresses of its groups, also where a buffer descriptor gives the table, and also
// where the client marks it: the mark is for the second level of a two-level table, which a buffer descriptor gives.
TEST_F(Routines, AGroupedTableHoldsTheAddressesOfItsGroups) {
  compiler.chip.uavTable = {.entryCount = 16, .groupSize = 8};
  compiler.chip.resourceTable = {.entryCount = 16, .groupSize = 4};
  compiler.chip.samplerTable = {.entryCount = 16, .groupSize = 4};
  Place(s.usage.Get(UsageKind::Uav), UserDataId::UavTable, 2, 0);
  SCUsageTable& views = Place(s.usage.Get(UsageKind::Resource), UserDataId::ResourceTable, 4, 4);
  views.isBufferDescriptor = true;
  Place(s.usage.Get(UsageKind::Sampler), UserDataId::SamplerTable, 2, 8).isMarked = true;

  const SCMachineInst* const known = LoadResourceDescriptor(s, UsageKind::Uav, 11);
  EXPECT_EQ(Imm(known, 1), 3 * 32);
  EXPECT_EQ(Imm(known->GetSrcDef(0), 1), 8);
  EXPECT_EQ(known->GetSrcDef(0)->GetDst()->size, 8);
  const SCMachineInst* const chosen = LoadChosen(UsageKind::Uav, Channel(WithVectors(IrOp::Mov), 1, kX));
  EXPECT_EQ(chosen->GetSrcDef(0)->GetSrcDef(0), known->GetSrcDef(0)->GetSrcDef(0));
  EXPECT_EQ(Find(Op::VReadfirstlaneB32).size(), 1u);

  unit.resourceSlots[9].dimension = ResourceDimension::Buffer;
  const SCMachineInst* const view = LoadResourceDescriptor(s, UsageKind::Resource, 9);
  ASSERT_TRUE(view->Is(Op::SLoadDwordx)) << view->Info().name;
  EXPECT_EQ(Imm(view, 1), (9 % 4) * 4 * KindDescriptorDwords(compiler.chip, UsageKind::Resource));
  const SCMachineInst* const viewGroup = view->GetSrcDef(0);
  ASSERT_TRUE(viewGroup->Is(Op::SBufferLoadDwordx)) << viewGroup->Info().name;
  EXPECT_EQ(viewGroup->GetDst()->size, 8);
  EXPECT_EQ(Imm(viewGroup, 1), (9 / 4) * 8);
  EXPECT_EQ(viewGroup->GetSrcDef(0), views.inst);

  const SCMachineInst* const sampler = LoadResourceDescriptor(s, UsageKind::Sampler, 6);
  ASSERT_TRUE(sampler->Is(Op::SLoadDwordx)) << sampler->Info().name;
  EXPECT_EQ(Imm(sampler, 1), (6 % 4) * 16);
  EXPECT_EQ(sampler->GetSrcDef(0)->GetDst()->size, 8);
  EXPECT_EQ(Imm(sampler->GetSrcDef(0), 1), (6 / 4) * 8);
  const SCMachineInst* const varying = LoadChosen(UsageKind::Sampler, Channel(WithVectors(IrOp::Mov), 1, kX));
  ASSERT_TRUE(varying->Is(Op::SLoadDwordx));
  EXPECT_EQ(varying->GetSrcDef(0)->GetDst()->size, 8);
  const SCMachineInst* const groupOffset = varying->GetSrcDef(0)->GetSrcDef(1);
  ASSERT_TRUE(groupOffset->Is(Op::SLshlB32)) << groupOffset->Info().name;
  EXPECT_EQ(Imm(groupOffset, 1), 3u);

  // An index that the first lane gives reads the group that the same slot named would: the addresses of the groups
  // lie 8 bytes apart also in a table that a buffer descriptor gives, and they are read from that descriptor.
  const SCMachineInst* const chosenView = LoadChosen(UsageKind::Resource, Channel(WithVectors(IrOp::Mov), 1, kX));
  const SCMachineInst* const chosenGroup = chosenView->GetSrcDef(0);
  ASSERT_TRUE(chosenGroup->Is(Op::SBufferLoadDwordx)) << chosenGroup->Info().name;
  EXPECT_EQ(chosenGroup->GetDst()->size, 8);
  EXPECT_EQ(chosenGroup->GetSrcDef(0), views.inst);
  const SCMachineInst* const chosenGroupOffset = chosenGroup->GetSrcDef(1);
  ASSERT_TRUE(chosenGroupOffset->Is(Op::SLshlB32)) << chosenGroupOffset->Info().name;
  EXPECT_EQ(Imm(chosenGroupOffset, 1), 3u);

  // A marked two-level table: its address leads to the buffer descriptor of its descriptors.
  const u32 viewBytes = 4 * KindDescriptorDwords(compiler.chip, UsageKind::Resource);
  Place(s.usage.Get(UsageKind::Resource), UserDataId::TwoLevelResourceTable, 2, 12).isMarked = true;
  const SCMachineInst* const twoLevel = LoadResourceDescriptor(s, UsageKind::Resource, 9);
  ASSERT_TRUE(twoLevel->Is(Op::SBufferLoadDwordx)) << twoLevel->Info().name;
  EXPECT_EQ(Imm(twoLevel, 1), 9 * viewBytes);
  EXPECT_EQ(twoLevel->GetSrcDef(0)->GetDst()->size, 16);
  EXPECT_EQ(Imm(twoLevel->GetSrcDef(0), 1), 0);
  // At an index, the descriptor at its own size and at the index's place among them, as at a slot named.
  const SCMachineInst* const twoLevelChosen = LoadChosen(UsageKind::Resource, Channel(WithVectors(IrOp::Mov), 1, kX));
  ASSERT_TRUE(twoLevelChosen->Is(Op::SBufferLoadDwordx)) << twoLevelChosen->Info().name;
  EXPECT_EQ(twoLevelChosen->GetDst()->size, viewBytes);
  EXPECT_EQ(twoLevelChosen->GetSrcDef(0)->GetDst()->size, 16);
  const SCMachineInst* const twoLevelOffset = twoLevelChosen->GetSrcDef(1);
  ASSERT_TRUE(twoLevelOffset->Is(Op::SLshlB32)) << twoLevelOffset->Info().name;
  EXPECT_EQ(Imm(twoLevelOffset, 1), Log2(viewBytes));
  EXPECT_TRUE(twoLevelOffset->IsSrcSgpr(0));
}

// An index is made uniform and scaled by the scalar unit, even where a move of a constant gives it: the constant is
// the index, with no read of the first lane, and the first slot of a range is added to it only where there is one.
TEST_F(Routines, AnIndexIntoATableIsScaledByTheScalarUnit) {
  SCUsageTable& resources = Place(s.usage.Get(UsageKind::Resource), UserDataId::ResourceTable, 2, 4);
  Place(s.usage.Get(UsageKind::Sampler), UserDataId::SamplerTable, 2, 6);
  const auto constantIn = [&](u32 value) { return s.AtEntry().EmitTo(MachineReg::NewVgpr(4), Op::VMovB32, value); };
  const auto offsetOf = [](const SCMachineInst* load) { return load->GetSrcDef(1); };

  const struct Case {
    bool sevenDwords;
    UsageKind kind;
    u32 firstSlot;
    Op scale;
    u32 factor, bytes;
  } cases[] = {
      {false, UsageKind::Resource, 0, Op::SLshlB32, 5, 32}, {false, UsageKind::Resource, 3, Op::SLshlB32, 5, 32},
      {true, UsageKind::Resource, 0, Op::SMulI32, 28, 32},  {true, UsageKind::Resource, 2, Op::SMulI32, 28, 32},
      {false, UsageKind::Sampler, 0, Op::SLshlB32, 4, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sevenDwords << " " << ToUnderlying(c.kind) << " " << c.firstSlot);
    compiler.chip.layoutFlags.Set(SCLayoutFlag::SevenDwordDescriptors, c.sevenDwords);
    const size_t reads = Find(Op::VReadfirstlaneB32).size();
    const SCMachineInst* const load = LoadChosen(c.kind, constantIn(6), c.firstSlot);
    ASSERT_TRUE(load->Is(Op::SLoadDwordx)) << load->Info().name;
    EXPECT_EQ(load->GetDst()->size, c.bytes);
    EXPECT_TRUE(load->IsSrcImmediate(2));
    EXPECT_EQ(Find(Op::VReadfirstlaneB32).size(), reads);
    const SCMachineInst* const scaled = offsetOf(load);
    ASSERT_NE(scaled, nullptr) << "the offset is no computed register";
    ASSERT_TRUE(scaled->Is(c.scale)) << scaled->Info().name;
    EXPECT_EQ(Imm(scaled, 1), c.factor);
    if (c.firstSlot == 0) {
      EXPECT_EQ(Imm(scaled, 0), 6u);
    } else {
      const SCMachineInst* const added = scaled->GetSrcDef(0);
      ASSERT_TRUE(added->Is(Op::SAddI32)) << added->Info().name;
      EXPECT_EQ(Imm(added, 0), 6u);
      EXPECT_EQ(Imm(added, 1), c.firstSlot);
    }
  }
  compiler.chip.layoutFlags.Clear(SCLayoutFlag::SevenDwordDescriptors);

  // Any other index is read from the first lane; the range's first slot is added to that.
  const SCMachineInst* const varying = LoadChosen(UsageKind::Resource, Channel(WithVectors(IrOp::Mov), 1, kX), 3);
  const SCMachineInst* const added = offsetOf(varying)->GetSrcDef(0);
  ASSERT_TRUE(added->Is(Op::SAddI32)) << added->Info().name;
  EXPECT_TRUE(added->GetSrcDef(0)->Is(Op::VReadfirstlaneB32));
  EXPECT_EQ(varying->GetSrcDef(0), resources.inst);

  // A grouped table splits the index itself: the group's address, then the element within it.
  compiler.chip.resourceTable = {.entryCount = 16, .groupSize = 4};
  const SCMachineInst* const grouped = LoadChosen(UsageKind::Resource, constantIn(9));
  const SCMachineInst* const element = offsetOf(grouped)->GetSrcDef(0);
  ASSERT_TRUE(element->Is(Op::SAndB32)) << element->Info().name;
  EXPECT_EQ(Imm(element, 0), 9u);
  EXPECT_EQ(Imm(element, 1), 3u);
  const SCMachineInst* const group = offsetOf(grouped->GetSrcDef(0))->GetSrcDef(0);
  ASSERT_TRUE(group->Is(Op::SLshrB32)) << group->Info().name;
  EXPECT_EQ(Imm(group, 0), 9u);
  EXPECT_EQ(Imm(group, 1), 2u);
}

// A computed index finds its group first: the group's number, its offset among the groups' 8-byte addresses and the
// group's address; only then its place in the group, scaled and read. Each follows the one before. The table has the
// shape that is asked for, and only a group size that is a power of two splits an index by a shift and a mask.
TEST_F(Routines, AComputedIndexFindsItsGroupBeforeItsPlaceInIt) {
  compiler.chip.layoutFlags = {};
  compiler.chip.resourceTable = {.entryCount = 16, .groupSize = 4};
  const SCMachineInst* const table = Place(s.usage.Get(UsageKind::Resource), UserDataId::ResourceTable, 2, 4).inst;
  const SCMachineInst* const load = LoadChosen(UsageKind::Resource, Channel(WithVectors(IrOp::Mov), 1, kX), 3);
  const Op order[] = {Op::VReadfirstlaneB32, Op::SAddI32, Op::SLshrB32, Op::SLshlB32,
                      Op::SLoadDwordx,       Op::SAndB32, Op::SLshlB32, Op::SLoadDwordx};
  std::vector<const SCMachineInst*> emitted;
  for (const SCMachineInst* const mi : s.curBlock->Insts()) emitted.push_back(mi);
  ASSERT_GE(emitted.size(), std::size(order));
  emitted.erase(emitted.begin(), emitted.end() - std::ssize(order));
  for (size_t i = 0; i < std::size(order); ++i) {
    EXPECT_TRUE(emitted[i]->Is(order[i])) << i << ": " << emitted[i]->Info().name;
  }
  const auto [first, index, group, groupOffset, groupAddress, element, scaled, final] =
      std::array<const SCMachineInst*, 8>{emitted[0], emitted[1], emitted[2], emitted[3],
                                          emitted[4], emitted[5], emitted[6], emitted[7]};
  EXPECT_EQ(final, load);
  EXPECT_EQ(index->GetSrcDef(0), first);
  EXPECT_EQ(group->GetSrcDef(0), index);
  EXPECT_EQ(Imm(group, 1), 2u);
  EXPECT_EQ(groupOffset->GetSrcDef(0), group);
  EXPECT_EQ(Imm(groupOffset, 1), 3u);
  EXPECT_EQ(groupAddress->GetSrcDef(0), table);
  EXPECT_EQ(groupAddress->GetSrcDef(1), groupOffset);
  EXPECT_EQ(groupAddress->GetDst()->size, kAddressBytes);
  EXPECT_EQ(element->GetSrcDef(0), index);
  EXPECT_EQ(Imm(element, 1), 3u);
  EXPECT_EQ(scaled->GetSrcDef(0), element);
  EXPECT_EQ(Imm(scaled, 1), 5u);
  EXPECT_EQ(load->GetSrcDef(0), groupAddress);
  EXPECT_EQ(load->GetSrcDef(1), scaled);
  EXPECT_EQ(Imm(load, 2), 0u);

  // The shape asked for, not the client's, tells whether the table is grouped.
  const auto chosen = [&](SCDescriptorTableShape shape) {
    return LoadResourceDescriptorDynamic(s, UsageKind::Resource, Channel(WithVectors(IrOp::Mov), 1, kX), 0, 0, shape);
  };
  EXPECT_EQ(chosen({.entryCount = 16, .groupSize = 16})->GetSrcDef(0), table);
  EXPECT_EQ(chosen({.entryCount = 16, .groupSize = 0})->GetSrcDef(0), table);
  compiler.chip.resourceTable = {.entryCount = 16, .groupSize = 0};
  const SCMachineInst* const grouped = chosen({.entryCount = 16, .groupSize = 8})->GetSrcDef(0);
  ASSERT_TRUE(grouped->Is(Op::SLoadDwordx)) << grouped->Info().name;
  EXPECT_EQ(Imm(grouped->GetSrcDef(1)->GetSrcDef(0), 1), 3u);

  // Groups of six: a slot named is divided, an index computed fails the compile.
  compiler.chip.resourceTable = {.entryCount = 18, .groupSize = 6};
  const SCMachineInst* const named = LoadResourceDescriptor(s, UsageKind::Resource, 13);
  EXPECT_EQ(Imm(named, 1), (13 % 6) * 32);
  EXPECT_EQ(Imm(named->GetSrcDef(0), 1), (13 / 6) * kAddressBytes);
  EXPECT_EQ(compiler->Try([&] { chosen(compiler.chip.resourceTable); }), SCError::Unsupported);
}

// The table that an index reads is read at its record's size from where the client put it, after the index is made,
// and a table of one dword, in a register or in memory, is widened to its 64-bit address. Read at the descriptor's
// size, its address would take the bytes that follow it for its high half.
TEST_F(Routines, TheTableThatAnIndexReadsIsReadAtItsRecordsSize) {
  compiler.chip.layoutFlags = {};
  const SCMachineInst* const tables = Place(s.usage.GetEntry(UsageKind::Table, 1), UserDataId::Table, 2, 12).inst;
  const struct Case { u32 dwords, ownerTable; } cases[] = {{1, 1}, {2, 1}, {1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dwords << " " << c.ownerTable);
    const SCMachineInst* const record =
        Place(s.usage.Get(UsageKind::Resource), UserDataId::ResourceTable, c.dwords, 6, c.ownerTable).inst;
    const SCMachineInst* const load = LoadChosen(UsageKind::Resource, Channel(WithVectors(IrOp::Mov), 1, kX));
    ASSERT_TRUE(load->Is(Op::SLoadDwordx)) << load->Info().name;
    EXPECT_EQ(load->GetDst()->size, 32);
    const SCMachineInst* address = load->GetSrcDef(0);
    EXPECT_EQ(address->GetDst()->size, kAddressBytes);
    if (c.dwords == 1) {
      ASSERT_TRUE(address->Is(Op::Merge)) << address->Info().name;
      EXPECT_EQ(Imm(address, 1), compiler.chip.tableAddressHigh);
      address = address->GetSrcDef(0);
    }
    if (c.ownerTable == 0) {
      EXPECT_EQ(address, record);
      continue;
    }
    ASSERT_TRUE(address->Is(Op::SLoadDwordx)) << address->Info().name;
    EXPECT_EQ(address->GetDst()->size, 4 * c.dwords);
    EXPECT_EQ(address->GetSrcDef(0), tables);
    EXPECT_EQ(Imm(address, 1), 4u * 6);
    const std::vector<SCMachineInst*> reads = Find(Op::VReadfirstlaneB32);
    const auto placeOf = [&](const SCMachineInst* mi) {
      return std::ranges::distance(s.curBlock->Insts().begin(), std::ranges::find(s.curBlock->Insts(), mi));
    };
    EXPECT_LT(placeOf(reads.back()), placeOf(address));
  }
}

// A table of two levels leads to the address of its descriptors, 8 bytes at its start, or the buffer descriptor of
// them, 16, where the client marks it; the descriptor is read at its own size at the index's place among them.
TEST_F(Routines, ATwoLevelTableLeadsToItsDescriptors) {
  compiler.chip.layoutFlags = {};
  const u32 viewBytes = 4 * KindDescriptorDwords(compiler.chip, UsageKind::Resource);
  const struct Case {
    bool isMarked;
    u32 secondLevelBytes;
    Op read;
  } cases[] = {{false, kAddressBytes, Op::SLoadDwordx}, {true, kBufferDescriptorBytes, Op::SBufferLoadDwordx}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.isMarked);
    SCUsageTable& table = Place(s.usage.Get(UsageKind::Resource), UserDataId::TwoLevelResourceTable, 2, 12);
    table.isMarked = c.isMarked;
    const SCMachineInst* const load = LoadChosen(UsageKind::Resource, Channel(WithVectors(IrOp::Mov), 1, kX));
    ASSERT_TRUE(load->Is(c.read)) << load->Info().name;
    EXPECT_EQ(load->GetDst()->size, viewBytes);
    EXPECT_EQ(Imm(load, 2), 0u);
    const SCMachineInst* const secondLevel = load->GetSrcDef(0);
    ASSERT_TRUE(secondLevel->Is(Op::SLoadDwordx)) << secondLevel->Info().name;
    EXPECT_EQ(secondLevel->GetDst()->size, c.secondLevelBytes);
    EXPECT_EQ(secondLevel->GetSrcDef(0), table.inst);
    EXPECT_EQ(Imm(secondLevel, 1), 0u);
    const SCMachineInst* const offset = load->GetSrcDef(1);
    ASSERT_TRUE(offset->Is(Op::SLshlB32)) << offset->Info().name;
    EXPECT_TRUE(offset->GetSrcDef(0)->Is(Op::VReadfirstlaneB32));
    EXPECT_EQ(Imm(offset, 1), Log2(viewBytes));
  }
}

// A client that places each descriptor on its own gives a constant index the descriptor of its slot, where the client
// put it: the kind's table, which it did not place, holds nothing to read. A varying index then fails the compile.
TEST_F(Routines, AConstantIndexReadsTheSlotThatTheClientPlaced) {
  compiler.chip.layoutFlags = {};
  const auto constantIn = [&](u32 value) { return s.AtEntry().EmitTo(MachineReg::NewVgpr(4), Op::VMovB32, value); };
  const SCMachineInst* const inRegisters =
      Place(s.usage.GetEntry(UsageKind::Resource, 5), UserDataId::Resource, 8, 4).inst;
  ASSERT_FALSE(s.usage.Get(UsageKind::Resource).placed);
  EXPECT_EQ(LoadChosen(UsageKind::Resource, constantIn(2), 3), inRegisters);

  const SCMachineInst* const tables = Place(s.usage.GetEntry(UsageKind::Table, 1), UserDataId::Table, 2, 12).inst;
  Place(s.usage.GetEntry(UsageKind::Resource, 6), UserDataId::Resource, 8, 10, 1);
  const SCMachineInst* const inMemory = LoadChosen(UsageKind::Resource, constantIn(3), 3);
  ASSERT_TRUE(inMemory->Is(Op::SLoadDwordx)) << inMemory->Info().name;
  EXPECT_EQ(inMemory->GetDst()->size, 32);
  EXPECT_EQ(inMemory->GetSrcDef(0), tables);
  EXPECT_EQ(Imm(inMemory, 1), 4u * 10);
  EXPECT_EQ(compiler->Try([&] { LoadChosen(UsageKind::Resource, Channel(WithVectors(IrOp::Mov), 1, kX)); }),
            SCError::InvalidShader);
}

// A further index of a buffer chosen at run time counts in buffers: it is added to the index before the index finds
// its group, so that a buffer past the end of the chosen one's group is read from its own. Adding its bytes to the
// offset within the group would read a descriptor past the group's end. The fetch's own descriptor is the one that
// the reads of the buffer take, and they read it by a typed load in each lane, at a known index too.
TEST_F(Routines, AFurtherIndexOfAChosenBufferFindsTheBuffersGroup) {
  compiler.chip.layoutFlags = {};
  compiler.chip.constantBufferTable = {.entryCount = 16, .groupSize = 4};
  const SCMachineInst* const table =
      Place(s.usage.Get(UsageKind::ConstantBuffer), UserDataId::ConstantBufferTable, 2, 4).inst;
  SCInst* const index = Add(IrOp::Mov);
  s.SetResultOperand(index, s.AtEntry().EmitTo(MachineReg::NewSgpr(4), Op::Undefined)->GetDst());
  SCInst* const range = Add(IrOp::Mov);
  range->SetOperandReg(0, RegType::ConstBuffer, 0);
  SCInst* const fetch = Add(IrOp::FetchDescriptor, {index, range});
  fetch->mask = kChannelsX;
  fetch->Descriptor().extraIndex = 3;
  SelectInst(s, fetch);
  SCInst* const load = Add(IrOp::LoadConstant, {fetch});
  load->mask = kChannelsXY;
  load->SetSrcLiteral(2, IntLiteral(2));
  const SCMachineInst* const read = Select(load);
  ASSERT_TRUE(read->Is(Op::TbufferLoadFormatXy)) << read->Info().name;
  const auto& vector = read->Cast<SCMachineInstBuffer>();
  EXPECT_TRUE(vector.idxen && !vector.offen);
  EXPECT_EQ(vector.offset, 0u);
  const SCMachineInst* const element2 = vector.GetSrcDef(0);
  ASSERT_TRUE(element2->Is(Op::VMovB32)) << element2->Info().name;
  EXPECT_EQ(Imm(element2, 0), 2u);

  const SCMachineInst* const descriptor = vector.GetSrcDef(u32(vector.GetResourceSrcIndex()));
  EXPECT_EQ(descriptor, s.ResultOperand(fetch)->def);
  EXPECT_EQ(Find(Op::SLoadDwordx).size(), 2u) << "the group's address and the descriptor, once";
  ASSERT_TRUE(descriptor->Is(Op::SLoadDwordx)) << descriptor->Info().name;
  const SCMachineInst* const group = descriptor->GetSrcDef(0);
  ASSERT_TRUE(group->Is(Op::SLoadDwordx)) << group->Info().name;
  EXPECT_EQ(group->GetSrcDef(0), table);
  const SCMachineInst* const groupNumber = group->GetSrcDef(1)->GetSrcDef(0);
  ASSERT_TRUE(groupNumber->Is(Op::SLshrB32)) << groupNumber->Info().name;
  const SCMachineInst* const element = descriptor->GetSrcDef(1)->GetSrcDef(0);
  ASSERT_TRUE(element->Is(Op::SAndB32)) << element->Info().name;
  for (const SCMachineInst* const part : {groupNumber, element}) {
    const SCMachineInst* const chosen = part->GetSrcDef(0);
    ASSERT_TRUE(chosen->Is(Op::SAddI32)) << chosen->Info().name;
    EXPECT_EQ(chosen->GetSrcSlot(0), Channel(fetch, 1, kX));
    EXPECT_EQ(Imm(chosen, 1), 3u);
  }
}

// A descriptor loaded once for the shader follows the table's address and the entry pseudo instructions right behind
// it, wherever in the entry that address is made.
TEST_F(Routines, ALoadBehindAnEntryPseudoInstructionFollowsIt) {
  MachineBuilder entry = MachineBuilder::AtEnd(s.cfg.MainEntry());
  entry.EmitTo(MachineReg::NewSgpr(4), Op::SMovB32, 0);
  SCUsageTable& ring = Place(s.usage.Get(UsageKind::RingTable), UserDataId::RingTable, 2, 10);
  ring.inst = entry.EmitTo(MachineReg::Sgpr(0, kAddressBytes), Op::InitOpnd);
  const SCMachineInst* const next = entry.EmitTo(MachineReg::Sgpr(2, 4), Op::InitOpnd);

  const SCMachineInst* const load = LoadInternalDescriptor(s, ring_table::kExportRingWrite, true);
  EXPECT_EQ(load->GetSrcDef(0), ring.inst);
  EXPECT_EQ(load->Prev(), next);
  EXPECT_EQ(LoadInternalDescriptor(s, ring_table::kExportRingWrite, true), load);
}

// A table's address leads to its descriptors; any other value is what is asked for, loaded from its place at the
// descriptor's size. A table of tables is an array only to a slot that the shader names.
TEST_F(Routines, OnlyTheAddressOfDescriptorsIsReadAsATable) {
  const u32 descriptorBytes = 4 * KindDescriptorDwords(compiler.chip, UsageKind::Resource);
  unit.resourceSlots[3] = {.dimension = ResourceDimension::Tex3D, .kind = ResourceKind::Typed};
  for (const UserDataId id : {UserDataId::Uav, UserDataId::FetchShader, UserDataId(20), UserDataId(28),
                              UserDataId::GeometryLdsSize, UserDataId::DrawValue}) {
    SCOPED_TRACE(ToUnderlying(id));
    const SCMachineInst* const value = Place(s.usage.Get(UsageKind::Resource), id, 8, 4).inst;
    EXPECT_EQ(LoadResourceDescriptor(s, UsageKind::Resource, 3), value);
    EXPECT_EQ(LoadChosen(UsageKind::Resource, Channel(WithVectors(IrOp::Mov), 1, kX)), value);
  }
  EXPECT_TRUE(Find(Op::SLoadDwordx).empty());

  // In memory it is loaded at the descriptor's size, not the record's.
  Place(s.usage.GetEntry(UsageKind::Table, 1), UserDataId::Table, 2, 4);
  Place(s.usage.Get(UsageKind::Resource), UserDataId(24), 2, 6, 1);
  const SCMachineInst* const loaded = LoadResourceDescriptor(s, UsageKind::Resource, 3);
  ASSERT_TRUE(loaded->Is(Op::SLoadDwordx)) << loaded->Info().name;
  EXPECT_EQ(loaded->GetDst()->size, descriptorBytes);
  EXPECT_EQ(Imm(loaded, 1), 4 * 6);

  const SCMachineInst* const tables = Place(s.usage.Get(UsageKind::Resource), UserDataId::Table, 2, 8).inst;
  const SCMachineInst* const named = LoadResourceDescriptor(s, UsageKind::Resource, 3);
  EXPECT_EQ(named->GetSrcDef(0), tables);
  EXPECT_EQ(Imm(named, 1), 3 * descriptorBytes);
  EXPECT_EQ(LoadChosen(UsageKind::Resource, Channel(WithVectors(IrOp::Mov), 1, kX)), tables);
}

// Each table of the chain is read as the table that holds it is given: a buffer descriptor with the buffer load, an
// address with the plain one, whatever the record read holds. Tables that hold one another fail the compile.
TEST_F(Routines, ATableIsReadAsItsHolderIsGiven) {
  const SCMachineInst* const first = Place(s.usage.GetEntry(UsageKind::Table, 1), UserDataId::Table, 2, 4).inst;
  Place(s.usage.GetEntry(UsageKind::Table, 2), UserDataId::Table, 4, 6, 1).isBufferDescriptor = true;
  Place(s.usage.Get(UsageKind::Sampler), UserDataId::SamplerTable, 2, 8, 2);
  const SCMachineInst* const sampler = LoadResourceDescriptor(s, UsageKind::Sampler, 5);
  ASSERT_TRUE(sampler->Is(Op::SLoadDwordx)) << sampler->Info().name;
  EXPECT_EQ(Imm(sampler, 1), 5 * kBufferDescriptorBytes);
  const SCMachineInst* const samplers = sampler->GetSrcDef(0);
  ASSERT_TRUE(samplers->Is(Op::SBufferLoadDwordx)) << samplers->Info().name;
  EXPECT_EQ(samplers->GetDst()->size, kAddressBytes);
  EXPECT_EQ(Imm(samplers, 1), 4 * 8);
  const SCMachineInst* const holder = samplers->GetSrcDef(0);
  ASSERT_TRUE(holder->Is(Op::SLoadDwordx)) << holder->Info().name;
  EXPECT_EQ(holder->GetDst()->size, kBufferDescriptorBytes);
  EXPECT_EQ(Imm(holder, 1), 4 * 6);
  EXPECT_EQ(holder->GetSrcDef(0), first);

  Place(s.usage.GetEntry(UsageKind::Table, 3), UserDataId::Table, 2, 0, 4);
  Place(s.usage.GetEntry(UsageKind::Table, 4), UserDataId::Table, 2, 0, 3);
  Place(s.usage.Get(UsageKind::Sampler), UserDataId::SamplerTable, 2, 8, 3);
  EXPECT_EQ(compiler->Try([&] { LoadResourceDescriptor(s, UsageKind::Sampler, 5); }), SCError::InvalidShader);
}

// Behind an anchor, a chain of tables is loaded from the registers outwards, each load right before the one that reads
// what it loads, after the anchor and the entry pseudo instructions that follow it.
TEST_F(Routines, AChainOfTablesFollowsItsAnchorInTheOrderOfItsLoads) {
  compiler.chip.layoutFlags = {};
  SCMachineInst* const anchor = Place(s.usage.GetEntry(UsageKind::Table, 2), UserDataId::Table, 2, 4).inst;
  SCMachineInst* const pseudo = MachineBuilder::After(anchor).EmitTo(MachineReg::Sgpr(8, 4), Op::InitOpnd);
  const SCMachineInst* const later = MachineBuilder::After(pseudo).Emit(Op::SMovB32, 0);
  Place(s.usage.GetEntry(UsageKind::Table, 1), UserDataId::Table, 1, 3, 2);
  Place(s.usage.Get(UsageKind::ConstantBuffer), UserDataId::ConstantBufferTable, 2, 6, 1);

  const SCMachineInst* const descriptor = LoadConstantBufferDescriptor(s, 5, anchor);
  ASSERT_TRUE(descriptor->Is(Op::SLoadDwordx)) << descriptor->Info().name;
  EXPECT_EQ(Imm(descriptor, 1), 5 * kBufferDescriptorBytes);
  EXPECT_EQ(descriptor->Next(), later);
  const SCMachineInst* const buffers = descriptor->Prev();
  EXPECT_EQ(descriptor->GetSrcDef(0), buffers);
  ASSERT_TRUE(buffers->Is(Op::SLoadDwordx)) << buffers->Info().name;
  EXPECT_EQ(std::pair(u32(buffers->GetDst()->size), Imm(buffers, 1)), std::pair(kAddressBytes, 4u * 6));
  // The table of one dword is widened right behind its load.
  const SCMachineInst* const widened = buffers->Prev();
  EXPECT_EQ(buffers->GetSrcDef(0), widened);
  ASSERT_TRUE(widened->Is(Op::Merge)) << widened->Info().name;
  const SCMachineInst* const inner = widened->Prev();
  EXPECT_EQ(widened->GetSrcDef(0), inner);
  ASSERT_TRUE(inner->Is(Op::SLoadDwordx)) << inner->Info().name;
  EXPECT_EQ(std::pair(u32(inner->GetDst()->size), Imm(inner, 1)), std::pair(4u, 4u * 3));
  EXPECT_EQ(inner->GetSrcDef(0), anchor);
  EXPECT_EQ(inner->Prev(), pseudo);
}

// Every request for a constant buffer's descriptor is counted, also one that an earlier load serves; the loads at an
// index that varies are not.
TEST_F(Routines, TheConstantBufferDescriptorsAskedForAreCounted) {
  Place(s.usage.Get(UsageKind::ConstantBuffer), UserDataId::ConstantBufferTable, 2, 0);
  const SCMachineInst* const first = LoadConstantBufferDescriptor(s, 1);
  EXPECT_EQ(LoadConstantBufferDescriptor(s, 1), first);
  EXPECT_NE(LoadConstantBufferDescriptor(s, 5), first);
  LoadConstantBufferDescriptorDynamic(s, Channel(WithVectors(IrOp::Mov), 1, kX));
  EXPECT_EQ(s.constantBufferDescriptorLoads, 3u);
}

// The declared constant data's descriptor, and no other buffer's, is marked for the reads that go through it.
TEST_F(Routines, TheDeclaredConstantDataDescriptorIsMarked) {
  const auto isMarked = [](const SCMachineInst* load) {
    return load && load->As<SCMachineInstSmemLoad>() && load->Cast<SCMachineInstSmemLoad>().constantDataDescriptor;
  };
  compiler.chip.layoutFlags = {};
  Place(s.usage.Get(UsageKind::ConstantBuffer), UserDataId::ConstantBufferTable, 2, 0);
  compiler.chip.constantDataBuffer = 9;
  for (const u32 number : {9u, 5u}) s.usage.GetEntry(UsageKind::ConstantBuffer, number);
  EXPECT_TRUE(isMarked(DeclaredDescriptor(9)));
  const SCMachineInst* const other = DeclaredDescriptor(5);
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(isMarked(other));
}

// A literal that declares a spill slot's index is no declaration of a buffer, whatever its value names: nothing is made
// of it. The same value declared as a literal loads the buffer's descriptor.
TEST_F(Routines, ASpillSlotsIndexDeclaresNothing) {
  compiler.chip.layoutFlags = {};
  Place(s.usage.Get(UsageKind::ConstantBuffer), UserDataId::ConstantBufferTable, 2, 0);
  s.usage.GetEntry(UsageKind::ConstantBuffer, 5);
  const auto declare = [&](RegType type) {
    SCInst* const decl = Add(IrOp::Literal);
    decl->SetOperandReg(0, type, 0);
    decl->mask = kChannelsX;
    decl->Literal().Set(kX, ReferenceLiteral(kConstBufferReference, 5));
    const auto before = std::ranges::distance(s.curBlock->Insts());
    SelectInst(s, decl);
    return std::pair{s.ResultOperand(decl), std::ranges::distance(s.curBlock->Insts()) - before};
  };
  EXPECT_EQ(declare(RegType::SpillSlot), (std::pair<SCMachineOperand*, std::ptrdiff_t>{nullptr, 0}));
  const auto [descriptor, made] = declare(RegType::Literal);
  ASSERT_NE(descriptor, nullptr);
  EXPECT_TRUE(descriptor->def->Is(Op::SLoadDwordx)) << descriptor->def->Info().name;
}

// Under a range layout only the constant data is declared: its descriptor comes from the driver's block at dword 0,
// marked, and the reads through the declaration take that one. Any other buffer's declaration emits nothing.
TEST_F(Routines, UnderARangeLayoutOnlyTheConstantDataIsDeclared) {
  UseRanges();
  Place(s.usage.Get(UsageKind::DescriptorBlock), UserDataId::DescriptorBlock, 2, 6);
  const auto count = [&] { return std::ranges::distance(s.curBlock->Insts()); };
  const auto before = count();
  const SCInst* const other = DeclareConstantBuffer(5);
  EXPECT_EQ(s.ResultOperand(other->GetSrcDef(1)), nullptr);
  EXPECT_EQ(count(), before);

  SCInst* reference = nullptr;
  ASSERT_EQ(compiler->Try([&] { reference = DeclareConstantBuffer(SCTarget::kConstantDataBuffer); }), SCError::None)
      << compiler->LastFailure();
  const SCMachineOperand* const declared = s.ResultOperand(reference->GetSrcDef(1));
  ASSERT_NE(declared, nullptr);
  const SCMachineInst* const descriptor = declared->def;
  ASSERT_TRUE(descriptor->Is(Op::SLoadDwordx)) << descriptor->Info().name;
  EXPECT_TRUE(descriptor->Cast<SCMachineInstSmemLoad>().constantDataDescriptor);
  EXPECT_EQ(Imm(descriptor, 1), 0u);
  EXPECT_EQ(descriptor->GetDst()->size, kBufferDescriptorBytes);

  SCInst* const index = AddValue();
  SCInst* const read = Add(IrOp::LoadIndexedConstant, {index});
  read->SetSrcDef(read->GetNumFixedSrcs() + 1, reference);
  ASSERT_EQ(compiler->Try([&] { SelectInst(s, index), SelectInst(s, read); }), SCError::None)
      << compiler->LastFailure();
  EXPECT_EQ(Find(Op::SLoadDwordx).size(), 1u);  // the declared descriptor, not a second load of it
}

// The constant data are read by a typed load in each lane, at a known index as at one that varies: the vector at the
// index, from its first written channel.
TEST_F(Routines, TheConstantDataAreReadByATypedLoadAtAnyIndex) {
  UseRanges();
  Place(s.usage.Get(UsageKind::DescriptorBlock), UserDataId::DescriptorBlock, 2, 6);
  SCInst* const reference = DeclareConstantBuffer(SCTarget::kConstantDataBuffer);
  const SCMachineOperand* const descriptor = s.ResultOperand(reference->GetSrcDef(1));
  for (const bool isConstant : {true, false}) {
    SCOPED_TRACE(isConstant);
    SCInst* const index = AddValue();
    SCInst* const read = Add(IrOp::LoadIndexedConstant, {index});
    if (isConstant) read->SetSrcLiteral(1, IntLiteral(2));
    read->SetSrcDef(read->GetNumFixedSrcs() + 1, reference);
    read->mask = ChannelSet::Of(kY, kZ);
    const size_t scalarLoads = Find(Op::SBufferLoadDwordx).size();
    ASSERT_EQ(compiler->Try([&] { SelectInst(s, index), SelectInst(s, read); }), SCError::None)
        << compiler->LastFailure();
    EXPECT_EQ(Find(Op::SBufferLoadDwordx).size(), scalarLoads);
    const SCMachineInst* const load = s.ResultOperand(read, kY)->def;
    ASSERT_TRUE(load->Is(GetBufferOpcode(BufferAccess::TypedLoad, 2))) << load->Info().name;
    const auto& access = load->Cast<SCMachineInstBuffer>();
    EXPECT_TRUE(access.idxen);
    EXPECT_EQ(access.offset, 4u);
    EXPECT_EQ(access.stride, kVectorBytes);
    EXPECT_EQ(access.GetSrc(u32(access.GetResourceSrcIndex())), descriptor);
    if (isConstant) {
      EXPECT_EQ(FindConstant(Src(&access, 0)), 2u);
    } else {
      EXPECT_EQ(access.GetSrc(0), s.ResultOperand(index));
    }
    EXPECT_EQ(s.ResultOf(read, kZ), (SCMachineSrcSlot{load->GetDst(), 4, 4}));
  }
}

// A declared buffer gets a descriptor unless nothing reads it, its constants are in the user data or only single
// vectors of it are passed. The descriptors of the float and the loop constants are kept where the program reads the
// client's float constants from their buffer.
TEST_F(Routines, ConstantBufferDeclarationsLoadTheDescriptorsThatReadersFind) {
  compiler.chip.layoutFlags = {};
  unit.flags.Set(UnitFlag::ReadsFloatConstants);
  compiler.chip.userConstantsBuffer = 2;
  compiler.chip.loopConstantsBuffer = 3;
  Place(s.usage.GetEntry(UsageKind::ConstantBuffer, 7), UserDataId::Constants, 4, 8);
  s.usage.GetEntry(UsageKind::ConstantBuffer, 6).GetSlot(1);
  EXPECT_EQ(DeclaredDescriptor(7), nullptr);
  EXPECT_EQ(DeclaredDescriptor(6), nullptr);
  EXPECT_EQ(DeclaredDescriptor(4), nullptr);
  EXPECT_EQ(s.constantBufferDescriptorLoads, 0u);
  EXPECT_EQ(s.compiler.Result().usage.constantBuffers & 0xD0, 0xD0u);

  Place(s.usage.Get(UsageKind::ConstantBuffer), UserDataId::ConstantBufferTable, 2, 0);
  for (const u32 number : {2u, 3u, 5u}) s.usage.GetEntry(UsageKind::ConstantBuffer, number);
  // With a table to load it from, a buffer that nothing reads is declared all the same.
  EXPECT_NE(DeclaredDescriptor(4), nullptr);

  const SCMachineInst* const floatConstants = DeclaredDescriptor(2);
  const SCMachineInst* const loopConstants = DeclaredDescriptor(3);
  ASSERT_NE(floatConstants, nullptr);
  EXPECT_EQ(s.shared.floatConstantsDescriptor, floatConstants);
  EXPECT_EQ(s.shared.loopConstantsDescriptor, loopConstants);
  EXPECT_NE(DeclaredDescriptor(5), nullptr);
  EXPECT_EQ(s.shared.floatConstantsDescriptor, floatConstants);
  EXPECT_EQ(s.shared.loopConstantsDescriptor, loopConstants);

  // The buffer of the float constants is not the loop constants' too, where both have one number.
  s.shared.floatConstantsDescriptor = s.shared.loopConstantsDescriptor = nullptr;
  compiler.chip.loopConstantsBuffer = 2;
  EXPECT_EQ(DeclaredDescriptor(2), s.shared.floatConstantsDescriptor);
  EXPECT_EQ(s.shared.loopConstantsDescriptor, nullptr);
  unit.flags.Clear(UnitFlag::ReadsFloatConstants);
  s.shared.floatConstantsDescriptor = nullptr;
  EXPECT_NE(DeclaredDescriptor(2), nullptr);
  EXPECT_EQ(s.shared.floatConstantsDescriptor, nullptr);
  EXPECT_EQ(s.shared.loopConstantsDescriptor, nullptr);
}

// A value of the user data is declared by a signed index.
TEST_F(Routines, AUserDataValueBelowTheFirstIsDeclaredByItsSignedIndex) {
  compiler.chip.layoutFlags = {};
  const SCMachineInst* const value =
      Place(s.usage.GetEntry(UsageKind::BoolConstant, u32(-1)), UserDataId::BoolConstant, 1, 3).inst;
  SCInst* const reference = Add(IrOp::Mov);
  reference->SetSrcLiteral(1, ReferenceLiteral(kBoolConstantReference, 0xFFFF));
  SelectInst(s, reference->GetSrcDef(1));
  const SCMachineInst* const copy = s.ResultOperand(reference->GetSrcDef(1))->def;
  ASSERT_TRUE(copy->Is(Op::SMovB32)) << copy->Info().name;
  EXPECT_EQ(copy->GetSrcDef(0), value);
}

// The test of a fragment mask's descriptor follows the load, before its halves are spread out.
TEST_F(Routines, AFragmentMaskIsTestedRightAfterItsLoad) {
  UseRanges();
  Place(s.usage.GetEntry(UsageKind::Resource, 0), UserDataId::Resource, 8, 0, 1);
  SCInst* const load = WithVectors(IrOp::FragmentMaskLoad, kChannelsXY);
  load->Image().resource = 0;
  load->Image().dimension = ResourceDimension::Tex2DMsaa;
  load->SetHalfData(true);
  SelectInst(s, load);
  const SCMachineInst* const image = Find(Op::ImageLoad).at(0);
  const SCMachineInst* const field = image->Next();
  ASSERT_TRUE(field && field->Is(Op::DescriptorBfeU32)) << (field ? field->Info().name : "none");
  ASSERT_TRUE(field->Next()->Is(Op::VCmpU32)) << field->Next()->Info().name;
  const SCMachineInst* const choice = s.ResultOperand(load, kY)->def;
  ASSERT_TRUE(choice->Is(Op::VCndmaskB32));
  EXPECT_EQ(Imm(choice, 2), 0xFEDCBA98u);

  // A load of channel y alone returns it in the first dword.
  SCInst* const high = WithVectors(IrOp::FragmentMaskLoad, ChannelSet::Of(kY));
  high->Image().resource = 0;
  high->Image().dimension = ResourceDimension::Tex2DMsaa;
  SelectInst(s, high);
  const SCMachineInst* const highChoice = s.ResultOperand(high, kY)->def;
  ASSERT_TRUE(highChoice->Is(Op::VCndmaskB32));
  EXPECT_EQ(Imm(highChoice, 2), 0xFEDCBA98u);
  EXPECT_EQ(highChoice->GetSrcSlot(1), (SCMachineSrcSlot{Find(Op::ImageLoad).at(1)->GetDst(), 4, 0}));
}

// A compute shader has no ring that feeds a geometry shader, and writes nothing to one.
TEST_F(Routines, ARingWriteOutsideTheGeometryStagesWritesNothing) {
  SCInst* const write = WithVectors(IrOp::RingWrite, kChannelsXY);
  const auto count = [&] { return std::ranges::distance(s.curBlock->Insts()); };
  const auto before = count();
  SelectInst(s, write);
  EXPECT_EQ(count(), before);
  // Nor has it inputs by vertex, and a read of one reads nothing.
  SelectInst(s, WithVectors(IrOp::LoadVertexInput, kChannelsXY));
  EXPECT_EQ(count(), before);
}

// The channels of a vector that the client passes in one of its tables are read at once where the slot holds them
// all, and one by one where some of them lie outside it and read as zero.
TEST_F(Routines, AVectorOfTheUserDataIsReadAtOnceWhereItsSlotHoldsIt) {
  compiler.chip.layoutFlags = {};
  Place(s.usage.GetEntry(UsageKind::Table, 1), UserDataId::Table, 2, 4);
  SCUsageEntry& entry = s.usage.GetEntry(UsageKind::ConstantBuffer, 3);
  entry.used = true;
  Place(entry.GetSlot(2), UserDataId::Constants, 4, 10, 1);
  SCUsageSlot& partial = Place(entry.GetSlot(5), UserDataId::Constants, 2, 20, 1);
  partial.firstDword = 1;
  SCInst* const buffer = Add(IrOp::SymbolDef);
  buffer->SetOperandReg(0, RegType::ConstBuffer, 3);
  const auto read = [&](u32 vector, ChannelSet written) {
    SCInst* const load = WithVectors(IrOp::LoadConstant, written);
    load->SetSrcDef(1, buffer);
    load->SetSrcLiteral(2, IntLiteral(vector));
    SelectInst(s, load);
    return load;
  };
  const SCInst* const whole = read(2, ChannelSet::Of(kY, kZ));
  const SCMachineInst* const load = s.ResultOperand(whole, kY)->def;
  ASSERT_TRUE(load->Is(Op::SLoadDwordx)) << load->Info().name;
  EXPECT_EQ(load->GetDst()->size, 8);
  EXPECT_EQ(Imm(load, 1), 4u * 11);
  EXPECT_EQ(s.ResultOf(whole, kZ), (SCMachineSrcSlot{load->GetDst(), 4, 4}));

  const SCInst* const split = read(5, kChannelsXY);
  const SCMachineInst* const x = s.ResultOperand(split, kX)->def;
  ASSERT_TRUE(x->Is(Op::SMovB32));
  EXPECT_EQ(Imm(x, 0), 0u);
  const SCMachineInst* const y = s.ResultOperand(split, kY)->def;
  ASSERT_TRUE(y->Is(Op::SLoadDwordx)) << y->Info().name;
  EXPECT_EQ(Imm(y, 1), 4u * 20);
}

// Under a range layout, root constants that lie in a table are read the same way.
TEST_F(Routines, RootConstantsInATableAreReadAtOnce) {
  UseRanges();
  Place(s.usage.GetEntry(UsageKind::ConstantBuffer, 9), UserDataId::Constants, 8, 12, 1);
  SCInst* const range = Add(IrOp::SymbolDef);
  range->SetOperandReg(0, RegType::ConstBuffer, 9);
  SCInst* const fetch = Add(IrOp::FetchDescriptor);
  fetch->SetSrcLiteral(1, IntLiteral(0));
  fetch->SetSrcDef(2, range);
  SCInst* const load = WithVectors(IrOp::LoadConstant, ChannelSet::Of(kY, kZ));
  load->SetSrcDef(1, fetch);
  load->SetSrcLiteral(2, IntLiteral(1));
  SelectInst(s, load);
  const SCMachineInst* const read = s.ResultOperand(load, kY)->def;
  ASSERT_TRUE(read->Is(Op::SLoadDwordx)) << read->Info().name;
  EXPECT_EQ(read->GetDst()->size, 8);
  EXPECT_EQ(Imm(read, 1), 4u * (12 + 4 + 1));
  EXPECT_EQ(s.ResultOf(load, kZ), (SCMachineSrcSlot{read->GetDst(), 4, 4}));
}

// A load through something that is no constant buffer reads a descriptor at the address that it gives, where its flag
// says so, as an image's 32 bytes (0) or a buffer's 16 (1); a load that names neither, or no size, fails the compile
// rather than leave its readers without a value.
TEST_F(Routines, ADescriptorAtAnAddressNeedsItsFlagAndItsSize) {
  const auto load = [&](bool isFlagged, u32 size) {
    SCInst* const address = Vector();
    SCInst* const read = WithVectors(IrOp::LoadConstant, kAllChannels);
    read->SetSrcDef(1, address);
    read->SetSrcLiteral(2, IntLiteral(size));
    if (isFlagged) read->Set(InstFlag::DescriptorInOperand);
    return read;
  };
  for (const u32 size : {0u, 1u}) {
    SCInst* const read = load(true, size);
    ASSERT_EQ(compiler->Try([&] { SelectInst(s, read); }), SCError::None);
    const SCMachineInst* const descriptor = s.ResultOperand(read)->def;
    ASSERT_TRUE(descriptor->Is(Op::SLoadDwordx)) << descriptor->Info().name;
    EXPECT_EQ(descriptor->GetDst()->size, size == 0 ? kImageDescriptorBytes : kBufferDescriptorBytes);
  }
  EXPECT_EQ(compiler->Try([&] { SelectInst(s, load(false, 1)); }), SCError::UnsupportedOpcode);
  EXPECT_EQ(compiler->Try([&] { SelectInst(s, load(true, 2)); }), SCError::UnsupportedOpcode);
}

// A constant index is an offset in the buffer's descriptor, however far it lies.
TEST_F(Routines, AFarConstantIndexIsAScalarLoad) {
  compiler.chip.layoutFlags = {};
  Place(s.usage.Get(UsageKind::ConstantBuffer), UserDataId::ConstantBufferTable, 2, 0);
  s.usage.GetEntry(UsageKind::ConstantBuffer, 5);
  SCInst* const buffer = Add(IrOp::SymbolDef);
  buffer->SetOperandReg(0, RegType::ConstBuffer, 5);
  SCInst* const load = WithVectors(IrOp::LoadConstant, kChannelsX);
  load->SetSrcDef(1, buffer);
  load->SetSrcLiteral(2, IntLiteral(SCTarget::kConstBufferLimit + 1));
  SelectInst(s, load);
  const SCMachineInst* const read = s.ResultOperand(load, kX)->def;
  ASSERT_TRUE(read->Is(Op::SBufferLoadDwordx)) << read->Info().name;
  EXPECT_TRUE(Find(Op::TbufferLoadFormatX).empty());
}

// A buffer's declaration gives the reads its descriptor only when its literal names a constant buffer; what another
// literal was selected to, a boolean constant's value or a plain number, is no descriptor, and the buffer's own is
// loaded.
TEST_F(Routines, OnlyADeclarationThatNamesABufferGivesItsDescriptor) {
  compiler.chip.layoutFlags = {};
  Place(s.usage.Get(UsageKind::ConstantBuffer), UserDataId::ConstantBufferTable, 2, 0);
  s.usage.GetEntry(UsageKind::ConstantBuffer, 5);
  SCMachineOperand* const held =
      s.AtEntry().EmitTo(MachineReg::Sgpr(40, kBufferDescriptorBytes), Op::InitOpnd)->GetDst();
  const struct Case {
    LiteralComponent reference;
    bool givesDescriptor;
  } cases[] = {
      {ReferenceLiteral(kConstBufferReference, 5), true},
      {ReferenceLiteral(kBoolConstantReference, 5), false},
      {IntLiteral(5), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference.value);
    SCInst* const buffer = Add(IrOp::SymbolDef);
    buffer->SetOperandReg(0, RegType::ConstBuffer, 5);
    buffer->numSrcs = 1;
    buffer->SetSrcLiteral(1, c.reference);
    s.SetResultOperand(buffer->GetSrcDef(1), held);
    SCInst* const load = WithVectors(IrOp::LoadConstant, kChannelsX);
    load->SetSrcDef(1, buffer);
    load->SetSrcLiteral(2, IntLiteral(2));
    ASSERT_EQ(compiler->Try([&] { SelectInst(s, load); }), SCError::None) << compiler->LastFailure();
    const SCMachineInst* const read = s.ResultOperand(load, kX)->def;
    ASSERT_TRUE(read->Is(Op::SBufferLoadDwordx)) << read->Info().name;
    EXPECT_EQ(read->GetSrc(0) == held, c.givesDescriptor);
    if (!c.givesDescriptor) {
      EXPECT_TRUE(read->GetSrc(0)->def->Is(Op::SLoadDwordx)) << read->GetSrc(0)->def->Info().name;
    }
  }
}

// No client passes the buffer of the function tables that interfaces choose: a read of it would take a descriptor from
// past the end of the table of constant buffers, or the driver's own dispatch buffer under a range layout, and fails
// the compile instead.
TEST_F(Routines, TheBufferOfTheFunctionTablesFailsTheCompile) {
  Place(s.usage.Get(UsageKind::ConstantBuffer), UserDataId::ConstantBufferTable, 2, 0);
  for (const Flags<SCLayoutFlag> layout :
       {Flags<SCLayoutFlag>{}, Flags<SCLayoutFlag>{SCLayoutFlag::ClientRangeLayout}}) {
    compiler.chip.layoutFlags = layout;
    SCInst* const buffer = Add(IrOp::SymbolDef);
    buffer->SetOperandReg(0, RegType::ConstBuffer, i32(SCTarget::kFunctionTableBuffer));
    SCInst* const load = WithVectors(IrOp::LoadConstant, kChannelsX);
    load->SetSrcDef(1, buffer);
    load->SetSrcLiteral(2, IntLiteral(0));
    const auto before = std::ranges::distance(s.curBlock->Insts());
    EXPECT_EQ(compiler->Try([&] { SelectInst(s, load); }), SCError::Unsupported);
    EXPECT_EQ(std::ranges::distance(s.curBlock->Insts()), before);
  }
}

// The address of a fetch shader describes it: the record is answered as it is, and not read as a table of them.
TEST_F(Routines, AFetchShaderIsFoundByItsAddress) {
  const SCMachineInst* const address = Place(s.usage.Get(UsageKind::FetchShader), UserDataId::FetchShader, 2, 4).inst;
  EXPECT_EQ(LoadResourceDescriptor(s, UsageKind::FetchShader, 3), address);
  EXPECT_TRUE(Find(Op::SLoadDwordx).empty());
}

// A value in the user data is loaded at its own size; an address of a table at its own too, one of a single dword
// widened to 8 bytes, one of a buffer descriptor kept whole.
TEST_F(Routines, AUserDataValueInMemoryIsLoadedAtItsSize) {
  Place(s.usage.GetEntry(UsageKind::Table, 1), UserDataId::Table, 2, 4);
  const struct Case {
    UsageKind kind;
    UserDataId id;
    u32 dwords, loadBytes;
  } cases[] = {
      {UsageKind::GeometryLdsSize, UserDataId::GeometryLdsSize, 1, 4},
      {UsageKind::RingTable, UserDataId::RingTable, 2, 8},
      {UsageKind::StreamOut, UserDataId::StreamOutTable, 1, 4},
      {UsageKind::DescriptorBlock, UserDataId::DescriptorBlock, 4, 16},
  };
  u32 offset = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUnderlying(c.kind));
    Place(s.usage.Get(c.kind), c.id, c.dwords, offset, 1);
    const SCMachineInst* const value = GetUserDataValue(s, c.kind);
    const SCMachineInst* const load =
        c.loadBytes == 4 && c.id != UserDataId::GeometryLdsSize ? value->GetSrcDef(0) : value;
    ASSERT_TRUE(load->Is(Op::SLoadDwordx)) << load->Info().name;
    EXPECT_EQ(load->GetDst()->size, c.loadBytes);
    EXPECT_EQ(Imm(load, 1), 4 * offset);
    EXPECT_EQ(value->GetDst()->size, std::max(c.loadBytes, c.id == UserDataId::GeometryLdsSize ? 4u : 8u));
    if (value != load) {
      ASSERT_TRUE(value->Is(Op::Merge));
      EXPECT_EQ(Imm(value, 1), compiler.chip.tableAddressHigh);
    }
    offset += c.dwords;
  }
}

// The loads that reach user data and the driver's descriptors are made for no line of the source; one that an
// instruction of a line asks for is made for that line, as the instruction's own work is.
TEST_F(Routines, LoadsOfUserDataTakeTheLineThatAsksForThem) {
  UseScratch();
  Place(s.usage.GetEntry(UsageKind::Table, 1), UserDataId::Table, 2, 4);
  Place(s.usage.Get(UsageKind::DescriptorBlock), UserDataId::DescriptorBlock, 2, 6);
  Place(s.usage.Get(UsageKind::StreamOut), UserDataId::StreamOutTable, 2, 8);
  Place(s.usage.GetEntry(UsageKind::DrawValue, 1), UserDataId::DrawValue, 1, 3, 1);
  SCInst* const read = Add(IrOp::SystemInput);
  read->SetOperandReg(0, RegType::UserData, 1);
  read->mask = kChannelsX;
  read->position = {9, 4};
  SCInst* const sum = Add(IrOp::IAdd, {read, read});
  sum->mask = kChannelsX;
  sum->position = {9, 4};
  BlockSelector(s).Select(body);

  const auto isGenerated = [](const SCMachineInst* mi) {
    return std::pair{mi->origin.line, mi->origin.column} == std::pair{MachineOrigin::kGeneratedLine, 0};
  };
  const SCMachineInst* const value = s.ResultOperand(read)->def;
  ASSERT_TRUE(value->Is(Op::SLoadDwordx)) << value->Info().name;
  EXPECT_EQ((std::pair{value->origin.line, value->origin.column}), (std::pair{9, 4}));
  EXPECT_EQ(s.ResultOperand(sum)->def->origin.line, 9);
  for (const SCMachineInst* const load :
       {LoadInternalDescriptor(s, ring_table::kParameters), LoadInternalDescriptor(s, ring_table::kTessFactors, true),
        LoadDriverBufferDescriptor(s, DriverBuffer::SampleInfo), LoadStreamOutBufferDescriptor(s, 1)}) {
    EXPECT_TRUE(load->Is(Op::SLoadDwordx) && load->GetDst()->size == kBufferDescriptorBytes);
    EXPECT_TRUE(isGenerated(load)) << load->origin.line;
  }
}

TEST_F(Routines, AnImageAddressIsInTheOrderOfTheHardware) {
  UseRanges();
  Place(s.usage.GetEntry(UsageKind::Resource, 0), UserDataId::Resource, 8, 0, 1);
  Place(s.usage.GetEntry(UsageKind::Sampler, 0), UserDataId::Sampler, 4, 8, 1);
  SCInst* const sample = WithVectors(IrOp::SampleCLIndexed, kChannelsX);
  sample->Image().resource = 0;
  sample->Image().dimension = ResourceDimension::Tex1DArray;
  sample->Image().samplerState->texelOffsets = {u16(-2), 4, 0};

  const auto& image = Select(sample)->Cast<SCMachineInstImage>();
  EXPECT_TRUE(image.withOffset && image.withCompare);
  EXPECT_EQ(image.GetDst()->size, 4);
  const SCMachineInst* const address = image.GetSrcDef(0);
  ASSERT_EQ(address->GetNumSrcSlots(), 5u);
  EXPECT_EQ(Imm(address, 0), 0x2FFu);
  EXPECT_EQ(address->GetSrcSlot(1), Channel(sample, 3, kX));
  EXPECT_EQ(address->GetSrcSlot(2), Channel(sample, 1, kX));
  EXPECT_EQ(address->GetSrcSlot(3), Channel(sample, 1, kZ));
  EXPECT_EQ(address->GetSrcSlot(4), Channel(sample, 2, kX));
}

// The query of a sample pattern answers the field of the descriptor that names the pattern, as it stands.
TEST_F(Routines, ASamplePatternQueryAnswersThePatternField) {
  UseRanges();
  Place(s.usage.GetEntry(UsageKind::Resource, 0), UserDataId::Resource, 8, 0, 1);
  SCInst* const query = WithVectors(IrOp::SampleInfo, kChannelsX);
  query->Image().resource = 0;
  query->Image().readsOtherField = true;
  const auto& field = Select(query)->Cast<SCMachineInstDescriptorBfe>();
  EXPECT_EQ(field.descriptorSize, kImageDescriptorBytes);
  EXPECT_EQ(field.dwordIndex, descriptor_field::kImageSamplePattern.dword);
  EXPECT_EQ(field.bitOffset, descriptor_field::kImageSamplePattern.offset);
  EXPECT_EQ(field.bitWidth, descriptor_field::kImageSamplePattern.width);
  EXPECT_EQ(s.ResultOperand(query)->def, &field);
}

// A query of an image's samples reads its fields into VGPRs, even from a uniform descriptor; one of a buffer's
// descriptor keeps a uniform field in an SGPR.
TEST_F(Routines, ASampleQueryReadsItsFieldsPerLane) {
  UseRanges();
  Place(s.usage.GetEntry(UsageKind::Resource, 0), UserDataId::Resource, 8, 0, 1);
  struct Case {
    IrOp op;
    bool readsPattern;
    size_t fields;
    bool isVgpr;
  };
  const Case cases[] = {
      {IrOp::SampleInfo, true, 1, true}, {IrOp::SampleInfo, false, 2, true}, {IrOp::BufferInfo, false, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << InfoOf(c.op).name << " " << c.readsPattern);
    const size_t before = Find(Op::DescriptorBfeU32).size();
    SCInst* const query = WithVectors(c.op, kChannelsX);
    if (query->Has(OpTrait::BufResource)) {
      query->Buffer().resource = 0;
    } else {
      query->Image().resource = 0;
      query->Image().readsOtherField = c.readsPattern;
    }
    ASSERT_EQ(compiler->Try([&] { SelectInst(s, query); }), SCError::None) << compiler->LastFailure();
    const std::vector<SCMachineInst*> fields = Find(Op::DescriptorBfeU32);
    ASSERT_EQ(fields.size() - before, c.fields);
    for (size_t i = before; i < fields.size(); ++i) {
      EXPECT_TRUE(fields[i]->GetSrc(u32(fields[i]->GetResourceSrcIndex()))->IsSgpr());
      EXPECT_EQ(fields[i]->GetDst()->IsVgpr(), c.isVgpr);
    }
    // A buffer's field is answered through a copy of its kind, whose one source reads the field.
    if (!query->Has(OpTrait::BufResource)) continue;
    const SCMachineInst* const copy = s.ResultOperand(query)->def;
    ASSERT_TRUE(copy->Is(Op::Merge)) << copy->Info().name;
    EXPECT_EQ(copy->GetDst()->kind, fields.back()->GetDst()->kind);
    EXPECT_EQ(copy->GetDst()->size, fields.back()->GetDst()->size);
    ASSERT_EQ(copy->GetNumSrcSlots(), 1u);
    EXPECT_EQ(copy->GetSrc(0), fields.back()->GetDst());
  }
}

// Offsets in a register are packed six bits to each channel that the operand gives, eight bits apart; a load adds
// constant offsets to the coordinates that its dimension has.
TEST_F(Routines, TexelOffsetsArePackedOrAddedToTheCoordinates) {
  UseRanges();
  Place(s.usage.GetEntry(UsageKind::Resource, 0), UserDataId::Resource, 8, 0, 1);
  Place(s.usage.GetEntry(UsageKind::Sampler, 0), UserDataId::Sampler, 4, 8, 1);
  const auto selectOffsets = [&](Swizzle given) {
    SCInst* const sample = WithVectors(IrOp::SampleOffsetIndexed, kChannelsX);
    sample->Image().resource = 0;
    sample->Image().dimension = ResourceDimension::Tex2D;
    sample->SetSwizzle(sample->GetNumFixedSrcs() - 2, given);
    return Select(sample)->GetSrcDef(0)->GetSrcDef(0);
  };
  const SCMachineInst* const offsets = selectOffsets(Swizzle::IdentityOn(kChannelsXY));
  ASSERT_TRUE(offsets->Is(Op::VOrB32)) << offsets->Info().name;
  const SCMachineInst* const x = offsets->GetSrcDef(0);
  const SCMachineInst* const y = offsets->GetSrcDef(1);
  ASSERT_TRUE(x->Is(Op::VAndB32) && y->Is(Op::VLshlB32));
  EXPECT_EQ(Imm(x, 1), 63u);
  EXPECT_EQ(Imm(y, 1), 8u);
  EXPECT_TRUE(y->GetSrcDef(0)->Is(Op::VAndB32));

  // The fields follow the operand, not the texture: one channel is one field, three are three.
  const SCMachineInst* const single = selectOffsets(Swizzle::IdentityOn(ChannelSet::Of(kX)));
  EXPECT_TRUE(single->Is(Op::VAndB32)) << single->Info().name;
  const SCMachineInst* const three = selectOffsets(Swizzle::IdentityOn(kChannelsXYZ));
  ASSERT_TRUE(three->Is(Op::VOrB32) && three->GetSrcDef(1)->Is(Op::VLshlB32));
  EXPECT_EQ(Imm(three->GetSrcDef(1), 1), 16u);
  // An operand that gives no channel still fills the register that the hardware reads for the offsets.
  const SCMachineInst* const none = selectOffsets(Swizzle::IdentityOn(ChannelSet()));
  ASSERT_TRUE(none->Is(Op::VMovB32)) << none->Info().name;
  EXPECT_EQ(Imm(none, 0), 0u);

  SCInst* const load = WithVectors(IrOp::ImageLoadIndexed, kChannelsX);
  load->Image().resource = 0;
  load->Image().dimension = ResourceDimension::Tex1D;
  load->Image().samplerState->texelOffsets = {u16(-2), 4, 6};
  const SCMachineInst* const address = Select(load)->GetSrcDef(0);
  ASSERT_TRUE(address->Is(Op::Merge));
  const SCMachineInst* const moved = address->GetSrcDef(0);
  ASSERT_TRUE(moved->Is(Op::VAddU32));
  EXPECT_EQ(Imm(moved, 0), u32(-1));
  for (u32 i = 1; i < address->GetNumSrcSlots(); ++i) EXPECT_FALSE(address->GetSrcDef(i)->Is(Op::VAddU32)) << i;
}

// The loads and queries whose resource an index chooses are marked to be skipped where that descriptor is null; the
// samples, whose sampler an index chooses too, are not.
TEST_F(Routines, AccessesOfAnIndexedResourceAreMarkedToBeSkipped) {
  UseRanges();
  Place(s.usage.GetEntry(UsageKind::Resource, 0), UserDataId::Resource, 8, 0, 1);
  Place(s.usage.GetEntry(UsageKind::Sampler, 0), UserDataId::Sampler, 4, 8, 1);
  const std::tuple<IrOp, MachineOp, bool> cases[] = {
      {IrOp::SampleInfoIndexed, Op::DescriptorBfeU32, true},  {IrOp::BufferInfoIndexed, Op::DescriptorBfeU32, true},
      {IrOp::BufferLoadIndexed, Op::BufferLoadFormatX, true}, {IrOp::ImageLoadIndexed, Op::ImageLoadMip, true},
      {IrOp::SampleInfo, Op::DescriptorBfeU32, false},        {IrOp::SampleLzIndexed, Op::ImageSampleLz, false},
  };
  for (const auto& [op, machineOp, isMarked] : cases) {
    SCOPED_TRACE(InfoOf(op).name);
    const size_t before = Find(machineOp).size();
    SCInst* const access = WithVectors(op, kChannelsX);
    if (access->Has(OpTrait::BufResource)) {
      access->Buffer().resource = 0;
    } else {
      access->Image().resource = 0;
      access->Image().dimension = ResourceDimension::Tex2D;
      access->Image().readsOtherField = true;
    }
    Select(access);
    const std::vector<SCMachineInst*> made = Find(machineOp);
    ASSERT_EQ(made.size(), before + 1);
    EXPECT_EQ(made.back()->Has(MachineInstFlag::Vskip), isMarked);
  }
}

TEST_F(Routines, PackedHalvesAreSpreadOutBeforeTheStatus) {
  UseRanges();
  Place(s.usage.GetEntry(UsageKind::Resource, 0), UserDataId::Resource, 8, 0, 1);
  SCInst* const load = WithVectors(IrOp::BufferLoadIndexed, kChannelsXYZ);
  load->Buffer().resource = 0;
  load->SetHalfData(true);
  load->SetReturnsStatus(true);

  const SCMachineInst* const merge = Select(load);
  EXPECT_EQ(merge->GetDst(), s.ResultOperand(load));
  EXPECT_EQ(merge->GetDst()->size, 16);
  EXPECT_EQ(Imm(merge->GetSrcDef(1), 1), 16u);
  EXPECT_EQ(merge->GetSrcSlot(3), (SCMachineSrcSlot{Find(Op::BufferLoadFormatD16Xyz).at(0)->GetDst(), 4, 8}));
}

// Logic on the results of compares is scalar logic on their lane masks, one instruction in each written channel; a
// source that is a value, a literal, or a mask under a modifier, which a mask cannot take, keeps the vector form.
TEST_F(Routines, LogicOnLaneMasksIsScalar) {
  const auto compare = [&] {
    SCInst* const test = WithVectors(IrOp::IEq, kChannelsXY);
    Select(test);
    return test;
  };
  SCInst* const both = Add(IrOp::And);
  both->mask = kChannelsXY;
  both->SetSrcDef(1, compare());
  both->SetSrcDef(2, compare());
  Select(both);
  for (const u32 c : kChannelsXY) {
    const SCMachineInst* const logic = s.ResultOperand(both, c)->def;
    ASSERT_TRUE(logic->Is(Op::SAndB64)) << logic->Info().name;
    EXPECT_EQ(logic->GetSrc(0), s.ResultOperand(both->GetSrcDef(1), c));
    EXPECT_EQ(logic->GetSrc(1), s.ResultOperand(both->GetSrcDef(2), c));
  }
  SCInst* const inverse = Add(IrOp::Not);
  inverse->mask = kChannelsX;
  inverse->SetSrcDef(1, compare());
  EXPECT_TRUE(Select(inverse)->Is(Op::SNotB64));

  enum class Other { Value, Literal, Modified };
  for (const Other other : {Other::Value, Other::Literal, Other::Modified}) {
    SCInst* const mixed = Add(IrOp::And);
    mixed->mask = kChannelsX;
    mixed->SetSrcDef(1, compare());
    if (other == Other::Value) mixed->SetSrcDef(2, Vector());
    if (other == Other::Literal) mixed->SetSrcLiteral(2, IntLiteral(1));
    if (other == Other::Modified) {
      mixed->SetSrcDef(2, compare());
      mixed->Operand(2).neg = true;
    }
    const SCMachineInst* const logic = Select(mixed);
    EXPECT_TRUE(logic->Is(Op::VAndB32)) << ToUnderlying(other) << " " << logic->Info().name;
  }
}

// The state of a memory has no channels: its phi is one machine phi, whatever channels it writes.
TEST_F(Routines, APhiOfAStateIsOnePhi) {
  for (const RegType type : {RegType::Temp, RegType::Global, RegType::TessFactorBuffer}) {
    SCOPED_TRACE(InfoOf(type).name);
    SCInst* const phi = Add(IrOp::Phi);
    phi->SetOperandReg(0, type, 0);
    phi->mask = kChannelsXY;
    const size_t before = Find(Op::Phi).size();
    SelectPhi(s, phi);
    EXPECT_EQ(Find(Op::Phi).size() - before, type == RegType::Temp ? 2u : 1u);
    if (type != RegType::Temp) {
      EXPECT_EQ(s.ResultOperand(phi, kY), s.ResultOperand(phi, kX));
    }
  }
  // Their sources come when the blocks that they join are selected, which this test does not do.
  for (SCMachineInst* const phi : Find(Op::Phi)) phi->Unlink();
  s.deferredInsts.clear();
}

// Options that a client sets for the chip it runs on choose between forms of one operation.
TEST_F(Routines, TheClientChoosesTheLegacyLogarithmAndTheTurnsOfAHalfSine) {
  for (const bool isSet : {false, true}) {
    compiler->Options().Set(Option::LegacyLogExp, isSet);
    compiler->Options().Set(Option::NoPiReduceF16, isSet);
    EXPECT_TRUE(Select(WithVectors(IrOp::Log2, kChannelsX))->Is(isSet ? Op::VLogLegacyF32 : Op::VLogF32));
    EXPECT_TRUE(Select(WithVectors(IrOp::Exp2, kChannelsX))->Is(isSet ? Op::VExpLegacyF32 : Op::VExpF32));
    // Nor does the option give a legacy maximum to a generation that has none.
    EXPECT_TRUE(Select(WithVectors(IrOp::FMaxLegacy, kChannelsX))->Is(Op::VMaxF32));
    const size_t fractions = Find(Op::VFractF16).size();
    EXPECT_TRUE(Select(WithVectors(IrOp::HSin, kChannelsXY))->Is(Op::VSinF16));
    EXPECT_EQ(Find(Op::VFractF16).size() - fractions, isSet ? 0u : 2u);
  }
}

class LegacyRoutines : public Routines {
 protected:
  LegacyRoutines() : Routines(SCStage::Compute, 14) {}
};

// The legacy minimum and maximum replace the others where the generation has them.
TEST_F(LegacyRoutines, AGenerationWithLegacyBoundsTakesThem) {
  EXPECT_TRUE(Select(WithVectors(IrOp::FMaxLegacy, kChannelsX))->Is(Op::VMaxLegacyF32));
  EXPECT_TRUE(Select(WithVectors(IrOp::FMinLegacy, kChannelsX))->Is(Op::VMinLegacyF32));
}

// A saturated half sine saturates the sine itself; the steps before it take the angle as it is.
TEST_F(Routines, AHalfSineKeepsTheResultModesOfItsInstruction) {
  SCInst* const sine = WithVectors(IrOp::HSinReduced, kChannelsX);
  sine->Set(InstFlag::Clamp);
  const SCMachineInst* const mi = Select(sine);
  ASSERT_TRUE(mi->Is(Op::VSinF16));
  EXPECT_TRUE(mi->AsValu()->clamp);
  for (const SCMachineInst* step = mi->GetSrcDef(0); step; step = step->GetSrcDef(0)) {
    if (const SCMachineInstValu* const valu = step->AsValu()) {
      EXPECT_FALSE(valu->clamp) << step->Info().name;
    }
  }
}

// A compare gives one value, which the hardware returns once unless the client asks for it in every channel.
TEST_F(Routines, ACompareSampleFillsEveryChannelWhereTheClientAsks) {
  UseRanges();
  Place(s.usage.GetEntry(UsageKind::Resource, 0), UserDataId::Resource, 8, 0, 1);
  Place(s.usage.GetEntry(UsageKind::Sampler, 0), UserDataId::Sampler, 4, 8, 1);
  for (const bool fills : {false, true}) {
    for (const bool hasStatus : {false, true}) {
      compiler->Options().Set(Option::SampleCompareFullMask, fills);
      SCInst* const sample = WithVectors(IrOp::SampleCLIndexed);
      sample->Image().resource = 0;
      sample->Image().dimension = ResourceDimension::Tex2D;
      sample->SetReturnsStatus(hasStatus);
      Select(sample);
      const auto& image = Find(Op::ImageSampleL).back()->Cast<SCMachineInstImage>();
      EXPECT_EQ(image.channelMask, fills ? kAllChannels.Bits() : kChannelsX.Bits());
      EXPECT_EQ(image.GetDst()->size, 4 * ((fills ? 4 : 1) + hasStatus));
      const SCMachineOperand* const result = s.ResultOperand(sample);
      EXPECT_EQ(result != image.GetDst(), !fills);
      if (result == image.GetDst()) continue;
      const SCMachineInst* const merge = s.curBlock->GetLastInst();
      ASSERT_TRUE(merge->Is(Op::Merge));
      const u32 sources = 4 + hasStatus;
      ASSERT_EQ(merge->GetNumSrcSlots(), sources);
      EXPECT_EQ(merge->GetDst()->size, 4 * sources);
      for (u32 i = 0; i < sources; ++i) {
        EXPECT_EQ(merge->GetSrcSlot(i), (SCMachineSrcSlot{image.GetDst(), 4, u16(i == 4 ? 4 : 0)})) << i;
      }
    }
  }
}

// A symbol is declared by one init_opnd at the head of its block, also one of a register type that has no machine
// registers of its own, such as a loop constant; a constant buffer's is declared by its readers.
TEST_F(Routines, ASymbolIsDeclaredAtTheHeadOfItsBlock) {
  s.AtEnd().Emit(Op::VMovB32, 0);
  for (const RegType type : {RegType::IntConst, RegType::Array, RegType::ConstBuffer}) {
    SCOPED_TRACE(InfoOf(type).name);
    SCInst* const symbol = Add(IrOp::SymbolDef);
    symbol->SetOperandReg(0, type, 1);
    const size_t before = Find(Op::InitOpnd).size();
    SelectInst(s, symbol);
    EXPECT_EQ(Find(Op::InitOpnd).size() - before, type == RegType::ConstBuffer ? 0u : 1u);
    if (type == RegType::ConstBuffer) continue;
    const SCMachineInst* const declaration = s.ResultOperand(symbol)->def;
    EXPECT_TRUE(declaration->Is(Op::InitOpnd));
    EXPECT_NE(declaration, s.curBlock->GetLastInst());
  }
}

// Under a range layout a read of the driver's table of resources or of samplers at a known slot answers what holds
// that slot's descriptor: the record's registers, or its table's address; any other slot has no holder.
TEST_F(Routines, AReadOfADriversTableAnswersTheHolderOfTheSlot) {
  UseRanges();
  const SCMachineInst* const inRegisters =
      Place(s.usage.GetEntry(UsageKind::Sampler, 2), UserDataId::Sampler, 4, 0).inst;
  const SCMachineInst* const table = Place(s.usage.GetEntry(UsageKind::Table, 1), UserDataId::Table, 2, 4).inst;
  Place(s.usage.GetEntry(UsageKind::Resource, 3), UserDataId::Resource, 8, 12, 1);
  const auto read = [&](u32 buffer, u32 slot) {
    SCInst* const symbol = Add(IrOp::SymbolDef);
    symbol->SetOperandReg(0, RegType::ConstBuffer, i32(buffer));
    SCInst* const load = WithVectors(IrOp::LoadConstant, kChannelsX);
    load->SetSrcDef(1, symbol);
    load->SetSrcLiteral(2, IntLiteral(slot));
    SelectInst(s, load);
    return s.ResultOperand(load, kWholeResult)->def;
  };
  EXPECT_EQ(read(SCTarget::kSamplerTableBuffer, 2), inRegisters);
  const SCMachineInst* const pointer = read(SCTarget::kResourceTableBuffer, 3);
  EXPECT_TRUE(pointer == table || pointer->GetSrcDef(0) == table) << pointer->Info().name;
  EXPECT_EQ(read(SCTarget::kResourceTableBuffer, 4), s.GetUndefinedValue());
}

// Where the client lays constants out side by side in one of its tables, a per-lane index reads them through a
// descriptor of their place there, which covers them and no more: in bytes from generation 15, else in vectors.
class TableConstantRoutines : public Routines, public testing::WithParamInterface<u32> {
 protected:
  TableConstantRoutines() : Routines(SCStage::Compute, GetParam()) {}
};

TEST_P(TableConstantRoutines, AreReadThroughADescriptorOfTheirPlace) {
  compiler.chip.layoutFlags = SCLayoutFlag::ClientLayout;
  compiler->Options().Set(Option::DynamicConstantBufferRanges);
  const SCMachineInst* const table = Place(s.usage.GetEntry(UsageKind::Table, 1), UserDataId::Table, 2, 4).inst;
  Place(s.usage.GetEntry(UsageKind::ConstantBuffer, 3), UserDataId::Constants, 8, 12, 1);
  SCInst* const buffer = Add(IrOp::SymbolDef);
  buffer->SetOperandReg(0, RegType::ConstBuffer, 3);
  SCInst* const load = WithVectors(IrOp::LoadConstant, ChannelSet::Of(kY, kZ));
  load->SetSrcDef(1, buffer);

  const auto& access = Select(load)->Cast<SCMachineInstBuffer>();
  ASSERT_TRUE(access.Is(Op::TbufferLoadFormatXy)) << access.Info().name;
  EXPECT_TRUE(access.idxen);
  EXPECT_EQ(access.offset, 4u);
  EXPECT_EQ(access.stride, 16u);
  const SCMachineInst* const descriptor = access.GetSrcDef(2);
  ASSERT_TRUE(descriptor->Is(Op::Merge));
  const SCMachineInst* const place = descriptor->GetSrcDef(0)->GetSrcDef(0);
  ASSERT_TRUE(place->Is(Op::SAddU64)) << place->Info().name;
  EXPECT_EQ(place->GetSrcDef(0), table);
  EXPECT_EQ(Imm(place->GetSrcDef(1), 0), 4u * 12);
  EXPECT_EQ(Imm(descriptor->GetSrcDef(1), 1), 0x100000u);
  EXPECT_EQ(Imm(descriptor->GetSrcDef(2), 0), GetParam() >= 15 ? 32u : 2u);
  EXPECT_EQ(Imm(descriptor->GetSrcDef(3), 0), 0x24FACu);
}
INSTANTIATE_TEST_SUITE_P(Generations, TableConstantRoutines, testing::Values(14u, 16u));

// Where the client passes vectors of a buffer side by side in registers and asks for them to be one buffer, a per-lane
// index chooses among the registers of each vector by the vector's number in the buffer; nothing is loaded.
TEST_F(Routines, RegisterConstantsSideBySideAreChosenAmongByAPerLaneIndex) {
  compiler->Options().Set(Option::DynamicConstantBufferRanges);
  std::array<SCUserRegEntry, 2> registers{};
  for (const u32 vector : {1u, 2u}) {
    SCUserRegEntry& given = registers[vector - 1];
    given = {.type = SCUserDataType::Constants, .offset = 4 * vector, .size = 4};
    given.SetConstants(3, vector);
  }
  compiler.chip.userData = {2, registers.data(), 0, 0, nullptr};
  compiler.chip.layoutFlags = SCLayoutFlag::ClientLayout;
  ASSERT_EQ(compiler->Try([&] { LayoutUserData(s); }), SCError::None) << compiler->LastFailure();
  const SCUsageEntry& joined = *s.usage.FindEntry(UsageKind::ConstantBuffer, 3);
  ASSERT_TRUE(joined.placed && joined.IsInRegisters() && joined.inst);
  EXPECT_EQ(joined.GetEntryId(), UserDataId::Constants);
  EXPECT_EQ(std::tuple(joined.offset, joined.size), std::tuple(4u, 8u));
  EXPECT_EQ(joined.inst->GetDst()->size, 32);
  EXPECT_EQ(LoadResourceDescriptor(s, UsageKind::ConstantBuffer, 3), nullptr);

  SCInst* const buffer = Add(IrOp::SymbolDef);
  buffer->SetOperandReg(0, RegType::ConstBuffer, 3);
  SCInst* const load = WithVectors(IrOp::LoadConstant, kChannelsX);
  load->SetSrcDef(1, buffer);
  ASSERT_EQ(compiler->Try([&] { Select(load); }), SCError::None) << compiler->LastFailure();
  std::vector<u32> chosen;
  for (const SCMachineInst* const compare : Find(Op::VCmpU32)) chosen.push_back(Imm(compare, 0));
  EXPECT_EQ(chosen, (std::vector<u32>{1, 2}));
  std::vector<u32> dwords;
  for (const SCMachineInst* const read : Find(Op::SMovB32)) {
    ASSERT_EQ(read->GetSrcDef(0), joined.inst);
    dwords.push_back(u32(read->GetSrcSlot(0).offset) / 4);
  }
  EXPECT_EQ(dwords, (std::vector<u32>{0, 4}));
  EXPECT_EQ(s.ResultOperand(load, kX)->def, Find(Op::VCndmaskB32).back());
}

class PixelRoutines : public Routines {
 protected:
  PixelRoutines() : Routines(SCStage::Pixel) {}

  // The live mask that the kills change, declared at the entry.
  SCInst* LiveMask() {
    SCInst* const live = Add(IrOp::Mov);
    live->SetOperandReg(0, RegType::Kill, 0);
    live->mask = kChannelsX;
    s.SetResultOperand(live, s.AtEntry().EmitTo(MachineReg::Of(OperandKind::LiveMask), Op::InitOpnd)->GetDst());
    return live;
  }
};

// Where the driver cannot patch a colour export to its target's format, it is given the format at once.
TEST_F(PixelRoutines, AColourExportTakesItsTargetsFormatWhereItIsNotPatched) {
  compiler.chip.exportFormats[2] = SCExportFormat::RG32;
  for (const bool isUnpatchable : {false, true}) {
    compiler->Options().Set(Option::UnpatchableExports, isUnpatchable);
    SCInst* const write = WithVectors(IrOp::Export, kChannelsXY);
    write->SetOperandReg(0, RegType::Color, 2);
    const SCMachineInst& exported = *Select(write);
    ASSERT_TRUE(exported.Is(Op::Exp));
    EXPECT_EQ(exported.Cast<SCMachineInstExport>().format,
              isUnpatchable ? ExportFormat::Gr32 : ExportFormat::Undecided);
  }
}

// Under a range layout a counter of the global share is a dword of memory that a returning buffer atomic counts: at
// the start of the view that the counter's descriptor gives, which follows the buffer's own, with no bound to wrap at;
// in a pixel shader it reads the live mask and the memory that it names.
TEST_F(PixelRoutines, ACounterUnderARangeLayoutIsAnAtomicOnItsDescriptor) {
  UseRanges();
  Place(s.usage.GetEntry(UsageKind::Uav, 2), UserDataId::Uav, 8, 8, 1);
  SCInst* const live = LiveMask();
  SCInst* const memory = ViewMemory(2);

  for (const IrOp op : {IrOp::GdsAppend, IrOp::GdsConsume}) {
    SCOPED_TRACE(op == IrOp::GdsAppend ? "append" : "consume");
    SCInst* const counter = WithVectors(op, kChannelsX);
    counter->Gds().counter = 2;
    const u32 counted = counter->GetNumFixedSrcs();
    counter->SetSrcDef(counted + 1, live);
    counter->SetSrcDef(counted + 2, memory);
    counter->numSrcs = counted + 2;
    const SCMachineInst* const mi = Select(counter);
    ASSERT_TRUE(mi->Is(Op::BufferAtomicU32)) << mi->Info().name;
    const auto& atomic = mi->Cast<SCMachineInstBuffer>();
    EXPECT_EQ(atomic.atomicOp, op == IrOp::GdsAppend ? AtomicOp::Increment : AtomicOp::Decrement);
    EXPECT_TRUE(atomic.glc) << "returns the value that it found";
    EXPECT_FALSE(atomic.idxen || atomic.offen || atomic.addr64);
    EXPECT_EQ(atomic.offset, 0u);
    EXPECT_EQ(Imm(mi, 0), 0u);
    EXPECT_EQ(Imm(mi, 1), 0u);
    EXPECT_EQ(Imm(mi, 2), 0xFFFFFFFFu) << "no bound to wrap at";
    EXPECT_EQ(s.ResultOperand(counter), mi->GetDst());
    const SCMachineInst* const descriptor = mi->GetSrcDef(u32(mi->GetResourceSrcIndex()));
    ASSERT_TRUE(descriptor->Is(Op::SLoadDwordx)) << descriptor->Info().name;
    EXPECT_EQ(Imm(descriptor, 1), 4 * 8 + kBufferDescriptorBytes) << "the counter's descriptor follows the buffer's";
    ASSERT_EQ(mi->GetNumSrcSlots(), 7u);
    EXPECT_EQ(mi->GetSrc(5), s.ResultOperand(live));
    EXPECT_EQ(mi->GetSrc(6), s.ResultOperand(memory));
    EXPECT_TRUE(s.builder.pixel.control.writesMemory);
  }
}

// The counter reads the live mask only through its next-to-last operand, in front of the memory of its last one.
TEST_F(PixelRoutines, ACounterReadsTheLiveMaskOfItsNextToLastOperand) {
  UseRanges();
  Place(s.usage.GetEntry(UsageKind::Uav, 2), UserDataId::Uav, 8, 8, 1);
  SCInst* const live = LiveMask();
  SCInst* const memory = ViewMemory(2);

  for (const bool isNextToLast : {true, false}) {
    SCOPED_TRACE(isNextToLast ? "next to last" : "further in front");
    SCInst* const counter = WithVectors(IrOp::GdsAppend, kChannelsX);
    counter->Gds().counter = 2;
    u32 k = counter->GetNumFixedSrcs();
    counter->SetSrcDef(++k, live);
    if (!isNextToLast) counter->SetSrcDef(++k, Vector());
    counter->SetSrcDef(++k, memory);
    counter->numSrcs = k;
    const SCMachineInst* const mi = Select(counter);
    ASSERT_TRUE(mi->Is(Op::BufferAtomicU32)) << mi->Info().name;
    const u32 last = mi->GetNumSrcSlots() - 1;
    EXPECT_EQ(mi->GetSrc(last), s.ResultOperand(memory));
    EXPECT_EQ(std::ranges::count(mi->Srcs(), s.ResultOperand(live), &SCMachineSrcSlot::operand), isNextToLast);
  }
}

// Under a range layout the memory that a counter is declared in is a view's: its declaration defines the counter's
// token, numbered behind the views, which the atomic and every later reader of the declaration take. A memory that an
// earlier access defined stays as that access left it.
TEST_F(PixelRoutines, ACountersDeclaredMemoryIsAViewsUnderARangeLayout) {
  UseRanges();
  Place(s.usage.GetEntry(UsageKind::Uav, 2), UserDataId::Uav, 8, 8, 1);
  SCInst* const declared = Add(IrOp::SymbolDef);
  declared->SetDstReg(RegType::Gds, 2);
  SelectInst(s, declared);
  const SCMachineOperand* const token = s.ResultOperand(declared);
  ASSERT_NE(token, nullptr);
  ASSERT_EQ(token->kind, OperandKind::GdsToken);

  const auto count = [&](SCInst* memory) {
    SCInst* const counter = WithVectors(IrOp::GdsAppend, kChannelsX);
    counter->Gds().counter = 2;
    const u32 last = counter->GetNumFixedSrcs() + 1;
    counter->SetSrcDef(last, memory);
    counter->numSrcs = last;
    const SCMachineInst* const mi = Select(counter);
    EXPECT_TRUE(mi->Is(Op::BufferAtomicU32)) << mi->Info().name;
    return mi->GetSrc(mi->GetNumSrcSlots() - 1);
  };
  EXPECT_EQ(count(declared), token);
  EXPECT_EQ(token->kind, OperandKind::UavToken);
  EXPECT_EQ(token->reg, i32(SCTarget::kNumUavs) + 2);
  EXPECT_EQ(token->def, s.ResultOperand(declared)->def);

  SCInst* const view = ViewMemory(2);
  const SCMachineOperand before = *s.ResultOperand(view);
  const SCMachineOperand* const after = count(view);
  EXPECT_EQ(after, s.ResultOperand(view));
  EXPECT_EQ((std::pair{after->kind, after->reg}), (std::pair{before.kind, before.reg}));
}

// A write to a view that the lanes' kills govern reads the live mask through its next-to-last operand, and then the
// memory that its last one names; a live mask further in front is none of the write's.
TEST_F(PixelRoutines, AWriteToAViewReadsTheLiveMaskOfItsNextToLastOperand) {
  UseRanges();
  Place(s.usage.GetEntry(UsageKind::Uav, 0), UserDataId::Uav, 8, 0, 1);
  unit.uavs.assign(1, SCResourceRecord{{.dimension = ResourceDimension::Buffer, .kind = ResourceKind::Raw}});
  SCInst* const live = LiveMask();
  SCInst* const memory = ViewMemory(0);

  for (const bool isNextToLast : {true, false}) {
    SCOPED_TRACE(isNextToLast ? "next to last" : "further in front");
    SCInst* const store = WithVectors(IrOp::UavStore, kChannelsX);
    store->SetSwizzle(1, Swizzle::IdentityOn(kChannelsX));
    store->Uav() = {.resource = 0, .element = UavElement::Dword};
    u32 k = store->GetNumFixedSrcs();
    store->SetSrcDef(++k, live);
    if (!isNextToLast) store->SetSrcDef(++k, Vector());
    store->SetSrcDef(++k, memory);
    store->numSrcs = k;
    const SCMachineInst* const mi = Select(store);
    ASSERT_TRUE(mi->Is(Op::BufferStoreDword)) << mi->Info().name;
    const u32 last = mi->GetNumSrcSlots() - 1;
    EXPECT_EQ(mi->GetSrc(last), s.ResultOperand(memory));
    EXPECT_EQ(mi->GetSrc(last - 1) == s.ResultOperand(live), isNextToLast);
    EXPECT_EQ(std::ranges::count(mi->Srcs(), s.ResultOperand(live), &SCMachineSrcSlot::operand), isNextToLast);
  }
}

// A write orders after the memory that its last operand names and no other; a load after the view that its first
// operand names.
TEST_F(PixelRoutines, AnAccessToAViewOrdersAfterTheMemoryOfItsOwnOperand) {
  UseRanges();
  Place(s.usage.GetEntry(UsageKind::Uav, 0), UserDataId::Uav, 8, 0, 1);
  unit.uavs.assign(1, SCResourceRecord{{.dimension = ResourceDimension::Buffer, .kind = ResourceKind::Raw}});
  SCInst* const other = ViewMemory(1);
  SCInst* const own = ViewMemory(0);
  const auto tokens = [&](const SCMachineInst* mi) {
    return std::ranges::count_if(
        mi->Srcs(), [](const SCMachineSrcSlot& slot) { return slot.operand && slot.operand->IsMemoryToken(); });
  };

  SCInst* const store = WithVectors(IrOp::UavStore, kChannelsX);
  store->SetSwizzle(1, Swizzle::IdentityOn(kChannelsX));
  store->Uav() = {.resource = 0, .element = UavElement::Dword};
  u32 k = store->GetNumFixedSrcs();
  store->SetSrcDef(++k, other);
  store->SetSrcDef(++k, Vector());
  store->SetSrcDef(++k, own);
  store->numSrcs = k;
  const SCMachineInst* const write = Select(store);
  ASSERT_TRUE(write->Is(Op::BufferStoreDword)) << write->Info().name;
  EXPECT_EQ(write->GetSrc(write->GetNumSrcSlots() - 1), s.ResultOperand(own));
  EXPECT_EQ(tokens(write), 1);

  SCInst* const load = Add(IrOp::UavLoad);
  load->SetDstToOwnTemp();
  load->mask = kChannelsX;
  load->Uav() = {.resource = 0, .element = UavElement::Dword};
  load->SetSrcDef(1, own);
  load->SetSrcDef(2, Vector());
  load->SetSwizzle(2, kXXXX);
  load->SetSrcDef(3, other);
  load->numSrcs = 3;
  const SCMachineInst* const read = Select(load);
  ASSERT_TRUE(read->Is(Op::BufferLoadDword)) << read->Info().name;
  EXPECT_EQ(read->GetSrc(read->GetNumSrcSlots() - 1), s.ResultOperand(own));
  EXPECT_EQ(tokens(read), 1);
}

// A kill takes the lanes in which its condition holds, then the live mask that it changes and what follows that; the
// sources before the live mask are not the kill's.
TEST_F(PixelRoutines, AKillReadsTheLiveMaskAndWhatFollowsIt) {
  SCInst* const live = LiveMask();

  SCInst* const kill = WithVectors(IrOp::KillNonZero, kChannelsX);
  kill->SetOperandReg(0, RegType::Kill, 1);
  SCInst* const after = Vector();
  kill->SetSrcDef(3, live);
  kill->SetSrcDef(4, after);
  kill->numSrcs = 4;
  const SCMachineInst* const mi = Select(kill);
  ASSERT_TRUE(mi->Is(Op::Killnz));
  ASSERT_EQ(mi->GetNumSrcSlots(), 3u);
  const SCMachineInst* const condition = mi->GetSrcDef(0);
  ASSERT_TRUE(condition->Is(Op::VCmpI32));
  EXPECT_EQ(condition->GetCondition(), SCCompareCond::Ne);
  EXPECT_EQ(condition->GetSrcSlot(1), Channel(kill, 1, kX));
  EXPECT_EQ(mi->GetSrc(1), s.ResultOperand(live));
  EXPECT_EQ(mi->GetSrcSlot(2), Channel(kill, 4, kX));
  EXPECT_TRUE(s.builder.pixel.control.kills);

  // A condition that no compare makes is tested against 0, a constant one too.
  SCInst* const always = WithVectors(IrOp::KillNonZero, kChannelsX);
  always->SetOperandReg(0, RegType::Kill, 2);
  always->SetSrcLiteral(1, IntLiteral(5));
  const SCMachineInst* const tested = Select(always)->GetSrcDef(0);
  ASSERT_NE(tested, nullptr) << "not an immediate mask";
  ASSERT_TRUE(tested->Is(Op::VCmpI32)) << tested->Info().name;
  EXPECT_EQ(tested->GetCondition(), SCCompareCond::Ne);
  EXPECT_EQ(Imm(tested, 0), 0u);
  EXPECT_EQ(Imm(tested, 1), 5u);
}

// A condition that is already a lane mask is the kill's own, whether a compare made it or logic on compares, which
// has no condition of its own; testing the mask against 0 would read the pair of SGPRs as a value in every lane. A
// value, even one that a compare's opcode would name, is tested.
TEST_F(PixelRoutines, AKillTakesALaneMaskAsItsConditionAndTestsAnyValue) {
  const auto compare = [&] {
    SCInst* const test = WithVectors(IrOp::IEq, kChannelsX);
    Select(test);
    return test;
  };
  const auto killOn = [&](SCInst* condition) {
    SCInst* const kill = WithVectors(IrOp::KillNonZero, kChannelsX);
    kill->SetOperandReg(0, RegType::Kill, 1);
    kill->SetSrcDef(1, condition);
    const SCMachineInst* const mi = Select(kill);
    EXPECT_TRUE(mi->Is(Op::Killnz)) << mi->Info().name;
    return mi;
  };

  SCInst* const equal = compare();
  EXPECT_EQ(killOn(equal)->GetSrc(0), s.ResultOperand(equal));

  SCInst* const both = Add(IrOp::And);
  both->mask = kChannelsX;
  both->SetSrcDef(1, compare());
  both->SetSrcDef(2, compare());
  Select(both);
  ASSERT_EQ(GetCompareCode(both->Opcode()), SCCompareCond::False);
  const SCMachineInst* const onLogic = killOn(both);
  EXPECT_EQ(onLogic->GetSrc(0), s.ResultOperand(both));
  EXPECT_TRUE(onLogic->GetSrcDef(0)->Is(Op::SAndB64)) << onLogic->GetSrcDef(0)->Info().name;

  // The same compare read under a modifier is no mask but a value.
  SCInst* const negated = WithVectors(IrOp::KillNonZero, kChannelsX);
  negated->SetOperandReg(0, RegType::Kill, 1);
  negated->SetSrcDef(1, compare());
  negated->Operand(1).neg = true;
  const SCMachineInst* const tested = Select(negated)->GetSrcDef(0);
  ASSERT_NE(tested, nullptr);
  EXPECT_TRUE(tested->Is(Op::VCmpI32)) << tested->Info().name;
}

// The kills that compare are made into a compare and a kill before selection; one that is left has no instruction.
TEST_F(PixelRoutines, AKillThatComparesFailsTheCompile) {
  for (const IrOp op : {IrOp::FKillEq, IrOp::FKillGt, IrOp::FKillGe, IrOp::FKillNe, IrOp::IKillGt, IrOp::IKillGe,
                        IrOp::UKillGt, IrOp::UKillGe}) {
    SCInst* const kill = WithVectors(op, kChannelsX);
    kill->SetOperandReg(0, RegType::Kill, 1);
    EXPECT_EQ(compiler->Try([&] { Select(kill); }), SCError::UnsupportedOpcode) << InfoOf(op).name;
  }
}

// The lanes below each lane are counted in the high half of the mask, then the low half; in a pixel shader both
// counts read the live mask, so that they stay behind the kills.
TEST_F(PixelRoutines, ACountOfLowerLanesReadsTheLiveMask) {
  SCInst* const live = LiveMask();
  SCInst* const count = WithVectors(IrOp::CountLowerLanes, kChannelsX);
  count->SetSrcDef(2, live);
  count->numSrcs = 2;
  const SCMachineInst* const low = Select(count);
  ASSERT_TRUE(low->Is(Op::VMbcntLoU32B32));
  const SCMachineInst* const high = low->GetSrcDef(1);
  ASSERT_TRUE(high->Is(Op::VMbcntHiU32B32));
  EXPECT_EQ(low->GetSrcSlot(0), Channel(count, 1, kX));
  EXPECT_EQ(high->GetSrcSlot(0), Channel(count, 1, kY));
  EXPECT_EQ(Imm(high, 1), 0u);
  for (const SCMachineInst* mi : {low, high}) EXPECT_EQ(mi->GetSrc(2), s.ResultOperand(live));

  const SCMachineInst* const lanes = Select(WithVectors(IrOp::CountLanes, kChannelsX));
  ASSERT_TRUE(lanes->Is(Op::VBcntU32B32) && lanes->GetSrcDef(1)->Is(Op::VBcntU32B32));
  EXPECT_EQ(lanes->GetNumSrcSlots(), 2u);
}

// The inputs of a pixel shader: the hardware interpolates them from the attributes that M0 locates or, where the
// vertices leave their parameters in memory, three loads and two multiply-adds do.
class InterpolationRoutines : public PixelRoutines {
 protected:
  InterpolationRoutines() {
    UseScratch();
    s.shared.pixelM0 = EmitM0Copy(s.AtEntry(), 0);
  }

  SCInst* Input(u32 parameter) {
    SCInst* const input = Add(IrOp::PixelInput);
    input->SetOperandReg(0, RegType::LdsParam, i32(parameter));
    input->mask = kAllChannels;
    for (const u32 c : kAllChannels) input->Io().channels[c].index = u16(parameter);
    const MachineReg attribute{OperandKind::Attribute, i32(parameter), 16};
    s.SetResultOperand(input, s.AtEntry().EmitTo(attribute, Op::SysInput)->GetDst());
    return input;
  }

  SCInst* Read(IrOp op, SCInst* input, u32 channel, InterpPayload form = {}) {
    SCInst* const read = Add(op);
    read->mask = kChannelsX;
    read->SetSrcDef(1, input);
    read->SetSwizzle(1, Swizzle::Replicate(channel));
    if (op != IrOp::InterpConstant) read->SetSrcDef(2, Vector());
    read->Interp() = form;
    return read;
  }

  static u32 VertexCode(const SCMachineInst* move) { return Imm(move, 1); }
};

// Every step of an interpolation carries the attributes of the read that it serves.
TEST_F(InterpolationRoutines, TheHardwareInterpolatesThroughM0) {
  SCInst* const input = Input(3);
  const auto needed = [&](SCInst* read) {
    read->Set(InstFlag::Needed);
    return read;
  };
  const auto carries = [](const SCMachineInst* mi) { return mi->Has(MachineInstFlag::Needed); };
  const SCMachineInst* const p2 = Select(needed(Read(IrOp::InterpXY, input, kY)));
  ASSERT_TRUE(p2->Is(Op::VInterpP2F32));
  EXPECT_TRUE(p2->GetSrcDef(3)->Is(Op::VInterpP1F32));
  EXPECT_TRUE(carries(p2) && carries(p2->GetSrcDef(3)));

  // A read whose first position is unused reads the channel that its first used one names.
  SCInst* const fromZ = Read(IrOp::InterpXY, input, kX);
  fromZ->mask = ChannelMask::Of(kY);
  fromZ->SetSwizzle(1, Swizzle(Swizzle::kUnused, kZ, Swizzle::kUnused, Swizzle::kUnused));
  const SCMachineInst* const ofZ = Select(fromZ);
  ASSERT_TRUE(ofZ->Is(Op::VInterpP2F32));
  EXPECT_EQ(ofZ->GetSrcSlot(0), (SCMachineSrcSlot{s.ResultOperand(input), 4, 8}));
  EXPECT_EQ(s.ResultOperand(fromZ, kY), ofZ->GetDst());

  // A read that writes no channel is still made, into a register that no result names.
  SCInst* const unwritten = Read(IrOp::InterpXY, input, kX);
  unwritten->mask = ChannelMask::None();
  const SCMachineInst* const unread = Select(unwritten);
  ASSERT_TRUE(unread->Is(Op::VInterpP2F32));
  EXPECT_NE(unread, p2);
  EXPECT_EQ(s.ResultOperand(unwritten), nullptr);
  EXPECT_EQ(p2->GetSrcSlot(0), (SCMachineSrcSlot{s.ResultOperand(input), 4, 4}));
  EXPECT_EQ(p2->GetSrcDef(2), s.shared.pixelM0);

  // Halves start from vertex 0's value where the client asks for it, and otherwise from the attribute alone.
  for (const bool fromVertex0 : {false, true}) {
    compiler.chip.flags.Set(SCChipFlag::InterpolateHalfFromVertex0, fromVertex0);
    const auto& half = Select(needed(Read(IrOp::InterpXY, input, kX, {.isHalf = true, .readsHighHalf = true})))
                           ->Cast<SCMachineInstVintrp>();
    ASSERT_TRUE(half.Is(Op::VInterpP2F16));
    const auto& partial = half.GetSrcDef(2)->Cast<SCMachineInstVintrp>();
    EXPECT_TRUE(half.highHalf && partial.highHalf);
    ASSERT_TRUE(partial.Is(fromVertex0 ? Op::VInterpP1lvF16 : Op::VInterpP1llF16));
    EXPECT_TRUE(carries(&half) && carries(&partial));
    if (fromVertex0) {
      EXPECT_EQ(VertexCode(partial.GetSrcDef(2)), SCIsaGeneration::kInterpVertexCodes[0]);
      EXPECT_TRUE(carries(partial.GetSrcDef(2)));
    }
  }

  const SCMachineInst* const atVertex = Select(Read(IrOp::InterpConstant, input, kZ, {.hasVertex = true, .vertex = 2}));
  ASSERT_TRUE(atVertex->Is(Op::VInterpMovF32));
  EXPECT_EQ(VertexCode(atVertex), SCIsaGeneration::kInterpVertexCodes[2]);
  EXPECT_EQ(compiler->Try([&] { Select(Read(IrOp::InterpConstant, input, kZ, {.hasVertex = true, .vertex = 3})); }),
            SCError::InvalidShader);
}

// A channel that only a dead read takes does not widen the loads of the block's live reads.
TEST_F(InterpolationRoutines, TheChannelsReadInABlockAreThoseOfItsLiveReads) {
  compiler.chip.flags.Set(SCChipFlag::ParametersInMemory);
  SCInst* const input = Input(5);
  SCInst* const live = Read(IrOp::InterpXY, input, kX);
  live->Set(InstFlag::Live);
  SCInst* const dead = Read(IrOp::InterpXY, input, kY);
  dead->Clear(InstFlag::Live);
  // Only the reads are the block's; what they read was selected before it.
  for (SCInst* const source : {input, live->GetSrcDef(2), dead->GetSrcDef(2)}) body->DetachInst(source);
  s.pixelInputs.channelsRead[7] = kAllChannels;  // Of the block before, which this one does not read.
  EXPECT_EQ(compiler->Try([&] { BlockSelector(s).Select(body); }), SCError::None) << compiler->LastFailure();
  EXPECT_EQ(s.pixelInputs.channelsRead[5], ChannelSet::Of(kX));
  EXPECT_TRUE(s.pixelInputs.channelsRead[7].Empty());
  EXPECT_TRUE(Find(Op::BufferLoadDwordx2).empty());
}

// A parameter past the last one that a primitive can carry is an error of the shader, and no mask past the end.
TEST_F(InterpolationRoutines, AReadOfAParameterPastTheLastIsRefused) {
  compiler.chip.flags.Set(SCChipFlag::ParametersInMemory);
  SCInst* const input = Input(PixelInputLayout::kMaxParameters);
  SCInst* const read = Read(IrOp::InterpXY, input, kX);
  read->Set(InstFlag::Live);
  for (SCInst* const source : {input, read->GetSrcDef(2)}) body->DetachInst(source);
  EXPECT_EQ(compiler->Try([&] { BlockSelector(s).Select(body); }), SCError::InvalidInputRegister);
}

// p0 + i * (p1 - p0) + j * (p2 - p0), where the channels that the block interpolates side by side come in one load of
// each vertex.
TEST_F(InterpolationRoutines, ParametersInMemoryAreLoadedOnceForEachRunOfChannels) {
  compiler.chip.flags.Set(SCChipFlag::ParametersInMemory);
  SCInst* const input = Input(5);
  s.pixelInputs.channelsRead[5] = ChannelSet::Of(kY, kZ, kW);
  SCInst* const reads[] = {Read(IrOp::InterpXY, input, kY), Read(IrOp::InterpZW, input, kW)};
  // The loads and the vertices' places carry the attributes of the read that makes them.
  reads[0]->Set(InstFlag::Needed);
  for (SCInst* const read : reads) Select(read);

  const std::vector<SCMachineInst*> loads = Find(Op::BufferLoadDwordx3);
  ASSERT_EQ(loads.size(), 3u);
  for (u32 vertex = 0; vertex < 3; ++vertex) {
    const auto& load = loads[vertex]->Cast<SCMachineInstBuffer>();
    EXPECT_EQ(load.offset, 16u * 5 + 4);
    EXPECT_TRUE(load.glc);
    EXPECT_TRUE(load.Has(MachineInstFlag::Needed) && load.GetSrcDef(0)->Has(MachineInstFlag::Needed));
    EXPECT_TRUE(load.GetSrcDef(0)->Is(Op::VInterpMovF32));
    EXPECT_EQ(VertexCode(load.GetSrcDef(0)), SCIsaGeneration::kInterpVertexCodes[vertex]);
  }
  // Where each vertex has its parameters is known once, on entry.
  EXPECT_EQ(loads[0]->GetSrcDef(0)->Block(), s.cfg.MainEntry());

  const SCMachineInst* const result = s.ResultOperand(reads[1])->def;
  ASSERT_TRUE(result->Is(Op::VMadF32));
  EXPECT_EQ(result->GetSrcSlot(1), Channel(reads[1], 2, kY));
  const SCMachineInst* const fromFirst = result->GetSrcDef(0);
  ASSERT_TRUE(fromFirst->Is(Op::VSubF32));
  EXPECT_EQ(fromFirst->GetSrcSlot(0), (SCMachineSrcSlot{loads[2]->GetDst(), 4, 8}));
  EXPECT_EQ(fromFirst->GetSrcSlot(1), (SCMachineSrcSlot{loads[0]->GetDst(), 4, 8}));

  // A value of one vertex is one dword of its own.
  const auto& atVertex =
      Select(Read(IrOp::InterpConstant, input, kX, {.hasVertex = true, .vertex = 1}))->Cast<SCMachineInstBuffer>();
  ASSERT_TRUE(atVertex.Is(Op::BufferLoadDword));
  EXPECT_EQ(atVertex.offset, 16u * 5);
  EXPECT_EQ(atVertex.GetSrcDef(0), loads[1]->GetSrcDef(0));
  EXPECT_EQ(s.ResultOperand(reads[0])->def->Block(), s.curBlock);
}

// The parameters lie in a table of their own in memory; a read past it fails the compile, also one that the block's
// live reads did not bound.
TEST_F(InterpolationRoutines, AParameterPastTheTableFailsTheCompile) {
  compiler.chip.flags.Set(SCChipFlag::ParametersInMemory);
  SCInst* const input = Input(PixelInputLayout::kMaxParameters);
  for (const IrOp op : {IrOp::InterpXY, IrOp::InterpConstant}) {
    SCInst* const read = Read(op, input, kX);
    read->Clear(InstFlag::Live);
    EXPECT_EQ(compiler->Try([&] { Select(read); }), SCError::InvalidShader) << InfoOf(op).name;
  }
}

// A vertex's index is made once for each attribute, when a read of the attribute first needs that vertex: the value of
// one vertex needs only its own. The indices are made at the end of the block of the input that gives them, which may
// already end in its branch; they go before it, where they reach every read.
TEST_F(InterpolationRoutines, EachAttributeMakesTheIndexOfEachVertexItReadsOnce) {
  compiler.chip.flags.Set(SCChipFlag::ParametersInMemory);
  SCInst* const input = Input(5);
  SCMachineBlock* const entry = s.cfg.MainEntry();
  SCMachineInst* const mask = s.GetActiveMask();
  const SCMachineInst* const lastOfEntry = MachineBuilder::AtEnd(entry).Emit(Op::SMovB32, 7);
  const SCMachineInst* const branch = MachineBuilder::AtEnd(entry).Emit(Op::IfThBit1, mask);
  const auto indices = [&] {
    std::vector<const SCMachineInst*> found;
    for (const SCMachineInst* mi = lastOfEntry->Next(); mi != branch; mi = mi->Next()) found.push_back(mi);
    return found;
  };

  const auto& atVertex =
      Select(Read(IrOp::InterpConstant, input, kY, {.hasVertex = true, .vertex = 1}))->Cast<SCMachineInstBuffer>();
  ASSERT_TRUE(atVertex.Is(Op::BufferLoadDword));
  EXPECT_EQ(atVertex.offset, 16u * 5 + 4);
  ASSERT_EQ(indices().size(), 1u);
  EXPECT_EQ(atVertex.GetSrcDef(0), indices()[0]);
  EXPECT_EQ(VertexCode(indices()[0]), SCIsaGeneration::kInterpVertexCodes[1]);
  EXPECT_EQ(branch->Next(), nullptr);

  s.pixelInputs.channelsRead[5] = kChannelsX;
  const SCMachineInst* const result = Select(Read(IrOp::InterpXY, input, kX));
  ASSERT_TRUE(result->Is(Op::VMadF32));
  const std::vector<const SCMachineInst*> made = indices();
  ASSERT_EQ(made.size(), 3u);
  const std::vector<SCMachineInst*> loads = Find(Op::BufferLoadDword);
  ASSERT_EQ(loads.size(), 4u);
  for (u32 vertex = 0; vertex < 3; ++vertex) {
    const SCMachineInst* const index = loads[1 + vertex]->GetSrcDef(0);
    EXPECT_EQ(VertexCode(index), SCIsaGeneration::kInterpVertexCodes[vertex]);
    EXPECT_EQ(index->GetSrcDef(0), s.pixelInputs.vertexIndexSource);
    EXPECT_EQ(index->Block(), entry);
  }
  EXPECT_EQ(loads[2]->GetSrcDef(0), atVertex.GetSrcDef(0));

  // Another attribute makes indices of its own; the same one makes none again.
  Select(Read(IrOp::InterpXY, input, kX));
  EXPECT_EQ(indices().size(), 3u);
  s.pixelInputs.channelsRead[6] = kChannelsX;
  Select(Read(IrOp::InterpXY, Input(6), kX));
  EXPECT_EQ(indices().size(), 6u);
  EXPECT_EQ(branch->Next(), nullptr);
}

// A load that another block made is not taken up: that block need not run before this one.
TEST_F(InterpolationRoutines, AParameterLoadServesOnlyItsOwnBlock) {
  compiler.chip.flags.Set(SCChipFlag::ParametersInMemory);
  SCInst* const input = Input(5);
  s.pixelInputs.channelsRead[5] = kChannelsX;
  SCMachineBlock* const body = s.curBlock;
  const SCMachineInst* const inBody = Select(Read(IrOp::InterpXY, input, kX));
  s.curBlock = s.BlockOf(unit.Exit());
  const SCMachineInst* const inExit = Select(Read(IrOp::InterpXY, input, kX));
  ASSERT_TRUE(inBody->Is(Op::VMadF32) && inExit->Is(Op::VMadF32));
  for (const SCMachineInst* const result : {inBody, inExit}) {
    const SCMachineInst* const load = result->GetSrcDef(2)->GetSrcDef(2);
    ASSERT_TRUE(load->Is(Op::BufferLoadDword)) << load->Info().name;
    EXPECT_EQ(load->Block(), result->Block());
  }
  EXPECT_EQ(Find(Op::BufferLoadDword).size(), 3u);
  s.curBlock = body;
  EXPECT_EQ(Find(Op::BufferLoadDword).size(), 3u);
}

// The ancillary input is loaded once and its fields taken apart; a value that the hardware does not load reads the
// first barycentrics that it does.
TEST_F(PixelRoutines, SystemValuesReadTheInputsThatHoldThem) {
  using enum ChannelUsage;
  s.builder.pixel.Enable(PixelInputSlot::LinearCenter);
  s.builder.pixel.Enable(PixelInputSlot::Ancillary);
  s.builder.pixel.Enable(PixelInputSlot::FrontFace);
  s.builder.pixel.Enable(PixelInputSlot::Coverage);
  LayOutPixelInputs(s);
  const auto& first = s.pixelInputs.firstVgpr;
  EXPECT_EQ(first[ToUnderlying(PixelInputSlot::PerspectiveCenter)], -1);  // Another slot has barycentrics.

  SCInst* const values = Add(IrOp::PixelInput);
  values->mask = kAllChannels;
  const ChannelUsage usages[] = {SampleIndex, PrimitiveType, FrontFace, PrimitiveId};
  for (u32 c = 0; c < kNumChannels; ++c) values->Io().channels[c].usage = usages[c];
  SelectInst(s, values);

  // The fields are taken right behind the input, where they reach every use.
  s.curBlock = s.cfg.MainEntry();
  ASSERT_EQ(Find(Op::VBfeU32).size(), 2u);
  const SCMachineInst* const sample = s.ResultOperand(values, kX)->def;
  const SCMachineInst* const primitive = s.ResultOperand(values, kY)->def;
  const SCMachineInst* const ancillary = sample->GetSrcDef(0);
  EXPECT_EQ(primitive->GetSrcDef(0), ancillary);
  EXPECT_EQ(primitive->Block(), ancillary->Block());
  EXPECT_EQ(primitive->Next(), sample);
  EXPECT_EQ(ancillary->GetDstRegister(), first[ToUnderlying(PixelInputSlot::Ancillary)]);
  EXPECT_EQ((std::pair{Imm(sample, 1), Imm(sample, 2)}), (std::pair{8u, 4u}));
  EXPECT_EQ((std::pair{Imm(primitive, 1), Imm(primitive, 2)}), (std::pair{0u, 2u}));
  for (const auto& [c, slot] :
       {std::pair{kZ, PixelInputSlot::FrontFace}, std::pair{kW, PixelInputSlot::LinearCenter}}) {
    const SCMachineOperand* const value = s.ResultOperand(values, c);
    EXPECT_TRUE(value->def->Is(Op::SysInput)) << value->def->Info().name;
    EXPECT_EQ(value->kind, OperandKind::Vgpr);
    EXPECT_EQ(value->reg, first[ToUnderlying(slot)]);
  }
}

// The channels of the position that one declaration reads are one input, each channel at its own VGPR's dword; a
// later declaration that reads further channels from the same first one widens it.
TEST_F(PixelRoutines, PositionChannelsAreOneInput) {
  using Slot = PixelInputSlot;
  for (const Slot slot : {Slot::LinearCenter, Slot::PositionX, Slot::PositionY, Slot::PositionW}) {
    s.builder.pixel.Enable(slot);
  }
  LayOutPixelInputs(s);
  const auto vgprOf = [&](Slot slot) { return s.pixelInputs.firstVgpr[ToUnderlying(slot)]; };
  const auto declare = [&](ChannelUsage usage, ChannelSet channels) {
    SCInst* const position = Add(IrOp::PixelInput);
    position->mask = channels;
    for (const u32 c : channels) position->Io().channels[c].usage = usage;
    SelectInst(s, position);
    return position;
  };

  const SCInst* const xy = declare(ChannelUsage::Position, kChannelsXY);
  const SCMachineOperand* const input = s.ResultOperand(xy, kX);
  ASSERT_TRUE(input->def->Is(Op::SysInput));
  EXPECT_EQ(input->reg, vgprOf(Slot::PositionX));
  EXPECT_EQ(s.ResultOf(xy, kY), (SCMachineSrcSlot{s.ResultOperand(xy, kX), 4, 4}));
  EXPECT_EQ(input->size, 8u);

  const SCInst* const xw = declare(ChannelUsage::WindowPosition, ChannelSet::Of(kX, kW));
  EXPECT_EQ(s.ResultOperand(xw, kW), input);
  EXPECT_EQ(s.ResultOf(xw, kW).offset, 4u * u32(vgprOf(Slot::PositionW) - vgprOf(Slot::PositionX)));
  EXPECT_EQ(input->size, 12u);
}

// With the parameters in memory, the first parameter's input is where the vertices of the primitive have theirs.
TEST_F(InterpolationRoutines, TheFirstParameterLocatesTheVerticesInMemory) {
  for (const bool inMemory : {false, true}) {
    SCOPED_TRACE(inMemory);
    compiler.chip.flags.Set(SCChipFlag::ParametersInMemory, inMemory);
    s.pixelInputs.vertexIndexSource = nullptr;
    SCInst* const parameter = Add(IrOp::PixelInput);
    parameter->mask = kChannelsXY;
    parameter->SetOperandReg(0, RegType::LdsParam, 0);
    SelectInst(s, parameter);
    const SCMachineInst* const source = s.pixelInputs.vertexIndexSource;
    EXPECT_EQ(source != nullptr, inMemory);
    if (!inMemory) {
      EXPECT_EQ(s.ResultOperand(parameter, kY)->kind, OperandKind::Attribute);
      continue;
    }
    ASSERT_TRUE(source->Is(Op::SysInput));
    EXPECT_EQ(s.ResultOperand(parameter), source->GetDst());

    s.pixelInputs.channelsRead[0] = kChannelsX;
    Select(Read(IrOp::InterpXY, parameter, kX));
    const std::vector<SCMachineInst*> loads = Find(Op::BufferLoadDword);
    ASSERT_EQ(loads.size(), 3u);
    for (const SCMachineInst* const load : loads) EXPECT_EQ(load->GetSrcDef(0)->GetSrcDef(0), source);

    // Each parameter has the vertices located for itself, from the same input.
    s.pixelInputs.channelsRead[5] = kChannelsX;
    Select(Read(IrOp::InterpXY, Input(5), kX));
    const std::vector<SCMachineInst*> both = Find(Op::BufferLoadDword);
    ASSERT_EQ(both.size(), 6u);
    for (u32 vertex = 0; vertex < 3; ++vertex) {
      const SCMachineInst* const other = both[3 + vertex]->GetSrcDef(0);
      EXPECT_NE(other, loads[vertex]->GetSrcDef(0));
      EXPECT_EQ(other->GetSrcDef(0), source);
      EXPECT_EQ(VertexCode(other), SCIsaGeneration::kInterpVertexCodes[vertex]);
    }
  }
}

class UavRoutines : public Routines {
 protected:
  explicit UavRoutines(u32 generation = 16) : Routines(SCStage::Compute, generation) {
    UseRanges();
    Place(s.usage.GetEntry(UsageKind::Uav, 0), UserDataId::Uav, 8, 0, 1);
  }

  SCInst* Access(IrOp op, UavDescription view, ChannelSet channels, UavElement element = UavElement::Dword) {
    unit.uavs.clear();
    unit.uavs.push_back(SCResourceRecord{view});
    SCInst* const inst = WithVectors(op, channels);
    if (op == IrOp::UavStore) inst->SetSwizzle(1, Swizzle::IdentityOn(channels));
    inst->Uav() = {.resource = 0, .element = element};
    return inst;
  }
};

constexpr UavDescription kRawView{.dimension = ResourceDimension::Buffer, .kind = ResourceKind::Raw};

class UavHalves : public UavRoutines, public testing::WithParamInterface<u32> {
 protected:
  UavHalves() : UavRoutines(GetParam()) {}
};

constexpr UavDescription kTypedBuffer{.dimension = ResourceDimension::Buffer, .kind = ResourceKind::Typed};

// Where the generation packs 16-bit data, a store joins the low halves of each pair of channels into one dword, the
// first channel in the low half, and passes a last odd channel through as a dword of its own; elsewhere each channel
// keeps its dword.
TEST_P(UavHalves, StoresOfHalvesPackPairsOfChannelsWhereTheGenerationPacks) {
  for (const ChannelSet channels : {kChannelsXY, kChannelsXYZ, kAllChannels}) {
    SCOPED_TRACE(channels.Count());
    SCInst* const store = Access(IrOp::UavStore, kTypedBuffer, channels);
    store->Uav().hasHalfData = true;
    store->Uav().storesGivenChannels = true;
    const SCMachineInst* const mi = Select(store);
    ASSERT_TRUE(mi->Is(GetBufferOpcode(BufferAccess::FormattedStore, channels.Count(), true))) << mi->Info().name;
    const SCMachineInst* const data = mi->GetSrcDef(kMachineDataSrc);
    if (!s.isa.PacksMemory16BitData()) {
      EXPECT_EQ(mi->GetSrcSlot(kMachineDataSrc).size, 4 * channels.Count());
      EXPECT_TRUE(Find(Op::VPermB32).empty());
      continue;
    }
    const auto expectPacked = [&](const SCMachineInst* pair, u32 low) {
      ASSERT_TRUE(pair->Is(Op::VPermB32)) << pair->Info().name;
      EXPECT_EQ(pair->GetSrcSlot(0), Channel(store, 1, low + 1));
      EXPECT_EQ(pair->GetSrcSlot(1), Channel(store, 1, low));
      EXPECT_EQ(Imm(pair, 2), 0x05040100u);
    };
    if (channels.Count() == 2) {
      expectPacked(data, kX);
      continue;
    }
    ASSERT_TRUE(data->Is(Op::Merge));
    EXPECT_EQ(data->GetDst()->size, 8);
    expectPacked(data->GetSrcDef(0), kX);
    if (channels.Count() == 3) {
      EXPECT_EQ(data->GetSrcSlot(1), Channel(store, 1, kZ));
    } else {
      expectPacked(data->GetSrcDef(1), kZ);
    }
  }
}

// A packed load of one channel writes one dword, whose low half one extract moves into the register the load had.
TEST_P(UavHalves, ALoadOfOneHalfIsExtractedWhereTheGenerationPacks) {
  SCInst* const load = Access(IrOp::UavLoad, kTypedBuffer, kChannelsX);
  load->Uav().hasHalfData = true;
  const SCMachineInst* const result = Select(load);
  EXPECT_EQ(result->GetDst(), s.ResultOperand(load));
  EXPECT_EQ(result->GetDst()->size, 4);
  if (!s.isa.PacksMemory16BitData()) {
    EXPECT_TRUE(result->Is(Op::BufferLoadFormatD16X)) << result->Info().name;
    EXPECT_TRUE(Find(Op::VBfeU32).empty());
    return;
  }
  ASSERT_TRUE(result->Is(Op::VBfeU32)) << result->Info().name;
  const SCMachineInst* const packed = result->GetSrcDef(0);
  ASSERT_TRUE(packed->Is(Op::BufferLoadFormatD16X)) << packed->Info().name;
  EXPECT_EQ(packed->GetDst()->size, 4);
  EXPECT_EQ((std::pair{Imm(result, 1), Imm(result, 2)}), (std::pair{0u, 16u}));
  EXPECT_TRUE(Find(Op::Merge).empty());
}

INSTANTIATE_TEST_SUITE_P(Generations, UavHalves, testing::Values(13u, 14u, 15u, 16u));

// An image atomic of 16-bit data takes its value and comparand packed into one dword, as a store of two channels
// would; on a buffer each keeps its dword.
TEST_P(UavHalves, AnImageCompareExchangeOfHalvesPacksItsTwoValues) {
  constexpr UavDescription kImage{.dimension = ResourceDimension::Tex2D, .kind = ResourceKind::Typed};
  for (const bool isImage : {true, false}) {
    SCInst* const atomic = Access(IrOp::UavCompareExchange, isImage ? kImage : kRawView, kChannelsX);
    atomic->Uav().hasHalfData = true;
    const SCMachineInst* const mi = Select(atomic);
    ASSERT_TRUE(mi->Is(isImage ? Op::ImageAtomicCmpswap : Op::BufferAtomicCmpswap)) << mi->Info().name;
    const bool packs = isImage && s.isa.PacksMemory16BitData();
    EXPECT_EQ(mi->GetSrcSlot(kMachineDataSrc).size, packs ? 4 : 8) << isImage;
    EXPECT_TRUE(!isImage || mi->Cast<SCMachineInstImage>().d16);
    if (!packs) continue;
    const SCMachineInst* const pair = mi->GetSrcDef(kMachineDataSrc);
    ASSERT_TRUE(pair->Is(Op::VPermB32)) << pair->Info().name;
    EXPECT_EQ(pair->GetSrcSlot(0), Channel(atomic, 1, kY));
    EXPECT_EQ(pair->GetSrcSlot(1), Channel(atomic, 1, kX));
  }
}

TEST_F(UavRoutines, UntypedAccessesToARawViewAreRawWhereTheClientAllows) {
  for (const bool isRaw : {false, true}) {
    compiler->Options().Set(Option::UntypedRawBuffers, isRaw);
    const SCMachineInst* const store = Select(Access(IrOp::UavStore, kRawView, ChannelSet::Of(kY, kZ)));
    EXPECT_TRUE(store->Is(isRaw ? Op::BufferStoreDwordx2 : Op::TbufferStoreFormatXy)) << store->Info().name;
    const SCMachineInst* const load = Select(Access(IrOp::UavLoad, kRawView, kChannelsXY));
    EXPECT_TRUE(load->Is(isRaw ? Op::BufferLoadDwordx2 : Op::TbufferLoadFormatXy)) << load->Info().name;
  }
}

// A typed view's address is an element index, which the descriptor's stride scales; a raw view's is a byte offset;
// a structured view's, or a raw one's read in records, is a record index and the byte inside it, the record being
// the view's stride; a raw view may be reached through a 64-bit pointer instead. Sub-dword writes take the forms of
// their views: a short of a structured view is at a record's index and a byte inside it, as the program gives it, and
// the byte alone would be the index read as an offset. (The jobs of typed and raw views, and of structured ones, read
// and write these places.)
TEST_F(UavRoutines, EachViewTakesTheAddressFormOfWhatItsProgramGives) {
  constexpr UavDescription kStructured{
      .dimension = ResourceDimension::Buffer, .kind = ResourceKind::Structured, .stride = 3};
  struct Case {
    const char* name;
    UavDescription view;
    UavElement element;
    bool usesStride, has64BitAddress;
    bool idxen, offen, addr64;
    u32 stride;
  };
  const Case cases[] = {
      {"typed", kTypedBuffer, UavElement::Typed, false, false, true, false, false, 0},
      {"raw", kRawView, UavElement::Dword, false, false, false, true, false, 0},
      {"raw bytes", kRawView, UavElement::Byte, false, false, false, true, false, 0},
      {"raw pointer", kRawView, UavElement::Dword, false, true, false, false, true, 0},
      {"raw in records",
       {.dimension = ResourceDimension::Buffer, .kind = ResourceKind::Raw, .stride = 2},
       UavElement::Dword,
       true,
       false,
       true,
       true,
       false,
       8},
      {"structured", kStructured, UavElement::Dword, false, false, true, true, false, 12},
      {"structured shorts", kStructured, UavElement::Short, false, false, true, true, false, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SCInst* const store = Access(IrOp::UavStore, c.view, kChannelsX, c.element);
    store->Uav().usesStride = c.usesStride;
    store->Uav().has64BitAddress = c.has64BitAddress;
    const auto& access = Select(store)->Cast<SCMachineInstBuffer>();
    EXPECT_EQ((std::tuple{access.idxen, access.offen, access.addr64}), (std::tuple{c.idxen, c.offen, c.addr64}));
    EXPECT_EQ(access.stride, c.stride);
    // A record's index and the byte inside it, or a pointer, take two dwords of the address; the rest one.
    EXPECT_EQ(Src(&access, 0).slot.Dwords(), (c.idxen && c.offen) || c.addr64 ? 2u : 1u);
  }
}

// An atomic's opcode follows the view (an image or a buffer), the kind of value, its width and its sign; the
// operation of an integer one rides along.
TEST_F(UavRoutines, AtomicsTakeTheOpcodeOfTheirViewValueAndWidth) {
  constexpr UavDescription kImage{.dimension = ResourceDimension::Tex2D, .kind = ResourceKind::Typed};
  struct Case {
    IrOp op;
    bool isSigned, isWide;
    Op image, buffer;
    AtomicOp operation;
  };
  const Case cases[] = {
      {IrOp::UavAtomic, false, false, Op::ImageAtomicU32, Op::BufferAtomicU32, AtomicOp::Add},
      {IrOp::UavAtomic, true, false, Op::ImageAtomicI32, Op::BufferAtomicI32, AtomicOp::Add},
      {IrOp::UavAtomic, false, true, Op::ImageAtomicU64, Op::BufferAtomicU64, AtomicOp::Add},
      {IrOp::UavAtomic, true, true, Op::ImageAtomicI64, Op::BufferAtomicI64, AtomicOp::Add},
      {IrOp::UavExchange, false, false, Op::ImageAtomicU32, Op::BufferAtomicU32, AtomicOp::Exchange},
      {IrOp::UavAtomicFMin, false, false, Op::ImageAtomicF32, Op::BufferAtomicF32, AtomicOp::Min},
      {IrOp::UavAtomicFMax, false, true, Op::ImageAtomicF64, Op::BufferAtomicF64, AtomicOp::Max},
      {IrOp::UavCompareExchange, false, false, Op::ImageAtomicCmpswap, Op::BufferAtomicCmpswap, AtomicOp::None},
      {IrOp::UavCompareExchange, false, true, Op::ImageAtomicCmpswap, Op::BufferAtomicCmpswapX2, AtomicOp::None},
      {IrOp::UavFCompareExchange, false, true, Op::ImageAtomicFcmpswap, Op::BufferAtomicFcmpswapX2, AtomicOp::None},
      // The rest take their one machine opcode whatever the view, the width or the sign.
      {IrOp::UavAtomic376, false, true, Op::BufferAtomicU32, Op::BufferAtomicU32, AtomicOp::None},
      {IrOp::UavAtomic379, false, false, Op::BufferAtomicI32, Op::BufferAtomicI32, AtomicOp::None},
      {IrOp::UavAtomic380, true, true, Op::BufferAtomicI32, Op::BufferAtomicI32, AtomicOp::None},
      {IrOp::UavAtomic385, true, false, Op::BufferAtomicU32, Op::BufferAtomicU32, AtomicOp::None},
      {IrOp::UavAtomic514, false, false, Op::BufferAtomicU32, Op::BufferAtomicU32, AtomicOp::None},
      {IrOp::UavAtomic515, false, true, Op::BufferAtomicU32, Op::BufferAtomicU32, AtomicOp::None},
  };
  for (const Case& c : cases) {
    for (const bool isImage : {true, false}) {
      SCOPED_TRACE(InfoOf(c.op).name + std::string(isImage ? " on an image" : " on a buffer"));
      SCInst* const atomic = Access(c.op, isImage ? kImage : kRawView, kChannelsX);
      atomic->SetSwizzle(1, Swizzle::IdentityOn(kChannelsX));
      atomic->Uav().isSigned = c.isSigned;
      atomic->Uav().isWide = c.isWide;
      atomic->Uav().atomicOp = AtomicOp::Add;
      const SCMachineInst* const mi = Select(atomic);
      ASSERT_TRUE(mi->Is(isImage ? c.image : c.buffer)) << mi->Info().name;
      const AtomicOp operation = mi->As<SCMachineInstImage>() ? mi->Cast<SCMachineInstImage>().atomicOp
                                                              : mi->Cast<SCMachineInstBuffer>().atomicOp;
      EXPECT_EQ(operation, c.operation);
      EXPECT_TRUE(s.builder.writtenUavs.Has(0));
    }
  }
}

// An access whose opcode has no machine opcode of its own is refused, and only a plain load from a buffer leaves the
// view read-only.
TEST_F(UavRoutines, AccessesWithoutAMachineOpcodeAreRefusedAndBufferLoadsLeaveTheViewReadOnly) {
  constexpr UavDescription kImage{.dimension = ResourceDimension::Tex2D, .kind = ResourceKind::Typed};
  for (const IrOp op : {IrOp::Uav388, IrOp::Op389}) {
    SCInst* const access = Access(op, kRawView, kChannelsX);
    access->SetSwizzle(1, Swizzle::IdentityOn(kChannelsX));
    EXPECT_EQ(compiler->Try([&] { Select(access); }), SCError::UnsupportedOpcode) << InfoOf(op).name;
  }
  // An atomic on scratch computes its operation itself, which these name only by the hardware's opcode.
  constexpr UavDescription kScratchView{
      .dimension = ResourceDimension::Buffer, .kind = ResourceKind::Raw, .storage = ResourceStorage::Scratch};
  for (const IrOp op : {IrOp::UavAtomic376, IrOp::UavAtomic514, IrOp::Uav388}) {
    SCInst* const atomic = Access(op, kScratchView, kChannelsX);
    atomic->SetSwizzle(1, Swizzle::IdentityOn(kChannelsX));
    EXPECT_EQ(compiler->Try([&] { Select(atomic); }), SCError::UnsupportedOpcode) << InfoOf(op).name;
  }
  for (const bool isImage : {false, true}) {
    s.builder.usedUavs = {};
    s.builder.writtenUavs = {};
    Select(Access(IrOp::UavLoad, isImage ? kImage : kRawView, kChannelsX));
    EXPECT_TRUE(s.builder.usedUavs.Has(0));
    EXPECT_EQ(s.builder.writtenUavs.Has(0), isImage);
  }
}

// An atomic on a lane's own scratch words reads them, computes and writes them back, and its secondary result is what
// they held. A float compare-and-exchange compares as floats do, a wide one both dwords at once. (The atomics that
// QORIL has run on the GPU through the layered client.)
TEST_F(UavRoutines, AFloatCompareExchangeOnScratchReadsComparesAndWritesBack) {
  constexpr UavDescription kScratchView{
      .dimension = ResourceDimension::Buffer, .kind = ResourceKind::Raw, .storage = ResourceStorage::Scratch};
  UseScratch();
  s.builder.AddScratchSegment(8, kNumChannels);
  for (const bool isWide : {false, true}) {
    SCOPED_TRACE(isWide);
    SCInst* const atomic = Access(IrOp::UavFCompareExchange, kScratchView, kChannelsX);
    atomic->Uav().isWide = isWide;
    atomic->SetSwizzle(1, Swizzle::IdentityOn(isWide ? kAllChannels : kChannelsXY));
    const SCMachineInst* const before = s.curBlock->GetLastInst();
    Select(atomic);
    SCInst* const value = Add(IrOp::SecondaryResult);
    value->mask = isWide ? kChannelsXY : kChannelsX;
    value->SetSrcDef(1, atomic);
    Select(value);

    std::vector<const SCMachineInst*> loads, stores, compares;
    bool isNew = before == nullptr;
    for (const SCMachineInst* const mi : s.curBlock->Insts()) {
      if (!std::exchange(isNew, isNew || mi == before)) continue;
      if (mi->Is(Op::BufferLoadDword)) loads.push_back(mi);
      if (mi->Is(Op::BufferStoreDword)) stores.push_back(mi);
      if (mi->Is(isWide ? Op::VCmpF64 : Op::VCmpF32)) compares.push_back(mi);
    }
    const size_t dwords = isWide ? 2 : 1;
    ASSERT_EQ(loads.size(), dwords);
    ASSERT_EQ(stores.size(), dwords);
    ASSERT_EQ(compares.size(), 1u);
    EXPECT_EQ(compares[0]->GetCondition(), SCCompareCond::Eq);
    EXPECT_EQ(compares[0]->GetSrcSlot(1), ReadChannels(s, atomic, 1, isWide ? kChannelsZW : ChannelSet::Of(kY)).slot);
    for (size_t i = 0; i < dwords; ++i) {
      EXPECT_TRUE(loads[i]->Cast<SCMachineInstBuffer>().scratchAccess);
      EXPECT_EQ(loads[i]->Cast<SCMachineInstBuffer>().offset, stores[i]->Cast<SCMachineInstBuffer>().offset);
      EXPECT_TRUE(stores[i]->GetSrcDef(kMachineDataSrc)->Is(isWide ? Op::Merge : Op::VCndmaskB32));
    }
    EXPECT_EQ(s.ResultOperand(atomic), stores.back()->GetDst());
    const SCMachineOperand* const old = s.ResultOperand(value);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old, isWide ? compares[0]->GetSrc(0) : loads[0]->GetDst());
    if (isWide) {
      EXPECT_EQ(old->def->GetSrcDef(1), loads[1]);
    }
  }
}

// A view that no declaration describes is taken for an image of the dimension that its record holds: its loads,
// stores and atomics are image accesses, each reading the image's coordinates and its image descriptor.
TEST_F(UavRoutines, AViewThatNoDeclarationDescribesIsAnImage) {
  const std::pair<IrOp, Op> cases[] = {
      {IrOp::UavLoad, Op::ImageLoad}, {IrOp::UavStore, Op::ImageStore}, {IrOp::UavAtomic, Op::ImageAtomicU32}};
  for (const auto& [op, expected] : cases) {
    SCOPED_TRACE(InfoOf(op).name);
    SCInst* const access = Access(op, UavDescription{}, kChannelsX);
    access->SetSwizzle(1, Swizzle::IdentityOn(kChannelsX));
    SCMachineInst* mi = nullptr;
    ASSERT_EQ(compiler->Try([&] { mi = Select(access); }), SCError::None) << compiler->LastFailure();
    ASSERT_TRUE(mi->Is(expected)) << mi->Info().name;
    const auto& image = mi->Cast<SCMachineInstImage>();
    EXPECT_EQ(image.dim, ImageDim(ResourceDimension::Unknown));
    EXPECT_EQ(Src(mi, 0).slot.Dwords(), 3u) << "x, y and z of an image of no known dimension";
    EXPECT_EQ(Src(mi, mi->GetResourceSrcIndex()).slot.Dwords(), 8u);
    EXPECT_TRUE(s.builder.writtenUavs.Has(0));
  }
}

// An atomic reads its value however its operand's channels are named and whether or not its result is used: it is
// never dropped.
TEST_F(UavRoutines, AnAtomicWhoseResultIsUnusedStillUpdatesTheView) {
  for (const IrOp op : {IrOp::UavAtomic, IrOp::UavCompareExchange}) {
    SCInst* const atomic = Access(op, kRawView, ChannelSet());
    atomic->SetSwizzle(1, Swizzle::IdentityOn(ChannelSet()));
    const size_t before = Find(Op::BufferAtomicU32).size() + Find(Op::BufferAtomicCmpswap).size();
    Select(atomic);
    EXPECT_EQ(Find(Op::BufferAtomicU32).size() + Find(Op::BufferAtomicCmpswap).size(), before + 1) << InfoOf(op).name;
  }
}

// A load that returns its status asks the view for it, on a buffer as on an image.
TEST_F(UavRoutines, ALoadThatReturnsItsStatusAsksForIt) {
  constexpr UavDescription kImage{.dimension = ResourceDimension::Tex2D, .kind = ResourceKind::Typed};
  for (const UavDescription view : {kRawView, kTypedBuffer, kImage}) {
    for (const bool returnsStatus : {false, true}) {
      SCInst* const load = Access(IrOp::UavLoad, view, kChannelsXY);
      load->Uav().returnsStatus = returnsStatus;
      const SCMachineInst* const mi = Select(load);
      ASSERT_TRUE(mi->IsLoad()) << mi->Info().name;
      const bool tfe =
          mi->As<SCMachineInstImage>() ? mi->Cast<SCMachineInstImage>().tfe : mi->Cast<SCMachineInstBuffer>().tfe;
      EXPECT_EQ(tfe, returnsStatus) << mi->Info().name;
    }
  }
}

// Writes of bytes and shorts, and of images, bypass the cache where the chip needs it.
TEST_F(UavRoutines, NarrowAndImageWritesAreCoherentWhereTheClientAsks) {
  constexpr UavDescription kImage{.dimension = ResourceDimension::Tex2D, .kind = ResourceKind::Typed};
  constexpr UavDescription kScratchView{
      .dimension = ResourceDimension::Buffer, .kind = ResourceKind::Raw, .storage = ResourceStorage::Scratch};
  UseScratch();
  s.builder.AddScratchSegment(8, kNumChannels);
  const std::tuple<UavDescription, UavElement, Op, bool> cases[] = {
      {kRawView, UavElement::Byte, Op::BufferStoreByte, true},
      {kScratchView, UavElement::Short, Op::BufferStoreShort, true},
      {kScratchView, UavElement::Dword, Op::BufferStoreDword, false},
      {kRawView, UavElement::Short, Op::BufferStoreShort, true},
      {kRawView, UavElement::Dword, Op::BufferStoreDword, false},
      {kImage, UavElement::Typed, Op::ImageStore, true},
  };
  for (const bool isSet : {false, true}) {
    compiler->Options().Set(Option::ByteShortWriteWorkaround, isSet);
    for (const auto& [view, element, op, isNarrowOrImage] : cases) {
      Select(Access(IrOp::UavStore, view, kChannelsX, element));
      ASSERT_FALSE(Find(op).empty()) << InfoOf(op).name;
      const SCMachineInst* const store = Find(op).back();
      const bool glc =
          store->Is(Op::ImageStore) ? store->Cast<SCMachineInstImage>().glc : store->Cast<SCMachineInstBuffer>().glc;
      EXPECT_EQ(glc, isSet && isNarrowOrImage) << store->Info().name;
    }
  }
}

// A load of a uniform view at a constant address takes the scalar cache, unless the client has the range checked.
TEST_F(UavRoutines, AUniformLoadIsScalarUnlessItsRangeIsChecked) {
  constexpr UavDescription kUniformView{
      .dimension = ResourceDimension::Buffer, .kind = ResourceKind::Raw, .storage = ResourceStorage::Uniform};
  for (const bool checks : {false, true}) {
    compiler->Options().Set(Option::ScalarLoadRangeCheck, checks);
    SCInst* const load = Access(IrOp::UavLoad, kUniformView, kChannelsXY);
    load->SetSrcLiteral(2, IntLiteral(16));
    const SCMachineInst* const mi = Select(load);
    if (checks) {
      EXPECT_TRUE(mi->Is(Op::BufferLoadDwordx2)) << mi->Info().name;
      continue;
    }
    ASSERT_TRUE(mi->Is(Op::SBufferLoadDwordx)) << mi->Info().name;
    EXPECT_EQ(Imm(mi, 1), 16u);
    EXPECT_EQ(mi->GetDst()->size, 8);
  }
}

// Only an address of a constant kind whose value is known is folded into a scalar load: a temporary that happens to
// hold a known value, and a constant of the client's whose value is not known here, are read as vector addresses.
TEST_F(UavRoutines, OnlyAKnownAddressOfAConstantKindMakesAUniformLoadScalar) {
  constexpr UavDescription kUniformView{
      .dimension = ResourceDimension::Buffer, .kind = ResourceKind::Raw, .storage = ResourceStorage::Uniform};
  const auto address = [&](RegType type, SCMachineInst* value) {
    SCInst* const def = Add(IrOp::Mov);
    def->SetDstReg(type, 0);
    s.SetResultOperand(def, value->GetDst());
    return def;
  };
  const std::pair<SCInst*, bool> cases[] = {
      {address(RegType::Temp, s.AtEntry().EmitTo(MachineReg::NewSgpr(4), Op::SMovB32, 16)), false},
      {address(RegType::FloatConst, s.AtEntry().EmitTo(MachineReg::NewSgpr(4), Op::Undefined)), false},
      {address(RegType::FloatConst, s.AtEntry().EmitTo(MachineReg::NewSgpr(4), Op::SMovB32, 16)), true},
  };
  for (const auto& [def, isScalar] : cases) {
    SCInst* const load = Access(IrOp::UavLoad, kUniformView, kChannelsX);
    load->SetSrcDef(2, def);
    const SCMachineInst* const mi = Select(load);
    EXPECT_TRUE(mi->Is(isScalar ? Op::SBufferLoadDwordx : Op::BufferLoadDword)) << mi->Info().name;
  }
}

// A typed view converts each element from its format, which the scalar cache cannot do: a uniform one is loaded
// through its format even at a constant address.
TEST_F(UavRoutines, AUniformTypedViewIsLoadedThroughItsFormat) {
  constexpr UavDescription kUniformTyped{
      .dimension = ResourceDimension::Buffer, .kind = ResourceKind::Typed, .storage = ResourceStorage::Uniform};
  SCInst* const load = Access(IrOp::UavLoad, kUniformTyped, kChannelsXY);
  load->SetSrcLiteral(2, IntLiteral(16));
  const SCMachineInst* const mi = Select(load);
  EXPECT_TRUE(mi->Is(Op::BufferLoadFormatXy)) << mi->Info().name;
  EXPECT_TRUE(Find(Op::SBufferLoadDwordx).empty());
}

// A scalar load of three channels moves three dwords, whichever width it is given when it is lowered.
TEST_F(UavRoutines, AUniformLoadOfThreeChannelsMovesThreeDwords) {
  constexpr UavDescription kUniformView{
      .dimension = ResourceDimension::Buffer, .kind = ResourceKind::Raw, .storage = ResourceStorage::Uniform};
  SCInst* const load = Access(IrOp::UavLoad, kUniformView, kChannelsXYZ);
  load->SetSrcLiteral(2, IntLiteral(32));
  const SCMachineInst* const mi = Select(load);
  ASSERT_TRUE(mi->Is(Op::SBufferLoadDwordx)) << mi->Info().name;
  EXPECT_EQ(Imm(mi, 1), 32u);
  EXPECT_EQ(mi->GetDst()->size, 12);
}

// A uniform view takes stores too: the store reaches its flattened byte offset through the vector cache, with no
// stride of its own.
TEST_F(UavRoutines, AUniformViewIsWrittenAtItsFlattenedOffset) {
  constexpr UavDescription kUniformView{.dimension = ResourceDimension::Buffer,
                                        .kind = ResourceKind::Structured,
                                        .stride = 4,
                                        .storage = ResourceStorage::Uniform};
  SCInst* const store = Access(IrOp::UavStore, kUniformView, kChannelsXY);
  SCMachineInst* mi = nullptr;
  ASSERT_EQ(compiler->Try([&] { mi = Select(store); }), SCError::None) << compiler->LastFailure();
  ASSERT_TRUE(mi->Is(Op::BufferStoreDwordx2)) << mi->Info().name;
  const auto& access = mi->Cast<SCMachineInstBuffer>();
  EXPECT_EQ((std::tuple{access.idxen, access.offen, access.stride}), (std::tuple{false, true, 0u}));
  EXPECT_TRUE(s.builder.writtenUavs.Has(0));
}

// A fence takes its kind and scope from the payload of the opcodes that carry one; any other opcode given to it
// orders memory as a plain fence.
TEST_F(Routines, AFenceTakesItsKindAndScopeOnlyFromAFencesPayload) {
  for (const IrOp op : {IrOp::Fence, IrOp::Mov}) {
    SCOPED_TRACE(InfoOf(op).name);
    SCInst* const inst = Add(op);
    inst->numSrcs = 0;
    if (op == IrOp::Fence) {
      inst->Fence() = {.isBarrier = true, .isGroupScoped = true};
    } else {
      inst->payload.fill(std::byte{1});  // What a fence's payload would read as a barrier of the group.
    }
    SelectFence(s, inst);
    const auto& fence = s.curBlock->GetLastInst()->Cast<SCMachineInstFence>();
    EXPECT_EQ(fence.barrier, op == IrOp::Fence);
    EXPECT_EQ(fence.groupScope, op == IrOp::Fence);
  }
}

// An ordered access asks for its place: it marks its block and joins the accesses of its function, the scalar load of
// a uniform view as well as a vector access.
TEST_F(UavRoutines, OrderedAccessesJoinTheAccessesPlacedInTheirFunction) {
  constexpr UavDescription kUniformView{
      .dimension = ResourceDimension::Buffer, .kind = ResourceKind::Raw, .storage = ResourceStorage::Uniform};
  const auto& placed = s.curBlock->region->Enclosing<SCFunctionRegion>()->placedAccesses;
  SCInst* const load = Access(IrOp::UavLoad, kUniformView, kChannelsX);
  load->SetSrcLiteral(2, IntLiteral(16));
  load->Uav().isOrdered = true;
  Select(load);
  for (const bool isOrdered : {true, false}) {
    SCInst* const store = Access(IrOp::UavStore, kRawView, kChannelsX);
    store->Uav().isOrdered = isOrdered;
    Select(store);
  }
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_TRUE(placed[0]->Is(Op::SBufferLoadDwordx)) << placed[0]->Info().name;
  EXPECT_TRUE(placed[1]->Is(Op::BufferStoreDword)) << placed[1]->Info().name;
  EXPECT_TRUE(s.curBlock->flags.Has(MachineBlockFlag::HasPlacedAccess));
}

class HullRoutines : public Routines {
 protected:
  HullRoutines() : Routines(SCStage::Hull) {
    Place(s.usage.Get(UsageKind::RingTable), UserDataId::RingTable, 2, 0);
    s.inputs.offchipOffset = s.NewSystemInput();
  }
};

// A patch write with a gap stores the run after the gap first, and the leading run after it, each run at the byte of
// its first channel and with the channels that it names.
// A write of tessellation factors stores the dword of source 1's y at the byte offset of its x, behind the wave's
// offset into the factor buffer, past the cache, and after the write that it follows; a stage that has no offset
// cannot write factors.
TEST_F(HullRoutines, AFactorWriteStoresItsWordAfterTheWriteBeforeIt) {
  s.inputs.tessFactorOffset = s.NewSystemInput();
  const auto write = [&](SCInst* previous) {
    SCInst* const inst = WithVectors(IrOp::TessFactorWrite, kChannelsX);
    inst->SetDstReg(RegType::TessFactorBuffer, 0);
    if (previous) {
      inst->SetSrcDef(2, previous);
      inst->numSrcs = 2;
    }
    return inst;
  };
  SCInst* const first = write(nullptr);
  const SCMachineInst* const firstStore = Select(first);
  ASSERT_TRUE(firstStore->Is(Op::BufferStoreDword)) << firstStore->Info().name;
  EXPECT_EQ(firstStore->GetNumSrcSlots(), 5u) << "nothing before it";
  SCInst* const second = write(first);
  const SCMachineInst* const mi = Select(second);
  ASSERT_TRUE(mi->Is(Op::BufferStoreDword)) << mi->Info().name;
  const auto& access = mi->Cast<SCMachineInstBuffer>();
  EXPECT_EQ((std::tuple{access.offen, access.idxen, access.glc}), (std::tuple{true, false, true}));
  EXPECT_EQ(mi->GetSrcSlot(0), Channel(second, 1, kX));
  EXPECT_EQ(mi->GetSrc(1), s.inputs.tessFactorOffset->GetDst());
  EXPECT_EQ(mi->GetSrcSlot(kMachineDataSrc), Channel(second, 1, kY));
  const SCMachineInst* const descriptor = mi->GetSrcDef(3);
  ASSERT_TRUE(descriptor && descriptor->Is(Op::SLoadDwordx));
  EXPECT_EQ(Imm(descriptor, 1), 4 * ring_table::kTessFactors);
  ASSERT_EQ(mi->GetNumSrcSlots(), 6u);
  EXPECT_EQ(mi->GetSrc(5), firstStore->GetDst());
  EXPECT_TRUE(mi->GetSrc(5)->IsMemoryToken());
  // A write further in front among its operands is not the one that it follows.
  SCInst* const third = write(second);
  third->SetSrcDef(3, first);
  third->numSrcs = 3;
  const SCMachineInst* const thirdStore = Select(third);
  ASSERT_EQ(thirdStore->GetNumSrcSlots(), 6u);
  EXPECT_EQ(thirdStore->GetSrc(5), mi->GetDst());

  s.inputs.tessFactorOffset = nullptr;
  EXPECT_EQ(compiler->Try([&] { Select(write(second)); }), SCError::UnsupportedOpcode);
}

TEST_F(HullRoutines, APatchWriteWithAGapStoresTheLaterRunFirst) {
  struct Case {
    ChannelSet written;
    std::vector<std::pair<Op, u32>> stores;  // Opcode and first channel, in order.
  };
  const Case cases[] = {
      {ChannelSet::Of(kX, kZ), {{Op::TbufferStoreFormatX, kZ}, {Op::TbufferStoreFormatX, kX}}},
      {ChannelSet::Of(kX, kY, kW), {{Op::TbufferStoreFormatX, kW}, {Op::TbufferStoreFormatXy, kX}}},
      {ChannelSet::Of(kY, kZ, kW), {{Op::TbufferStoreFormatXyz, kY}}},
  };
  for (const Case& c : cases) {
    SCInst* const store = Add(IrOp::StoreArray);
    store->SetOperandReg(0, RegType::Global, 0);
    store->mask = c.written;
    store->SetSrcDef(1, Vector());
    store->SetSwizzle(1, Swizzle::Identity());
    store->SetSrcDef(2, Vector());
    std::vector<const SCMachineInstBuffer*> stores;
    for (const SCMachineInst* const mi : s.curBlock->Insts()) {
      if (mi->IsBuffer()) stores.push_back(&mi->Cast<SCMachineInstBuffer>());
    }
    const std::ptrdiff_t before = std::ssize(stores);
    Select(store);
    stores.clear();
    for (const SCMachineInst* const mi : s.curBlock->Insts()) {
      if (mi->IsBuffer()) stores.push_back(&mi->Cast<SCMachineInstBuffer>());
    }
    stores.erase(stores.begin(), stores.begin() + before);
    ASSERT_EQ(stores.size(), c.stores.size());
    for (u32 i = 0; i < stores.size(); ++i) {
      const auto [op, first] = c.stores[i];
      EXPECT_TRUE(stores[i]->Is(op)) << stores[i]->Info().name;
      EXPECT_EQ(stores[i]->offset, 4 * first);
      EXPECT_TRUE(stores[i]->glc);
      const SCMachineSrcSlot data = stores[i]->GetSrcSlot(kMachineDataSrc);
      EXPECT_EQ(data.operand, s.ResultOperand(store->GetSrcDef(1)));
      EXPECT_EQ(data.offset, 4 * first);
      if (i > 0) {
        EXPECT_EQ(stores[i]->GetSrc(stores[i]->GetNumSrcSlots() - 1), stores[i - 1]->GetDst());
      }
    }
  }
}

class VertexRoutines : public Routines {
 protected:
  explicit VertexRoutines(u32 generation = 16) : Routines(SCStage::Vertex, generation) {
    compiler.chip.hardwareStage = SCHardwareStage::Vertex;
    Place(s.usage.Get(UsageKind::RingTable), UserDataId::RingTable, 2, 0);
  }

  SCInst* Output(RegType type, u32 index, ChannelSet written) {
    SCInst* const write = WithVectors(IrOp::Export, written);
    write->SetOperandReg(0, type, i32(index));
    write->Io().index = index;
    return write;
  }

  void EnterStage() {
    SCMachineBlock* const block = std::exchange(s.curBlock, s.cfg.MainEntry());
    EmitStageEntry(s);
    s.curBlock = block;
  }
};

// A vertex input that the fetch shader loads is a generic input of its number, at its register, of the channels that
// it reads, declared where it stands; one that reads no channel has no record.
TEST_F(VertexRoutines, AVertexInputIsARecordOfItsChannels) {
  s.AtEnd().Emit(Op::VMovB32, 0);
  const auto declare = [&](ChannelSet channels) {
    SCInst* const input = Add(IrOp::RegisterInput);
    input->SetOperandReg(0, RegType::Temp, 2);
    input->Set(InstFlag::TargetDstReg);
    input->mask = channels;
    input->RegisterInput().number = 3;
    SelectInst(s, input);
    return input;
  };
  const SCInst* const input = declare(ChannelSet::Of(kX, kZ));
  ASSERT_EQ(s.builder.inputs.count, 1u);
  const SCIoDeclaration& record = s.builder.inputs.entries[0];
  EXPECT_EQ(record.semantic, il::Usage::Generic);
  EXPECT_EQ(record.semanticIndex, 3u);
  EXPECT_EQ(record.channels, ChannelSet::Of(kX, kZ));
  EXPECT_EQ(record.lastChannel, kZ);
  EXPECT_TRUE(record.isUsed);
  const SCMachineOperand* const registers = s.ResultOperand(input);
  ASSERT_NE(registers, nullptr);
  EXPECT_EQ(registers->def, s.curBlock->GetLastInst());
  EXPECT_EQ(record.reg, u32(registers->reg));

  declare(ChannelSet());
  EXPECT_EQ(s.builder.inputs.count, 1u);
}

// A temporary that the hardware loads is one declaration of its registers at the head of the block, for the whole
// result; what it loads under a type of its own is read at each channel's VGPR.
TEST_F(VertexRoutines, AHardwareInputIsDeclaredWhereTheHardwareLoadsIt) {
  s.AtEnd().Emit(Op::VMovB32, 0);
  SCInst* const temporary = Add(IrOp::SystemInput);
  temporary->SetOperandReg(0, RegType::Temp, 1);
  temporary->mask = ChannelSet::Of(kY, kZ);
  temporary->Set(InstFlag::TargetDstReg);
  SelectInst(s, temporary);
  SCMachineOperand* const registers = s.ResultOperand(temporary);
  ASSERT_NE(registers, nullptr);
  EXPECT_TRUE(registers->def->Is(Op::InitOpnd));
  EXPECT_NE(registers->def, s.curBlock->GetLastInst());
  EXPECT_EQ((std::tuple{registers->kind, registers->reg, u32(registers->size)}),
            (std::tuple{OperandKind::Vgpr, 5, 8u}));
  EXPECT_EQ(LocateComponent(s, {temporary, kZ}), (SCMachineSrcSlot{registers, 4, 4}));

  SCInst* const ids = Add(IrOp::SystemInput);
  ids->SetOperandReg(0, RegType::P, 0);
  ids->mask = kChannelsXY;
  ids->Set(InstFlag::TargetDstReg);
  SelectInst(s, ids);
  for (const u32 c : {kX, kY}) {
    const SCMachineOperand* const input = s.ResultOperand(ids, c);
    EXPECT_TRUE(input->def->Is(Op::SysInput));
    EXPECT_EQ((std::pair{input->kind, input->reg}), (std::pair{OperandKind::Vgpr, i32(c)}));
  }
}

TEST_F(VertexRoutines, APositionIsCompletedAndParametersAreDeclaredBySemantic) {
  SCInst* const write = Output(RegType::Position, 0, kChannelsXY);
  write->SetSwizzle(1, Swizzle(kX, kY, Swizzle::kUnused, Swizzle::kUnused));
  const SCMachineInst* const position = Select(write);
  EXPECT_EQ(position->Cast<SCMachineInstExport>().channelMask, 0xF);
  EXPECT_EQ(Imm(position, kZ), FloatBits(0.0f));
  EXPECT_EQ(Imm(position, kW), FloatBits(1.0f));
  EXPECT_TRUE(s.exportsPosition);

  SCInst* const colors = Output(RegType::StageIo, 1, kAllChannels);
  for (const u32 c : kAllChannels) colors->Io().channels[c] = {3, c < kZ ? ChannelUsage::Color0 : ChannelUsage::Color1};
  EXPECT_EQ(Select(colors)->GetDstKind(), OperandKind::ParamExport);
  ASSERT_EQ(s.builder.outputs.count, 2u);
  EXPECT_EQ(s.builder.outputs.entries[1].semanticIndex, 7u);
  EXPECT_EQ(s.builder.outputs.entries[1].channels, kChannelsZW);
}

// An export gives each position what the source's selector names there, the fill only where it names nothing: a
// constant is exported as written, and so is a channel that the write leaves alone but whose selector names a value.
// A position that names nothing and has no fill is not exported.
TEST_F(VertexRoutines, AnExportGivesEachPositionWhatItsSelectorNames) {
  SCInst* const write = Output(RegType::PointSize, 0, kChannelsXY);
  write->SetSwizzle(1, Swizzle(Swizzle::kOne, Swizzle::kZero, kW, Swizzle::kUnused));
  const auto& exported = Select(write)->Cast<SCMachineInstExport>();
  EXPECT_EQ(exported.channelMask, 0x7);
  EXPECT_EQ(Imm(&exported, kX), FloatBits(1.0f));
  EXPECT_EQ(Imm(&exported, kY), FloatBits(0.0f));
  EXPECT_EQ(exported.GetSrcSlot(kZ), Channel(write, 1, kZ));
  EXPECT_EQ(Imm(&exported, kW), FloatBits(0.0f));

  // The indices fill with zeros what no selector names.
  SCInst* const indices = Output(RegType::ViewportIndex, 0, kChannelsX);
  indices->SetSwizzle(1, Swizzle(kY, Swizzle::kUnused, Swizzle::kUnused, Swizzle::kUnused));
  const auto& filled = Select(indices)->Cast<SCMachineInstExport>();
  EXPECT_EQ(filled.channelMask, 0xF);
  EXPECT_EQ(filled.GetSrcSlot(kX), Channel(indices, 1, kX));
  for (const u32 c : {kY, kZ, kW}) EXPECT_EQ(Imm(&filled, c), FloatBits(0.0f));
}

// What a vertex shader writes to no output that it has goes to the first colour target, and is described as a colour.
TEST_F(VertexRoutines, AnOutputOfNoKindIsExportedAsTheFirstColour) {
  compiler.chip.exportFormats[0] = SCExportFormat::RG32;
  compiler->Options().Set(Option::UnpatchableExports, true);
  SCInst* const write = Output(RegType::Temp, 3, kChannelsX);
  write->Io().isHalf = true;
  const auto& exported = Select(write)->Cast<SCMachineInstExport>();
  EXPECT_EQ(exported.GetDstKind(), OperandKind::ColorExport);
  EXPECT_EQ(exported.GetDstRegister(), 0);
  EXPECT_TRUE(exported.halfData);
  EXPECT_EQ(exported.format, ExportFormat::Gr32);
}

// Clip and cull distances take the position exports after the one of point size and indices, if that is written;
// each distance has a bit of its own, four to an export.
TEST_F(VertexRoutines, DistancesTakeThePositionExportsBehindTheMiscVector) {
  for (const bool hasMiscVector : {false, true}) {
    SCOPED_TRACE(hasMiscVector);
    VsOutputs& outputs = s.builder.vertex.outputs;
    outputs = {.miscVector = hasMiscVector};
    SCInst* const first = Output(RegType::ClipDistance, 0, kChannelsXY);
    first->Io().channels[kX].usage = ChannelUsage::ClipDistance;
    first->Io().channels[kY].usage = ChannelUsage::CullDistance;
    SCInst* const second = Output(RegType::ClipDistance, 1, kChannelsZW);
    for (const u32 c : kChannelsZW) second->Io().channels[c].usage = ChannelUsage::ClipDistance;

    const SCMachineInst* const firstExport = Select(first);
    const SCMachineInst* const secondExport = Select(second);
    EXPECT_EQ(firstExport->GetDstKind(), OperandKind::PositionExport);
    EXPECT_EQ(firstExport->GetDstRegister(), 1 + hasMiscVector);
    EXPECT_EQ(secondExport->GetDstRegister(), 2 + hasMiscVector);
    EXPECT_EQ(outputs.clipMask, 0b1100'0001u);
    EXPECT_EQ(outputs.cullMask, 0b10u);
  }
}

// A parameter is declared once for each run of channels that share a semantic; what no channel gives is 0, and w 1.
TEST_F(VertexRoutines, AParameterOfTwoSemanticsIsDeclaredTwiceAndExportedOnce) {
  SCInst* const parameter = Output(RegType::StageIo, 1, kChannelsXYZ);
  parameter->SetSwizzle(1, Swizzle(kX, kY, kZ, Swizzle::kUnused));
  for (const u32 c : kChannelsXYZ) parameter->Io().channels[c] = {u16(c < kZ ? 2 : 5), ChannelUsage::Generic};
  const auto& exported = Select(parameter)->Cast<SCMachineInstExport>();
  EXPECT_EQ(exported.GetDstKind(), OperandKind::ParamExport);
  EXPECT_EQ(exported.channelMask, 0xF);
  EXPECT_EQ(Imm(&exported, kW), FloatBits(1.0f));
  ASSERT_EQ(s.builder.outputs.count, 2u);
  EXPECT_EQ(s.builder.outputs.entries[0].semanticIndex, 2u);
  EXPECT_EQ(s.builder.outputs.entries[0].channels, kChannelsXY);
  EXPECT_EQ(s.builder.outputs.entries[1].semanticIndex, 5u);
  EXPECT_EQ(s.builder.outputs.entries[1].channels, ChannelSet::Of(kZ));
  for (const u32 i : {0u, 1u}) EXPECT_EQ(s.builder.outputs.entries[i].reg, u32(exported.GetDstRegister()));
}

// The outputs of a vertex shader that feeds a geometry shader: each channel is stored by itself into the export ring,
// with no store waiting for another, or written to the data share after only its start.
TEST_F(VertexRoutines, ExportRingStoresFollowNoOtherStore) {
  compiler.chip.hardwareStage = SCHardwareStage::Export;
  EnterStage();
  const auto reads = [](const SCMachineInst* mi, const SCMachineOperand* operand) {
    return std::ranges::any_of(mi->Srcs(), [&](const SCMachineSrcSlot& slot) { return slot.operand == operand; });
  };
  for (const bool inLds : {false, true}) {
    SCOPED_TRACE(inLds);
    compiler.chip.flags.Set(SCChipFlag::GeometryRingInLds, inLds);
    SCInst* const write = WithVectors(IrOp::RingWrite, kChannelsXYZ);
    write->SetOperandReg(0, RegType::Memory, 0);
    write->Io().index = 2;
    Select(write);
    const std::vector<SCMachineInst*> stores = Find(inLds ? Op::DsWriteB32 : Op::BufferStoreDword);
    ASSERT_EQ(stores.size(), 3u);
    for (u32 c = 0; c < 3; ++c) {
      const SCMachineInst* const store = stores[c];
      const u32 offset = inLds ? store->Cast<SCMachineInstDs>().offset0 : store->Cast<SCMachineInstBuffer>().offset;
      EXPECT_EQ(offset, 4 * (4 * 2 + c));
      EXPECT_EQ(reads(store, s.shared.initialLds ? s.shared.initialLds->GetDst() : nullptr), inLds);
      for (const SCMachineInst* const other : stores) EXPECT_FALSE(reads(store, other->GetDst()));
    }
  }
}

// An output whose channels lie beyond the store's offset field has their offset in a register, as the field would
// otherwise be cut.
TEST_F(VertexRoutines, AFarExportRingOutputTakesItsOffsetInARegister) {
  compiler.chip.hardwareStage = SCHardwareStage::Export;
  EnterStage();
  constexpr u32 kFarRegister = 300;
  SCInst* const write = WithVectors(IrOp::RingWrite, kChannelsXY);
  write->SetOperandReg(0, RegType::Memory, 0);
  write->Io().index = kFarRegister;
  Select(write);
  const std::vector<SCMachineInst*> stores = Find(Op::BufferStoreDword);
  const std::vector<SCMachineInst*> offsets = Find(Op::VMovB32);
  ASSERT_EQ(stores.size(), 2u);
  ASSERT_EQ(offsets.size(), 2u);
  for (u32 c = 0; c < 2; ++c) {
    const SCMachineInstBuffer& store = stores[c]->Cast<SCMachineInstBuffer>();
    EXPECT_EQ(store.offset, 0u);
    EXPECT_TRUE(store.offen);
    EXPECT_EQ(store.GetSrc(0), offsets[c]->GetDst());
    ASSERT_TRUE(offsets[c]->IsSrcImmediate(0));
    EXPECT_EQ(offsets[c]->GetSrc(0)->value, 4 * (4 * kFarRegister + c));
  }
}

// A vertex shader that feeds no geometry shader has no export ring: the driver gives it neither the ring nor its
// offset, and a write to it fails the compile.
TEST_F(VertexRoutines, AVertexShaderThatFeedsNoGeometryShaderHasNoExportRing) {
  EnterStage();
  SCInst* const write = WithVectors(IrOp::RingWrite, kChannelsX);
  write->SetOperandReg(0, RegType::Memory, 0);
  EXPECT_EQ(s.inputs.exportRingOffset, nullptr);
  EXPECT_EQ(compiler->Try([&] { Select(write); }), SCError::UnsupportedOpcode);
}

TEST_F(VertexRoutines, StreamOutRowsShareAStoreWhereTheyAdjoin) {
  compiler.chip.flags.Set(SCChipFlag::StreamOutput);
  compiler.chip.streamOut.declarationCount = 4;
  compiler.chip.streamOut.declarations = {{{1, 4, 0, 0x3}, {1, 6, 0, 0xC}, {1, 0, 1, 0x1}, {1, 1, 1, 0x4}}};
  Place(s.usage.Get(UsageKind::StreamOut), UserDataId::StreamOutTable, 2, 2);
  EnterStage();
  Select(Output(RegType::StageIo, 1, kAllChannels));

  EXPECT_EQ(Find(Op::TbufferStoreFormatX).size(), 2u);
  const auto& store = Find(Op::TbufferStoreFormatXyzw).at(0)->Cast<SCMachineInstBuffer>();
  EXPECT_EQ(store.offset, 16u);
  EXPECT_TRUE(store.idxen && !store.offen && store.IsKept());
  EXPECT_TRUE(s.cfg.HoldsOperand(&store));
  const SCMachineInst* const index = store.GetSrcDef(0);
  EXPECT_EQ(index->GetSrcDef(0), s.shared.streamOutLaneMask);
  EXPECT_EQ(index->GetSrcDef(2), s.inputs.streamOutIndex);
}

// Rows share a store only where the next row's channels follow the stored ones, both in the output and in the buffer:
// a row that starts at the dword before the stored ones end, or that names a channel before them, has a store of its
// own, so that every channel lands in the dword that its row gives it.
TEST_F(VertexRoutines, StreamOutRowsShareAStoreOnlyWhereTheirDwordsFollow) {
  struct Case {
    std::array<SCStreamOutDeclaration, 2> rows;
    std::array<u32, 2> offsets;
    std::array<ChannelSet, 2> stored;
  };
  const Case cases[] = {
      {{{{1, 4, 0, 0x3}, {1, 5, 0, 0xC}}}, {16, 20}, {kChannelsXY, kChannelsZW}},
      {{{{1, 0, 0, 0x6}, {1, 2, 0, 0x9}}}, {0, 8}, {ChannelSet::FromBits(0x6), ChannelSet::FromBits(0x9)}},
  };
  compiler.chip.flags.Set(SCChipFlag::StreamOutput);
  compiler.chip.streamOut.declarationCount = 2;
  Place(s.usage.Get(UsageKind::StreamOut), UserDataId::StreamOutTable, 2, 2);
  EnterStage();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offsets[1]);
    compiler.chip.streamOut.declarations = {{c.rows[0], c.rows[1]}};
    const size_t before = Find(Op::TbufferStoreFormatXy).size();
    SCInst* const output = Output(RegType::StageIo, 1, kAllChannels);
    Select(output);

    const auto stores = Find(Op::TbufferStoreFormatXy);
    ASSERT_EQ(stores.size(), before + 2);
    EXPECT_TRUE(Find(Op::TbufferStoreFormatXyzw).empty());
    for (const u32 i : {0u, 1u}) {
      EXPECT_EQ(stores[before + i]->Cast<SCMachineInstBuffer>().offset, c.offsets[i]);
      const SCMachineInst* const data = stores[before + i]->GetSrcDef(kMachineDataSrc);
      const SCMachineSrcSlot first = Channel(output, 1, c.stored[i].First());
      if (SpanOf(c.stored[i]) == c.stored[i]) {
        EXPECT_EQ(stores[before + i]->GetSrcSlot(kMachineDataSrc), (SCMachineSrcSlot{first.operand, 8, first.offset}));
        continue;
      }
      ASSERT_TRUE(data->Is(Op::Merge));
      EXPECT_EQ(data->GetSrcSlot(0), first);
      EXPECT_EQ(data->GetSrcSlot(1), Channel(output, 1, c.stored[i].Last()));
    }
  }
}

// A row of another stream is not this shader's to write: it is neither stored nor taken into the store of the row
// before it, whose dwords it would otherwise follow.
TEST_F(VertexRoutines, AStreamOutRowOfAnotherStreamIsNotStored) {
  compiler.chip.flags.Set(SCChipFlag::StreamOutput);
  compiler.chip.streamOut.declarationCount = 3;
  compiler.chip.streamOut.declarations = {{{1, 4, 0, 0x3}, {1, 6, 0, 0xC, 1}, {1, 0, 1, 0xF, 2}}};
  Place(s.usage.Get(UsageKind::StreamOut), UserDataId::StreamOutTable, 2, 2);
  EnterStage();
  Select(Output(RegType::StageIo, 1, kAllChannels));

  EXPECT_TRUE(Find(Op::TbufferStoreFormatXyzw).empty());
  const std::vector<SCMachineInst*> stores = Find(Op::TbufferStoreFormatXy);
  ASSERT_EQ(stores.size(), 1u);
  EXPECT_EQ(stores[0]->Cast<SCMachineInstBuffer>().offset, 16u);
}

// A row may skip channels of the output: those that it names still go to consecutive dwords.
TEST_F(VertexRoutines, AStreamOutRowWithAGapStoresTheChannelsItNames) {
  compiler.chip.flags.Set(SCChipFlag::StreamOutput);
  compiler.chip.streamOut.declarationCount = 1;
  compiler.chip.streamOut.declarations = {{{1, 2, 0, 0x5}}};
  Place(s.usage.Get(UsageKind::StreamOut), UserDataId::StreamOutTable, 2, 2);
  EnterStage();
  SCInst* const output = Output(RegType::StageIo, 1, kAllChannels);
  Select(output);

  const auto& store = Find(Op::TbufferStoreFormatXy).at(0)->Cast<SCMachineInstBuffer>();
  EXPECT_EQ(store.offset, 8u);
  const SCMachineInst* const data = store.GetSrcDef(kMachineDataSrc);
  ASSERT_TRUE(data->Is(Op::Merge));
  EXPECT_EQ(data->GetSrcSlot(0), Channel(output, 1, kX));
  EXPECT_EQ(data->GetSrcSlot(1), Channel(output, 1, kZ));
}

class StreamOutHalves : public VertexRoutines, public testing::WithParamInterface<u32> {
 protected:
  StreamOutHalves() : VertexRoutines(GetParam()) {}
};

// Floats stored as halves are converted in pairs into one dword where the generation packs 16-bit data, with a channel
// left alone converted by itself, rounding as the mode says; elsewhere each channel is converted into a dword.
TEST_P(StreamOutHalves, FloatsAreConvertedInPairsWhereTheGenerationPacks) {
  compiler.chip.flags.Set(SCChipFlag::StreamOutput);
  compiler.chip.streamOut.declarationCount = 1;
  compiler.chip.streamOut.declarations = {{{1, 0, 0, 0x7, 0, true}}};
  Place(s.usage.Get(UsageKind::StreamOut), UserDataId::StreamOutTable, 2, 2);
  EnterStage();
  SCInst* const output = Output(RegType::StageIo, 1, kAllChannels);
  Select(output);

  const SCMachineInst* const store = Find(Op::TbufferStoreFormatD16Xyz).at(0);
  const SCMachineInst* const data = store->GetSrcDef(kMachineDataSrc);
  ASSERT_TRUE(data->Is(Op::Merge));
  const auto converted = [&](u32 i) { return data->GetSrcDef(i); };
  if (s.isa.PacksMemory16BitData()) {
    ASSERT_EQ(data->GetNumSrcSlots(), 2u);
    ASSERT_TRUE(converted(0)->Is(Op::VCvtPkrtzF16F32));
    EXPECT_EQ(converted(0)->GetSrcSlot(0), Channel(output, 1, kX));
    EXPECT_EQ(converted(0)->GetSrcSlot(1), Channel(output, 1, kY));
    ASSERT_TRUE(converted(1)->Is(Op::VCvtF16F32));
    EXPECT_EQ(converted(1)->GetSrcSlot(0), Channel(output, 1, kZ));
  } else {
    ASSERT_EQ(data->GetNumSrcSlots(), 3u);
    for (const u32 c : kChannelsXYZ) {
      ASSERT_TRUE(converted(c)->Is(Op::VCvtF16F32));
      EXPECT_EQ(converted(c)->GetSrcSlot(0), Channel(output, 1, c));
    }
  }
  EXPECT_TRUE(Find(Op::VPermB32).empty());
}

INSTANTIATE_TEST_SUITE_P(Generations, StreamOutHalves, testing::Values(15u, 16u));

TEST_F(VertexRoutines, ParametersInMemoryExportOnlyTheirAddress) {
  compiler.chip.flags.Set(SCChipFlag::ParametersInMemory);
  Select(Output(RegType::StageIo, 1, kChannelsXY));
  SCInst* const second = Output(RegType::StageIo, 2, kChannelsX);
  Select(second);
  EXPECT_EQ(Find(Op::BufferStoreDword).size(), 3u);
  // A store names the channel that it stores as its destination; a parameter that no export follows is its store.
  for (const SCMachineInst* const store : Find(Op::BufferStoreDword)) {
    EXPECT_EQ(store->GetDstKind(), OperandKind::ParamExport);
  }
  EXPECT_EQ(s.ResultOperand(second), Find(Op::BufferStoreDword)[2]->GetDst());
  ASSERT_EQ(Find(Op::Exp).size(), 1u);
  EXPECT_EQ(Find(Op::Exp)[0]->GetSrc(0), Find(Op::BufferStoreDword)[0]->GetSrc(0));
  EXPECT_TRUE(s.cfg.HoldsOperand(Find(Op::Exp)[0]));
}

class GeometryRoutines : public Routines {
 protected:
  GeometryRoutines() : Routines(SCStage::Geometry) { s.shared.messageM0 = EmitM0Copy(s.AtEntry(), 0); }

  void EnterStage() {
    compiler.chip.hardwareStage = SCHardwareStage::Geometry;
    Place(s.usage.Get(UsageKind::RingTable), UserDataId::RingTable, 2, 0);
    SCMachineBlock* const block = std::exchange(s.curBlock, s.cfg.MainEntry());
    EmitStageEntry(s);
    s.curBlock = block;
  }

  // A write of the emitted vertex's channels, which follows `earlier` where that is given.
  SCInst* RingWrite(ChannelSet written, SCInst* earlier = nullptr) {
    SCInst* const write = WithVectors(IrOp::RingWrite, written);
    write->SetOperandReg(0, RegType::Memory, 0);
    if (earlier) {
      write->SetSrcDef(write->GetNumFixedSrcs() + 1, earlier);
      write->numSrcs = write->GetNumFixedSrcs() + 1;
    }
    return write;
  }
};

// The ring stores of one write follow one another only where the write follows the vertex emitted before: the first
// then takes that message as its last source, and each later one the store before it.
TEST_F(GeometryRoutines, RingStoresFollowTheEmittedVertexThatTheWriteNames) {
  EnterStage();
  const auto lastSrc = [](const SCMachineInst* store) { return store->GetSrc(store->GetNumSrcSlots() - 1); };
  SCInst* const first = RingWrite(kChannelsXY);
  Select(first);
  std::vector<SCMachineInst*> stores = Find(Op::BufferStoreDword);
  ASSERT_EQ(stores.size(), 2u);
  EXPECT_EQ(stores[0]->GetNumSrcSlots(), stores[1]->GetNumSrcSlots());
  EXPECT_NE(lastSrc(stores[1]), stores[0]->GetDst());
  EXPECT_EQ(s.ResultOperand(first), stores[1]->GetDst());

  SCInst* const emit = WithVectors(IrOp::Emit, kChannelsX);
  emit->SetOperandReg(0, RegType::Memory, 0);
  const SCMachineInst* const message = Select(emit);
  ASSERT_TRUE(message->Is(Op::SSendmsg));
  SCInst* const next = RingWrite(kChannelsXY, emit);
  Select(next);
  stores = Find(Op::BufferStoreDword);
  ASSERT_EQ(stores.size(), 4u);
  EXPECT_EQ(lastSrc(stores[2]), message->GetDst());
  EXPECT_EQ(lastSrc(stores[3]), stores[2]->GetDst());
  EXPECT_EQ(s.ResultOperand(next), stores[3]->GetDst());

  // In the data share the writes always follow one another, from the write that the instruction names.
  compiler.chip.flags.Set(SCChipFlag::GeometryRingInLds);
  Place(s.usage.Get(UsageKind::GeometryLdsSize), UserDataId::GeometryLdsSize, 1, 2);
  SCInst* const shared = RingWrite(kChannelsXY, next);
  Select(shared);
  const std::vector<SCMachineInst*> writes = Find(Op::DsWriteB32);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0]->GetSrc(2), stores[3]->GetDst());
  EXPECT_EQ(writes[1]->GetSrc(2), writes[0]->GetDst());
  EXPECT_EQ(s.ResultOperand(shared), writes[1]->GetDst());
}

// Of the outputs that a geometry shader writes by register, only the write of memory is selected: it says that the
// shader has emitted its vertices. Every other one emits nothing.
TEST_F(GeometryRoutines, OnlyTheWriteOfMemorySaysThatTheVerticesAreDone) {
  SCInst* const position = WithVectors(IrOp::Export);
  position->SetOperandReg(0, RegType::Position, 0);
  Select(position);
  EXPECT_TRUE(Find(Op::SSendmsg).empty());
  EXPECT_TRUE(Find(Op::Exp).empty());
  EXPECT_FALSE(s.sendsGeometryDone);

  SCInst* const done = WithVectors(IrOp::Export, kChannelsX);
  done->SetOperandReg(0, RegType::Memory, 0);
  const auto& message = Select(done)->Cast<SCMachineInstSopp>();
  ASSERT_TRUE(message.Is(Op::SSendmsg));
  EXPECT_EQ(message.message, MessageKind::GsDone);
  EXPECT_EQ(message.GetSrcDef(0), s.shared.messageM0);
  EXPECT_EQ(message.GetSrcSlot(1), Channel(done, 1, kX));
  EXPECT_TRUE(message.IsKept() && s.cfg.HoldsOperand(&message));
  EXPECT_TRUE(s.sendsGeometryDone);
}

}  // namespace
}  // namespace qor::sc
