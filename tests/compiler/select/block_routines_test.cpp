// The routines that the walk of a block's instructions calls by opcode: lists of inputs, two-dword moves, call
// results, table jumps and the fields of a pixel shader's scalar input.
#include "compiler/machine/ir/builder.h"
#include "compiler/machine/ir/verifier.h"
#include "compiler/select/block_selector.h"
#include "compiler/select/descriptor_loads.h"
#include "compiler/select/finish.h"
#include "compiler/select/ops/routines.h"
#include "compiler/select/values.h"
#include "tests/compiler/select/selector_fixture.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

class BlockRoutines : public SelectorFixture {
 protected:
  explicit BlockRoutines(SCStage stage = SCStage::Vertex) : SelectorFixture(stage, 16) {}
  ~BlockRoutines() override {
    if (verifies) {
      EXPECT_EQ(VerifyMachineIr(s.cfg, MachineIrForm::Ssa), "");
    }
  }

  // Four channels in one tuple of VGPRs, in register `number` of the middle IR.
  SCInst* Vector(i32 number = 0) {
    SCInst* const inst = Add(IrOp::Mov);
    inst->SetOperandReg(0, RegType::Temp, number);
    s.SetResultOperand(inst, s.AtEntry().EmitTo(MachineReg::NewVgpr(16), Op::Undefined)->GetDst());
    return inst;
  }

  SCMachineInst* Select(SCInst* inst) {
    SelectInst(s, inst);
    return s.curBlock->GetLastInst();
  }

  std::vector<SCMachineInst*> Find(Op op) const {
    std::vector<SCMachineInst*> found;
    for (SCMachineInst* const mi : s.curBlock->Insts()) {
      if (mi->Is(op)) found.push_back(mi);
    }
    return found;
  }

  SCSelector& s = Start();
  bool verifies = true;
};

// Outside a geometry shader the inputs lie at their registers' places, four dwords each, and a gap repeats the dword
// before it.
TEST_F(BlockRoutines, AListOfInputsPlacesThemByRegister) {
  SCInst* const first = Vector(3);
  SCInst* const second = Vector(5);
  SCInst* const list = Add(IrOp::InputList, {first, second});
  list->numSrcs = 2;
  const SCMachineInst* const merge = Select(list);
  ASSERT_TRUE(merge->Is(Op::Merge));
  ASSERT_EQ(merge->GetNumSrcSlots(), 12u);
  EXPECT_EQ(merge->GetDst()->size, 48u);
  const SCMachineOperand* const firstValue = s.ResultOperand(first);
  const SCMachineOperand* const secondValue = s.ResultOperand(second);
  for (u32 i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    const SCMachineSrcSlot slot = merge->GetSrcSlot(i);
    const bool isSecond = i >= 8;
    EXPECT_EQ(slot.operand, isSecond ? secondValue : firstValue);
    EXPECT_EQ(slot.offset, isSecond ? 4 * (i - 8) : i < 4 ? 4 * i : 12);
  }
}

// Only a gap between the registers repeats a dword. An input that is not selected yet stops the compile, whether or
// not the registers follow each other: no copy of another stands in for it.
TEST_F(BlockRoutines, AListOfAnInputNotSelectedYetFailsTheCompile) {
  for (const i32 later : {4, 5}) {
    SCOPED_TRACE(later);
    SCInst* const unselected = Add(IrOp::Mov);
    unselected->SetOperandReg(0, RegType::Temp, later);
    SCInst* const list = Add(IrOp::InputList, {Vector(3), unselected});
    list->numSrcs = 2;
    EXPECT_EQ(compiler->Try([&] { Select(list); }), SCError::Internal);
  }
  verifies = false;
}

// An index into the inputs counts registers from the first of the list; each channel's move reads the part of the
// list in which that channel of any register can lie.
TEST_F(BlockRoutines, AnIndexedInputIsMovedFromTheListAtTheIndex) {
  SCInst* const list = Add(IrOp::InputList, {Vector(3), Vector(4)});
  list->numSrcs = 2;
  SCMachineOperand* const inputs = Select(list)->GetDst();
  for (const u32 base : {3u, 4u}) {
    SCOPED_TRACE(base);
    SCInst* const read = Add(IrOp::SecondaryResult, {Vector(), list});
    read->SetOperandReg(0, RegType::InputIndexed, 0);
    read->SetSwizzle(1, kXXXX);
    read->mask = kChannelsXY;
    read->indexBase = base;
    const size_t before = Find(Op::VMovrelsB32).size();
    Select(read);

    const std::vector<SCMachineInst*> moves = Find(Op::VMovrelsB32);
    ASSERT_EQ(moves.size() - before, 2u);
    const SCMachineInst* const index = moves.back()->GetSrcDef(1);
    ASSERT_TRUE(index->Is(Op::VReadfirstlaneB32));
    const SCMachineInst* const dwords = index->GetSrcDef(0);
    ASSERT_TRUE(dwords->Is(Op::VLshlB32));
    EXPECT_EQ(FindConstant(Src(dwords, 1)), 2u);
    const SCMachineInst* const offset = dwords->GetSrcDef(0);
    EXPECT_EQ(offset->Is(Op::VAddU32), base != 3) << offset->Info().name;
    if (base != 3) {
      EXPECT_EQ(FindConstant(Src(offset, 1)), 1u);
    }
    for (u32 c = 0; c < 2; ++c) {
      const SCMachineInst* const move = moves[before + c];
      EXPECT_EQ(move->GetSrcSlot(0), (SCMachineSrcSlot{inputs, 20, u16(4 * c)}));
      EXPECT_EQ(s.ResultOperand(read, c), move->GetDst());
    }
  }
}

// The index is the channel of the first entry that the swizzle uses. An entry past the unused ones still names its
// channel, and entries that name different channels give the first of them, never a channel outside the vector.
TEST_F(BlockRoutines, AnIndexedInputTakesTheChannelOfTheFirstUsedSwizzleEntry) {
  SCInst* const list = Add(IrOp::InputList, {Vector(3)});
  list->numSrcs = 1;
  Select(list);
  struct Case {
    Swizzle swizzle;
    u32 channel;
  };
  const Case cases[] = {{Swizzle::Replicate(kY), kY},
                        {Swizzle(Swizzle::kUnused, Swizzle::kUnused, kW, Swizzle::kUnused), kW},
                        {Swizzle(kZ, kX, Swizzle::kUnused, Swizzle::kUnused), kZ}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    SCInst* const index = Vector();
    SCInst* const read = Add(IrOp::SecondaryResult, {index, list});
    read->SetOperandReg(0, RegType::InputIndexed, 0);
    read->SetSwizzle(1, c.swizzle);
    read->mask = kChannelsX;
    read->indexBase = 3;
    const SCMachineInst* const move = Select(read);
    ASSERT_TRUE(move->Is(Op::VMovrelsB32)) << move->Info().name;
    const SCMachineInst* const dwords = move->GetSrcDef(1)->GetSrcDef(0);
    ASSERT_TRUE(dwords->Is(Op::VLshlB32)) << dwords->Info().name;
    EXPECT_EQ(dwords->GetSrcSlot(0), (SCMachineSrcSlot{s.ResultOperand(index), 4, u16(4 * c.channel)}));
  }
}

