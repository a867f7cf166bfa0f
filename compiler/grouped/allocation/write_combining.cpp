// Combining writes before allocation: a pixel shader's colour exports to consecutive targets with one mask become one
// export of consecutive registers, and whole-value stores to consecutive elements of global memory one store of
// consecutive registers. Each value is first copied into the next of a run of new temporaries, and a register tuple
// asks the allocation to keep those consecutive.
#include "compiler/cfg/memory_pairing.h"
#include "compiler/core/compiler.h"
#include "compiler/core/sort.h"
#include "compiler/grouped/allocation/register_tuples.h"
#include "compiler/grouped/allocation/spill_builders.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

bool IsColourExport(const SCInst& inst) {
  return inst.IsLive() && inst.Is(IrOp::Export) && inst.DstType() == RegType::Color;
}

u32 ColourTarget(const SCInst& exportInst) { return u32(exportInst.Dst().regNum); }

void AppendOutput(const SCInst& combined, const SCInst& write, SCShaderUnit& unit) {
  SCArenaVector<SCOutputRecord>*& outputs = unit.classic.combinedOutputs;
  if (!outputs) outputs = unit.Arena().New<SCArenaVector<SCOutputRecord>>(unit.Arena());
  outputs->push_back({&combined, write.Io().channels[0].usage, write.Io().index});
}

// A write becomes a copy of its value into a new temporary, which the combined write reads in its place.
void TurnIntoCopy(SCInst& write, SCShaderUnit& unit) {
  if (write.HasExtraSrc()) write.RemoveExtraSrc();
  for (u32 k = 2; k <= write.numSrcs; ++k) write.ResetOperand(k);
  write.SetOpcode(IrOp::Mov);
  write.numSrcs = 1;
  write.Clear(InstFlag::PinnedDst | InstFlag::TargetDstReg | InstFlag::GroupStart);
  write.Set(InstFlag::ForwardedProducer | InstFlag::AllocatorMarked | InstFlag::DstIsSymbol);
  unit.EraseInstFromSet(&write);
  write.SetOperandReg(0, RegType::Temp, i32(NewSpillTemp(unit)));
}

void TurnExportIntoCopy(SCInst& write, SCShaderUnit& unit) {
  TurnIntoCopy(write, unit);
  // A value of the unnamed operation 176 hands its operation to the copy, and is moved in its place.
  if (SCInst* const value = write.GetSrcDef(1); value && value->Is(IrOp::Op176)) {
    value->SetOpcode(IrOp::Mov);
    write.SetOpcode(IrOp::Op176);
  }
}

SCInstOperand ReadOf(const SCInst& copy) {
  return {.regNum = copy.Dst().regNum, .regType = copy.DstType(), .swizzle = Swizzle::Identity()};
}

class SCColourExportCombining {
 public:
  SCColourExportCombining(SCShaderUnit& unit, SCRegisterTupleList& tuples)
      : unit_(unit), tuples_(tuples), arena_(unit.Arena()), run_(arena_) {
    run_.reserve(2);
  }

  void Run() {
    for (SCBlock* const block : unit_.Blocks()) {
      SCInst* inst = block->EndMarker()->Prev();
      while (inst != block->BeginMarker()) {
        if (!IsColourExport(*inst)) {
          inst = inst->Prev();
          continue;
        }
        if (!anchor_) anchor_ = inst;
        SCInst* before = inst;
        while (before != block->BeginMarker() && IsColourExport(*before)) {
          run_.push_back(before);
          before = before->Prev();
        }
        if (run_.size() > 1) CombineRun();
        run_.clear();
        inst = before;
      }
    }
  }

 private:
  void CombineRun() {
    SCStableSort(unit_.Compiler().PassArena(), run_,
                 [](const SCInst* a, const SCInst* b) { return ColourTarget(*a) < ColourTarget(*b); });
    for (u32 i = 0; i < run_.size();) i += CombineFrom(i);
  }

