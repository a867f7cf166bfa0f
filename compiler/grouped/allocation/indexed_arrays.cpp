#include "compiler/grouped/allocation/indexed_arrays.h"

#include <algorithm>
#include <optional>

#include "common/one_of.h"
#include "compiler/core/compiler.h"
#include "compiler/grouped/allocation/groups.h"
#include "compiler/grouped/allocation/register_maps.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// The registers below the thread's temporaries that no array takes.
constexpr u32 kRegistersLeftFree = 4;

bool IsOfArray(RegType type, i32 number, u32 array) { return type == RegType::Array && number == i32(array); }

bool IsArrayWrite(const SCInst& inst, u32 array) {
  return inst.Has(OpTrait::MemoryStore) && IsOfArray(inst.DstType(), inst.Dst().regNum, array);
}

// A constant load names no array, whatever its first source.
bool IsArrayRead(const SCInst& inst, u32 array) {
  if (!inst.Has(OpTrait::MemoryLoad) || inst.Is(IrOp::LoadConstant)) return false;
  const SCInst* const state = inst.GetSrcDef(1);
  return state ? IsOfArray(state->DstType(), state->Dst().regNum, array)
               : IsOfArray(inst.Operand(1).regType, inst.Operand(1).regNum, array);
}

// The definitions of an array's state that hold no value of their own once it lives in registers.
bool IsArrayState(const SCInst& inst, u32 array) {
  return inst.Is(IrOp::Phi, IrOp::Mov, IrOp::SymbolDef) && IsOfArray(inst.DstType(), inst.Dst().regNum, array);
}

std::optional<u32> ConstantIndex(const SCInst& access) {
  const std::optional<LiteralComponent> index = access.GetSrcLiteral(2, ChannelSet::Of(kX));
  if (!index) return std::nullopt;
  return index->value;
}

bool StandsAlone(const SCInst& inst) {
  return !inst.Has(InstFlag::JoinNext) && (inst.Prev()->IsMarker() || !inst.Prev()->Has(InstFlag::JoinNext));
}

// Registers can hold the array when each access reads or writes one whole element, at a constant index within the
// array or at a computed one, in a group of its own, and nothing else names the array.
bool CanHoldInRegisters(const SCShaderUnit& unit, u32 array, u32 size) {
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->IsLive()) continue;
      const bool write = IsArrayWrite(*inst, array), read = IsArrayRead(*inst, array);
      if (!write && !read) {
        if (IsArrayState(*inst, array)) continue;
        for (const u32 k : inst->Srcs()) {
          if (IsOfArray(inst->GetSrcType(k), inst->Operand(k).regNum, array)) return false;
        }
        if (IsOfArray(inst->DstType(), inst->Dst().regNum, array)) return false;
        continue;
      }
      const MemoryPayload& memory = inst->Memory();
      if (memory.dwordUnits || memory.groupRegisters != 0 || memory.burst != 0 || memory.offset != 0 ||
          !StandsAlone(*inst))
        return false;
      // A read takes the element's channels through its result swizzle, which a move's source swizzle can be.
      if (read) {
        const Swizzle loaded = inst->GetResultSwizzle();
        for (const u32 channel : inst->WrittenChannels()) {
          if (loaded[channel] >= kNumChannels) return false;
        }
      }
      if (const std::optional<u32> index = ConstantIndex(*inst); index && *index >= size) return false;
    }
  }
  return true;
}

// The first register past every register in use: the inputs and the values that the scheduler bound.
u32 FirstFreeRegister(const SCShaderUnit& unit) {
  i32 highest = FindHighestUsedIndex(unit);
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (inst->IsLive() && inst->IsFlaggedTypeDst() && inst->Has(InstFlag::TargetDstReg)) {
        highest = std::max(highest, inst->Dst().regNum);
      }
    }
  }
  return u32(std::max(highest + 1, i32(CountUsedRegisters(unit))));
}

class SCArrayPlacement {
 public:
  SCArrayPlacement(SCShaderUnit& unit, u32 base) : unit_(unit), target_(unit.Compiler().ClassicTarget()), base_(base) {}