// An index that names an output register is made uniform once, and each written channel is that index, whole: a
// channel that is not written has no result.
TEST_F(BlockRoutines, AScalarIndexIsTheResultOfEachWrittenChannel) {
  SCInst* const index = Vector();
  SCInst* const read = Add(IrOp::SecondaryResult, {index});
  read->SetOperandReg(0, RegType::InputIndexed, 0);
  read->SecondaryResult() = {.isIntegerIndex = true, .isScalarIndex = true};
  read->SetSwizzle(1, kXXXX);
  read->mask = ChannelSet::Of(kY, kW);
  read->indexBase = 2;
  const SCMachineInst* const uniform = Select(read);
  ASSERT_TRUE(uniform->Is(Op::VReadfirstlaneB32)) << uniform->Info().name;
  const SCMachineInst* const dwords = uniform->GetSrcDef(0);
  ASSERT_TRUE(dwords->Is(Op::VLshlB32));
  EXPECT_EQ(FindConstant(Src(dwords, 1)), 2u);
  const SCMachineInst* const offset = dwords->GetSrcDef(0);
  ASSERT_TRUE(offset->Is(Op::VAddU32));
  EXPECT_EQ(FindConstant(Src(offset, 1)), 2u);

  EXPECT_FALSE(s.HasWholeResult(read));
  for (const u32 c : kAllChannels) {
    SCOPED_TRACE(c);
    const bool isWritten = ChannelSet::Of(kY, kW).Has(c);
    EXPECT_EQ(s.ResultOf(read, c), isWritten ? (SCMachineSrcSlot{uniform->GetDst(), 4, 0}) : SCMachineSrcSlot{});
  }
}

class GeometryBlockRoutines : public BlockRoutines {
 protected:
  GeometryBlockRoutines() : BlockRoutines(SCStage::Geometry) {}
};

// A geometry shader's list has one dword for each vertex.
TEST_F(GeometryBlockRoutines, AListOfInputsHasADwordOfEachVertex) {
  SCInst* const list = Add(IrOp::InputList, {Vector(0), Vector(4), Vector(9)});
  list->numSrcs = 3;
  const SCMachineInst* const merge = Select(list);
  ASSERT_TRUE(merge->Is(Op::Merge));
  EXPECT_EQ(merge->GetNumSrcSlots(), 3u);
  EXPECT_EQ(merge->GetDst()->size, 12u);
}

// The index of a vertex is not scaled: one move reads the vertex's dword of the whole list.
TEST_F(GeometryBlockRoutines, AnIndexedVertexIsOneMoveOfItsDword) {
  SCInst* const list = Add(IrOp::InputList, {Vector(0), Vector(1), Vector(2)});
  list->numSrcs = 3;
  SCMachineOperand* const vertices = Select(list)->GetDst();
  SCInst* const read = Add(IrOp::SecondaryResult, {Vector(), list});
  read->SetOperandReg(0, RegType::InputIndexed, 0);
  read->mask = kChannelsX;
  const SCMachineInst* const move = Select(read);
  ASSERT_TRUE(move->Is(Op::VMovrelsB32));
  EXPECT_EQ(move->GetSrcSlot(0), (SCMachineSrcSlot{vertices, 12, 0}));
  const SCMachineInst* const index = move->GetSrcDef(1);
  ASSERT_TRUE(index->Is(Op::VReadfirstlaneB32));
  EXPECT_FALSE(index->GetSrcDef(0)->Is(Op::VLshlB32));
  EXPECT_EQ(s.ResultOperand(read), move->GetDst());
}

// Where neither pair of channels is computed whole, each channel is a move of the half of the source that it holds;
// the sign of a double lies in its high dword.
TEST_F(BlockRoutines, ATwoDwordMoveOfSingleChannelsNegatesOnlyTheHighHalves) {
  SCInst* const move = Add(IrOp::DMov, {Vector()});
  move->mask = ChannelSet::Of(kX, kW);
  move->mask.Set(kY, ChannelWrite::Zero);
  move->Operand(1).neg = true;
  Select(move);

  const std::vector<SCMachineInst*> moves = Find(Op::VMovB32);
  ASSERT_EQ(moves.size(), 3u);
  const u32 channels[] = {kX, kY, kW};
  for (u32 i = 0; i < 3; ++i) {
    const u32 c = channels[i];
    SCOPED_TRACE(c);
    EXPECT_EQ(moves[i]->GetSrcSlot(0).offset, 4 * (c % 2));
    EXPECT_EQ(moves[i]->AsValu()->GetSrcNeg(0), c % 2 == 1);
    EXPECT_EQ(s.ResultOperand(move, c), moves[i]->GetDst());
  }
  EXPECT_FALSE(move->Operand(1).abs);
  EXPECT_TRUE(move->Operand(1).neg);  // The middle IR keeps its modifier.
}

// A write to an output that a register chooses is a relative move for each written channel, at that channel of the
// index.
TEST_F(BlockRoutines, AnOutputChosenByARegisterIsWrittenChannelByChannel) {
  SCInst* const write = Add(IrOp::Mov, {Vector(), Vector()});
  write->SetOperandReg(0, RegType::OutputIndexed, 0);
  write->mask = ChannelSet::Of(kY, kW);
  Select(write);
  const std::vector<SCMachineInst*> moves = Find(Op::VMovreldB32);
  ASSERT_EQ(moves.size(), 2u);
  const u32 channels[] = {kY, kW};
  for (u32 i = 0; i < 2; ++i) {
    SCOPED_TRACE(channels[i]);
    EXPECT_EQ(moves[i]->GetSrc(0), s.ResultOperand(write->GetSrcDef(1)));
    EXPECT_EQ(moves[i]->GetSrcSlot(0).offset, 4 * channels[i]);
    EXPECT_EQ(moves[i]->GetSrc(1), s.ResultOperand(write->GetSrcDef(2)));
    EXPECT_EQ(moves[i]->GetSrcSlot(1).offset, 4 * channels[i]);
  }
}