  // Combines run[i] with the exports after it that write the next targets with its mask; how many it combined.
  u32 CombineFrom(u32 i) {
    SCInst& first = *run_[i];
    const u32 target = ColourTarget(first);
    SCInst* combined = nullptr;
    u32 count = 1;
    for (u32 j = i + 1; j < run_.size(); ++j, ++count) {
      SCInst& next = *run_[j];
      if (ColourTarget(next) != target + (j - i) || next.mask != first.mask) break;
      if (!combined) {
        combined = first.Clone();
        combined->AddSrcUses();
        combined->Io().burst = 0;
        AppendOutput(*combined, first, unit_);
        TurnExportIntoCopy(first, unit_);
      }
      AppendOutput(*combined, next, unit_);
      TurnExportIntoCopy(next, unit_);
      const u32 k = combined->InsertSrcBeforeExtra(&next);
      combined->SetOperandFrom(
          k, {.def = &next, .regNum = next.Dst().regNum, .regType = next.DstType(), .swizzle = Swizzle::Identity()});
    }
    if (!combined) return 1;

    SCInstOperand firstRead = ReadOf(first);
    firstRead.def = combined->GetSrcDef(1);
    combined->SetOperandFrom(1, firstRead);
    combined->SetSrcDef(1, &first);
    combined->Io().burst = count - 1;
    anchor_->Block()->InsertAfter(anchor_, combined);

    auto* const tuple = arena_.New<SCRegisterTuple>();
    tuple->count = count;
    for (u32 k = 0; k < count; ++k) tuple->registers[k] = u32(first.Dst().regNum) + k;
    tuples_.push_back(tuple);
    return count;
  }

  SCShaderUnit& unit_;
  SCRegisterTupleList& tuples_;
  SCArena& arena_;
  SCArenaVector<SCInst*> run_;
  SCInst* anchor_ = nullptr;  // the last colour export of the first block that holds any: combined exports follow it
};

// ---- Stores to global memory

// Consecutive registers of a combined store go to consecutive elements, each this many dwords on.
constexpr i32 kElementDwords = 4;

bool IsGlobalStore(const SCInst& inst) {
  return inst.IsLive() && inst.Is(IrOp::StoreArray) && inst.DstType() == RegType::Global &&
         inst.Memory().groupRegisters == 0;
}

// What a run of stores passes over: colour exports and the unnamed operation 176.
bool IsPassedOverByStores(const SCInst& inst) { return IsColourExport(inst) || inst.Is(IrOp::Op176); }

bool WritesAllChannels(const SCInst& inst) { return inst.mask.Computed() == kAllChannels; }

// Whether a store between `store` and `end` writes a dword that `store` writes. A store that combining moves down to
// `end` must not pass such a store, or it would undo what that store wrote.
bool IsOverwrittenBefore(const SCInst& store, const SCInst* end) {
  const i32 offset = GetAddressConstantOffset(&store);
  for (const SCInst* inst = store.Next(); inst && inst != end; inst = inst->Next()) {
    if (!IsGlobalStore(*inst)) continue;
    const i32 other = GetAddressConstantOffset(inst);
    if (offset < 0 || other < 0) return true;
    for (const u32 c : store.WrittenChannels()) {
      for (const u32 d : inst->WrittenChannels()) {
        if (offset + i32(c) == other + i32(d)) return true;
      }
    }
  }
  return false;
}

// How the stores of a run find their addresses: all of them at declared addresses, or all at one base plus a declared
// value.
class SCStoreRunAddress {
 public:
  explicit SCStoreRunAddress(const SCInst& last) : declared_(HasDeclaredAddress(&last)) {
    valid_ = declared_ || HasBasePlusLiteralAddress(&last, base_);
  }
  bool Valid() const { return valid_; }
  bool Admits(const SCInst& store) {
    return declared_ ? HasDeclaredAddress(&store) : HasBasePlusLiteralAddress(&store, base_);
  }

 private:
  bool declared_;
  bool valid_ = false;
  const SCInst* base_ = nullptr;
};

// Source `k` of `reader` reads the memory's state.
struct StateReader {
  SCInst* reader;
  u32 k;
};

