// The spill emitters that use the function's spill area in scratch memory. A vector slot is a dword in every lane; a
// scalar slot is a single dword, and the scalar slots come first.
#include "common/bits.h"
#include "compiler/backend/regalloc/memory_clauses.h"
#include "compiler/backend/regalloc/spill/emitter.h"
#include "compiler/backend/regalloc/steps.h"
#include "compiler/machine/cfg/function_interface.h"
#include "compiler/machine/ir/source_positions.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/machine/result/result_builder.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u32 kStackAlignment = 16;

// A frame that is aligned more strictly than the stack may start later than its allocation.
u32 FrameDwords(const SCStackObject* frame) {
  if (!frame || frame->size == 0) return 0;
  const u32 padding = frame->align > kStackAlignment ? frame->align - kStackAlignment - 1 : 0;
  return DivRoundUp(u32(frame->size) + padding, 4u);
}

// The token is a new one, apart from those of the arrays and of the stack arguments, which the preparation counted.
SCSpillArea MakeSpillArea(SCLatePass& pass) {
  const u32 token = pass.compiler.counters.machineRegister[ToUnderlying(OperandKind::ScratchToken)]++;
  if (pass.hasStackOps) return {.tokenReg = token};
  SCShaderResultBuilder& builder = pass.compiler.Builder();
  const u32 segment = builder.AddScratchSegment(0, 1);
  return {token, builder.scratchSegments[segment].offset};
}

// With a stack, each function spills into its own frame, after its locals.
u32 SpillAreaStart(const SCLatePass& pass) {
  return pass.hasStackOps ? FrameDwords(pass.function->Interface().frame) : pass.spillArea->firstDword;
}

u32 VectorSlotOffset(const SCLatePass& pass, u32 slot) { return 4 * (SpillAreaStart(pass) + slot); }

class SCScratchSpillEmitter : public SCSpillEmitter {
 protected:
  SCScratchSpillEmitter(SCLatePass& pass, u32 firstSlot) : SCSpillEmitter(pass), nextSlot_(firstSlot) {}

  // The first access sets up what all need, so a function that only rematerialises uses no scratch memory.
  u32 SlotOf(Record& record) {
    FindScratchOperandsOnce();
    if (record.slot == SCSpillRecord::kNoSlot) record.slot = nextSlot_++;
    return record.slot;
  }

  void FindScratchOperandsOnce() {
    if (!resource_) FindScratchOperands();
  }

  MachineReg TokenReg() const { return MachineReg::Of(OperandKind::ScratchToken, i32(pass_.spillArea->tokenReg)); }
  const SCMachineInst* TokenFor(const Record& record) const {
    return record.save ? record.save : pass_.function->scratchTokenDef;
  }

  u32 nextSlot_;
  SCMachineOperand* resource_ = nullptr;
  SCMachineOperand* base_ = nullptr;

 private:
  void FindScratchOperands() {
    if (!pass_.scratchSetup) pass_.compiler.Fail(SCError::OutOfRegisters, "there is no scratch memory to spill to");
    resource_ = pass_.scratchSetup->GetDst(0);
    base_ = FindScratchBase(pass_);
    if (!pass_.spillArea) pass_.spillArea = MakeSpillArea(pass_);

    SCMachineInst*& tokenDef = pass_.function->scratchTokenDef;
    if (tokenDef) return;
    tokenDef = MachineBuilder::Before(pass_.function->EntryBlock()->GetFirstInst()).EmitTo(TokenReg(), InitOpnd);
    SCLateInstInfo::Create(tokenDef);
  }
};

class SCVectorMemSpillEmitter final : public SCScratchSpillEmitter {
 public:
  explicit SCVectorMemSpillEmitter(SCLatePass& pass)
      : SCScratchSpillEmitter(pass, pass.function->Interface().scratchEnd) {}

  void Finish() override { pass_.function->Interface().scratchEnd = nextSlot_; }

  // The slots keep their numbers in the function's spill area, and the offsets count from the first new one.
  void FitFrame(SCMachineInst* entryAdjust, SCMachineInst* exitAdjust, u32 dwords) override {
    if (dwords == 0) return SCSpillEmitter::FitFrame(entryAdjust, exitAdjust, dwords);
    FindScratchOperandsOnce();
    const u32 firstNew = SpillAreaStart(pass_) + nextSlot_;
    if (SCMachineInstBuffer::IsLegalOffset(i32(4 * (firstNew + dwords) - 4))) {
      return SCSpillEmitter::FitFrame(entryAdjust, exitAdjust, dwords);
    }
    // An adjustment made before there was a base to add to counts from the one that the spill code uses.
    const u32 shift = firstNew * pass_.compiler.Isa().GetWaveSize() * 4;
    for (SCMachineInst* adjust : {entryAdjust, exitAdjust}) {
      if (adjust->IsSrcImmediate(0)) adjust->SetSrc(0, base_);
      adjust->SetSrcImm32(1, shift);
    }
    saveBase_ = entryAdjust->GetDst();
    reloadBase_ = exitAdjust->GetDst();
    slotBias_ = nextSlot_;
  }