// The state of a memory has no channels: one instruction returns all of it. A source that is selected later leaves
// the instruction for the end of selection.
TEST_F(BlockRoutines, ACallResultOfAStateIsOneInstructionAndWaitsForLaterSources) {
  SCInst* const state = Add(IrOp::ScopeCopy, {Vector()});
  state->SetOperandReg(0, RegType::Memory, 0);
  state->numSrcs = 1;
  const SCMachineInst* const result = Select(state);
  ASSERT_TRUE(result->Is(Op::Callrtn));
  EXPECT_EQ(Find(Op::Callrtn).size(), 1u);
  for (const u32 c : kAllChannels) EXPECT_EQ(s.ResultOperand(state, c), result->GetDst());
  EXPECT_TRUE(s.deferredInsts.empty());

  SCInst* const later = Add(IrOp::Mov);
  SCInst* const value = Add(IrOp::ScopeCopy, {later});
  value->numSrcs = 1;
  value->mask = kChannelsXY;
  Select(value);
  EXPECT_EQ(Find(Op::Callrtn).size(), 3u);
  ASSERT_EQ(s.deferredInsts.size(), 1u);
  EXPECT_EQ(s.deferredInsts[0], value);
  verifies = false;  // The end of selection fills the empty sources.
}

// A call returns each channel of the tessellation factors, and of a value, on its own.
TEST_F(BlockRoutines, ACallResultOfTheTessellationFactorsHasAnInstructionForEachChannel) {
  SCInst* const factors = Add(IrOp::ScopeCopy, {Vector()});
  factors->SetOperandReg(0, RegType::TessFactorBuffer, 0);
  factors->numSrcs = 1;
  factors->mask = kChannelsXY;
  Select(factors);
  const std::vector<SCMachineInst*> results = Find(Op::Callrtn);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(s.ResultOperand(factors, kX), results[0]->GetDst());
  EXPECT_EQ(s.ResultOperand(factors, kY), results[1]->GetDst());
}

// The end of selection builds the sources that were selected after their reader. One whose writer never got a
// register stops the compile there: the back end would find the source missing.
TEST_F(BlockRoutines, TheEndOfSelectionFillsTheLaterSourcesAndFailsOnOneWithoutARegister) {
  SCInst* const later = Add(IrOp::Mov);
  later->mask = kChannelsX;
  SCInst* const value = Add(IrOp::ScopeCopy, {later});
  value->numSrcs = 1;
  value->mask = kChannelsX;
  SCInst* const never = Add(IrOp::Mov);
  never->mask = kChannelsX;
  SCInst* const orphan = Add(IrOp::ScopeCopy, {never});
  orphan->numSrcs = 1;
  orphan->mask = kChannelsX;
  const SCMachineInst* const result = Select(value);
  Select(orphan);
  ASSERT_EQ(s.deferredInsts.size(), 2u);
  ASSERT_EQ(result->GetSrc(0), nullptr);

  SCMachineInst* const selected = s.AtEnd().Emit(Op::VMovB32, 1);
  s.SetResultOperand(later, selected->GetDst());
  EXPECT_EQ(compiler->Try([&] { FinishSelection(s); }), SCError::Internal);
  EXPECT_EQ(result->GetSrc(0), selected->GetDst());
  verifies = false;
}

// The constant data are copied into a buffer of the client's, which holds one block of them. A block without values
// asks the client for nothing: a buffer of no bytes may come back as none.
TEST_F(BlockRoutines, TheConstantDataAreCopiedIntoTheClientsBuffer) {
  const u32 values[] = {7, 0xFFFFFFFF, 42};
  SCInst* const empty = Add(IrOp::ConstantData);
  empty->ConstantData() = {values, 0};
  EXPECT_EQ(compiler->Try([&] { SelectInst(s, empty); }), SCError::None) << compiler->LastFailure();
  EXPECT_EQ(s.builder.constantData, nullptr);

  SCInst* const data = Add(IrOp::ConstantData);
  data->ConstantData() = {values, 3};
  SelectInst(s, data);
  ASSERT_NE(s.builder.constantData, nullptr);
  EXPECT_EQ(s.builder.constantDataDwords, 3u);
  EXPECT_EQ(std::memcmp(s.builder.constantData, values, sizeof(values)), 0);
  EXPECT_EQ(s.builder.constantData, s.compiler.Result().dataBuffer->address);
  EXPECT_EQ(compiler->Try([&] { SelectInst(s, data); }), SCError::InvalidShader);
}

// The index of a jump is the same in every lane.
TEST_F(BlockRoutines, AJumpThroughATableReadsItsIndexFromTheFirstLane) {
  SCInst* const jump = Add(IrOp::TableJump, {Vector()});
  const SCMachineInst* const tabjmp = Select(jump);
  ASSERT_TRUE(tabjmp->Is(Op::Tabjmp));
  EXPECT_EQ(tabjmp->GetDstKind(), OperandKind::None);
  EXPECT_EQ(tabjmp->GetDstRegister(), 0);
  EXPECT_EQ(tabjmp->GetDst()->size, tabjmp->GetDstSize());
  ASSERT_TRUE(tabjmp->GetSrcDef(0));
  EXPECT_TRUE(tabjmp->GetSrcDef(0)->Is(Op::VReadfirstlaneB32));
}

// A read at a loop's index needs the loop, and only the stages of tessellation reach the ring between them.
TEST_F(BlockRoutines, WhatTheStageOrTheBlockCannotDoFailsTheCompile) {
  SCInst* const atLoopIndex = Add(IrOp::LoopIndexedRead, {Vector(), Vector()});
  EXPECT_EQ(compiler->Try([&] { Select(atLoopIndex); }), SCError::NeedsInlining);

  SCInst* const ring = Vector();
  ring->SetOperandReg(0, RegType::Global, 0);
  SCInst* const load = Add(IrOp::LoadArray, {ring, Vector()});
  EXPECT_EQ(compiler->Try([&] { Select(load); }), SCError::Unsupported);
  SCInst* const store = Add(IrOp::StoreArray, {Vector(), Vector()});
  store->SetOperandReg(0, RegType::Global, 0);
  EXPECT_EQ(compiler->Try([&] { Select(store); }), SCError::Unsupported);

  // A store to an array of any other kind has no memory to go to, and is not dropped unseen.
  SCInst* const elsewhere = Add(IrOp::StoreArray, {Vector(), Vector()});
  elsewhere->SetOperandReg(0, RegType::Temp, 0);
  EXPECT_EQ(compiler->Try([&] { Select(elsewhere); }), SCError::Unsupported);
}

