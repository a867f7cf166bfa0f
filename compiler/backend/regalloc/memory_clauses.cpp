// Keeps the sources of a memory clause in their registers until the clause ends.
#include "compiler/backend/regalloc/memory_clauses.h"

namespace qor::sc {
namespace {

// MemoryClause::None would give the scalar note here, as in EndOf, so Visit and LeaveBlock test
// the clause with IsOfFile first.
NoteKind BeginOf(MemoryClause clause) {
  return FileOfClause(clause) == RegFile::Vector ? NoteKind::VectorClauseBegin : NoteKind::ScalarClauseBegin;
}
NoteKind EndOf(MemoryClause clause) {
  return FileOfClause(clause) == RegFile::Vector ? NoteKind::VectorClauseEnd : NoteKind::ScalarClauseEnd;
}

// Null is accepted, so callers can pass Next() of a block's last instruction.
bool IsNote(const SCMachineInst* inst, NoteKind kind) {
  return inst && inst->Is(MachineOp::Note) && inst->Cast<SCMachineInstNote>().noteKind == ToUnderlying(kind);
}

}  // namespace

// Atomics are a kind of their own, so a load followed by an atomic closes one clause and opens
// another.
MemoryClause MemoryClauseOf(const SCMachineInst& inst) {
  if (inst.IsVectorMemory()) return inst.IsAtomic() ? MemoryClause::VectorAtomic : MemoryClause::VectorMemory;
  if (inst.Class() == MachineClass::SmemLoad) return MemoryClause::ScalarLoad;
  return inst.Class() == MachineClass::SmemStore ? MemoryClause::ScalarStore : MemoryClause::None;
}

// An empty result equals neither file, which makes IsOfFile(None) false for both.
std::optional<RegFile> FileOfClause(MemoryClause clause) {
  switch (clause) {
    case MemoryClause::VectorMemory:
    case MemoryClause::VectorAtomic: return RegFile::Vector;
    case MemoryClause::ScalarLoad:
    case MemoryClause::ScalarStore: return RegFile::Scalar;
    case MemoryClause::None: break;
  }
  return std::nullopt;
}

void SCClauseTracker::EnterBlock() {
  open_ = MemoryClause::None;
  continuesClause_ = false;
  deferred_.clear();
}

// For load, load, add of the tracked file, the first load gets a begin note in front, the second
// only joins, and the add gets the end note in front.
SCMachineInst* SCClauseTracker::Visit(SCMachineInst* inst) {
  const MemoryClause clause = MemoryClauseOf(*inst);
  SCMachineInst* ended = nullptr;
  continuesClause_ = clause != MemoryClause::None && clause == open_;
  // The closing note has to come first: both notes go directly before `inst`, and EmitClauseEnd
  // takes its kind from `open_`, which still names the old clause.
  if (!continuesClause_ && IsOfFile(open_)) {
    ended = EmitClauseEnd(MachineBuilder::Before(inst));
    deferred_.clear();
  }
  if (!continuesClause_ && IsOfFile(clause)) EmitNote(MachineBuilder::Before(inst), BeginOf(clause));
  open_ = clause;

  // An atomic takes part in the clause, but keeps none of its sources in use.
  if (IsOfFile(clause) && clause != MemoryClause::VectorAtomic) DeferDyingSources(inst);
  return ended;
}

void SCClauseTracker::DeferDyingSources(const SCMachineInst* inst) {
  const SCLateInstInfo& info = LateInfo(inst);
  ForEachSource(inst, file_, [&](u32 index, u32, u32) {
    const DwordMask& dying = info.srcs[index].lastUse;
    if (dying.any() && !info.IsTiedSource(index)) deferred_.push_back({inst, index, dying});
  });
}

// One instruction's entries lie together at the tail, so the search stops at the first entry of
// another. Only the instruction that deferred last gets an answer.
DwordMask SCClauseTracker::Deferred(const SCMachineInst* inst, u32 srcIndex) const {
  for (auto it = deferred_.rbegin(); it != deferred_.rend() && it->inst == inst; ++it) {
    if (it->srcIndex == srcIndex) return it->dwords;
  }
  return {};
}

// The entries of `inst` itself are popped because the note lands in front of it, where its sources
// are not yet read for the last time. If C in the clause A, B, C is refused a register, the note
// reads what died at A and B, and the next Visit opens a new clause at C. A second call for C then
// returns null.
SCMachineInst* SCClauseTracker::BreakBefore(SCMachineInst* inst) {
  if (!continuesClause_) return nullptr;
  while (!deferred_.empty() && deferred_.back().inst == inst) deferred_.pop_back();
  SCMachineInst* const ended = EmitClauseEnd(MachineBuilder::Before(inst));
  deferred_.clear();
  open_ = MemoryClause::None;
  continuesClause_ = false;
  return ended;
}

// The note must be made before EnterBlock clears the clause and its deferred sources.
SCMachineInst* SCClauseTracker::LeaveBlock(SCMachineBlock* block) {
  SCMachineInst* const ended = IsOfFile(open_) ? EmitClauseEnd(MachineBuilder::AtEnd(block)) : nullptr;
  EnterBlock();
  return ended;
}

SCMachineInst* SCClauseTracker::EmitNote(MachineBuilder at, NoteKind kind, std::span<const DeferredSource> reads) {
  SCMachineInst* const note = at.EmitVoid(MachineOp::Note);
  note->Cast<SCMachineInstNote>().noteKind = ToUnderlying(kind);
  for (const DeferredSource& read : reads) {
    const SCMachineSrcSlot slot = read.inst->GetSrcSlot(read.srcIndex);
    note->SetSrcPart(note->GetNumSrcSlots(), slot.operand, slot.offset, slot.size);
  }
  SCLateInstInfo& info = SCLateInstInfo::Create(note);
  // Sources were appended in the order of `reads`, so index i means the same in both.
  for (u32 i = 0; i < reads.size(); ++i) info.srcs[i].lastUse = reads[i].dwords;
  notes_.push_back(note);
  return note;
}

SCMachineInst* SCClauseTracker::EmitClauseEnd(MachineBuilder at) { return EmitNote(at, EndOf(open_), deferred_); }

void DropClauseReadOfOffset(const SCMachineInst* access, const SCMachineInst* removed) {
  SCMachineInst* end = access->Next();
  while (end && !IsNote(end, NoteKind::VectorClauseEnd)) end = end->Next();
  if (!end) return;
  for (u32 i = 0; i < end->GetNumSrcSlots(); ++i) {
    if (end->GetSrc(i) != removed->GetDst()) continue;
    // Overwriting the source instead of removing it keeps the later indices in step with the
    // note's late info.
    end->SetSrcImm32(i, 0);
    return;
  }
}

void DropClauseReadsOfRemovedValues(const SCLatePass& pass) {
  for (const SCMachineBlock* block : pass.function->blocks) {
    for (SCMachineInst* inst : block->Insts()) {
      if (!inst->Is(MachineOp::Note) || IsNote(inst, NoteKind::Marker)) continue;
      std::span<SCLateSrcInfo>& srcs = LateInfo(inst).srcs;
      // Running backwards keeps a removal from moving sources not yet looked at.
      for (u32 i = inst->GetNumSrcSlots(); i-- > 0;) {
        const SCMachineInst* const def = inst->GetSrcDef(i);
        if (!def || def->IsLinked()) continue;
        inst->RemoveSrc(i);
        // The late info must shrink along with the sources: with four entries and i = 1, entries 2
        // and 3 move down to 1 and 2, and the span is cut to three.
        std::shift_left(srcs.begin() + i, srcs.end(), 1);
        srcs = srcs.first(srcs.size() - 1);
      }
    }
  }
}

void RemoveEmptyClauses(const SCCfg& cfg) {
  const auto isEmptyClause = [](const SCMachineInst* begin) {
    const SCMachineInst* const end = begin->Next();
    return (IsNote(begin, NoteKind::VectorClauseBegin) && IsNote(end, NoteKind::VectorClauseEnd)) ||
           (IsNote(begin, NoteKind::ScalarClauseBegin) && IsNote(end, NoteKind::ScalarClauseEnd));
  };
  for (const SCMachineBlock* block : cfg.Blocks()) {
    for (SCMachineInst *inst = block->GetFirstInst(), *next; inst; inst = next) {
      next = inst->Next();
      if (!isEmptyClause(inst)) continue;
      // `next` is the end note at this point, so it must step past it before that note is
      // unlinked.
      next = next->Next();
      inst->Next()->Unlink();
      inst->Unlink();
    }
  }
}

}  // namespace qor::sc