 private:
  SCMachineInst* SaveOne(MachineBuilder& at, Record& record, MachineSrc value) override {
    const u32 slot = SlotOf(record);
    const MachineSrc address = EmitAddress(at, slot);
    SCMachineInst* const store = at.EmitTo(TokenReg(), BufferStoreDword, address, saveBase_ ? saveBase_ : base_, value,
                                           resource_, pass_.function->scratchTokenDef);
    store->SetKept();
    SCLateInstInfo::Create(store);
    MarkMemorySources(store);
    return SetForm(store, slot);
  }

  SCMachineInst* ReloadOne(MachineBuilder& at, Record& record, RegLocation location) override {
    const u32 slot = SlotOf(record);
    const MachineSrc address = EmitAddress(at, slot);
    SCMachineInst* const load = at.EmitTo(pass_.NewRegister(RegFile::Vector, 4), BufferLoadDword, address,
                                          reloadBase_ ? reloadBase_ : base_, resource_, TokenFor(record));
    MarkMemorySources(PlaceResult(load, location));
    return SetForm(load, slot);
  }

  // Of a slot handed out before the frame was fitted there is no access after it.
  u32 OffsetOf(u32 slot) const { return saveBase_ ? 4 * (slot - slotBias_) : VectorSlotOffset(pass_, slot); }

  MachineSrc EmitAddress(MachineBuilder& at, u32 slot) {
    const u32 offset = OffsetOf(slot);
    if (SCMachineInstBuffer::IsLegalOffset(i32(offset))) return 0;
    SCMachineInst* const move = at.EmitTo(pass_.NewRegister(RegFile::Vector, 4), VMovB32, offset);
    LateInfo(PlaceResult(move, {RegLocation::kFirstReserved})).flags.Set(LateInstFlag::SpillAddress);
    return move;
  }

  SCMachineInst* SetForm(SCMachineInst* inst, u32 slot) const {
    SCMachineInstBuffer& access = inst->Cast<SCMachineInstBuffer>();
    access.scratchAccess = true;
    access.idxen = false;
    access.offen = !inst->IsSrcImmediate(memory_src::kAddress);
    access.offset = access.offen ? 0 : OffsetOf(slot);
    return inst;
  }

  // Once the frame is fitted: the results of the two additions, and the first slot that counts from them.
  SCMachineOperand* saveBase_ = nullptr;
  SCMachineOperand* reloadBase_ = nullptr;
  u32 slotBias_ = 0;
};

class SCScalarMemSpillEmitter final : public SCScratchSpillEmitter {
 public:
  explicit SCScalarMemSpillEmitter(SCLatePass& pass)
      : SCScratchSpillEmitter(pass, pass.function->Interface().scalarSpillStores),
        waveSize_(pass.compiler.Isa().GetWaveSize()) {}

  void Finish() override {
    SCFunctionInterface& interface = pass_.function->Interface();
    interface.scalarSpillStores = nextSlot_;
    interface.scratchBegin = interface.scratchEnd = DivRoundUp(nextSlot_, waveSize_);
    for (const SCMachineBlock* block : pass_.function->blocks) CheckSccSurvives(block);
  }

 private:
  // A scalar store takes its offset from M0. Like every reader of M0 it ends in a source that M0 is loaded from.
  SCMachineInst* SaveOne(MachineBuilder& at, Record& record, MachineSrc value) override {
    const u32 offset = OffsetOf(record);
    const SCMachineInst* const address = EmitAddress(at, MachineReg::NewM0(), offset, {});
    SCMachineInst* const store = at.EmitTo(TokenReg(), SBufferStoreDwordx, resource_, address, 0, value,
                                           pass_.function->scratchTokenDef, offset);
    store->SetKept();
    SCLateInstInfo::Create(store);
    return store;
  }