// A reader of the outputs that an indexed write may have hit gives each of the write's moves the output's old value;
// an output that no move of the write reaches has no old value to take, and fails the compile.
TEST_F(BlockRoutines, AReaderOfAnIndexedWriteReadsOnlyTheOutputsThatItMoves) {
  SCInst* const write = Add(IrOp::Mov, {Vector()});
  write->SetOperandReg(0, RegType::OutputIndexed, 0);
  write->mask = kChannelsX;
  SCMachineInst* const move = s.AtEnd().EmitTo(MachineReg::NewVgpr(4), Op::VMovB32, 0u);
  s.SetResultOperand(write, move->GetDst(), kX);
  const auto reader = [&](ChannelSet channels) {
    SCInst* const inst = Add(IrOp::SecondaryResult, {write, Vector()});
    inst->mask = channels;
    return inst;
  };

  SCInst* const reached = reader(kChannelsX);
  ASSERT_EQ(compiler->Try([&] { Select(reached); }), SCError::None);
  ASSERT_EQ(move->GetNumDsts(), 2u);
  EXPECT_EQ(s.ResultOperand(reached, kX), move->GetDst(1));
  EXPECT_EQ(compiler->Try([&] { Select(reader(kChannelsXY)); }), SCError::InvalidShader);
  verifies = false;
}

// What an instruction becomes tells a debugger its place in the source, unless the place is unknown; a place that
// the compiler made up is told as such.
TEST_F(BlockRoutines, TheInstructionsOfALineKeepItsPlace) {
  struct Case {
    i32 line;
    u32 column;
    MachineOrigin origin;
  };
  const Case cases[] = {
      {5, 2, {5, 2}}, {SourcePosition::kUnknownLine, 3, {}}, {SourcePosition::kGeneratedLine, 7, {-2, 7}}};
  std::vector<SCInst*> adds;
  for (const Case& c : cases) {
    SCInst* const add = adds.emplace_back(Add(IrOp::IAdd, {Vector(), Vector()}));
    add->mask = kChannelsXY;
    add->position = {c.line, c.column};
  }
  BlockSelector(s).Select(body);
  for (u32 i = 0; i < adds.size(); ++i) {
    SCOPED_TRACE(cases[i].line);
    for (const u32 c : kChannelsXY) {
      const MachineOrigin origin = s.ResultOperand(adds[i], c)->def->origin;
      EXPECT_EQ((std::pair{origin.line, origin.column}), (std::pair{cases[i].origin.line, cases[i].origin.column}));
    }
  }
}

// A descriptor that the program builds of constants is one tuple of scalars, four dwords a source, and no load.
TEST_F(BlockRoutines, ADescriptorBuiltOfConstantsIsATupleOfScalars) {
  for (const u32 parts : {1u, 2u}) {
    SCOPED_TRACE(parts);
    SCInst* const words = Add(IrOp::Mov);
    for (u32 k = 1; k <= parts; ++k) words->SetSrcLiteralInt(k, 10 * k, 10 * k + 1, 10 * k + 2, 10 * k + 3);
    words->numSrcs = parts;
    SCInst* const load = Add(IrOp::RawLoadIndexed, {Vector(), words});
    load->mask = kChannelsX;
    load->Buffer().resource = 0;
    load->Set(InstFlag::DescriptorFromDef);

    const SCMachineInst* const access = Select(load);
    const SCMachineInst* const descriptor = access->GetSrcDef(u32(access->GetResourceSrcIndex()));
    ASSERT_TRUE(descriptor->Is(Op::Merge)) << descriptor->Info().name;
    EXPECT_EQ(descriptor->GetDstKind(), OperandKind::VirtualSgpr);
    ASSERT_EQ(descriptor->GetNumSrcSlots(), 4 * parts);
    for (u32 i = 0; i < 4 * parts; ++i) EXPECT_EQ(FindConstant(Src(descriptor, i)), 10 * (i / 4 + 1) + i % 4) << i;
    EXPECT_TRUE(Find(Op::SLoadDwordx).empty());
  }
  // No descriptor holds a third part: it fails the compile, not left off.
  SCInst* const words = Add(IrOp::Mov);
  for (u32 k = 1; k <= 3; ++k) words->SetSrcLiteralInt(k, k, k, k, k);
  words->numSrcs = 3;
  SCInst* const load = Add(IrOp::RawLoadIndexed, {Vector(), words});
  load->mask = kChannelsX;
  load->Buffer().resource = 0;
  load->Set(InstFlag::DescriptorFromDef);
  EXPECT_EQ(compiler->Try([&] { SelectInst(s, load); }), SCError::InvalidShader);
}

// A part of a built descriptor that a declaration of a spill slot gives is read as its value, not as constants; the
// parts of literal declarations beside it are their constants.
TEST_F(BlockRoutines, ADescriptorPartFromASpillSlotIsItsValue) {
  SCInst* const slot = Add(IrOp::Literal);
  slot->SetDstReg(RegType::SpillSlot, 0);
  slot->Literal().components = {IntLiteral(1), IntLiteral(2), IntLiteral(3), IntLiteral(4)};
  slot->Literal().defined = kAllChannels;
  const SCMachineOperand* const value = s.AtEntry().EmitTo(MachineReg::NewSgpr(16), Op::Undefined)->GetDst();
  s.SetResultOperand(slot, const_cast<SCMachineOperand*>(value));
  SCInst* const words = Add(IrOp::Mov);
  words->SetSrcDef(1, slot);
  words->SetSwizzle(1, Swizzle::Identity());
  words->SetSrcLiteralInt(2, 20, 21, 22, 23);
  words->numSrcs = 2;
  SCInst* const load = Add(IrOp::RawLoadIndexed, {Vector(), words});
  load->mask = kChannelsX;
  load->Buffer().resource = 0;
  load->Set(InstFlag::DescriptorFromDef);

  const SCMachineInst* const access = Select(load);
  const SCMachineInst* const descriptor = access->GetSrcDef(u32(access->GetResourceSrcIndex()));
  ASSERT_TRUE(descriptor->Is(Op::Merge)) << descriptor->Info().name;
  ASSERT_EQ(descriptor->GetNumSrcSlots(), 8u);
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(descriptor->GetSrcSlot(i), (SCMachineSrcSlot{const_cast<SCMachineOperand*>(value), 4, u16(4 * i)})) << i;
    EXPECT_EQ(FindConstant(Src(descriptor, 4 + i)), 20 + i) << i;
  }
}

