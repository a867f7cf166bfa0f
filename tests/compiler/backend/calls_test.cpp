// Calls on machine IR written by hand: the copies at their boundaries, the registers and stack slots of what crosses
// them, the frames and the stack.
#include <gmock/gmock.h>

#include <array>
#include <vector>

#include "compiler/backend/calls/call_graph.h"
#include "compiler/backend/calls/call_lowering.h"
#include "compiler/backend/regalloc/late_pass.h"
#include "compiler/backend/regalloc/spill/emitter.h"
#include "compiler/backend/regalloc/spill/spill.h"
#include "compiler/backend/regalloc/steps.h"
#include "compiler/machine/cfg/function_interface.h"
#include "compiler/machine/ir/source_positions.h"
#include "compiler/machine/result/result_builder.h"
#include "tests/support/machine_ir_fixture.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using testing::ElementsAre;
using testing::Ne;

constexpr u32 kWaveSize = 64;

// What the tests' spill accesses go through: a scratch token, an offset and a buffer resource.
constexpr u32 kSpillTokenReg = 3;
constexpr MachineReg kSpillToken = MachineReg::Of(OperandKind::ScratchToken, kSpillTokenReg);
constexpr MachineReg kSpillOffset = MachineReg::Sgpr(4);
constexpr MachineReg kSpillResource = MachineReg::Sgpr(0, 16);

// The main function calls `callee` from a block of its own, which returns into `after`.
struct Calls : testing::Test, test::MachineIrFixture {
  Calls() {
    compiler->shader.builder = &builder;
    for (SCFunctionRegion* region : {function, callee}) region->interface = cfg.NewAnalysisRecord();
    calleeEntry->region = calleeExit->region = callee;
    calleeEntry->AddEdge(calleeExit);
    cfg.functions.push_back(callee);
    cfg.hasCalls = true;

    entry->RemoveEdge(exit);
    entry->AddEdge(site);
    site->AddEdge(after);
    after->AddEdge(exit);
    site->callee = callee;
    callee->callSites.push_back(site);
    call = MachineBuilder::AtEnd(site).EmitTo(MachineReg::NewSgpr(8), Call, calleeEntry);
    call->SetSrcFunction(kCalleeInterfaceSrc, callee->interface);
    call->SetKept();
    initArgs = MachineBuilder::AtEnd(calleeEntry).EmitVoid(InitArgs);
    MachineBuilder::AtEnd(calleeEntry).EmitTo(MachineReg::NewSgpr(8), InitRetAddr);
    retValues = MachineBuilder::AtEnd(calleeExit).EmitTo(kPlaceholderReg, RetValues);
  }

  // Of the callee: the scratch inputs that saving registers needs, kept, and a return address in SGPRs; its interface.
  SCFunctionInterface& GiveScratchAndAReturnAddress() {
    cfg.scratchOffsetInput = Input(MachineReg::Sgpr(4));
    cfg.scratchDescriptorInput = Input(MachineReg::Sgpr(0, 16));
    for (SCMachineInst* input : {cfg.scratchOffsetInput, cfg.scratchDescriptorInput}) input->SetKept();
    SCFunctionInterface& interface = *callee->interface;
    interface.returnAddress = NewLocation(8);
    interface.returnAddress->kind = ArgLocationKind::Scalar;
    return interface;
  }

  // Of the callee, received from the caller's `passed`.
  void AddArgument(OperandKind kind, u32 size, MachineSrc passed) {
    const u32 index = callee->interface->arguments.size();
    callee->interface->arguments.push_back(NewLocation(size));
    initArgs->SetNewDst(index, kind, size);
    passed.StoreIn(call, kFirstCallArgumentSrc + index);
  }

  // Of the callee, which the caller receives in a new register of `kind`.
  SCMachineOperand* AddResult(MachineSrc returned, OperandKind kind, u32 size) {
    const u32 index = callee->interface->returnValues.size();
    callee->interface->returnValues.push_back(NewLocation(size));
    returned.StoreIn(retValues, index);
    return call->SetNewDst(kFirstCallResultDst + index, kind, size);
  }

  // Another function of the shader, of an entry and an exit block, which nothing calls yet.
  SCFunctionRegion* NewFunction() {
    SCMachineBlock* const functionEntry = cfg.AppendBlock();
    SCMachineBlock* const functionExit = cfg.AppendBlock();
    SCFunctionRegion* const region = cfg.NewRegion<SCFunctionRegion>(functionEntry, functionExit);
    functionEntry->region = functionExit->region = region;
    region->interface = cfg.NewAnalysisRecord();
    cfg.functions.push_back(region);
    return region;
  }

  // A stack pseudo of `level` over `base`, whose result the lowering defines again.
  SCMachineOperand* StackOp(MachineOp opcode, StackLevel level, MachineSrc base) {
    SCMachineInst* const inst = b.EmitTo(MachineReg::NewSgpr(), opcode, base, 0u);
    inst->Cast<SCMachineInstStackAlloc>().level = ToUnderlying(level);
    return inst->GetDst();
  }

  // A spill store of `stored` to `slot` at the end of `block`, with the spill record that the allocator gives it.
  SCMachineInst* SpillStore(SCMachineBlock* block, u32 slot, MachineReg stored) {
    return SpillAccess(AtByteOffset(MachineBuilder::AtEnd(block).EmitTo(kSpillToken, BufferStoreDword, 0, kSpillOffset,
                                                                        stored, kSpillResource, kSpillToken)),
                       slot);
  }
  // A reload of `slot` into v1 at the end of `block`.
  SCMachineInst* SpillReload(SCMachineBlock* block, u32 slot) {
    return SpillAccess(AtByteOffset(MachineBuilder::AtEnd(block).EmitTo(MachineReg::Vgpr(1), BufferLoadDword, 0,
                                                                        kSpillOffset, kSpillResource, kSpillToken)),
                       slot);
  }
  SCMachineInst* SpillAccess(SCMachineInst* inst, u32 slot) {
    inst->SetKept();
    SCLateInstInfo::Create(inst).spillRecord = SCSpillRecord{.reg = 0, .slot = slot};
    return inst;
  }

  SCArgLocation* NewLocation(u32 size) {
    return cfg.Arena().New<SCArgLocation>(SCArgLocation{.tag = 1, .kind = ArgLocationKind::Unassigned, .size = size});
  }

  SCShaderResultBuilder builder{compiler};
  SCMachineBlock* site = NewBlock();
  SCMachineBlock* after = NewBlock();
  SCMachineBlock* calleeEntry = cfg.AppendBlock();
  SCMachineBlock* calleeExit = cfg.AppendBlock();
  SCFunctionRegion* callee = cfg.NewRegion<SCFunctionRegion>(calleeEntry, calleeExit);
  SCMachineInst* call = nullptr;
  SCMachineInst* initArgs = nullptr;
  SCMachineInst* retValues = nullptr;
};

TEST_F(Calls, CopiesMakeTheKindsOfBothSidesAgree) {
  SCMachineInst* const vector = Input(MachineReg::NewVgpr(8));
  SCMachineInst* const scalar = Input(MachineReg::NewSgpr(4));
  AddArgument(OperandKind::VirtualSgpr, 8, vector);
  AddArgument(OperandKind::VirtualSgpr, 4, scalar);
  AddArgument(OperandKind::VirtualVgpr, 12, Input(MachineReg::NewSgpr(12)));
  SCMachineOperand* const received = AddResult(0u, OperandKind::VirtualVgpr, 4);
  InsertCallCopies(cfg);

  const SCMachineInst* const wide = call->GetSrcDef(kFirstCallArgumentSrc);
  ASSERT_TRUE(wide->Is(SMovB64));
  EXPECT_EQ(wide->GetSrcDef(0), vector);
  EXPECT_EQ(call->GetSrcDef(kFirstCallArgumentSrc + 1), scalar);  // Already of the callee's kind.
  EXPECT_TRUE(call->GetSrcDef(kFirstCallArgumentSrc + 2)->Is(Merge));

  // The immediate is put into an SGPR in the callee, and moved into the caller's VGPR behind the call.
  const SCMachineInst* const materialized = retValues->GetSrcDef(0);
  ASSERT_TRUE(materialized && materialized->Is(SMovB32));
  EXPECT_EQ(materialized->Block(), calleeExit);
  EXPECT_EQ(call->GetDstKind(kFirstCallResultDst), OperandKind::VirtualSgpr);
  ASSERT_TRUE(received->def->Is(VMovB32));
  EXPECT_EQ(received->def->Block(), after);
  EXPECT_EQ(received->def->GetSrc(0), call->GetDst(kFirstCallResultDst));
}

TEST_F(Calls, ArgumentsTakeRegistersAndResultsAvoidTheReturnAddress) {
  AddArgument(OperandKind::VirtualSgpr, 4, Input(MachineReg::NewSgpr(4)));
  AddArgument(OperandKind::VirtualSgpr, 8, Input(MachineReg::NewSgpr(8)));
  AddArgument(OperandKind::VirtualVgpr, 12, Input(MachineReg::NewVgpr(12)));
  AddResult(Input(MachineReg::NewSgpr(4)), OperandKind::VirtualSgpr, 4);
  AddResult(Input(MachineReg::NewVgpr(4)), OperandKind::VirtualVgpr, 4);
  callee->interface->returnAddress = NewLocation(8);
  ASSERT_EQ(compiler->Try([&] { AssignArgumentRegisters(cfg); }), SCError::None);

  using Where = std::pair<ArgLocationKind, u32>;
  const auto where = [](const auto& locations) {
    std::vector<Where> places;
    for (const SCArgLocation* location : locations) places.emplace_back(location->kind, location->reg);
    return places;
  };
  using enum ArgLocationKind;
  EXPECT_THAT(where(std::array{callee->interface->returnAddress}), ElementsAre(Where(Scalar, 0)));
  EXPECT_THAT(where(callee->interface->arguments), ElementsAre(Where(Scalar, 2), Where(Scalar, 4), Where(Vector, 0)));
  EXPECT_THAT(where(callee->interface->returnValues), ElementsAre(Where(Scalar, 2), Where(Vector, 0)));
  // The shader's own function has no interface to place.
  EXPECT_TRUE(callee->interface->argRegistersAssigned);
  EXPECT_FALSE(function->interface->argRegistersAssigned);
}