  SCMachineInst* ReloadOne(MachineBuilder& at, Record& record, RegLocation location) override {
    const u32 offset = OffsetOf(record);
    const SCMachineInst* const address =
        EmitAddress(at, pass_.NewRegister(RegFile::Scalar, 4), offset, AddressLocation(location));
    const MachineReg dst = pass_.NewRegister(RegFile::Scalar, 4);
    SCMachineInst* const load = at.EmitTo(dst, SBufferLoadDwordx, resource_, address, 0, TokenFor(record));
    MarkMemorySources(PlaceResult(load, location));
    return load;
  }

  // A retried load reads its address again, so it may not write the address's register.
  RegLocation AddressLocation(RegLocation reload) const {
    if (!pass_.compiler.IsOptionEnabled(Option::Xnack)) return reload;
    return {RegLocation::kFirstReserved};
  }

  u32 OffsetOf(Record& record) {
    const u32 slot = SlotOf(record);
    return 4 * (waveSize_ * SpillAreaStart(pass_) + slot);
  }

  SCMachineInst* EmitAddress(MachineBuilder& at, MachineReg dst, u32 offset, RegLocation location) {
    SCMachineInst* const address =
        offset == 0 ? at.EmitTo(dst, SMovB32, base_) : at.EmitTo(dst, SAddU32, base_, offset);
    LateInfo(PlaceResult(address, location)).flags.Set(LateInstFlag::SpillAddress);
    return address;
  }

  // The additions write SCC, and there is no register to keep it in.
  void CheckSccSurvives(const SCMachineBlock* block) const {
    bool isLost = false;
    for (const SCMachineInst* inst : block->Insts()) {
      for (u32 i = 0; isLost && i < inst->GetNumSrcSlots(); ++i) {
        if (inst->GetSrcKind(i) != OperandKind::Scc) continue;
        pass_.compiler.Fail(SCError::OutOfRegisters, "a spill to scalar memory would overwrite SCC");
      }
      if (inst->Is(SAddU32) && LateInfo(inst).Has(LateInstFlag::SpillAddress)) isLost = true;
      if (inst->GetDstKind(0) == OperandKind::Scc || inst->GetDstKind(1) == OperandKind::Scc) isLost = false;
    }
  }

  u32 waveSize_;
};

}  // namespace

SCSpillEmitter& CreateScratchSpillEmitter(SCLatePass& pass) {
  if (pass.file == RegFile::Vector) return *pass.arena.New<SCVectorMemSpillEmitter>(pass);
  return *pass.arena.New<SCScalarMemSpillEmitter>(pass);
}

u32 SpillAreaFirstDword(const SCLatePass& pass) {
  if (pass.hasStackOps || pass.spillArea) return SpillAreaStart(pass);
  return pass.compiler.Builder().ScratchEnd();
}

// With a stack, the spill area is in the function's frame.
SCMachineOperand* FindScratchBase(const SCLatePass& pass) {
  if (pass.cfg.hasCalls && pass.compiler.IsOptionEnabled(Option::CallStack)) {
    for (const SCMachineInst* inst : pass.function->EntryBlock()->Insts()) {
      if (LateInfo(inst).Has(LateInstFlag::StackBase)) return inst->GetDst();
    }
  }
  return pass.scratchSetup ? pass.scratchSetup->GetDst(1) : nullptr;
}

SCMachineInst* GetOffsetSetup(const SCMachineInst* access) { return access->GetSrcDef(memory_src::kAddress); }

// Under retried accesses the clause's end reads the offset register too; it reads the removed set-up no longer.
void RemoveOffsetSetup(const SCLatePass& pass, SCMachineInst* access) {
  SCMachineInst* const setup = GetOffsetSetup(access);
  if (!setup) return;
  if (pass.compiler.IsOptionEnabled(Option::Xnack)) DropClauseReadOfOffset(access, setup);
  setup->Unlink();
}

void MoveToSlot(const SCLatePass& pass, SCMachineInst* access, u32 slot) {
  LateInfo(access).spillRecord->slot = slot;
  const u32 offset = VectorSlotOffset(pass, slot);
  SCMachineInst* const setup = GetOffsetSetup(access);
  if (!SCMachineInstBuffer::IsLegalOffset(i32(offset))) return setup->SetSrcImm32(0, offset);

  RemoveOffsetSetup(pass, access);
  access->SetSrcImm32(memory_src::kAddress, 0);
  access->Cast<SCMachineInstBuffer>().offen = false;
  access->Cast<SCMachineInstBuffer>().offset = offset;
}

void RemoveScratchSpillAccess(const SCLatePass& pass, SCMachineInst* access) {
  RemoveOffsetSetup(pass, access);
  access->Unlink();
}

}  // namespace qor::sc