  // The accesses are found before any is rewritten: a read names the state that the write before it left.
  void Place(u32 array) {
    SCArenaVector<SCInst*> writes(unit_.Compiler().PassArena()), reads(unit_.Compiler().PassArena());
    SCArenaVector<SCInst*> states(unit_.Compiler().PassArena());
    for (SCBlock* const block : unit_.Blocks()) {
      for (SCInst* const inst : block->Insts()) {
        if (!inst->IsLive()) continue;
        if (IsArrayWrite(*inst, array)) writes.push_back(inst);
        if (IsArrayRead(*inst, array)) reads.push_back(inst);
        if (IsArrayState(*inst, array)) states.push_back(inst);
      }
    }
    for (SCInst* const read : reads) RewriteRead(*read);
    for (SCInst* const write : writes) RewriteWrite(*write);
    for (SCInst* const state : states) state->Remove();
  }

 private:
  // The load of the computed index into the index register, and the declaration through which accesses reach the
  // array's registers with it; the two make a group of their own before `before`.
  SCInst* LoadIndex(SCInst& before, SCInst* index, Swizzle swizzle) {
    SCInst* const load = SCCreateInst(unit_, target_.GetOutputOpcode());
    load->SetOperandReg(0, RegType::A, 0);
    load->mask = ChannelMask::Of(kX);
    load->SetSrcDef(1, index);
    load->SetSwizzle(1, Swizzle::Replicate(swizzle[kX]));
    load->numSrcs = 1;
    load->Flag().value = false;
    load->position = before.position;
    // The load opens a clause of its own, which the access reads through.
    load->Set(InstFlag::JoinNext | InstFlag::GroupStart);
    if (TargetInfoOf(load->Opcode()).Has(TargetOpFlag::ScalarLayout)) load->Set(InstFlag::TransPlaced);
    before.Clear(InstFlag::GroupStart);
    SCInst* const declaration = SCCreateInst(unit_, IrOp::SecondaryResult);
    declaration->SetOperandReg(0, RegType::InputIndexed, 0);
    declaration->SetSrcDef(1, load);
    declaration->SetSwizzle(1, kXXXX);
    declaration->numSrcs = 1;
    declaration->SecondaryResult().isIntegerIndex = true;
    declaration->indexBase = base_;
    declaration->position = before.position;
    before.Block()->InsertBefore(&before, load);
    before.Block()->InsertBefore(&before, declaration);
    return declaration;
  }

  void RewriteWrite(SCInst& write) {
    SCInst* const value = write.GetSrcDef(1);
    const Swizzle swizzle = write.GetSwizzle(1);
    if (const std::optional<u32> index = ConstantIndex(write)) {
      const u32 reg = base_ + *index;
      write.SetOpcodeTrimSrcs(IrOp::Mov);
      write.SetSrcDef(1, value);
      write.SetSwizzle(1, swizzle);
      write.SetOperandReg(0, RegType::Temp, i32(reg));
      write.Set(InstFlag::TargetDstReg | InstFlag::DstIsSymbol | InstFlag::RelativeRegsAttached);
      return;
    }
    SCInst* const declaration = LoadIndex(write, write.GetSrcDef(2), write.GetSwizzle(2));
    for (const u32 channel : write.WrittenChannels()) {
      SCInst* const move = SCCreateInst(unit_, IrOp::Mov);
      move->SetOperandReg(0, RegType::OutputIndexed, 0);
      move->mask = ChannelMask::Of(channel);
      Swizzle read = Swizzle::Unused();
      read.Set(channel, swizzle[channel]);
      move->SetSrcDef(1, value);
      move->SetSwizzle(1, read);
      move->SetSrcDef(2, declaration);
      move->SetSwizzle(2, kXXXX);
      move->numSrcs = 2;
      move->indexBase = base_;
      move->position = write.position;
      write.Block()->InsertBefore(&write, move);
    }
    write.Remove();
  }