class SCMemoryWriteCombining {
 public:
  SCMemoryWriteCombining(SCShaderUnit& unit, SCRegisterTupleList& tuples)
      : unit_(unit), tuples_(tuples), arena_(unit.Arena()), run_(arena_) {
    run_.reserve(2);
  }

  void Run() {
    for (SCBlock* const block : unit_.Blocks()) {
      SCInst* inst = block->EndMarker()->Prev();
      while (inst != block->BeginMarker()) inst = CollectRunFrom(*inst);
    }
  }

 private:
  // Collects the run that ends at `last`, combines it, and answers where the walk goes on.
  SCInst* CollectRunFrom(SCInst& last) {
    SCStoreRunAddress address(last);
    if (!IsGlobalStore(last) || !address.Valid()) return last.Prev();
    SCInst* const anchor = last.Next();
    SCInst* before = &last;
    SCInst* earliest = &last;
    for (; before != last.Block()->BeginMarker(); before = before->Prev()) {
      if (IsGlobalStore(*before) && address.Admits(*before)) {
        run_.push_back(before);
        earliest = before;
      } else if (!IsPassedOverByStores(*before)) {
        break;
      }
    }
    if (run_.size() > 1) CombineRun(*earliest, last, anchor);
    run_.clear();
    return before;
  }

  void CombineRun(SCInst& earliest, SCInst& last, SCInst* anchor) {
    SCInst* const incoming = earliest.GetExtraSrcDef();
    SCInst* const start = earliest.Prev();
    const SCArenaVector<StateReader> stateReaders = ReadersOf(last);
    SCStableSort(unit_.Compiler().PassArena(), run_, [](const SCInst* a, const SCInst* b) {
      return GetAddressConstantOffset(a) < GetAddressConstantOffset(b);
    });
    MergeStoresOfOneElement();
    for (u32 i = 0; i < run_.size();) i += CombineFrom(i, anchor);
    SCInst* const state = RechainStores(start, anchor, incoming);
    for (const auto& [reader, k] : stateReaders) reader->SetSrcDef(k, state);
  }

  // The operands that read the memory's state after `store`.
  SCArenaVector<StateReader> ReadersOf(const SCInst& store) const {
    SCArenaVector<StateReader> readers(unit_.Compiler().PassArena());
    for (SCBlock* const block : unit_.Blocks()) {
      for (SCInst* const inst : block->Insts()) {
        for (u32 k = 1; k <= inst->numSrcs; ++k) {
          if (inst->GetSrcDef(k) == &store) readers.push_back({inst, k});
        }
      }
    }
    return readers;
  }

  // Stores of the same element whose channels do not overlap: the later one writes both. The earlier becomes a copy
  // that gathers both values, its own channels from a move of its value in the same group.
  void MergeStoresOfOneElement() {
    for (u32 i = 0; i < run_.size(); ++i) {
      SCInst& a = *run_[i];
      while (i + 1 < run_.size()) {
        SCInst& b = *run_[i + 1];
        if (a.WrittenChannels().HasAny(b.WrittenChannels()) ||
            GetAddressConstantOffset(&a) != GetAddressConstantOffset(&b) || IsOverwrittenBefore(b, &a))
          break;
        MergeInto(a, b);
        run_.EraseAt(i + 1);
      }
    }
  }