// A function that calls itself is not yet allocated at that call: it is promised the registers that it receives and
// returns in, two aligned scalar pairs to work in, and the lowest free run that makes 20 registers of each file, and it
// keeps all the others.
TEST_F(Calls, ARecursionOverwritesTheLowestRegistersAndKeepsTheRest) {
  AddArgument(OperandKind::VirtualSgpr, 4, Input(MachineReg::NewSgpr(4)));
  AddArgument(OperandKind::VirtualVgpr, 4, Input(MachineReg::NewVgpr(4)));
  SCMachineOperand* const received = AddResult(initArgs->GetDst(1), OperandKind::VirtualVgpr, 4);
  AtByteOffset(MachineBuilder::AtEnd(after).Emit(BufferStoreDword, 0, 0, received, 0))->SetKept();
  callee->interface->returnAddress = NewLocation(8);
  const auto place = [](SCArgLocation* location, ArgLocationKind kind, u32 reg) {
    location->kind = kind;
    location->reg = reg;
  };
  place(callee->interface->returnAddress, ArgLocationKind::Scalar, 0);
  place(callee->interface->arguments[0], ArgLocationKind::Scalar, 2);
  place(callee->interface->arguments[1], ArgLocationKind::Vector, 0);
  place(callee->interface->returnValues[0], ArgLocationKind::Vector, 1);
  // The callee calls itself at the end of its entry block, with what it received, and keeps its return address in
  // scratch memory across that call.
  cfg.scratchDescriptorInput = Input(MachineReg::Sgpr(8, 16));
  cfg.scratchOffsetInput = Input(MachineReg::Sgpr(12));
  for (SCMachineInst* input : {cfg.scratchOffsetInput, cfg.scratchDescriptorInput}) input->SetKept();
  calleeEntry->callee = callee;
  callee->callSites.push_back(calleeEntry);
  SCMachineInst* const recursion = MachineBuilder::AtEnd(calleeEntry).EmitTo(MachineReg::NewSgpr(8), Call, calleeEntry);
  recursion->SetSrcFunction(kCalleeInterfaceSrc, callee->interface);
  recursion->SetKept();
  for (u32 i = 0; i < 2; ++i) MachineSrc(initArgs->GetDst(i)).StoreIn(recursion, kFirstCallArgumentSrc + i);
  recursion->SetNewDst(kFirstCallResultDst, OperandKind::VirtualVgpr, 4);
  ASSERT_EQ(compiler->Try([&] { AllocateRegisters(cfg); }), SCError::None) << compiler->LastFailure();

  const SCFunctionInterface& interface = *callee->interface;
  for (const SCArgLocation* location : {interface.arguments[0], interface.returnAddress}) {
    EXPECT_TRUE(interface.clobberScalar.Test(location->reg));
  }
  EXPECT_TRUE(interface.clobberVector.Test(interface.arguments[1]->reg));
  EXPECT_TRUE(interface.clobberVector.Test(interface.returnValues[0]->reg));
  // s0-s1 the return address, s2 the argument, s4-s7 the pairs, s8-s20 the rest; s3 stays free.
  EXPECT_EQ(interface.clobberScalar.Count(), 20u);
  EXPECT_FALSE(interface.clobberScalar.Test(3));
  EXPECT_TRUE(interface.clobberScalar.Test(4));
  EXPECT_EQ(interface.clobberScalar.FindLastSet(), 20u);
  EXPECT_EQ(interface.clobberVector.Count(), 20u);
  EXPECT_EQ(interface.clobberVector.FindLastSet(), 19u);
  for (const auto& [clobbered, preserved] : {std::pair(&interface.clobberScalar, &interface.preservedScalar),
                                             std::pair(&interface.clobberVector, &interface.preservedVector)}) {
    const u32 end = preserved->FindLastSet() + 1;
    EXPECT_GT(end, clobbered->FindLastSet());
    for (u32 reg = 0; reg < end; ++reg) EXPECT_NE(clobbered->Test(reg), preserved->Test(reg)) << reg;
  }
}

// Without a stack, a caller's spill area starts where its callee's ends, and its callee's scalar stores count as its
// own.
TEST_F(Calls, ACallerSpillsAboveItsCallee) {
  callee->interface->returnAddress = NewLocation(8);
  callee->interface->returnAddress->kind = ArgLocationKind::Scalar;
  callee->interface->scratchEnd = 6;
  ASSERT_EQ(compiler->Try([&] { AllocateRegisters(cfg); }), SCError::None) << compiler->LastFailure();
  const SCFunctionInterface& caller = *function->interface;
  EXPECT_EQ(caller.scratchBegin, 6u);
  EXPECT_EQ(caller.scratchEnd, 6u);
  EXPECT_EQ(caller.calleeSpillStores, 6 * kWaveSize);
  EXPECT_EQ(caller.scalarSpillStores, 6 * kWaveSize);
}

// Registers given from outside replace the budgets: two 64-bit arguments in the given s4-s7 take s[4:5] and s[6:7].
TEST_F(Calls, GivenRegistersReplaceTheBudgets) {
  AddArgument(OperandKind::VirtualSgpr, 8, Input(MachineReg::NewSgpr(8)));
  AddArgument(OperandKind::VirtualSgpr, 8, Input(MachineReg::NewSgpr(8)));
  AddArgument(OperandKind::VirtualSgpr, 4, Input(MachineReg::NewSgpr(4)));
  SCFunctionInterface& interface = *callee->interface;
  interface.useGivenMasks = true;
  for (u32 reg = 4; reg < 8; ++reg) interface.givenScalar.Set(reg);
  EXPECT_EQ(compiler->Try([&] { AssignArgumentRegisters(cfg); }), SCError::OutOfRegisters);
  EXPECT_FALSE(interface.argRegistersAssigned);  // A function that fails is not marked.
  EXPECT_EQ(interface.arguments[0]->reg, 4u);
  EXPECT_EQ(interface.arguments[1]->reg, 6u);
  EXPECT_EQ(interface.arguments[2]->kind, ArgLocationKind::Unassigned);  // Nothing is left for a third.
}

TEST_F(Calls, WhatFindsNoVgprsFailsWithoutAStackAndGoesThroughSlotsWithOne) {
  compiler->Options().Set(Option::IndirectCalls);  // Leaves four VGPRs for what crosses a call.
  cfg.scratchDescriptorInput = Input(MachineReg::NewSgpr(16));
  AddArgument(OperandKind::VirtualVgpr, 8, Input(MachineReg::NewVgpr(8)));
  AddArgument(OperandKind::VirtualVgpr, 12, Input(MachineReg::NewVgpr(12)));
  SCMachineOperand* const received = AddResult(Input(MachineReg::NewVgpr(8)), OperandKind::VirtualVgpr, 8);
  callee->interface->returnAddress = NewLocation(8);
  EXPECT_EQ(compiler->Try([&] { AssignArgumentRegisters(cfg); }), SCError::OutOfRegisters);

  for (SCArgLocation* location : callee->interface->arguments) location->kind = ArgLocationKind::Unassigned;
  SCMachineOperand* const incoming = initArgs->GetDst(1);
  compiler->Options().Set(Option::CallStack);
  ASSERT_EQ(compiler->Try([&] { AssignArgumentRegisters(cfg); }), SCError::None);
  EXPECT_TRUE(callee->interface->argRegistersAssigned);  // Though a VGPR argument found no registers.
  const SCArgLocation& inMemory = *callee->interface->arguments[1];
  ASSERT_EQ(inMemory.kind, ArgLocationKind::Stack);
  EXPECT_EQ(initArgs->GetDstStackObject(1), inMemory.object);
  EXPECT_EQ(call->GetSrcKind(kFirstCallArgumentSrc + 1), OperandKind::StackObject);
  EXPECT_EQ(callee->interface->returnValues[0]->kind, ArgLocationKind::Vector);
  EXPECT_TRUE(received->def->Is(Call));

  // Three dword stores before the call, and the call orders them by the caller's token.
  u32 stores = 0;
  for (const SCMachineInst* inst : site->Insts()) stores += inst->Is(BufferStoreDword);
  EXPECT_EQ(stores, 3);
  EXPECT_EQ(call->GetSrcKind(call->GetNumSrcSlots() - 1), OperandKind::ScratchToken);
  EXPECT_EQ(call->GetNumDsts(), kFirstCallResultDst + 1);  // It loads nothing after the call.

  // The callee loads the 12 bytes dword by dword and merges them into the argument that init_args defined.
  const SCMachineInst* const merge = incoming->def;
  ASSERT_TRUE(merge && merge->Is(Merge) && merge->Block() == calleeEntry) << PrintMachineIr(cfg);
  ASSERT_EQ(merge->GetNumSrcSlots(), 3u);
  for (u32 i = 0; i < merge->GetNumSrcSlots(); ++i) {
    const SCMachineInst* const load = merge->GetSrcDef(i);
    ASSERT_TRUE(load->Is(BufferLoadDword)) << PrintMachineIr(cfg);
    EXPECT_EQ(load->Cast<SCMachineInstBuffer>().offset, 4 * i);
    EXPECT_EQ(load->GetSrcKind(load->GetNumSrcSlots() - 1), OperandKind::ScratchToken);
  }
  // Each function's first access made the function's token, at the head of its entry block.
  for (const SCMachineBlock* head : {entry, calleeEntry}) {
    const SCMachineInst* const first = head->GetFirstInst();
    EXPECT_TRUE(first->Is(InitOpnd) && first->GetDstKind() == OperandKind::ScratchToken) << PrintMachineIr(cfg);
  }

  compiler->Options().Clear(Option::IndirectCalls);  // Which would call through addresses, not built here.
  LayOutFrames(cfg);
  const SCStackObject& ownArea = *callee->interface->argumentArea;
  const SCStackObject& callArea = *function->interface->callArea;
  EXPECT_EQ(ownArea.size, 12);
  EXPECT_EQ(callArea.size, 12);
  EXPECT_EQ(call->GetSrcStackObject(kFirstCallArgumentSrc + 1)->GetTopOffset(), inMemory.object->GetTopOffset());
}

// Each argument that passes the address of a stack object stores that object's own address into its address slot.
TEST_F(Calls, EachPassedAddressIsThatOfItsOwnObject) {
  cfg.scratchDescriptorInput = Input(MachineReg::NewSgpr(16));
  std::array<SCStackObject*, 2> objects{}, slots{};
  for (u32 i = 0; i < objects.size(); ++i) {
    objects[i] = cfg.NewStackObject();
    objects[i]->size = 16;
    slots[i] = cfg.NewStackObject();
    slots[i]->kind = StackObjectKind::AddressSlot;
    slots[i]->size = 4;
    slots[i]->offset = 8;
    objects[i]->InsertChild(slots[i]);
    AddArgument(OperandKind::VirtualVgpr, 4, Input({OperandKind::StackObject, i32(objects[i]->index), 16}));
    SCArgLocation& location = *callee->interface->arguments[i];
    location.kind = ArgLocationKind::Stack;
    location.object = cfg.NewStackObject();
    location.object->kind = StackObjectKind::AddressHolder;
  }
  PassValuesThroughStack(cfg);

  const auto objectOf = [](const SCMachineSrcSlot& address) {
    const SCMachineInst* const addrOf = address.operand->def;
    return addrOf && addrOf->Is(AddrOf) ? addrOf->GetSrcStackObject(0) : nullptr;
  };
  std::vector<std::pair<SCStackObject*, SCStackObject*>> stored;
  for (const SCMachineInst* inst : entry->Insts()) {
    if (!inst->Is(BufferStoreDword)) continue;
    const SCMachineInst* const sum = inst->GetSrcDef(memory_src::kData);
    ASSERT_TRUE(sum && sum->Is(VAddU32));
    ASSERT_TRUE(sum->GetSrcDef(0)->Is(SLshrB32));
    EXPECT_EQ(sum->GetSrcDef(0)->GetSrc(1)->value, 6);
    EXPECT_EQ(objectOf(sum->GetSrcDef(0)->GetSrcSlot(0)), objectOf(sum->GetSrcSlot(1)));
    stored.emplace_back(objectOf(sum->GetSrcSlot(1)), objectOf(inst->GetSrcSlot(0)));
  }
  EXPECT_THAT(stored, ElementsAre(std::pair(objects[0], slots[0]), std::pair(objects[1], slots[1])));
  EXPECT_EQ(call->GetSrcKind(call->GetNumSrcSlots() - 1), OperandKind::ScratchToken);
}