  void RewriteRead(SCInst& read) {
    const Swizzle loaded = read.GetResultSwizzle();
    SCInst* source = nullptr;
    if (const std::optional<u32> index = ConstantIndex(read)) {
      const u32 reg = base_ + *index;
      // The register's value, as far as allocation is concerned, begins here.
      source = SCCreateInst(unit_, IrOp::SystemInput);
      source->SetOperandReg(0, RegType::Temp, i32(reg));
      source->Set(InstFlag::TargetDstReg | InstFlag::DstIsSymbol);
      source->position = read.position;
      read.Block()->InsertBefore(&read, source);
      read.Set(InstFlag::RelativeRegsAttached);
    } else {
      source = LoadIndex(read, read.GetSrcDef(2), read.GetSwizzle(2));
    }
    read.SetOpcodeTrimSrcs(IrOp::Mov);
    read.SetSrcDef(1, source);
    read.SetSwizzle(1, loaded);
    read.ClearSwizzlesOfUnwrittenChannels();
    read.Clear(InstFlag::GroupStart);
    // An instruction that breaks groups, right before the move, heads a group of its own.
    if (SCInst* const previous = read.Prev(); !previous->IsMarker() && previous->Has(OpTrait::MemAccess)) {
      previous->Set(InstFlag::GroupStart);
    }
  }

  SCShaderUnit& unit_;
  SCTargetClassic& target_;
  u32 base_;
};

// Per hardware register the definition that stands for its value at relative accesses, made once and placed at the
// head of each block that needs it; the registers that a group writes relatively are read by the groups after it.
class SCRegisterDefinitions {
 public:
  explicit SCRegisterDefinitions(SCShaderUnit& unit)
      : unit_(unit),
        count_(unit.Compiler().ClassicTarget().GetMaxTempRegisters()),
        defs_(unit.Compiler().PassArena(), count_, nullptr),
        inserted_(unit.Compiler().PassArena(), count_),
        written_(unit.Compiler().PassArena(), count_),
        pending_(unit.Compiler().PassArena(), count_) {}

  void Run() {
    SCArenaVector<SCInst*> group(unit_.Compiler().PassArena());
    for (SCBlock* const block : unit_.Blocks()) {
      for (SCInst* inst = FirstInst(*block); inst; inst = NextGroupStart(group)) {
        CollectGroup(inst, group);
        bool relevant = false;
        for (SCInst* const member : group) {
          if (member->IsLive()) relevant |= Visit(*member);
        }
        if (relevant) {
          pending_.CopyFrom(written_);
          written_.ClearAll();
        }
      }
    }
  }

 private:
  SCInst* DefinitionOf(u32 reg) {
    if (!defs_[reg]) {
      // It writes no channel: what the register holds where the block begins stays live into it.
      SCInst* const def = SCCreateInst(unit_, IrOp::SystemInput);
      def->SetOperandReg(0, RegType::Temp, i32(reg));
      def->mask = ChannelMask(ChannelSet());
      def->Set(InstFlag::TargetDstReg | InstFlag::DstIsSymbol);
      defs_[reg] = def;
    }
    return defs_[reg];
  }

  // The register's definition, read by `user`. The first user in block order places it at the head of its block, where
  // it stays: the blocks after read it from there.
  void Attach(SCInst& user, u32 reg, bool takePosition) {
    SCInst* const def = DefinitionOf(reg);
    if (!inserted_.Test(reg)) {
      if (reg < unit_.freeRegisters.size()) unit_.freeRegisters.Clear(reg);
      unit_.flags.Set(UnitFlag::InputRegistersAssigned);
      InsertAtHead(*user.Block(), *def, takePosition);
      inserted_.Set(reg);
    }
    user.InsertSrcBeforeExtra(def);
  }

  // A definition that a later group's read of relatively written registers needs takes the source position of the
  // instruction that it comes before, as an insertion does; one that a relative read needs takes none. Behind the
  // phis it also passes what is held in its place.
  static void InsertAtHead(SCBlock& block, SCInst& def, bool takePosition) {
    SCInst* const first = FirstInst(block);
    if (!first || !first->IsPhi()) {
      block.PrependInst(&def);
      return;
    }
    const auto passed = [](const SCInst* inst) {
      return !inst->IsLive() || inst->IsPhi() || inst->Info().layout.Has(OpLayout::Held);
    };
    SCInst* at = first;
    while (!at->IsMarker() && passed(at)) at = at->Next();
    const SourcePosition position = def.position;
    block.InsertBefore(at, &def);
    if (!takePosition) def.position = position;
  }