  void MergeInto(SCInst& a, SCInst& b) {
    const u32 gathered = NewSpillTemp(unit_);
    SCInst* const move = SCCreateInst(unit_, IrOp::Mov);
    move->SetOperandReg(0, RegType::Temp, i32(gathered));
    move->mask = b.mask;
    ReadDef(move, 1, b.GetSrcDef(1), b.GetSwizzle(1));
    move->Set(InstFlag::JoinNext | InstFlag::DstIsSymbol);

    if (b.HasExtraSrc()) b.RemoveExtraSrc();
    for (u32 k = 1; k <= b.numSrcs; ++k) b.ResetOperand(k);
    b.SetOpcode(IrOp::Mov);
    b.numSrcs = 1;
    b.SetOperandReg(0, RegType::Temp, i32(gathered));
    b.mask = a.mask;
    ReadDef(&b, 1, a.GetSrcDef(1), a.GetSwizzle(1));
    b.AddExtraSrc(move);
    b.SetOperandReg(b.numSrcs, move->DstType(), move->Dst().regNum);
    b.SetSwizzle(b.numSrcs, Swizzle::Unused());
    b.Clear(InstFlag::PinnedDst | InstFlag::GroupStart | InstFlag::JoinNext);
    b.Set(InstFlag::DstIsSymbol);
    unit_.EraseInstFromSet(&b);
    b.Block()->DetachInst(&b);
    a.Block()->InsertBefore(&a, move);
    a.Block()->InsertBefore(&a, &b);

    // The copy holds each channel where it is stored, so the store reads it in place.
    a.mask.Add(move->WrittenChannels());
    ReadDef(&a, 1, &b, Swizzle::IdentityOn(a.WrittenChannels()));
  }

  // Combines run[i] with the whole-value stores after it to the next elements; how many it combined.
  u32 CombineFrom(u32 i, SCInst* anchor) {
    SCInst& first = *run_[i];
    const i32 offset = GetAddressConstantOffset(&first);
    if (!WritesAllChannels(first) || offset < 0 || offset % kElementDwords != 0 || IsOverwrittenBefore(first, anchor)) {
      return 1;
    }
    const u32 limit = u32(std::max(unit_.Compiler().limits.combinedWrites, 1));
    const u32 n = std::min(u32(run_.size()) - i, limit);
    SCInst* combined = nullptr;
    u32 count = 1;
    for (u32 k = i + 1; k < i + n; ++k, ++count) {
      SCInst& next = *run_[k];
      if (!WritesAllChannels(next) || GetAddressConstantOffset(&next) != offset + kElementDwords * i32(k - i) ||
          IsOverwrittenBefore(next, anchor)) {
        break;
      }
      if (!combined) {
        combined = first.Clone();
        combined->AddSrcUses();
        combined->Memory().burst = 0;
        TurnIntoCopy(first, unit_);
      }
      TurnIntoCopy(next, unit_);
      const u32 source = combined->InsertSrcBeforeExtra(&next);
      combined->SetOperandFrom(
          source,
          {.def = &next, .regNum = next.Dst().regNum, .regType = next.DstType(), .swizzle = Swizzle::Identity()});
    }
    if (!combined) return 1;

    combined->SetSrcDef(1, &first);
    combined->SetOperandReg(1, first.DstType(), first.Dst().regNum);
    combined->SetSwizzle(1, Swizzle::Identity());
    combined->Memory().burst = count - 1;
    combined->Set(InstFlag::GroupStart);
    anchor->Block()->InsertBefore(anchor, combined);
    unit_.FindOrAddInst(combined);

    auto* const tuple = arena_.New<SCRegisterTuple>();
    tuple->count = count;
    for (u32 k = 0; k < count; ++k) tuple->registers[k] = u32(first.Dst().regNum) + k;
    tuples_.push_back(tuple);
    return count;
  }

  // The stores that remain between `start` and `anchor` take the memory's state one from the other in program order,
  // from the state the run found. The state after the last of them, which now stands for the run's.
  SCInst* RechainStores(SCInst* start, SCInst* anchor, SCInst* incoming) {
    SCInst* state = incoming;
    for (SCInst* inst = start->Next(); inst != anchor; inst = inst->Next()) {
      if (!IsGlobalStore(*inst)) continue;
      if (inst->GetExtraSrcDef() != state) inst->AddExtraSrc(state);
      state = inst;
    }
    return state;
  }

  SCShaderUnit& unit_;
  SCRegisterTupleList& tuples_;
  SCArena& arena_;
  SCArenaVector<SCInst*> run_;
};

// ---- Ring writes

bool IsRingWrite(const SCInst* inst) { return inst && inst->IsLive() && inst->Is(IrOp::RingWrite); }