// What reads the address of an object that holds an address reads the held address.
TEST_F(Calls, TheAddressInAnAddressHolderIsLoaded) {
  cfg.scratchDescriptorInput = Input(MachineReg::NewSgpr(16));
  SCStackObject* const holder = cfg.NewStackObject();
  holder->kind = StackObjectKind::AddressHolder;
  holder->size = 4;
  const SCMachineInst* const reference = Input({OperandKind::StackObject, i32(holder->index), 4});
  SCMachineInst* const addrOf = MachineBuilder::AtEnd(after).EmitVoid(AddrOf, reference);
  addrOf->SetNewDst(0, OperandKind::VirtualSgpr, 16);
  addrOf->SetNewDst(1, OperandKind::VirtualSgpr, 4);
  addrOf->SetNewDst(2, OperandKind::VirtualVgpr, 4);
  const SCMachineInst* const user = AtByteOffset(
      MachineBuilder::AtEnd(after).Emit(BufferLoadDword, addrOf->GetDst(2), addrOf->GetDst(1), addrOf->GetDst(0)));
  PassValuesThroughStack(cfg);

  const SCMachineInst* const waveOffset = user->GetSrcDef(1);
  const SCMachineInst* const laneOffset = user->GetSrcDef(0);
  ASSERT_TRUE(waveOffset->Is(SMovB32) && laneOffset->Is(BufferLoadDword));
  EXPECT_EQ(waveOffset->GetSrc(0)->value, 0);
  EXPECT_EQ(addrOf->Next(), waveOffset);
  EXPECT_EQ(waveOffset->Next(), laneOffset);
  EXPECT_EQ(laneOffset->GetSrcDef(0), addrOf) << PrintMachineIr(cfg);
  EXPECT_EQ(laneOffset->GetSrc(0), addrOf->GetDst(2));
  EXPECT_EQ(laneOffset->GetSrc(1), addrOf->GetDst(1));
  EXPECT_EQ(user->GetSrc(2), addrOf->GetDst(0));
}

// A returned value that found no register: the callee stores it at its exit and ends by reading its token, the caller
// loads it after the call, and the call both reads and writes the caller's token. Each function has a token of its
// own, numbered past the scratch segments already recorded; with nothing pending nothing is made.
TEST_F(Calls, AReturnedValueCrossesThroughASlotUnderEachFunctionsToken) {
  cfg.scratchDescriptorInput = Input(MachineReg::NewSgpr(16));
  SCMachineOperand* const received = AddResult(Input(MachineReg::NewVgpr(4)), OperandKind::VirtualVgpr, 4);
  const auto countInsts = [&] {
    u32 count = 0;
    for (const SCMachineBlock* block : cfg.Blocks()) count += u32(std::ranges::distance(block->Insts()));
    return count;
  };
  callee->interface->returnValues[0]->kind = ArgLocationKind::Vector;
  const u32 before = countInsts();
  PassValuesThroughStack(cfg);
  EXPECT_EQ(countInsts(), before);
  EXPECT_EQ(call->GetNumDsts(), kFirstCallResultDst + 1);

  builder.AddScratchSegment(16, 1);
  builder.AddScratchSegment(16, 1);
  SCArgLocation& location = *callee->interface->returnValues[0];
  location.kind = ArgLocationKind::Unassigned;
  PassValuesThroughStack(cfg);

  ASSERT_EQ(location.kind, ArgLocationKind::Stack);
  EXPECT_EQ(retValues->GetSrcStackObject(0), location.object);
  const SCMachineInst* const calleeToken = calleeEntry->GetFirstInst();
  const SCMachineInst* const callerToken = entry->GetFirstInst();
  ASSERT_TRUE(calleeToken->Is(InitOpnd) && calleeToken->GetDstKind() == OperandKind::ScratchToken);
  ASSERT_TRUE(callerToken->Is(InitOpnd) && callerToken->GetDstKind() == OperandKind::ScratchToken);
  EXPECT_NE(calleeToken->GetDstRegister(), callerToken->GetDstRegister());
  EXPECT_GE(calleeToken->GetDstRegister(), 2);
  EXPECT_GE(callerToken->GetDstRegister(), 2);

  u32 stores = 0;
  for (const SCMachineInst* inst : calleeExit->Insts()) stores += inst->Is(BufferStoreDword);
  EXPECT_EQ(stores, 1);
  const SCMachineInst* const last = calleeExit->GetLastInst();
  ASSERT_TRUE(last->Is(TermOpnd)) << PrintMachineIr(cfg);
  // It reads the token as the store left it.
  EXPECT_EQ(last->GetSrcKind(0), OperandKind::ScratchToken);
  EXPECT_EQ(last->GetSrc(0)->reg, calleeToken->GetDstRegister());
  EXPECT_TRUE(last->GetSrcDef(0)->Is(BufferStoreDword)) << PrintMachineIr(cfg);

  const SCMachineInst* const load = received->def;
  ASSERT_TRUE(load && load->Is(BufferLoadDword)) << PrintMachineIr(cfg);
  EXPECT_EQ(load->Block(), after);
  EXPECT_EQ(call->GetDstStackObject(kFirstCallResultDst)->kind, StackObjectKind::OutgoingCall);
  EXPECT_EQ(call->GetSrcKind(call->GetNumSrcSlots() - 1), OperandKind::ScratchToken);
  ASSERT_EQ(call->GetNumDsts(), kFirstCallResultDst + 2);
  EXPECT_EQ(call->GetDstKind(kFirstCallResultDst + 1), OperandKind::ScratchToken);
  EXPECT_EQ(call->GetDstRegister(kFirstCallResultDst + 1), callerToken->GetDstRegister());
  // The load after the call reads what the call wrote.
  EXPECT_EQ(load->GetSrcDef(load->GetNumSrcSlots() - 1), call) << PrintMachineIr(cfg);
}

TEST_F(Calls, ReturnedValuesLieNearestTheTopOfTheArgumentArea) {
  SCFunctionInterface& interface = *callee->interface;
  const auto slotFor = [&](auto& locations, u32 size, u32 align) {
    SCArgLocation* const location = locations.emplace_back(NewLocation(size));
    location->kind = ArgLocationKind::Stack;
    location->object = cfg.NewStackObject();
    location->object->size = size;
    location->object->align = align;
    return location->object;
  };
  const SCStackObject* const first = slotFor(interface.returnValues, 4, 4);
  const SCStackObject* const second = slotFor(interface.returnValues, 8, 8);
  const SCStackObject* const argument = slotFor(interface.arguments, 4, 4);
  LayOutFrames(cfg);

  EXPECT_EQ(first->GetTopOffset(), 0);
  EXPECT_EQ(second->GetTopOffset(), 8);
  EXPECT_EQ(argument->GetTopOffset(), 16);
  EXPECT_EQ(interface.argumentArea->size, 20);
  EXPECT_EQ(interface.argumentArea->align, 8);
}

// Two calls of one function, needing 8 and 24 bytes of slots, each have a group at the top of its one call area,
// which is as large as the larger needs.
TEST_F(Calls, TheCallsOfAFunctionShareTheTopOfItsCallArea) {
  SCFunctionRegion* const third = NewFunction();
  SCMachineBlock* const thirdEntry = third->header;
  SCMachineBlock* const secondSite = cfg.InsertBlockAfter(site);
  secondSite->region = site->region;
  secondSite->callee = third;
  SCMachineInst* const secondCall = MachineBuilder::AtEnd(secondSite).EmitTo(MachineReg::NewSgpr(8), Call, thirdEntry);
  secondCall->SetSrcFunction(kCalleeInterfaceSrc, third->interface);

  const auto passInSlot = [&](SCMachineInst* at, SCFunctionRegion* to, u32 size) {
    SCArgLocation* const location = to->interface->arguments.emplace_back(NewLocation(size));
    location->kind = ArgLocationKind::Stack;
    location->object = cfg.NewStackObject();
    location->object->size = size;
    SCStackObject* const passed = cfg.NewStackObject();
    passed->kind = StackObjectKind::OutgoingCall;
    passed->size = size;
    MachineSrc(Input({OperandKind::StackObject, i32(passed->index), 4})).StoreIn(at, kFirstCallArgumentSrc);
    return passed;
  };
  const SCStackObject* const small = passInSlot(call, callee, 8);
  const SCStackObject* const large = passInSlot(secondCall, third, 24);
  LayOutFrames(cfg);

  const SCStackObject& area = *function->interface->callArea;
  EXPECT_EQ(area.size, 24u);
  ASSERT_EQ(area.children.size(), 2u);
  for (const SCStackObject* group : area.children) EXPECT_EQ(group->GetTopOffset(), 0u);
  EXPECT_NE(small->parent, large->parent);
  EXPECT_EQ(small->parent->size, 8u);
  EXPECT_EQ(large->parent->size, 24u);
  EXPECT_EQ(small->GetTopOffset(), 0u);
  EXPECT_EQ(large->GetTopOffset(), 0u);
}

// Locals lie upwards from the bottom of their area, each at its alignment.
TEST_F(Calls, LocalsLieUpwardsFromTheBottomOfTheirArea) {
  const auto local = [&](u64 size, u32 align) {
    SCStackObject* const object = cfg.NewStackObject();
    object->kind = StackObjectKind::Locals;
    object->size = size;
    object->align = align;
    MachineBuilder::AtEnd(entry).EmitVoid(InitOpnd)->SetDst(0, OperandKind::StackObject, i32(object->index), 4);
    return object;
  };
  const SCStackObject* const small = local(4, 4);
  const SCStackObject* const aligned = local(16, 16);
  LayOutFrames(cfg);

  const SCStackObject& area = *function->interface->frame;
  EXPECT_EQ(small->GetStartOffset(), 0u);
  EXPECT_EQ(aligned->GetStartOffset(), 16u);
  EXPECT_EQ(area.size, 32u);
  EXPECT_EQ(area.align, 16u);
}

TEST_F(Calls, EachBlockKnowsTheEntryOfItsFunction) {
  SCLatePass pass(cfg);
  PrepareAllocation(pass);
  for (const auto& [block, owner] : {std::pair(site, entry), std::pair(exit, entry),
                                     std::pair(calleeEntry, calleeEntry), std::pair(calleeExit, calleeEntry)}) {
    EXPECT_EQ(LateInfo(block).ownerBlock, owner);
  }
}

// With a stack, each function spills into its own frame, after its locals, whichever function spilled first: a frame
// of 8 bytes puts the first slot at byte 8, one of 40 bytes aligned to 32 at byte 56.
TEST_F(Calls, EachFunctionSpillsPastTheLocalsOfItsOwnFrame) {
  callee->interface->frame->size = 8;
  function->interface->frame->size = 40;
  function->interface->frame->align = 32;
  SCLatePass pass(cfg);
  PrepareAllocation(pass);
  pass.hasStackOps = true;
  pass.scratchSetup = b.Emit(Merge, Input(MachineReg::NewSgpr(16)), Input(MachineReg::NewSgpr()));
  pass.scratchSetup->SetNewDst(1, OperandKind::VirtualSgpr, 4);
  pass.file = RegFile::Vector;

  std::vector<u32> firstSlots;
  for (SCLateFunctionInfo* each : pass.functions) {
    pass.function = each;
    const u32 dword = u32(pass.NewRegister(RegFile::Vector, 4).reg);
    MachineBuilder at = MachineBuilder::BeforeTerminators(each->EntryBlock());
    const SCMachineInst* const save = SCSpillEmitter::Create(pass).Save(at, dword, MachineSrc(7u));
    firstSlots.push_back(save->Cast<SCMachineInstBuffer>().offset);
  }
  ASSERT_EQ(pass.functions[0]->region, callee);
  EXPECT_THAT(firstSlots, ElementsAre(8u, 56u));
}

