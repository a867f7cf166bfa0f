// Memory clauses under retried accesses. The hardware issues consecutive memory instructions of one kind as a clause,
// and after a page fault it runs the whole clause again. So no instruction of a clause may overwrite a register that an
// earlier one of the clause reads: the registers of the sources that die inside a clause stay taken until it ends.
#pragma once

#include "compiler/backend/regalloc/late_pass.h"

namespace qor::sc {

enum class MemoryClause : u8 { None, VectorMemory, VectorAtomic, ScalarLoad, ScalarStore };

MemoryClause MemoryClauseOf(const SCMachineInst& inst);

// The file whose registers the clause's own accesses read; none for MemoryClause::None.
std::optional<RegFile> FileOfClause(MemoryClause clause);

// Follows the clauses of one file through a block, for the assignment scan. A clause is bracketed by two notes; the
// closing one reads what died inside the clause, so that every later step sees those registers in use up to there.
class SCClauseTracker {
 public:
  SCClauseTracker(SCArena& arena, RegFile file) : file_(file), deferred_(arena), notes_(arena) {}

  void EnterBlock();

  // Before the instruction's sources are released. Returns the note that ends a clause in front of it, whose sources
  // are now to be released.
  SCMachineInst* Visit(SCMachineInst* inst);

  // The dwords of the source whose release waits for the end of the clause.
  DwordMask Deferred(const SCMachineInst* inst, u32 srcIndex) const;

  // For an instruction whose destination finds no register: ends the clause before it, as its retry will not need
  // what the clause holds. Null if the instruction starts the clause. Visit the instruction again afterwards.
  SCMachineInst* BreakBefore(SCMachineInst* inst);

  // At the end of the block. Null if no clause is open.
  SCMachineInst* LeaveBlock(SCMachineBlock* block);

  // Every note made so far.
  std::span<SCMachineInst* const> Notes() const { return notes_; }

 private:
  struct DeferredSource {
    const SCMachineInst* inst;
    u32 srcIndex;
    DwordMask dwords;
  };

  bool IsOfFile(MemoryClause clause) const { return FileOfClause(clause) == file_; }
  // The note reads what `reads` name, for the last time.
  SCMachineInst* EmitNote(MachineBuilder at, NoteKind kind, std::span<const DeferredSource> reads = {});
  SCMachineInst* EmitClauseEnd(MachineBuilder at);
  void DeferDyingSources(const SCMachineInst* inst);

  RegFile file_;
  MemoryClause open_ = MemoryClause::None;
  bool continuesClause_ = false;  // The last instruction visited joined the open clause.
  SCArenaVector<DeferredSource> deferred_;
  SCArenaVector<SCMachineInst*> notes_;
};

// The end of the vector clause that follows `access` in its block stops reading the register that `removed` wrote, an
// offset that the access now takes as an immediate: that read becomes an immediate 0.
void DropClauseReadOfOffset(const SCMachineInst* access, const SCMachineInst* removed);

// The clause notes of the function stop reading what no instruction defines any longer, as after the spill slots are
// compacted.
void DropClauseReadsOfRemovedValues(const SCLatePass& pass);

// Where the clause's instructions went away, as those of an unused scratch set-up, so that no wait state parts the
// notes.
void RemoveEmptyClauses(const SCCfg& cfg);

}  // namespace qor::sc