  static bool ReadsRelatively(const SCInst& def) { return def.DstType() == RegType::InputIndexed; }

  // The register that a relative access starts from, which lies below the thread's temporaries.
  u32 BaseOf(const SCInst& inst) const {
    if (inst.indexBase >= count_) {
      unit_.Compiler().Fail(SCError::Internal, "a relative access starts past the thread's temporaries");
    }
    return inst.indexBase;
  }

  // Whether the member makes its group one after which the relatively written registers count as read.
  bool Visit(SCInst& inst) {
    if (inst.DstType() == RegType::OutputIndexed && !inst.Has(InstFlag::WritesNothing)) {
      DefinitionOf(BaseOf(inst));
      written_.Set(BaseOf(inst));
    }
    bool attached = false, allAssigned = true;
    if (inst.Has(OpTrait::AluClass)) {
      for (u32 k = 1; k <= inst.GetNumSrcsBeforeExtra(); ++k) {
        const SCInst* const def = inst.GetSrcDef(k);
        if (def && ReadsRelatively(*def)) {
          Attach(inst, BaseOf(*def), false);
          attached = true;
          allAssigned = false;
        } else if (def && !def->Has(InstFlag::TargetDstReg)) {
          allAssigned = false;
        }
      }
    }
    if (inst.IsFlaggedTypeDst() && !allAssigned) {
      for (u32 reg = 0; reg < count_; ++reg) {
        if (!pending_.Test(reg)) continue;
        Attach(inst, reg, true);
        pending_.Clear(reg);
        attached = true;
      }
    }
    if (inst.IsPhi()) return false;
    if (inst.Has(OpTrait::MoveLike) && attached) {
      inst.Set(InstFlag::RelativeRegsAttached);
      return true;
    }
    const bool plainMove = inst.IsPlainMoveIdentitySwizzle() && !inst.Has(InstFlag::PinnedDst) &&
                           !IsOneOf(inst.DstType(), RegType::Shared, RegType::SharedIndexed) &&
                           !IsOneOf(inst.GetSrcType(1), RegType::Shared, RegType::SharedIndexed);
    return !plainMove && !inst.Has(InstFlag::WritesNothing);
  }

  SCShaderUnit& unit_;
  u32 count_;
  SCArenaVector<SCInst*> defs_;
  SCBitVector inserted_;
  SCBitVector written_;
  SCBitVector pending_;
};

}  // namespace

void InsertRegisterDefinitions(SCShaderUnit& unit) { SCRegisterDefinitions(unit).Run(); }

bool PlaceIndexedArrays(SCShaderUnit& unit) {
  SCCompiler& compiler = unit.Compiler();
  if (!compiler.Attempt().promoteScratchArrays || unit.arrays.empty()) return false;
  const u32 limit = compiler.ClassicTarget().GetMaxTempRegisters();
  ClassicUnitState& classic = unit.classic;
  u32 base = FirstFreeRegister(unit);
  classic.arrayRegistersBegin = classic.arrayRegistersEnd = base;
  bool placed = false;
  for (u32 array = 0; array < unit.arrays.size(); ++array) {
    const u32 size = unit.arrays[array].size;
    if (size == 0 || unit.arrays[array].keptInMemory || base + size + kRegistersLeftFree > limit ||
        !CanHoldInRegisters(unit, array, size))
      continue;
    for (u32 reg = base; reg < base + size; ++reg) unit.ClaimInputRegister(reg);
    SCArrayPlacement(unit, base).Place(array);
    // Its scratch area goes: the arrays after it move down, as their addresses are counted from the sizes.
    unit.arrays[array].size = 0;
    base += size;
    placed = true;
  }
  classic.arrayRegistersEnd = base;
  return placed;
}

}  // namespace qor::sc