// The driver's descriptors lie in tables whose addresses the shader receives. A table's address in one register is
// completed by the high half that all tables share, once; a ring's descriptor and a stream-out buffer's may be loaded
// once, right behind the address of their table, for every use.
TEST_F(BlockRoutines, TheDriversDescriptorsAreLoadedFromItsTables) {
  const auto place = [&](UsageKind kind, UserDataId id, u32 dwords) -> SCUsageTable& {
    SCUsageTable& table = s.usage.Get(kind);
    table.entryId = id;
    table.used = table.placed = true;
    table.size = dwords;
    table.inst = s.AtEntry().EmitTo(MachineReg::Sgpr(i32(2 * ToUnderlying(kind)), 4 * dwords), Op::InitOpnd);
    return table;
  };
  const SCMachineInst* const rings = place(UsageKind::RingTable, UserDataId::RingTable, 2).inst;
  place(UsageKind::DescriptorBlock, UserDataId::DescriptorBlock, 2);
  SCMachineInst* const streamOut = place(UsageKind::StreamOut, UserDataId::StreamOutTable, 1).inst;

  SCMachineInst* const widened = WidenPointer(s, streamOut);
  ASSERT_TRUE(widened->Is(Op::Merge));
  EXPECT_EQ(widened->Prev(), streamOut);
  EXPECT_EQ(widened->GetDst()->size, 8u);
  EXPECT_EQ(widened->GetSrcDef(0), streamOut);
  EXPECT_EQ(FindConstant(Src(widened, 1)), compiler.chip.tableAddressHigh);
  EXPECT_EQ(WidenPointer(s, streamOut), widened);

  const SCMachineInst* const ring = LoadInternalDescriptor(s, ring_table::kOffchipPatches, /*reuse=*/true);
  ASSERT_TRUE(ring->Is(Op::SLoadDwordx));
  EXPECT_EQ(ring->GetSrcDef(0), rings);
  EXPECT_EQ(FindConstant(Src(ring, 1)), 4 * ring_table::kOffchipPatches);
  EXPECT_EQ(ring->GetDst()->size, kBufferDescriptorBytes);
  EXPECT_EQ(ring->Block(), s.cfg.MainEntry());
  EXPECT_TRUE(ring->Prev()->IsEntryPseudo()) << "behind the inputs";
  EXPECT_EQ(LoadInternalDescriptor(s, ring_table::kOffchipPatches, /*reuse=*/true), ring);
  const SCMachineInst* const fresh = LoadInternalDescriptor(s, ring_table::kOffchipPatches);
  EXPECT_NE(fresh, ring);
  EXPECT_EQ(fresh->Block(), s.curBlock);
  EXPECT_EQ(s.curBlock->GetLastInst(), fresh);
  // Without reuse every request loads again, as does each of the driver's own buffers.
  EXPECT_NE(LoadInternalDescriptor(s, ring_table::kOffchipPatches), fresh);
  const SCMachineInst* const constants = LoadDriverBufferDescriptor(s, DriverBuffer::ConstantData);
  EXPECT_NE(LoadDriverBufferDescriptor(s, DriverBuffer::ConstantData), constants);
  // Any load of that form behind the table's address serves.
  SCMachineInst* const earlier = s.AtEntry().EmitTo(MachineReg::NewSgpr(kBufferDescriptorBytes), Op::SLoadDwordx, rings,
                                                    4 * ring_table::kTessFactors, 0);
  EXPECT_EQ(LoadInternalDescriptor(s, ring_table::kTessFactors, /*reuse=*/true), earlier);

  const SCMachineInst* const second = LoadStreamOutBufferDescriptor(s, 2);
  EXPECT_EQ(second->GetSrcDef(0), widened);
  EXPECT_EQ(second->Prev(), widened);
  EXPECT_EQ(FindConstant(Src(second, 1)), 2 * kBufferDescriptorBytes);
  EXPECT_EQ(LoadStreamOutBufferDescriptor(s, 2), second);
  EXPECT_NE(LoadStreamOutBufferDescriptor(s, 1), second);
}

// The resource table holds the first views, and a second table those behind them.
TEST_F(BlockRoutines, AViewBehindTheResourceTableIsInTheExtendedTable) {
  compiler.chip.layoutFlags = {};
  compiler.chip.resourceTable = {.entryCount = 16, .groupSize = 0};
  const auto place = [&](UsageKind kind, UserDataId id, i32 sgpr) {
    SCUsageTable& table = s.usage.Get(kind);
    table.entryId = id;
    table.used = table.placed = true;
    table.size = 2;
    return table.inst = s.AtEntry().EmitTo(MachineReg::Sgpr(sgpr, 8), Op::InitOpnd);
  };
  const SCMachineInst* const first = place(UsageKind::Resource, UserDataId::ResourceTable, 0);
  const SCMachineInst* const extended = place(UsageKind::ExtendedResource, UserDataId::ExtendedResourceTable, 2);
  SCInst* const table = Add(IrOp::SymbolDef);
  table->SetOperandReg(0, RegType::ConstBuffer, i32(SCTarget::kResourceTableBuffer));

  struct Case {
    u32 slot;
    const SCMachineInst* table;
    u32 byteOffset;
  };
  const u32 descriptorBytes = 4 * KindDescriptorDwords(compiler.chip, UsageKind::Resource);
  for (const Case& c : {Case{3, first, 3 * descriptorBytes}, Case{18, extended, 2 * descriptorBytes}}) {
    SCOPED_TRACE(c.slot);
    SCInst* const load = Add(IrOp::LoadConstant, {table});
    load->SetSrcLiteral(2, IntLiteral(c.slot));
    SelectInst(s, load);
    ASSERT_TRUE(s.ResultOperand(load));
    const SCMachineInst* const descriptor = s.ResultOperand(load)->def;
    ASSERT_TRUE(descriptor->Is(Op::SLoadDwordx)) << descriptor->Info().name;
    EXPECT_EQ(descriptor->GetSrcDef(0), c.table);
    EXPECT_EQ(FindConstant(Src(descriptor, 1)), c.byteOffset);
  }
}

// A debugger can stop at the head of a loop without an end only where the client asks for code it can debug and
// nothing is optimised.
TEST_F(BlockRoutines, AnEndlessLoopGetsAnIdleCycleOnlyForADebugger) {
  struct Case {
    bool isDebuggable;
    SCOptimizationLevel level;
    bool idles;
  };
  using enum SCOptimizationLevel;
  for (const Case& c : {Case{true, O0, true}, Case{true, O2, false}, Case{false, O0, false}}) {
    SCOPED_TRACE(testing::Message() << c.isDebuggable << " " << ToUnderlying(c.level));
    compiler.chip.flags.Set(SCChipFlag::Debuggable, c.isDebuggable);
    SCOptionWords words{};
    SCSetOptimizationLevel(words, c.level);
    compiler->Options().ApplyFlags(words);
    const size_t before = Find(Op::SNop).size();
    Select(Add(IrOp::EndlessLoopControl));
    EXPECT_EQ(Find(Op::SNop).size() - before, c.idles ? 1u : 0u);
  }
}