// The callee already orders its stack arguments by a token of its own. The spill code of every function shares a token
// of another number, which the callee defines beside its own.
TEST_F(Calls, SpillCodeOrdersItsAccessesByATokenOfItsOwn) {
  const MachineReg argumentToken = MachineReg::Of(OperandKind::ScratchToken, 0);
  MachineBuilder::Before(calleeEntry->GetFirstInst()).EmitTo(argumentToken, InitOpnd);
  SCLatePass pass(cfg);
  PrepareAllocation(pass);
  pass.hasStackOps = true;
  pass.scratchSetup = b.Emit(Merge, Input(MachineReg::NewSgpr(16)), Input(MachineReg::NewSgpr()));
  pass.scratchSetup->SetNewDst(1, OperandKind::VirtualSgpr, 4);
  pass.file = RegFile::Vector;

  std::vector<i32> tokens;
  for (SCLateFunctionInfo* each : pass.functions) {
    pass.function = each;
    const u32 dword = u32(pass.NewRegister(RegFile::Vector, 4).reg);
    MachineBuilder at = MachineBuilder::BeforeTerminators(each->EntryBlock());
    const SCMachineInst* const save = SCSpillEmitter::Create(pass).Save(at, dword, MachineSrc(7u));
    tokens.push_back(save->GetDstRegister());
    EXPECT_EQ(each->scratchTokenDef->GetDstRegister(), tokens.back());
  }
  EXPECT_THAT(tokens, ElementsAre(Ne(argumentToken.reg), tokens[0]));
  u32 calleeTokenDefs = 0;
  for (const SCMachineInst* inst : calleeEntry->Insts()) {
    calleeTokenDefs += inst->Is(InitOpnd) && inst->GetDstKind() == OperandKind::ScratchToken;
  }
  EXPECT_EQ(calleeTokenDefs, 2u);
}

// Frame adjustments made while the function had no scratch base yet add to the base that its spill code uses, once
// its slots lie past an immediate offset.
TEST_F(Calls, AdjustmentsMadeWithoutABaseAddToTheSpillBase) {
  SCLatePass pass(cfg);
  PrepareAllocation(pass);
  pass.scratchSetup = b.Emit(Merge, Input(MachineReg::NewSgpr(16)), Input(MachineReg::NewSgpr()));
  pass.scratchSetup->SetNewDst(1, OperandKind::VirtualSgpr, 4);
  pass.file = RegFile::Vector;
  pass.function = pass.functions[0];
  ASSERT_EQ(pass.function->region, callee);
  callee->interface->scratchEnd = 1100;
  const auto adjustment = [&](SCMachineBlock* block) {
    SCMachineInst* const adjust = MachineBuilder::AtEnd(block).EmitTo(MachineReg::NewSgpr(4), SAddU32, 0u, 0u);
    SCLateInstInfo::Create(adjust);
    return adjust;
  };
  SCMachineInst* const entryAdjust = adjustment(calleeEntry);
  SCMachineInst* const exitAdjust = adjustment(calleeExit);

  ASSERT_EQ(compiler->Try([&] { SCSpillEmitter::Create(pass).FitFrame(entryAdjust, exitAdjust, 1); }), SCError::None)
      << compiler->LastFailure();
  const u32 spillAreaStart = builder.scratchSegments.back().offset;
  for (const SCMachineInst* adjust : {entryAdjust, exitAdjust}) {
    EXPECT_TRUE(adjust->IsLinked());
    EXPECT_EQ(adjust->GetSrcDef(0), pass.scratchSetup);
    EXPECT_EQ(adjust->GetSrc(0)->reg, pass.scratchSetup->GetDst(1)->reg);
    EXPECT_EQ(adjust->GetSrc(1)->value, (spillAreaStart + 1100) * compiler->Isa().GetWaveSize() * 4);
  }
}

// Without a scratch set-up, a called function loses its scratch inputs, and its first and last blocks lose what they
// compute from the scratch offset. Its stack pointer stays, and so does all else.
TEST_F(Calls, WithoutScratchACalleeLosesItsScratchInputsAndWhatItsEndsReadOfTheOffset) {
  const auto linkage = [&](LinkageInput input, u32 size) {
    SCMachineInst* const inst =
        MachineBuilder::Before(calleeEntry->GetFirstInst()).EmitTo(MachineReg::NewSgpr(size), InitOpnd);
    inst->Cast<SCMachineInstInitValue>().inputKind = ToUnderlying(input);
    return inst;
  };
  SCMachineInst* const descriptor = linkage(LinkageInput::ScratchDescriptor, 16);
  SCMachineInst* const offset = linkage(LinkageInput::ScratchOffset, 4);
  SCMachineInst* const stackPointer = linkage(LinkageInput::StackPointer, 4);
  SCMachineInst* const atEntry = MachineBuilder::AtEnd(calleeEntry).EmitTo(MachineReg::NewSgpr(), SAddU32, offset, 4);
  SCMachineInst* const atExit = MachineBuilder::Before(retValues).EmitTo(MachineReg::NewSgpr(), SAddU32, 8, offset);
  SCMachineInst* const fromStack =
      MachineBuilder::AtEnd(calleeEntry).EmitTo(MachineReg::NewSgpr(), SAddU32, stackPointer, 4);

  SCLatePass pass(cfg);
  RemoveScratchSetup(pass);
  for (const SCMachineInst* removed : {descriptor, offset, atEntry, atExit}) EXPECT_FALSE(removed->IsLinked());
  for (const SCMachineInst* kept : {stackPointer, fromStack, initArgs, retValues}) EXPECT_TRUE(kept->IsLinked());
}

// The call jumps to the address that label_addr_of takes, with a copy of the callee's interface of its own.
TEST_F(Calls, ACallThroughAnAddressLeavesTheCalleesCallSites) {
  compiler->Options().Set(Option::CallStack);
  compiler->Options().Set(Option::IndirectCalls);
  SCMachineInst* const phi = MachineBuilder::AtEnd(calleeEntry).EmitTo(MachineReg::NewSgpr(4), Phi, 7u);
  phi->Unlink();
  calleeEntry->InsertBefore(calleeEntry->GetFirstInst(), phi);
  SCFunctionInterface* const original = callee->interface;
  original->arguments.push_back(
      cfg.Arena().New<SCArgLocation>(SCArgLocation{.tag = 1, .kind = ArgLocationKind::Vector, .reg = 5, .size = 4}));
  original->schedVectorRegs = 24;
  LayOutFrames(cfg);

  const SCMachineInst* const address = call->GetSrcDef(kCalleeSrc);
  ASSERT_TRUE(address && address->Is(LabelAddrOf));
  EXPECT_EQ(address->GetSrc(0)->block, calleeEntry);
  EXPECT_EQ(address->GetDst()->size, 8);
  EXPECT_EQ(address->Next(), call);
  const SCFunctionInterface* const copy = call->GetSrc(kCalleeInterfaceSrc)->function;
  EXPECT_NE(copy, original);
  EXPECT_EQ(copy->registersOf, original);
  EXPECT_EQ(copy->arguments.back()->reg, 5u);
  EXPECT_EQ(copy->schedVectorRegs, 24u);
  EXPECT_TRUE(callee->callSites.empty());
  EXPECT_EQ(site->callee, nullptr);
  EXPECT_EQ(phi->GetNumSrcSlots(), 0);
}

// Frames of main 32, callee 48, and a third function of 16 that both call.
TEST_F(Calls, TheStackIsTheDeepestChainOfFrames) {
  SCFunctionRegion* const third = NewFunction();
  SCMachineBlock* const thirdEntry = third->header;
  for (SCMachineBlock* from : {calleeEntry, entry, calleeEntry}) {
    SCMachineBlock* const block = cfg.InsertBlockAfter(from);
    block->region = from->region;
    block->callee = third;
    MachineBuilder::AtEnd(block).EmitTo(MachineReg::NewSgpr(8), Call, thirdEntry);
  }
  function->interface->frame->size = 32;
  callee->interface->callArea->size = 40;
  callee->interface->scratchEnd = 2;  // Two dwords of spilled VGPRs.
  third->interface->frame->size = 16;

  SCCallGraph graph(cfg);
  graph.Build();
  EXPECT_EQ(graph.MaxStackDepth(), 32 + 48 + 16);
  EXPECT_FALSE(builder.dynamicStack);
  // One edge each way for each pair, however many calls: the callee calls the third function twice.
  const auto numbers = [](const ArenaTreeSet* set) { return std::vector<u64>(set->begin(), set->end()); };
  const u64 mainNumber = function->interface->number, calleeNumber = callee->interface->number;
  const u64 thirdNumber = third->interface->number;
  EXPECT_THAT(numbers(graph.CalleesOf(*callee)), ElementsAre(thirdNumber));
  EXPECT_THAT(numbers(graph.CallersOf(*third)),
              ElementsAre(std::min(mainNumber, calleeNumber), std::max(mainNumber, calleeNumber)));
  EXPECT_THAT(numbers(graph.CallersOf(*callee)), ElementsAre(mainNumber));
  EXPECT_TRUE(graph.CallersOf(*function)->empty());

  // A locals area aligned more strictly than the stack may have to start later.
  third->interface->frame->size = 20;
  third->interface->frame->align = 32;
  EXPECT_EQ(graph.FrameSize(*third->interface), 48);

  // Spilled scalars, a wave's worth to a dword of each lane: the dwords that the function's own slots reach into.
  third->interface->frame->size = 12;
  third->interface->frame->align = 16;
  const u32 wave = compiler->Isa().GetWaveSize();
  struct Slots {
    u32 callees, own, dwords;
  };
  for (const Slots& slots : {Slots{0, 0, 0}, Slots{0, 1, 1}, Slots{wave, wave + 1, 1}, Slots{wave - 1, wave + 1, 2},
                             Slots{0, 4 * wave + 1, 5}}) {
    third->interface->calleeSpillStores = slots.callees;
    third->interface->scalarSpillStores = slots.own;
    EXPECT_EQ(graph.FrameSize(*third->interface), AlignUp(12 + 4 * slots.dwords, 16u))
        << slots.callees << " " << slots.own;
  }
  third->interface->calleeSpillStores = third->interface->scalarSpillStores = 0;
  third->interface->frame->size = 20;
  third->interface->frame->align = 32;

  MachineBuilder::AtEnd(calleeExit).EmitTo(MachineReg::NewSgpr(8), Call, calleeEntry);
  calleeExit->callee = callee;
  SCCallGraph recursive(cfg);
  recursive.Build();
  EXPECT_EQ(recursive.MaxStackDepth(), SCCallGraph::kDynamicStackBytes);
  EXPECT_TRUE(recursive.IsRecursive());
  EXPECT_TRUE(builder.dynamicStack);
}

// A call through an address may reach any function: the depth is open although no chain of known calls is a cycle.
TEST_F(Calls, ACallWithoutACalleeLeavesTheStackOpen) {
  site->callee = nullptr;
  function->interface->frame->size = 32;
  SCCallGraph graph(cfg);
  graph.Build();
  EXPECT_EQ(graph.MaxStackDepth(), SCCallGraph::kDynamicStackBytes);
  EXPECT_TRUE(graph.HasUnknownCallee());
  EXPECT_FALSE(graph.IsRecursive());
  EXPECT_TRUE(builder.dynamicStack);
}