class SCOutputWriteCombining {
 public:
  SCOutputWriteCombining(SCShaderUnit& unit, SCRegisterTupleList& tuples)
      : unit_(unit), tuples_(tuples), arena_(unit.Arena()) {}

  void Run() {
    for (SCBlock* const block : unit_.Blocks()) {
      for (SCInst* inst = block->BeginMarker()->Next(); inst != block->EndMarker(); inst = inst->Next()) {
        SCInst* const previous = inst->Prev();
        if (IsRingWrite(inst) && IsRingWrite(previous)) Combine(*previous, *inst);
      }
    }
  }

 private:
  // The output that a write lands at, or none when a register holds its place.
  static std::optional<u32> OutputOf(const SCInst& write) {
    const SCRingAddress address = RingAddressOf(write);
    if (address.inRegister) return std::nullopt;
    return write.Io().index + address.offset;
  }

  void Combine(SCInst& p, SCInst& i) {
    // A combined write already reads its registers in a run; it takes no other write in.
    if (p.Io().burst != 0 || i.Io().burst != 0) return;
    if (unit_.Stage() == SCStage::Geometry && p.Io().stream != i.Io().stream) return;
    const std::optional<u32> outputP = OutputOf(p), outputI = OutputOf(i);
    if (!outputP || !outputI) return;
    const bool sameKind = p.Io().channels[0].usage == i.Io().channels[0].usage;
    if (*outputI == *outputP && sameKind && !p.WrittenChannels().HasAny(i.WrittenChannels())) return Merge(p, i);
    if (*outputI == *outputP + 1 && *outputP % 2 == 0 && p.mask == i.mask) Pair(p, i);
  }

  // A new move of `write`'s value into a new temporary, before `write`.
  SCInst* MoveOfValue(SCInst& write) {
    SCInst* const move = SCCreateInst(unit_, IrOp::Mov);
    move->SetOperandReg(0, RegType::Temp, i32(NewSpillTemp(unit_)));
    move->mask = write.mask;
    ReadDef(move, 1, write.GetSrcDef(1), write.GetSwizzle(1));
    move->Set(InstFlag::DstIsSymbol);
    write.Block()->InsertBefore(&write, move);
    return move;
  }

  // The earlier write becomes a move of the later one's value into `temp`, which keeps `previous` for the rest.
  void TurnIntoMoveOfLater(SCInst& p, const SCInst& i, i32 temp, SCInst* previous) {
    if (p.HasExtraSrc()) p.RemoveExtraSrc();
    for (u32 k = 1; k <= p.numSrcs; ++k) p.ResetOperand(k);
    p.SetOpcodeTrimSrcs(IrOp::Mov);
    p.numSrcs = 1;
    p.SetOperandReg(0, RegType::Temp, temp);
    p.mask = i.mask;
    ReadDef(&p, 1, i.GetSrcDef(1), i.GetSwizzle(1));
    if (previous) {
      p.AddExtraSrc(previous);
      p.SetOperandReg(p.numSrcs, previous->DstType(), previous->Dst().regNum);
      p.SetSwizzle(p.numSrcs, Swizzle::Unused());
    }
    p.Clear(InstFlag::PinnedDst | InstFlag::GroupStart | InstFlag::JoinNext);
    p.Set(InstFlag::DstIsSymbol);
    unit_.EraseInstFromSet(&p);
  }

  // Two writes of one output: the later writes both values, which a copy gathers.
  void Merge(SCInst& p, SCInst& i) {
    SCInst* const chain = p.GetExtraSrcDef();
    SCInst* const move = MoveOfValue(p);
    move->Set(InstFlag::JoinNext);
    TurnIntoMoveOfLater(p, i, move->Dst().regNum, move);
    i.mask.Add(move->WrittenChannels());
    ReadDef(&i, 1, &p, Swizzle::IdentityOn(i.WrittenChannels()));
    if (chain && i.HasExtraSrc()) i.AddExtraSrc(chain);
  }