// What every lane holds alike is read once into SGPRs, a channel each; a VGPR that a scalar instruction reads is read
// from its first lane. A ballot is the lanes in which the value is not zero.
TEST_F(BlockRoutines, UniformValuesAreReadIntoScalarRegisters) {
  SCInst* const first = Add(IrOp::ReadFirstLane, {Vector()});
  first->mask = ChannelSet::Of(kX, kZ);
  Select(first);
  const std::vector<SCMachineInst*> reads = Find(Op::VReadfirstlaneB32);
  ASSERT_EQ(reads.size(), 2u);
  for (u32 i = 0; i < 2; ++i) {
    EXPECT_EQ(s.ResultOperand(first, 2 * i), reads[i]->GetDst());
    EXPECT_EQ(reads[i]->GetDst()->size, 4u);
    EXPECT_EQ(reads[i]->GetSrcSlot(0).offset, 8 * i);
  }

  SCInst* const move = Add(IrOp::ScalarMovPoison, {Vector()});
  move->mask = kChannelsX;
  const SCMachineInst* const scalar = Select(move);
  ASSERT_TRUE(scalar->Is(Op::SMovPoisonB32));
  EXPECT_TRUE(scalar->IsSrcSgpr(0));
  ASSERT_TRUE(scalar->GetSrcDef(0));
  EXPECT_TRUE(scalar->GetSrcDef(0)->Is(Op::VReadfirstlaneB32));

  SCInst* const ballot = Add(IrOp::Ballot, {Vector()});
  ballot->mask = kChannelsXY;
  const SCMachineInst* const compare = Select(ballot);
  ASSERT_TRUE(compare->Is(Op::VCmpU32));
  EXPECT_EQ(compare->GetCondition(), SCCompareCond::Ne);
  EXPECT_TRUE(compare->Has(MachineInstFlag::MaskFromValue));
  EXPECT_EQ(compare->GetDst()->size, 8u);
  EXPECT_EQ(FindConstant(Src(compare, 1)), 0u);
  EXPECT_EQ(s.ResultOperand(ballot), compare->GetDst());
}

// The status of an access follows the data that it returns.
TEST_F(BlockRoutines, TheStatusOfAnAccessIsItsLastDword) {
  SCInst* const loaded = Vector();
  SCInst* const status = Add(IrOp::ReadAccessStatus, {loaded});
  status->mask = kChannelsX;
  const SCMachineInst* const move = Select(status);
  ASSERT_TRUE(move->Is(Op::VMovB32));
  EXPECT_EQ(move->GetSrcSlot(0), (SCMachineSrcSlot{s.ResultOperand(loaded), 4, 12}));
  EXPECT_EQ(s.ResultOperand(status), move->GetDst());
}

// The status lands where the reader's destination says, like any other result, and several channels of it read the
// one move.
TEST_F(BlockRoutines, TheStatusOfAnAccessTakesTheReadersDestination) {
  SCInst* const loaded = Vector();
  SCInst* const status = Add(IrOp::ReadAccessStatus, {loaded});
  status->SetOperandReg(0, RegType::StageIo, 2);
  status->mask = ChannelSet::Of(kY);
  const SCMachineInst* const move = Select(status);
  ASSERT_TRUE(move->Is(Op::VMovB32));
  EXPECT_EQ(move->GetDst()->kind, OperandKind::ParamExport);
  EXPECT_EQ(move->GetDst()->reg, 4 * 2 + i32(kY));
  EXPECT_EQ(s.ResultOperand(status, kY), move->GetDst());

  SCInst* const twice = Add(IrOp::ReadAccessStatus, {loaded});
  twice->mask = kChannelsXY;
  const SCMachineInst* const shared = Select(twice);
  EXPECT_EQ(shared->GetSrcSlot(0), (SCMachineSrcSlot{s.ResultOperand(loaded), 4, 12}));
  EXPECT_EQ(s.ResultOperand(twice, kX), shared->GetDst());
  EXPECT_EQ(s.ResultOperand(twice, kY), shared->GetDst());
}

// An access whose value is kept only channel by channel, or that is no access at all, has no last dword to read.
TEST_F(BlockRoutines, TheStatusOfAnAccessKeptByChannelIsRefused) {
  SCInst* const loaded = Add(IrOp::Mov);
  loaded->mask = kChannelsXY;
  for (const u32 c : {kX, kY}) {
    s.SetResultOperand(loaded, s.AtEntry().EmitTo(MachineReg::NewVgpr(8), Op::Undefined)->GetDst(), c);
  }
  SCInst* const status = Add(IrOp::ReadAccessStatus, {loaded});
  status->mask = kChannelsX;
  EXPECT_EQ(compiler->Try([&] { Select(status); }), SCError::Unsupported);

  SCInst* const orphan = Add(IrOp::ReadAccessStatus);
  orphan->mask = kChannelsX;
  EXPECT_EQ(compiler->Try([&] { Select(orphan); }), SCError::InvalidShader);
}

// The status of an access is the access's own value, also where a move stands between the access and the read of its
// status: the move passes on the whole value of the access.
TEST_F(BlockRoutines, TheStatusOfAnAccessIsReachedThroughMoves) {
  SCInst* const access = Add(IrOp::RawLoadIndexed);
  access->mask = kAllChannels;
  access->SetReturnsStatus(true);
  SCMachineOperand* const loaded = s.AtEntry().EmitTo(MachineReg::NewVgpr(20), Op::Undefined)->GetDst();
  s.SetResultOperand(access, loaded);
  for (SCInst* const def : {access, Add(IrOp::Mov, {access})}) {
    SCInst* const status = Add(IrOp::SecondaryResult, {def});
    status->mask = kChannelsX;
    ASSERT_EQ(compiler->Try([&] { SelectInst(s, status); }), SCError::None) << def->Info().name;
    EXPECT_EQ(s.ResultOperand(status), loaded) << def->Info().name;
  }
}

// A clock is read as 64 bits, whatever the result asks, and keeps its place among the memory accesses around it.
TEST_F(BlockRoutines, AClockIsReadWhole) {
  SCInst* const clock = Add(IrOp::ReadClock);
  clock->mask = kChannelsX;
  const SCMachineInst* const read = Select(clock);
  ASSERT_TRUE(read->Is(Op::SMemtime));
  EXPECT_EQ(read->GetDst()->size, 8u);
  EXPECT_TRUE(read->Cast<SCMachineInstFence>().barrier);
}

class DomainBlockRoutines : public BlockRoutines {
 protected:
  DomainBlockRoutines() : BlockRoutines(SCStage::Domain) {}
};