// A function that only an address reaches is named by no call, and still has its frame sized.
TEST_F(Calls, AFunctionThatNoCallNamesHasItsFrameSized) {
  SCFunctionRegion* const reachedByAddress = NewFunction();
  reachedByAddress->interface->frame->size = 24;
  reachedByAddress->interface->callArea->align = 32;
  b = MachineBuilder::AtEnd(reachedByAddress->header);
  SCMachineOperand* const top = StackOp(StackAlloc, StackLevel::StackPointer, MachineReg::NewSgpr());
  SCCallGraph graph(cfg);
  graph.Build();
  graph.SetFrameSizes();
  EXPECT_EQ(top->def->GetSrc(1)->value, kWaveSize * 32);
  EXPECT_EQ(top->def->Cast<SCMachineInstStackAlloc>().alignment, 32u);
  EXPECT_TRUE(graph.CallersOf(*reachedByAddress)->empty());
}

TEST_F(Calls, StackPseudosBecomeScalarArithmetic) {
  cfg.scratchOffsetInput = Input(MachineReg::NewSgpr());
  function->interface->frame->size = 8;
  function->interface->callArea->align = 64;
  builder.AddScratchSegment(10, 1);
  SCMachineOperand* const base = StackOp(StackAlloc, StackLevel::Frame, cfg.scratchOffsetInput);
  SCMachineOperand* const top = StackOp(StackAlloc, StackLevel::StackPointer, base);
  LowerStackAllocs(cfg);

  // The stack starts after the 10 dwords of scratch memory that there are, rounded up to 16 bytes.
  ASSERT_TRUE(base->def->Is(SAddU32));
  EXPECT_EQ(base->def->GetSrc(1)->value, kWaveSize * 48);
  EXPECT_EQ(builder.scratchSegments.back().size, 16 / 4);
  // The frame of 16 bytes, aligned to 64: ((base + 16 * W) + 64 * W - 1) & ~(64 * W - 1).
  const SCMachineInst* const aligned = top->def;
  ASSERT_TRUE(aligned->Is(SAndn2B32));
  EXPECT_EQ(aligned->GetSrc(1)->value, 64 * kWaveSize - 1);
  ASSERT_TRUE(aligned->GetSrcDef(0)->Is(SAddU32));
  const SCMachineInst* const sum = aligned->GetSrcDef(0)->GetSrcDef(0);
  ASSERT_TRUE(sum->Is(SAddU32));
  EXPECT_EQ(sum->GetSrc(1)->value, kWaveSize * 16);
  EXPECT_EQ(sum->GetSrc(0), base);
}

// Children lie by where they start in their parent, a new one after those that start where it does; a clone copies
// the whole tree with the same places.
TEST_F(Calls, StackObjectsLieByTheirStartAndCloneWhole) {
  SCStackObject* const area = cfg.NewStackObject();
  area->size = 32;
  const auto child = [&](u64 size, u64 offset, bool fromTop) {
    SCStackObject* const object = cfg.NewStackObject();
    object->size = size;
    object->offset = offset;
    object->fromTop = fromTop;
    area->InsertChild(object);
    return object;
  };
  SCStackObject* const top = child(8, 0, true);  // Starts at 24.
  SCStackObject* const middle = child(8, 16, false);
  SCStackObject* const low = child(4, 0, false);
  SCStackObject* const slot = child(4, 12, true);  // Starts at 16, as the middle one does.
  const auto childrenOf = [](const SCStackObject* object) {
    return std::vector<SCStackObject*>(object->children.begin(), object->children.end());
  };
  EXPECT_THAT(childrenOf(area), ElementsAre(low, middle, slot, top));
  EXPECT_EQ(top->StartInParent(), 24u);
  EXPECT_EQ(area->GetTopOffset(), 0u);
  EXPECT_EQ(slot->GetTopOffset(), 12u);
  EXPECT_EQ(middle->GetTopOffset(), 8u);

  const size_t objects = cfg.stackObjects.size();
  SCCfg::StackObjectCopies pairs(cfg.Arena());
  const SCStackObject* const copy = cfg.CloneStackObject(*area, &pairs);
  EXPECT_EQ(cfg.stackObjects.size(), objects + 5);
  ASSERT_EQ(pairs.size(), 5u);
  EXPECT_EQ(pairs[0].first, area);
  EXPECT_EQ(pairs[0].second, copy);
  EXPECT_EQ(copy->parent, nullptr);
  EXPECT_EQ(copy->size, 32u);
  const std::vector<SCStackObject*> copies = childrenOf(copy);
  const std::vector<SCStackObject*> originals = childrenOf(area);
  ASSERT_EQ(copies.size(), originals.size());
  for (size_t i = 0; i < copies.size(); ++i) {
    EXPECT_EQ(copies[i]->parent, copy);
    EXPECT_NE(copies[i], originals[i]);
    EXPECT_EQ(copies[i]->StartInParent(), originals[i]->StartInParent());
    EXPECT_EQ(copies[i]->GetTopOffset(), originals[i]->GetTopOffset());
    EXPECT_EQ(pairs[i + 1].first, originals[i]);
    EXPECT_EQ(pairs[i + 1].second, copies[i]);
  }
}

// Of the children that a clone copies, the last address slot is linked to the last kind-6 object, and only where both
// are there.
TEST_F(Calls, ACloneLinksItsLastAddressSlotToItsLastKind6Object) {
  const auto areaWith = [&](std::initializer_list<StackObjectKind> kinds) {
    SCStackObject* const area = cfg.NewStackObject();
    area->size = 4 * kinds.size();
    for (const StackObjectKind kind : kinds) {
      SCStackObject* const object = cfg.NewStackObject();
      object->kind = kind;
      object->size = 4;
      object->offset = 4 * area->children.size();
      area->InsertChild(object);
    }
    return area;
  };
  using enum StackObjectKind;
  const SCStackObject* const copy = cfg.CloneStackObject(*areaWith({AddressSlot, Kind6, AddressSlot, Kind6, Locals}));
  ASSERT_EQ(copy->children.size(), 5u);
  EXPECT_EQ(copy->children[0]->kind6Link, nullptr);
  EXPECT_EQ(copy->children[2]->kind6Link, copy->children[3]);
  for (const SCStackObject* child : copy->children) EXPECT_EQ(child->kind6Link == nullptr, child != copy->children[2]);

  for (const auto kinds : {std::initializer_list<StackObjectKind>{AddressSlot, Locals}, {Kind6, AddressHolder}}) {
    const SCStackObject* const without = cfg.CloneStackObject(*areaWith(kinds));
    for (const SCStackObject* child : without->children) EXPECT_EQ(child->kind6Link, nullptr);
  }
}

// A shader whose functions need no stack: its base is 0, a copy of it stays a copy, and no segment is added.
TEST_F(Calls, WithoutAStackTheBaseIsZero) {
  cfg.scratchOffsetInput = Input(MachineReg::NewSgpr());
  EXPECT_FALSE(LowerStackAllocs(cfg));
  SCMachineOperand* const base = StackOp(StackAlloc, StackLevel::Frame, cfg.scratchOffsetInput);
  SCMachineOperand* const copy = StackOp(StackDealloc, StackLevel::StackPointer, base);
  EXPECT_TRUE(LowerStackAllocs(cfg));

  ASSERT_TRUE(base->def->Is(SMovB32));
  EXPECT_TRUE(base->def->IsSrcImmediate(0));
  EXPECT_EQ(base->def->GetSrc(0)->value, 0u);
  ASSERT_TRUE(copy->def->Is(SMovB32));
  EXPECT_EQ(copy->def->GetSrc(0), base);
  EXPECT_TRUE(cfg.needsNoStack);
  EXPECT_TRUE(builder.scratchSegments.empty());
}

// The shader's stack base is the pseudo of its entry at the level of a stack base, whether it allocates or releases:
// it starts where the stack does, or at 0 without a stack.
TEST_F(Calls, AReleaseAtTheLevelOfTheShadersStackBaseIsThatBase) {
  cfg.scratchOffsetInput = Input(MachineReg::NewSgpr());
  SCMachineOperand* const base = StackOp(StackDealloc, StackLevel::Frame, cfg.scratchOffsetInput);
  EXPECT_TRUE(LowerStackAllocs(cfg));
  ASSERT_TRUE(base->def->Is(SMovB32));
  EXPECT_TRUE(base->def->IsSrcImmediate(0));
  EXPECT_EQ(base->def->GetSrc(0)->value, 0u);

  function->interface->frame->size = 8;
  builder.AddScratchSegment(10, 1);
  SCMachineOperand* const stackBase = StackOp(StackDealloc, StackLevel::Frame, cfg.scratchOffsetInput);
  EXPECT_TRUE(LowerStackAllocs(cfg));
  ASSERT_TRUE(stackBase->def->Is(SSubU32));
  EXPECT_EQ(stackBase->def->GetSrc(1)->value, kWaveSize * 48);
}

// Each function's spill slots are values of its own: a slot gets one init_opnd at the head of its function's entry, a
// store defines it again, and a reload reads the store before it, or the init_opnd where there is none; two functions
// that use one slot number do not share its value.
TEST_F(Calls, EachFunctionsSpillSlotsAreValuesOfItsOwn) {
  Input(MachineReg::Vgpr(0))->SetKept();
  SCLatePass pass(cfg);
  PrepareAllocation(pass);
  pass.spillArea = SCSpillArea{.tokenReg = kSpillTokenReg};
  SCMachineInst* const store = SpillStore(after, 0, MachineReg::Vgpr(0));
  SCMachineInst* const reload = SpillReload(after, 0);
  SCMachineInst* const unstored = SpillReload(after, 1);
  SCMachineInst* const calleeReload = SpillReload(calleeEntry, 0);
  BuildStackSlotValues(pass);

  const auto tokenOf = [](const SCMachineInst* inst) { return inst->GetSrcDef(inst->GetNumSrcSlots() - 1); };
  const auto initsIn = [](const SCMachineBlock* block) {
    std::vector<const SCMachineInst*> inits;
    for (const SCMachineInst* inst : block->Insts()) {
      if (inst->Is(InitOpnd) && inst->GetDstKind() == OperandKind::ScratchToken) inits.push_back(inst);
    }
    return inits;
  };
  EXPECT_EQ(tokenOf(reload), store) << PrintMachineIr(cfg);
  const std::vector<const SCMachineInst*> mainInits = initsIn(entry);
  ASSERT_EQ(mainInits.size(), 2u) << PrintMachineIr(cfg);  // Slots 0 and 1.
  EXPECT_EQ(tokenOf(store), mainInits[0]);
  EXPECT_EQ(tokenOf(unstored), mainInits[1]);
  const std::vector<const SCMachineInst*> calleeInits = initsIn(calleeEntry);
  ASSERT_EQ(calleeInits.size(), 1u) << PrintMachineIr(cfg);
  EXPECT_EQ(tokenOf(calleeReload), calleeInits[0]);
  EXPECT_EQ(store->GetDstKind(), OperandKind::ScratchToken);
}