  // An even output and the next: one write of two consecutive registers, the earlier output's value first.
  void Pair(SCInst& p, SCInst& i) {
    SCInst* const chain = p.GetExtraSrcDef();
    SCInst* const first = MoveOfValue(p);
    first->Set(InstFlag::ForwardedProducer | InstFlag::AllocatorMarked);
    const i32 second = i32(NewSpillTemp(unit_));
    auto* const tuple = arena_.New<SCRegisterTuple>();
    tuple->count = 2;
    tuple->registers[0] = u32(first->Dst().regNum);
    tuple->registers[1] = u32(second);
    tuples_.push_back(tuple);
    AppendOutput(i, i, unit_);
    AppendOutput(i, p, unit_);

    const u32 index = p.Io().index;
    const bool addressed = p.GetNumSrcsBeforeExtra() >= 2;
    const SCInstOperand address = p.Operand(2);
    TurnIntoMoveOfLater(p, i, second, nullptr);
    p.Set(InstFlag::ForwardedProducer | InstFlag::AllocatorMarked);

    const SCInstOperand previous = i.HasExtraSrc() ? i.Operand(i.numSrcs) : SCInstOperand{};
    const bool hadPrevious = i.HasExtraSrc();
    if (hadPrevious) i.RemoveExtraSrc();
    for (u32 k = 2; k <= i.numSrcs; ++k) i.ResetOperand(k);
    i.numSrcs = 1;
    ReadDef(&i, 1, first, Swizzle::Identity());
    if (addressed) {
      i.numSrcs = 2;
      i.SetOperandFrom(2, address);
      i.SetOperandDef(2, nullptr);
      i.SetSrcDef(2, address.def);
    }
    // The second register is read as a further source, which the code generator and the allocation expect.
    const u32 k = ++i.numSrcs;
    ReadDef(&i, k, &p, Swizzle::Identity());
    if (hadPrevious) {
      i.AddExtraSrc(chain ? chain : previous.def);
      i.SetSwizzle(i.numSrcs, Swizzle::Unused());
    }
    i.Io().index = index;
    i.Io().burst = 1;
  }

  SCShaderUnit& unit_;
  SCRegisterTupleList& tuples_;
  SCArena& arena_;
};

}  // namespace

SCRingAddress RingAddressOf(const SCInst& write) {
  if (write.GetNumSrcsBeforeExtra() < 2) return {};
  // Source 2 may also name the ring's state.
  SCInst* const address = write.GetSrcDef(2);
  if (address && address->IsFlaggedTypeDst()) return {.inRegister = true};
  if (!address || !address->IsLiteral()) return {};
  const u32 channel = write.GetSwizzle(2)[kX];
  if (!address->IsDeclChannelSet(channel)) write.Unit().Compiler().Fail(SCError::UndefinedLiteral, "a ring address");
  return {.offset = address->Literal().components[channel].value};
}

u32 WriteBurst(const SCInst& write) { return write.Is(IrOp::StoreArray) ? write.Memory().burst : write.Io().burst; }

u32 CombinedWriteSource(const SCInst& write, u32 k) {
  return k == 0 ? 1 : write.GetNumSrcsBeforeExtra() - WriteBurst(write) + k;
}

void CombineColourExports(SCShaderUnit& unit, SCRegisterTupleList& tuples) {
  if (!unit.Compiler().IsOptionEnabled(Option::CombineColourExports)) return;
  SCColourExportCombining(unit, tuples).Run();
}

void CombineOutputWrites(SCShaderUnit& unit, SCRegisterTupleList& tuples) {
  if (!unit.Compiler().IsOptionEnabled(Option::CombineOutputWrites)) return;
  SCOutputWriteCombining(unit, tuples).Run();
}

void CombineMemoryWrites(SCShaderUnit& unit, SCRegisterTupleList& tuples) {
  if (!unit.Compiler().IsOptionEnabled(Option::CombineMemoryWrites)) return;
  SCMemoryWriteCombining(unit, tuples).Run();
}

}  // namespace qor::sc