// The domain shader's packed input is made once; the patch's stream lies in its bits 24 and 25.
TEST_F(DomainBlockRoutines, ThePackedInputIsSharedAndHoldsTheStream) {
  SCInst* const first = Add(IrOp::SystemInput);
  first->SetOperandReg(0, RegType::Temp, 2);
  first->mask = ChannelSet::Of(kZ);
  SCInst* const second = Add(IrOp::SystemInput);
  second->SetOperandReg(0, RegType::Temp, 2);
  second->mask = ChannelSet::Of(kZ);
  Select(first);
  Select(second);
  ASSERT_TRUE(s.inputs.packed);
  EXPECT_EQ(s.ResultOperand(first), s.inputs.packed->GetDst());
  EXPECT_EQ(s.ResultOperand(second), s.inputs.packed->GetDst());

  // Without its third channel the register holds nothing that the hardware loads.
  SCInst* const planar = Add(IrOp::SystemInput);
  planar->SetOperandReg(0, RegType::Temp, 2);
  planar->mask = kChannelsXY;
  const SCMachineInst* const last = s.curBlock->GetLastInst();
  Select(planar);
  EXPECT_EQ(s.ResultOperand(planar), nullptr);
  EXPECT_EQ(s.curBlock->GetLastInst(), last);

  SCInst* const stream = Add(IrOp::InputBitField);
  stream->mask = kChannelsX;
  const SCMachineInst* const field = Select(stream);
  ASSERT_TRUE(field->Is(Op::SBfeU32));
  EXPECT_EQ(field->GetSrcDef(0), s.inputs.packed);
  EXPECT_EQ(FindConstant(Src(field, 1)), 0x20018u);
}

class ComputeBlockRoutines : public BlockRoutines {
 protected:
  ComputeBlockRoutines() : BlockRoutines(SCStage::Compute) {}

  SCInst* DeclareInput(RegType type, ChannelSet channels) {
    SCInst* const input = Add(IrOp::SystemInput);
    input->SetOperandReg(0, RegType::Temp, SCTarget::GetSpecialRegNumber(type));
    input->mask = channels;
    return input;
  }
};

// A group has three dimensions. The group's id is the same in every lane; the hardware loads as many dimensions of
// the thread's id as the shader reads.
TEST_F(ComputeBlockRoutines, TheIdsOfTheGroupAndTheThreadAreInputsAtTheEntry) {
  SCInst* const thread = DeclareInput(RegType::ThreadIdInGroup, kChannelsXY);
  SelectInst(s, thread);
  ASSERT_TRUE(s.shared.threadId);
  EXPECT_TRUE(s.shared.threadId->Is(Op::SysInput));
  EXPECT_EQ(s.shared.threadId->Block(), s.cfg.MainEntry());
  EXPECT_EQ(s.ResultOperand(thread), s.shared.threadId->GetDst());
  EXPECT_EQ(s.builder.compute.lastThreadIdComponent, kY);

  SCInst* const group = DeclareInput(RegType::GroupId, ChannelSet::Of(kX, kZ, kW));
  SelectInst(s, group);
  EXPECT_EQ(group->WrittenChannels(), ChannelSet::Of(kX, kZ));
  ASSERT_TRUE(s.inputs.groupId);
  EXPECT_EQ(s.inputs.groupId->GetDstKind(), OperandKind::Sgpr);
  EXPECT_EQ(s.ResultOperand(group), s.inputs.groupId->GetDst());
  const auto& readsGroupId = s.builder.compute.readsGroupId;
  EXPECT_EQ((std::vector<bool>(readsGroupId.begin(), readsGroupId.end())), (std::vector<bool>{true, false, true}));
}

// The thread id gives up a w, which the hardware does not load, and tells the dimensions that it reads; an input of
// another register is neither id.
TEST_F(ComputeBlockRoutines, TheThreadIdKeepsTheDimensionsThatTheHardwareLoads) {
  SCInst* const thread = DeclareInput(RegType::ThreadIdInGroup, kAllChannels);
  SelectInst(s, thread);
  EXPECT_EQ(thread->WrittenChannels(), kChannelsXYZ);
  EXPECT_EQ(s.builder.compute.lastThreadIdComponent, kZ);

  s.shared.threadId = nullptr;
  SCInst* const other = Add(IrOp::SystemInput);
  other->SetOperandReg(0, RegType::Temp, 5);
  other->mask = kChannelsX;
  SelectInst(s, other);
  EXPECT_FALSE(s.shared.threadId);
  EXPECT_FALSE(s.inputs.groupId);
}

class HullBlockRoutines : public BlockRoutines {
 protected:
  HullBlockRoutines() : BlockRoutines(SCStage::Hull) { compiler.chip.hardwareStage = SCHardwareStage::Hull; }
};

// The first VGPR holds the primitive id; the second the patch's place in its group in bits 0-7, and the control
// point in bits 8-12, for the channel that the target names. The fields are taken right behind the input.
TEST_F(HullBlockRoutines, TheSecondInputVgprIsTakenApart) {
  SCInst* const ids = Add(IrOp::SystemInput);
  ids->SetOperandReg(0, RegType::Temp, 0);
  ids->mask = kAllChannels;
  SelectInst(s, ids);
  for (const u32 c : {kX, kW}) {
    const SCMachineOperand* const value = s.ResultOperand(ids, c);
    EXPECT_TRUE(value->def->Is(Op::SysInput));
    EXPECT_EQ((std::pair{value->kind, value->reg}), (std::pair{OperandKind::Vgpr, 0}));
  }
  for (const u32 c : {kY, kZ}) {
    SCOPED_TRACE(c);
    const SCMachineInst* const field = s.ResultOperand(ids, c)->def;
    ASSERT_TRUE(field->Is(Op::VBfeU32));
    const SCMachineInst* const input = field->GetSrcDef(0);
    EXPECT_EQ((std::pair{input->GetDstKind(), input->GetDstRegister()}), (std::pair{OperandKind::Vgpr, 1}));
    EXPECT_EQ(field->Block(), input->Block());
    const bool isControlPoint = c == SCTarget::GetHullInputChannel();
    EXPECT_EQ(FindConstant(Src(field, 1)), isControlPoint ? 8u : 0u);
    EXPECT_EQ(FindConstant(Src(field, 2)), isControlPoint ? 5u : 8u);
  }
}

// Every source without a definition reads one value, made once at the entry.
TEST_F(BlockRoutines, SourcesWithoutADefinitionShareOneUndefinedValue) {
  SCInst* const first = Add(IrOp::Mov);
  SCInst* const second = Add(IrOp::Mov);
  first->mask = second->mask = kChannelsX;
  Select(first);
  Select(second);
  const SCMachineInst* const undefined = s.GetUndefinedValue();
  ASSERT_TRUE(undefined->Is(Op::Undefined));
  EXPECT_EQ(undefined->Block(), s.cfg.MainEntry());
  for (const SCInst* const move : {first, second}) {
    EXPECT_EQ(s.ResultOperand(move)->def->GetSrcDef(0), undefined);
  }
}