// With LDS granted for spilling, the most reloaded slots of every function move there, each taking 4 bytes for every
// thread of the group: the main function addresses them from the spill base, a called one from an init_opnd of the
// base's VGPR at the very front of its entry, which every called function gets. Each function makes one LDS token and
// one M0 move, which its later accesses share; a slot that did not make the cut stays in scratch.
TEST_F(Calls, HotSlotsOfEveryFunctionMoveIntoTheLds) {
  constexpr u32 kThreads = 64;
  compiler.chip.tuning.ldsSpillDwords = 2 * kThreads;  // Room for two slots.
  cfg.groupThreadCount = kThreads;
  SCMachineInst* const base = b.EmitTo(MachineReg::Vgpr(7), VLshlB32, Input(MachineReg::Vgpr(0)), 2);
  cfg.ldsSpillBase = MachineBuilder::AtEnd(entry).EmitTo(kPlaceholderReg, TermOpnd, base);
  cfg.ldsSpillBase->SetKept();
  SCLatePass pass(cfg);
  PrepareAllocation(pass);
  SpillStore(after, 0, MachineReg::Vgpr(1));
  SCMachineInst* const mainReload = SpillReload(after, 0);
  const SCMachineOperand* const reloaded = mainReload->GetDst();
  SCMachineInst* const coldReload = SpillReload(after, 1);
  SpillStore(calleeEntry, 0, MachineReg::Vgpr(1));
  SCMachineInst* const calleeReload = SpillReload(calleeEntry, 0);
  const u32 mainNumber = function->interface->number, calleeNumber = callee->interface->number;
  pass.slotReloads[{mainNumber, 0}] = 5;
  pass.slotReloads[{mainNumber, 1}] = 1;
  pass.slotReloads[{calleeNumber, 0}] = 9;
  // A function none of whose slots moved learns the address all the same, and needs no M0 move.
  SCFunctionRegion* const third = NewFunction();
  MoveHotSlotsToLds(pass);

  const SCMachineInst* const thirdAddress = third->header->GetFirstInst();
  ASSERT_TRUE(thirdAddress && thirdAddress->Is(InitOpnd)) << PrintMachineIr(cfg);
  EXPECT_EQ(thirdAddress->GetDstKind(), OperandKind::Vgpr);
  EXPECT_EQ(thirdAddress->GetDstRegister(), 7);
  EXPECT_EQ(thirdAddress->Cast<SCMachineInstInitValue>().inputKind, ToUnderlying(LinkageInput::LdsSpillAddress));
  for (const SCMachineInst* inst : third->header->Insts()) EXPECT_FALSE(inst->Is(SMovB32)) << PrintMachineIr(cfg);

  EXPECT_FALSE(mainReload->IsLinked() || calleeReload->IsLinked());
  EXPECT_TRUE(coldReload->IsLinked() && coldReload->Is(BufferLoadDword)) << PrintMachineIr(cfg);
  std::vector<const SCMachineInst*> reads, writes;
  for (const SCMachineBlock* block : cfg.Blocks()) {
    for (const SCMachineInst* inst : block->Insts()) {
      if (inst->Is(DsReadB32)) reads.push_back(inst);
      if (inst->Is(DsWriteB32)) writes.push_back(inst);
    }
  }
  ASSERT_EQ(reads.size(), 2u) << PrintMachineIr(cfg);
  ASSERT_EQ(writes.size(), 2u) << PrintMachineIr(cfg);
  const auto inBlock = [](const std::vector<const SCMachineInst*>& list, const SCMachineBlock* block) {
    return *std::find_if(list.begin(), list.end(), [&](const SCMachineInst* inst) { return inst->Block() == block; });
  };
  const SCMachineInst* const mainRead = inBlock(reads, after);
  const SCMachineInst* const mainWrite = inBlock(writes, after);
  const SCMachineInst* const calleeRead = inBlock(reads, calleeEntry);
  const SCMachineInst* const calleeWrite = inBlock(writes, calleeEntry);
  // The hotter slot first, from the start of the LDS.
  EXPECT_EQ(calleeRead->Cast<SCMachineInstDs>().offset0, 0u);
  EXPECT_EQ(mainRead->Cast<SCMachineInstDs>().offset0, 4 * kThreads);
  EXPECT_EQ(calleeWrite->Cast<SCMachineInstDs>().offset0, 0u);
  EXPECT_EQ(builder.sharedMemoryBytes, 2 * 4 * kThreads);

  EXPECT_EQ(mainRead->GetSrc(0), cfg.ldsSpillBase->GetSrc(0));
  EXPECT_EQ(mainWrite->GetSrc(0), cfg.ldsSpillBase->GetSrc(0));
  const SCMachineInst* const address = calleeRead->GetSrcDef(0);
  ASSERT_TRUE(address && address->Is(InitOpnd)) << PrintMachineIr(cfg);
  EXPECT_EQ(calleeEntry->GetFirstInst(), address);
  EXPECT_EQ(address->GetDstKind(), OperandKind::Vgpr);
  EXPECT_EQ(address->GetDstRegister(), 7);
  EXPECT_EQ(calleeWrite->GetSrcDef(0), address);
  // One token and one M0 move per function, shared by its accesses.
  for (const auto& [read, write] : {std::pair{mainRead, mainWrite}, {calleeRead, calleeWrite}}) {
    EXPECT_EQ(read->GetSrcDef(2), write->GetSrcDef(2));
    EXPECT_TRUE(read->GetSrcDef(2)->Is(SMovB32));
    EXPECT_EQ(read->GetSrcDef(2)->GetDstKind(), OperandKind::VirtualM0);
    EXPECT_EQ(read->GetSrcDef(1)->GetDstKind(), OperandKind::LdsToken);
  }
  EXPECT_NE(mainRead->GetSrcDef(2), calleeRead->GetSrcDef(2));
  EXPECT_EQ(mainRead->GetDst(), reloaded);  // The reload's value, now from the LDS.
  // They are no spill code of their own: nothing later moves, compacts or rebuilds them as such.
  for (const SCMachineInst* access : {mainRead, mainWrite, calleeRead, calleeWrite}) {
    EXPECT_FALSE(LateInfo(access).spillRecord);
    EXPECT_TRUE(pass.ldsSlotAccesses.Find(access));
  }
}

// Once its SGPRs have registers, a called function saves those of its preserved ones that it overwrites, here through a
// handler that clobbers them, into lanes after its entry, and loads them again before its exit, in rising order; a
// preserved register that nothing writes is not saved, and with none written nothing is saved at all.
// Without the occupancy option a file's budget is all its registers but the reserved ones. With it, the budget is the
// least that a callee's saved registers and the preset ones need, 10 more when that leaves little room; a VGPR file
// that keeps the LDS spill base counts 3 registers aside in that sum, though it reserves 1.
TEST(RegisterBudget, IsTheFileLessItsReservedRegistersOrWhatOccupancyAsks) {
  struct Program : Calls {
    void TestBody() override {}
  };
  struct Case {
    bool occupancy;
    u32 reserved;
    u32 presetEnd;
    u32 budget;  // 0: the file's count less the reserved ones.
  };
  for (const Case& c : {Case{false, 0, 0, 0}, Case{false, 1, 0, 0}, Case{true, 0, 0, 30}, Case{true, 1, 0, 32},
                        Case{true, 0, 24, 40}, Case{true, 1, 40, 55}}) {
    Program f;
    f.compiler->Options().Set(Option::AllocateForOccupancy, c.occupancy);
    SCLatePass pass(f.cfg);
    SCLateFileState& vector = pass.files[RegFile::Vector];
    vector.reserved = c.reserved;
    vector.presetEnd = c.presetEnd;
    EXPECT_EQ(pass.GetRegisterBudget(RegFile::Vector), c.budget ? c.budget : vector.regCount - c.reserved)
        << c.occupancy << " " << c.reserved << " " << c.presetEnd;
  }
  // The limits that the scheduler's occupancy leaves bound the recolouring of copies, not the colouring.
  Program f;
  f.builder.vgprLimit = 16;
  f.builder.sgprLimit = 24;
  SCLatePass pass(f.cfg);
  for (const RegFile file : kRegFiles) EXPECT_EQ(pass.GetRegisterBudget(file), pass.files[file].regCount);
}

// The main function reserves the top of its budget: the last register of each file, and the one below it of the
// vector file. A called function takes the lowest registers that it saves anyway, and none when it saves none. A
// function keeps those it was first given.
TEST(RegisterBudget, TheReservedRegistersAreTheTopOfTheMainBudgetOrACalleesLowestPreserved) {
  struct Program : Calls {
    void TestBody() override {}
  };
  Program f;
  SCLatePass pass(f.cfg);
  SCLateFunctionInfo main(pass.arena, f.function), callee(pass.arena, f.callee);
  const auto reserved = [&](SCLateFunctionInfo& function, RegFile file, i16 which) {
    pass.function = &function;
    return pass.GetReservedRegister(file, which).reg;
  };
  const u32 vgprs = pass.GetRegisterBudget(RegFile::Vector), sgprs = pass.GetRegisterBudget(RegFile::Scalar);
  EXPECT_EQ(reserved(main, RegFile::Vector, RegLocation::kFirstReserved), i32(vgprs - 1));
  EXPECT_EQ(reserved(main, RegFile::Vector, RegLocation::kSecondReserved), i32(vgprs - 2));
  EXPECT_EQ(reserved(main, RegFile::Scalar, RegLocation::kFirstReserved), i32(sgprs - 1));
  EXPECT_FALSE(RegLocation{reserved(main, RegFile::Scalar, RegLocation::kSecondReserved)}.IsValid());

  for (const u32 reg : {9u, 5u, 12u}) f.callee->interface->preservedVector.Set(reg);
  f.callee->interface->preservedScalar.Set(30);
  EXPECT_EQ(reserved(callee, RegFile::Vector, RegLocation::kFirstReserved), 5);
  EXPECT_EQ(reserved(callee, RegFile::Vector, RegLocation::kSecondReserved), 9);
  EXPECT_EQ(reserved(callee, RegFile::Scalar, RegLocation::kFirstReserved), 30);
  // Once found, a function keeps them.
  f.callee->interface->preservedVector.ClearAll();
  EXPECT_EQ(reserved(callee, RegFile::Vector, RegLocation::kFirstReserved), 5);
  SCLateFunctionInfo fresh(pass.arena, f.callee);
  EXPECT_FALSE(RegLocation{reserved(fresh, RegFile::Vector, RegLocation::kFirstReserved)}.IsValid());
}

TEST(PreservedRegisters, ACalleeSavesOnlyThePreservedSgprsThatItOverwrites) {
  struct Program : Calls {
    void TestBody() override {}
  };
  for (const bool clobbers : {false, true}) {
    SCOPED_TRACE(clobbers);
    Program f;
    SCFunctionInterface& interface = f.GiveScratchAndAReturnAddress();
    constexpr u32 kFirst = 20, kSecond = 22, kUntouched = 24, kNotPreserved = 26;
    for (u32 reg : {kFirst, kSecond, kUntouched}) interface.preservedScalar.Set(reg);
    SCFunctionInterface* const handler = f.cfg.NewAnalysisRecord();
    if (clobbers) {
      for (u32 reg : {kSecond, kFirst, kNotPreserved}) handler->clobberScalar.Set(reg);
    }
    SCMachineInst* const trap = MachineBuilder::AtEnd(f.calleeEntry).EmitVoid(STrap, 1, 0);
    trap->SetSrcFunction(1, handler);
    trap->SetKept();
    ASSERT_EQ(f.compiler->Try([&] { AllocateRegisters(f.cfg); }), SCError::None) << f.compiler->LastFailure();

    std::vector<i32> saved, reloaded, defined;
    for (const SCMachineBlock* block : {f.calleeEntry, f.calleeExit}) {
      for (const SCMachineInst* inst : block->Insts()) {
        EXPECT_FALSE(inst->Is(CalleeSave, CalleeRestore)) << PrintMachineIr(f.cfg);
        if (inst->Is(InitOpnd) && inst->GetDstKind() == OperandKind::Sgpr && inst->GetDstRegister() >= i32(kFirst)) {
          defined.push_back(inst->GetDstRegister());
        }
        if (inst->Is(VWritelaneB32) && inst->GetSrcKind(0) == OperandKind::Sgpr) {
          saved.push_back(inst->GetSrcSlot(0).FirstReg());
        }
        if (inst->Is(VReadlaneB32) && inst->GetDstKind() == OperandKind::Sgpr)
          reloaded.push_back(inst->GetDstRegister());
      }
    }
    const std::vector<i32> expected = clobbers ? std::vector<i32>{kFirst, kSecond} : std::vector<i32>{};
    EXPECT_EQ(reloaded, expected) << PrintMachineIr(f.cfg);
    // What a save reads keeps its definition at the entry; an untouched register loses its own.
    std::ranges::sort(defined);
    EXPECT_EQ(defined, expected) << PrintMachineIr(f.cfg);
    // Each save is placed right after the entry's anchor, so the last one made comes first.
    EXPECT_EQ(saved, std::vector<i32>(expected.rbegin(), expected.rend())) << PrintMachineIr(f.cfg);
    EXPECT_EQ(f.cfg.savedCalleeRegs, clobbers);
  }
}

// The colouring gives a called function no register at or above its budget, which the occupancy option can set well
// below the file's end, but what it calls may overwrite one that its own caller counts on: that register is saved at
// the entry and loaded again at the exit all the same, in rising order with the others.
TEST(PreservedRegisters, APreservedVgprAboveTheBudgetThatACallOverwritesIsSaved) {
  struct Program : Calls {
    void TestBody() override {}
  };
  Program f;
  f.compiler->Options().Set(Option::AllocateForOccupancy, true);
  SCFunctionInterface& interface = f.GiveScratchAndAReturnAddress();
  constexpr u32 kBelow = 8, kAbove = 200;
  ASSERT_LT(kAbove, interface.preservedVector.size());
  for (u32 reg : {kBelow, kAbove}) interface.preservedVector.Set(reg);
  SCFunctionInterface* const handler = f.cfg.NewAnalysisRecord();
  for (u32 reg : {kBelow, kAbove}) handler->clobberVector.Set(reg);
  SCMachineInst* const trap = MachineBuilder::AtEnd(f.calleeEntry).EmitVoid(STrap, 1, 0);
  trap->SetSrcFunction(1, handler);
  trap->SetKept();
  SCLatePass pass(f.cfg);
  ASSERT_LT(pass.GetRegisterBudget(RegFile::Vector), kAbove);
  ASSERT_EQ(f.compiler->Try([&] { AllocateRegisters(f.cfg); }), SCError::None) << f.compiler->LastFailure();

  std::vector<i32> saved, reloaded;
  for (const SCMachineInst* inst : f.calleeEntry->Insts()) {
    if (inst->Is(BufferStoreDword)) saved.push_back(inst->GetSrcSlot(memory_src::kData).FirstReg());
  }
  for (const SCMachineInst* inst : f.calleeExit->Insts()) {
    if (inst->Is(BufferLoadDword)) reloaded.push_back(inst->GetDstRegister());
  }
  EXPECT_THAT(reloaded, ElementsAre(i32(kBelow), i32(kAbove))) << PrintMachineIr(f.cfg);
  EXPECT_THAT(saved, ElementsAre(i32(kAbove), i32(kBelow))) << PrintMachineIr(f.cfg);
  EXPECT_TRUE(f.cfg.savedCalleeRegs);
  // The reload of the register above the budget is held at the exit by a tie that the graph holds among its inputs.
  const SCMachineInst* tie = nullptr;
  for (const SCMachineInst* inst : f.calleeExit->Insts()) {
    if (inst->Is(TermOpnd) && inst->GetSrcDef(0)->Is(BufferLoadDword) &&
        inst->GetSrcSlot(0).FirstReg() == i32(kAbove)) {
      tie = inst;
    }
  }
  ASSERT_NE(tie, nullptr) << PrintMachineIr(f.cfg);
  EXPECT_TRUE(f.cfg.HoldsOperand(tie));
}

// A VGPR whose lanes the function writes keeps the lanes that the caller had switched off: a preserved one is saved
// whole, one that the caller does not count on keeps only those lanes. Either way the VGPRs are saved with every lane
// on and the function counts as having saved registers; without lane writes the all-lanes sequences go.
TEST(PreservedRegisters, AVgprWithWrittenLanesIsSavedWithEveryLaneOn) {
  struct Program : Calls {
    void TestBody() override {}
  };
  enum class Lanes { None, InPreserved, Outside };
  for (const Lanes lanes : {Lanes::None, Lanes::InPreserved, Lanes::Outside}) {
    SCOPED_TRACE(int(lanes));
    Program f;
    SCFunctionInterface& interface = f.GiveScratchAndAReturnAddress();
    // The lowest free VGPR takes the lanes.
    constexpr u32 kLaneHolder = 0, kUntouched = 21;
    interface.preservedVector.Set(kUntouched);
    if (lanes == Lanes::InPreserved) interface.preservedVector.Set(kLaneHolder);
    SCMachineInst* laneWrite = nullptr;
    if (lanes != Lanes::None) {
      MachineBuilder b = MachineBuilder::AtEnd(f.calleeEntry);
      laneWrite = b.EmitTo(MachineReg::NewVgpr(4), VWritelaneB32, b.Emit(SMovB32, 7u), 0u);
      laneWrite->SetKept();
    }
    ASSERT_EQ(f.compiler->Try([&] { AllocateRegisters(f.cfg); }), SCError::None) << f.compiler->LastFailure();
    if (laneWrite) {
      ASSERT_EQ(laneWrite->GetDstRegister(), kLaneHolder) << PrintMachineIr(f.cfg);
    }

    u32 allLanes = 0, flips = 0;
    for (const SCMachineBlock* block : {f.calleeEntry, f.calleeExit}) {
      for (const SCMachineInst* inst : block->Insts()) {
        EXPECT_FALSE(inst->Is(CalleeSave, CalleeRestore)) << PrintMachineIr(f.cfg);
        allLanes += inst->Is(SOrSaveexecB64);
        flips += inst->Is(SNotB64);
      }
    }
    EXPECT_EQ(allLanes, lanes == Lanes::None ? 0 : 2) << PrintMachineIr(f.cfg);
    EXPECT_EQ(flips, lanes == Lanes::Outside ? 4 : 0) << PrintMachineIr(f.cfg);
    EXPECT_EQ(f.cfg.savedLaneRegs, lanes != Lanes::None);
    EXPECT_EQ(f.cfg.savedCalleeRegs, lanes != Lanes::None);
  }
}

// The caller counts on the lanes that it had switched off, and on the lanes that it had on only where the interface
// preserves the register: a VGPR that holds a returned value and also took lanes gets back only the switched-off ones,
// so the value survives.
TEST(PreservedRegisters, AReturnedValueSurvivesInAVgprWhoseSwitchedOffLanesAreLoadedAgain) {
  struct Program : Calls {
    void TestBody() override {}
  };
  Program f;
  SCFunctionInterface& interface = f.GiveScratchAndAReturnAddress();
  constexpr u32 kResultReg = 0;
  MachineBuilder b = MachineBuilder::AtEnd(f.calleeEntry);
  SCMachineInst* const laneWrite = b.EmitTo(MachineReg::NewVgpr(4), VWritelaneB32, b.Emit(SMovB32, 7u), 0u);
  laneWrite->SetKept();
  f.AddResult(b.Emit(VMovB32, 5u), OperandKind::VirtualVgpr, 4);
  interface.returnValues[0]->kind = ArgLocationKind::Vector;
  interface.returnValues[0]->reg = kResultReg;
  ASSERT_EQ(f.compiler->Try([&] { AllocateRegisters(f.cfg); }), SCError::None) << f.compiler->LastFailure() << "\n"
                                                                               << PrintMachineIr(f.cfg);
  ASSERT_EQ(laneWrite->GetDstRegister(), kResultReg) << PrintMachineIr(f.cfg);

  const SCMachineInst* reload = nullptr;
  for (const SCMachineInst* inst : f.calleeExit->Insts()) {
    if (inst->Is(BufferLoadDword) && inst->GetDstRegister() == kResultReg) reload = inst;
  }
  ASSERT_NE(reload, nullptr) << PrintMachineIr(f.cfg);
  ASSERT_TRUE(reload->Prev() && reload->Next()) << PrintMachineIr(f.cfg);
  EXPECT_TRUE(reload->Prev()->Is(SNotB64) && reload->Next()->Is(SNotB64)) << PrintMachineIr(f.cfg);
  for (const SCMachineInst* inst = reload->Next(); inst; inst = inst->Next()) {
    EXPECT_FALSE(inst->Is(SOrSaveexecB64)) << "the load lies inside the all-lanes sequence\n" << PrintMachineIr(f.cfg);
  }
}