class PixelBlockRoutines : public BlockRoutines {
 protected:
  PixelBlockRoutines() : BlockRoutines(SCStage::Pixel) {
    s.inputs.primitiveMask = s.AtEntry().EmitTo(MachineReg::Sgpr(0, 4), Op::SysInput);
  }

  SCInst* Declare(RegType type) {
    SCInst* const decl = Add(IrOp::Literal);
    decl->SetOperandReg(0, type, 0);
    return decl;
  }
};

// The mask of the running lanes is made at the start of the block of its first declaration, with the declaration's
// destination, and every later declaration reads it.
TEST_F(BlockRoutines, TheActiveMaskIsDeclaredOnceAtTheStartOfItsBlock) {
  SCInst* const before = Add(IrOp::Mov, {Vector()});
  before->mask = kChannelsX;
  Select(before);
  SCInst* const first = Add(IrOp::Literal);
  first->SetOperandReg(0, RegType::ActiveMask, 0);
  first->mask = kChannelsXY;
  SCInst* const second = Add(IrOp::Literal);
  second->SetOperandReg(0, RegType::ActiveMask, 0);
  second->mask = kChannelsXY;
  Select(first);
  Select(second);

  SCMachineInst* const mask = s.curBlock->GetFirstInst();
  ASSERT_TRUE(mask->Is(Op::SysInput));
  EXPECT_EQ(Find(Op::SysInput).size(), 1u);
  EXPECT_EQ(s.GetActiveMask(), mask);
  EXPECT_EQ(mask->GetDstKind(), OperandKind::Sgpr);
  EXPECT_EQ(mask->GetDst()->size, 8u);
  EXPECT_EQ(s.ResultOperand(first), mask->GetDst());
  EXPECT_EQ(s.ResultOperand(second), mask->GetDst());
}

// The scalar input holds the base of the parameters in bits 2-15 and a bit for each quad after the first that starts
// a primitive in bits 15-30. The mask is made once; the first quad always starts a primitive.
TEST_F(PixelBlockRoutines, TheFieldsOfTheScalarInputAreTakenApart) {
  SCInst* const firstMask = Declare(RegType::NewPrimMaskQuad);
  SCInst* const secondMask = Declare(RegType::NewPrimMaskQuad);
  SCInst* const firstBase = Declare(RegType::LdsParamBase);
  SCInst* const secondBase = Declare(RegType::LdsParamBase);
  for (SCInst* const decl : {firstMask, secondMask, firstBase, secondBase}) Select(decl);

  const std::vector<SCMachineInst*> fields = Find(Op::SBfeU32);
  const std::vector<SCMachineInst*> masks = Find(Op::SOrB32);
  ASSERT_EQ(fields.size(), 3u);
  ASSERT_EQ(masks.size(), 1u);
  for (const SCMachineInst* const field : fields) EXPECT_EQ(field->GetSrcDef(0), s.inputs.primitiveMask);
  EXPECT_EQ(FindConstant(Src(fields[0], 1)), 0x10000Fu);
  EXPECT_EQ(FindConstant(Src(fields[1], 1)), 0xE0002u);
  EXPECT_EQ(FindConstant(Src(fields[2], 1)), 0xE0002u);
  EXPECT_EQ(masks[0]->GetSrcDef(0), fields[0]);
  EXPECT_EQ(FindConstant(Src(masks[0], 1)), 1u);
  EXPECT_EQ(s.ResultOperand(firstMask), masks[0]->GetDst());
  EXPECT_EQ(s.ResultOperand(secondMask), masks[0]->GetDst());
  EXPECT_EQ(s.ResultOperand(firstBase), fields[1]->GetDst());
  EXPECT_EQ(s.ResultOperand(secondBase), fields[2]->GetDst());
}

// Where the hardware may leave the centroid out, a select of each dword takes the centre instead; each written
// channel reads the dword of its place in the pair, and nothing else is recorded.
TEST_F(PixelBlockRoutines, CentroidBarycentricsAreChosenDwordByDword) {
  using enum PixelInputSlot;
  s.builder.pixel.Enable(PerspectiveCenter);
  s.builder.pixel.Enable(PerspectiveCentroid);
  s.pixelInputs.firstVgpr[ToUnderlying(PerspectiveCenter)] = 0;
  s.pixelInputs.firstVgpr[ToUnderlying(PerspectiveCentroid)] = 2;
  s.shared.centroidMask = s.AtEntry().EmitTo(MachineReg::NewSgpr(8), Op::Undefined)->GetDst();
  const ChannelSet masks[] = {kChannelsXY, ChannelSet::Of(kZ, kW), kChannelsX, kAllChannels};
  for (const ChannelSet written : masks) {
    SCOPED_TRACE(written.Bits());
    SCInst* const barycentrics = Add(IrOp::PixelInput);
    barycentrics->mask = written;
    barycentrics->Io().declaredType = RegType::Barycentric;
    barycentrics->Io().index = ToUnderlying(InterpolationMode::PerspectiveCentroid);
    for (const u32 c : kAllChannels) barycentrics->Io().channels[c].usage = ChannelUsage::Generic;
    Select(barycentrics);

    const std::vector<SCMachineInst*> selects = Find(Op::VCndmaskB32);
    ASSERT_GE(selects.size(), 2u);
    SCMachineInst* const low = selects[selects.size() - 2];
    SCMachineInst* const high = selects.back();
    for (u32 half = 0; half < 2; ++half) {
      const SCMachineInst* const select = half == 0 ? low : high;
      EXPECT_EQ(select->GetSrc(0), s.shared.centroidMask);
      EXPECT_EQ(select->GetSrcSlot(1).offset, 4 * half);
      EXPECT_EQ(select->GetSrcSlot(2).offset, 4 * half);
      EXPECT_EQ(select->GetDst()->size, 4u);
    }
    EXPECT_EQ(low->GetSrcDef(1)->GetDstRegister(), 2);
    EXPECT_EQ(low->GetSrcDef(2)->GetDstRegister(), 0);
    for (const u32 c : kAllChannels) {
      SCOPED_TRACE(c);
      const SCMachineSrcSlot result = s.ResultOf(barycentrics, c);
      EXPECT_EQ(result.operand, written.Has(c) ? (c % 2 == 0 ? low : high)->GetDst() : nullptr);
      if (written.Has(c)) {
        EXPECT_EQ(result.offset, 0u);
      }
    }
  }
}

}  // namespace
}  // namespace qor::sc