// The preserved VGPRs are saved once the registers are assigned, after the slots of the colouring's spills. When the
// last of their slots lies beyond an immediate offset, the frame adjustments of the all-lanes sequences move the bases
// of the saves and of the reloads to the first of them, and the offsets count from 0 again; otherwise both go. The
// adjustments' SGPRs were coloured with the sequences, so nothing writes them before the saves and reloads read them.
// A VGPR that the caller does not count on but whose lanes the function writes is saved the same way; past the reach
// of an immediate offset its switched-off lanes come back inside the exit's sequence.
TEST(PreservedRegisters, SlotsBeyondAnImmediateOffsetCountFromAnAdjustedBase) {
  struct Program : Calls {
    void TestBody() override {}
  };
  for (const auto& [before, isPreserved] : {std::pair{10u, true},
                                            {1023u, true},
                                            {1024u, true},
                                            {1100u, true},
                                            {10u, false},
                                            {1023u, false},
                                            {1024u, false},
                                            {1100u, false}}) {
    SCOPED_TRACE(before);
    SCOPED_TRACE(isPreserved);
    Program f;
    SCFunctionInterface& interface = f.GiveScratchAndAReturnAddress();
    f.builder.AddScratchSegment(before, 1);  // Dwords of scratch in front of the spill area.
    if (isPreserved) interface.preservedVector.Set(0);
    MachineBuilder b = MachineBuilder::AtEnd(f.calleeEntry);
    b.EmitTo(MachineReg::NewVgpr(4), VWritelaneB32, b.Emit(SMovB32, 7u), 0u)->SetKept();
    ASSERT_EQ(f.compiler->Try([&] { AllocateRegisters(f.cfg); }), SCError::None) << f.compiler->LastFailure();

    const auto find = [&](const SCMachineBlock* block, MachineOp op) -> const SCMachineInst* {
      for (const SCMachineInst* inst : block->Insts()) {
        if (inst->Is(op)) return inst;
      }
      return nullptr;
    };
    const SCMachineInst* const store = find(f.calleeEntry, BufferStoreDword);
    const SCMachineInst* const load = find(f.calleeExit, BufferLoadDword);
    ASSERT_TRUE(store && load) << PrintMachineIr(f.cfg);
    // One slot, the function's last.
    ASSERT_GT(interface.scratchEnd, 0u);
    const u32 slot = interface.scratchEnd - 1;
    for (const SCMachineInst* access : {store, load}) {
      EXPECT_FALSE(access->Cast<SCMachineInstBuffer>().offen) << PrintMachineIr(f.cfg);
    }

    const bool isAdjusted = 4 * (before + slot) >= 4096;
    const SCMachineInst* const entryAdjust = find(f.calleeEntry, SAddU32);
    const SCMachineInst* const exitAdjust = find(f.calleeExit, SAddU32);
    if (!isAdjusted) {
      EXPECT_EQ(entryAdjust, nullptr) << PrintMachineIr(f.cfg);
      EXPECT_EQ(exitAdjust, nullptr) << PrintMachineIr(f.cfg);
      EXPECT_EQ(store->Cast<SCMachineInstBuffer>().offset, 4 * (before + slot));
      EXPECT_EQ(load->Cast<SCMachineInstBuffer>().offset, 4 * (before + slot));
      continue;
    }
    ASSERT_TRUE(entryAdjust && exitAdjust) << PrintMachineIr(f.cfg);
    const u32 shift = (before + slot) * f.compiler->Isa().GetWaveSize() * 4;
    for (const auto& [access, adjust] : {std::pair{store, entryAdjust}, {load, exitAdjust}}) {
      EXPECT_EQ(access->Cast<SCMachineInstBuffer>().offset, 0);
      EXPECT_EQ(access->GetSrcDef(memory_src::kOffset), adjust) << PrintMachineIr(f.cfg);
      EXPECT_EQ(adjust->GetSrc(1)->value, shift);
      EXPECT_FALSE(adjust->IsSrcImmediate(0));
      // Between the adjustment and the access nothing writes its register.
      for (const SCMachineInst* inst = adjust->Next(); inst != access; inst = inst->Next()) {
        ASSERT_NE(inst, nullptr) << "the access does not follow its adjustment\n" << PrintMachineIr(f.cfg);
        for (const SCMachineOperand* dst : inst->Dsts()) {
          EXPECT_FALSE(dst->kind == adjust->GetDst()->kind && dst->reg == adjust->GetDst()->reg)
              << PrintMachineIr(f.cfg);
        }
      }
    }
    EXPECT_EQ(store->GetSrc(memory_src::kOffset), entryAdjust->GetDst());
    if (!isPreserved) {
      // Only the lanes that the caller had switched off.
      ASSERT_TRUE(load->Prev() && load->Prev()->Is(SNotB64)) << PrintMachineIr(f.cfg);
      EXPECT_EQ(load->Prev()->GetSrcDef(0), find(f.calleeExit, SOrSaveexecB64)) << PrintMachineIr(f.cfg);
    }
  }
}

// A called function reads its preserved registers below the budget at a callee_save after its entry pseudos (the
// scalar one inside the all-lanes sequence of the vector one, which adjusts the frame) and writes them at a
// callee_restore before its exit; an empty set still gets the pair, and the main function or one without a register
// interface gets none.
TEST(PreservedRegisters, AreReadAtTheEntryAndWrittenAtTheExit) {
  enum class Function { Called, Main, NoRegisterInterface };
  for (const Function which : {Function::Called, Function::Main, Function::NoRegisterInterface}) {
    SCOPED_TRACE(int(which));
    test::MachineIrFixture f;
    SCFunctionInterface& interface = *(f.function->interface = f.cfg.NewAnalysisRecord());
    f.compiler.chip.sgprLimit = f.isa.GetExtraSgprs() + 30;  // Below what the interface can name.
    f.cfg.hasCalls = true;
    f.function->isMain = which == Function::Main;
    if (which == Function::NoRegisterInterface) interface.kind = SCFunctionInterface::kNoRegisterInterface;
    f.b.EmitVoid(InitArgs)->SetKept();
    SCLatePass pass(f.cfg);
    PrepareAllocation(pass);
    pass.function = pass.functions[0];
    const u32 budget = pass.GetRegisterBudget(RegFile::Scalar);
    ASSERT_GT(interface.preservedScalar.size(), budget);
    for (u32 reg : {budget - 2, budget - 1, budget}) interface.preservedScalar.Set(reg);
    InsertPreservedSaves(pass);

    const SCPreservedAnchors& scalar = pass.preserved[RegFile::Scalar];
    const SCPreservedAnchors& vector = pass.preserved[RegFile::Vector];
    if (which != Function::Called) {
      EXPECT_EQ(scalar.save, nullptr);
      EXPECT_EQ(vector.save, nullptr);
      for (const SCMachineInst* inst : f.entry->Insts()) EXPECT_FALSE(inst->Is(CalleeSave, SOrSaveexecB64));
      continue;
    }
    EXPECT_THAT(scalar.registers, ElementsAre(budget - 2, budget - 1));
    EXPECT_EQ(scalar.save->GetNumSrcSlots(), 2);
    EXPECT_EQ(scalar.restore->GetNumDsts(), 2);
    EXPECT_EQ(vector.save->GetNumSrcSlots(), 0);
    EXPECT_EQ(vector.restore->GetNumDsts(), 0);
    std::vector<MachineOp> entry;
    for (const SCMachineInst* inst : f.entry->Insts()) entry.push_back(inst->Opcode());
    EXPECT_THAT(entry, ElementsAre(InitOpnd, InitOpnd, InitArgs, SOrSaveexecB64, SAddU32, CalleeSave, SMovB64,
                                   CalleeSave, TermOpnd));
    EXPECT_EQ(vector.save->Next()->Next(), scalar.save);
    std::vector<MachineOp> exit;
    for (const SCMachineInst* inst : f.exit->Insts()) exit.push_back(inst->Opcode());
    EXPECT_THAT(exit, ElementsAre(CalleeRestore, SOrSaveexecB64, SAddU32, CalleeRestore, SMovB64, TermOpnd, TermOpnd,
                                  TermOpnd));
    // The vector sequences have their frame adjustments, which the saves fit or delete, and their ties.
    for (u32 side = 0; side < 2; ++side) {
      ASSERT_NE(vector.frameAdjusts[side], nullptr);
      EXPECT_TRUE(vector.frameAdjusts[side]->Is(SAddU32));
      EXPECT_EQ(vector.adjustHolds[side]->GetSrcDef(0), vector.frameAdjusts[side]);
    }
    for (u32 i = 0; i < 2; ++i) EXPECT_EQ(scalar.terms[i]->GetSrc(0), scalar.restore->GetDst(i));
  }
}

// Spill code of the colouring may read what the callee_restore writes, a preserved register that the function leaves
// alone. The pair goes all the same: that reader takes the value that the entry received, which is still in the
// register, and a register that is reloaded is written by its reload alone.
TEST(PreservedRegisters, WhatReadsAnUntouchedRestoredRegisterReadsItFromTheEntry) {
  test::MachineIrFixture f;
  f.function->interface = f.cfg.NewAnalysisRecord();
  f.cfg.hasCalls = true;
  f.function->isMain = false;
  f.b.EmitVoid(InitArgs)->SetKept();
  SCMachineInst* const writer = f.b.Emit(SMovB32, 7u);
  writer->SetKept();
  SCLatePass pass(f.cfg);
  PrepareAllocation(pass);
  pass.function = pass.functions[0];
  const u32 budget = pass.GetRegisterBudget(RegFile::Scalar);
  const u32 overwritten = budget - 2, untouched = budget - 1;
  for (u32 reg : {overwritten, untouched}) pass.function->Interface().preservedScalar.Set(reg);
  InsertPreservedSaves(pass);
  SCPreservedAnchors& scalar = pass.preserved[RegFile::Scalar];
  SCMachineInst* const restore = scalar.restore;
  ASSERT_EQ(restore->GetNumDsts(), 2);
  // As the colouring's spill code does: a copy of the restored register right after the restore.
  SCMachineInst* const reader = MachineBuilder::After(restore).Emit(SMovB32, restore->GetDst(1));
  reader->SetKept();
  SCLateInstInfo::Create(reader);

  // The registers as a colouring gives them: the ties in their own, the writer in the overwritten one.
  pass.file = RegFile::Scalar;
  RenumberFile(pass);
  SCLateFileState& state = pass.State();
  state.assignment.resize(pass.Numbering().nextReg);
  u32 next = 0;
  for (const SCMachineBlock* block : f.cfg.Blocks()) {
    for (const SCMachineInst* inst : block->Insts()) {
      for (u32 i = 0; i < inst->GetNumDsts(); ++i) {
        const SCMachineOperand* const dst = inst->GetDst(i);
        if (!dst || dst->kind != VirtualKind(RegFile::Scalar)) continue;
        const SCLateDstInfo& info = LateInfo(inst).dsts[i];
        const bool isFixed = info.constraint == DstConstraint::Fixed;
        const u32 reg = inst == writer ? overwritten : isFixed ? u32(info.fixedReg) : next;
        if (inst != writer && !isFixed) next += dst->Dwords();
        for (u32 k = 0; k < dst->Dwords(); ++k) state.assignment[u32(dst->reg) + k] = RegLocation::Of(reg + k);
      }
    }
  }
  ASSERT_LT(next, overwritten);
  const SCMachineInst* const untouchedInit = scalar.save->GetSrcDef(1);
  ASSERT_TRUE(SpillPreservedRegisters(pass));

  for (const SCMachineBlock* block : f.cfg.Blocks()) {
    for (const SCMachineInst* inst : block->Insts()) {
      for (const SCMachineOperand* dst : inst->Dsts()) ASSERT_NE(dst, nullptr) << PrintMachineIr(f.cfg);
      // The vector file's pair stays for its own stage.
      EXPECT_FALSE(inst->Is(CalleeSave, CalleeRestore) && (inst->GetNumSrcSlots() || inst->GetNumDsts()))
          << PrintMachineIr(f.cfg);
    }
  }
  ASSERT_TRUE(untouchedInit->IsLinked()) << PrintMachineIr(f.cfg);
  EXPECT_EQ(reader->GetSrcDef(0), untouchedInit) << PrintMachineIr(f.cfg);
  EXPECT_EQ(state.assignment[u32(reader->GetSrc(0)->reg)].reg, i32(untouched));
  // The reload writes the overwritten register, and the tie at the exit reads it.
  const SCMachineInst* reload = nullptr;
  for (const SCMachineInst* inst : f.exit->Insts()) {
    if (inst->Is(VReadlaneB32)) reload = inst;
    // The ties of the vector file's frame adjustments stay for its own stage.
    const bool holdsAdjustment = inst->GetSrcDef(0) && inst->GetSrcDef(0)->Is(SAddU32);
    if (inst->Is(TermOpnd) && IsInFile(inst->GetSrc(0), RegFile::Scalar) && !holdsAdjustment) {
      EXPECT_EQ(inst->GetSrcDef(0), reload) << PrintMachineIr(f.cfg);
    }
  }
  ASSERT_NE(reload, nullptr) << PrintMachineIr(f.cfg);
  EXPECT_EQ(state.assignment[u32(reload->GetDst()->reg)].reg, i32(overwritten));
}

}  // namespace
}  // namespace qor::sc
