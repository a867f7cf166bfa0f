/*
 * Walks a program block by block and describes the first broken clause rule, or returns an empty
 * string. Every block gets a new ClauseCheck, so no clause may reach from one block into the next.
 * Block hands clause notes to Note, which opens or closes the clause of one file, and all else to
 * Access, which tests it against the open clauses. Both work on clauses_, where the registers read
 * so far gather, so instructions must come in block order.
 */
#include "tests/compiler/backend/regalloc/clause_check.h"

#include <optional>
#include <set>

#include "compiler/machine/ir/printer.h"

namespace qor::test {
namespace {

using namespace sc;

enum class File { Scalar, Vector };

std::optional<File> FileOfAccess(const SCMachineInst& inst) {
  if (inst.IsVectorMemory()) return File::Vector;
  const bool isScalar = inst.Class() == MachineClass::SmemLoad || inst.Class() == MachineClass::SmemStore;
  return isScalar ? std::optional(File::Scalar) : std::nullopt;
}

OperandKind RegisterKind(File file) { return file == File::Scalar ? OperandKind::Sgpr : OperandKind::Vgpr; }

// For each clause note: the file whose clause it opens or closes, and whether it opens it.
std::pair<File, bool> DescribeNote(const SCMachineInst& note) {
  switch (NoteKind(note.Cast<SCMachineInstNote>().noteKind)) {
    case NoteKind::VectorClauseBegin: return {File::Vector, true};
    case NoteKind::VectorClauseEnd: return {File::Vector, false};
    case NoteKind::ScalarClauseBegin: return {File::Scalar, true};
    // Block keeps Marker notes away from here, since they would pass for the end of a scalar
    // clause.
    default: return {File::Scalar, false};
  }
}

class ClauseCheck {
 public:
  std::string Block(const SCMachineBlock* block) {
    for (const SCMachineInst* inst : block->Insts()) {
      const bool isClauseNote =
          inst->Is(MachineOp::Note) && inst->Cast<SCMachineInstNote>().noteKind != ToUnderlying(NoteKind::Marker);
      if (std::string fault = isClauseNote ? Note(*inst) : Access(*inst); !fault.empty()) {
        return fault + ": " + PrintMachineInst(inst);
      }
    }
    const bool isOpen = clauses_[0].isOpen || clauses_[1].isOpen;
    return isOpen ? "a clause is open at the end of B" + std::to_string(block->Id()) : "";
  }

 private:
  struct Clause {
    bool isOpen = false;
    std::set<i32> read;
  };

  std::string Note(const SCMachineInst& note) {
    const auto [file, opens] = DescribeNote(note);
    Clause& clause = clauses_[u32(file)];
    // Opening an open clause and closing a closed one both fail here.
    if (opens == clause.isOpen) return "clause notes do not pair";
    // This also empties the set of registers read, which counts for one clause only.
    clause = {.isOpen = opens};
    return "";
  }

  std::string Access(const SCMachineInst& inst) {
    const std::optional<File> file = FileOfAccess(inst);
    for (Clause& clause : clauses_) {
      // An instruction that is no memory access breaks either open clause, an access only that of
      // the other file.
      if (clause.isOpen && (!file || &clause != &clauses_[u32(*file)])) return "a clause holds another instruction";
    }
    if (!file) return "";
    Clause& clause = clauses_[u32(*file)];
    if (!clause.isOpen) return "a memory access lies outside a clause of its file";

    const OperandKind kind = RegisterKind(*file);
    std::set<i32> own;
    for (const SCMachineSrcSlot& src : inst.Srcs()) {
      if (!src.operand || src.operand->kind != kind) continue;
      for (u32 i = 0; i < src.Dwords(); ++i) own.insert(src.FirstReg() + i);
    }
    for (const SCMachineOperand* dst : inst.Dsts()) {
      if (!dst || dst->kind != kind) continue;
      for (u32 i = 0; i < dst->Dwords(); ++i) {
        if (clause.read.contains(dst->reg + i)) return "overwrites a register that its clause read before";
        // An atomic may return its result in a register that it reads itself, but not in one that
        // the clause read before.
        if (!inst.IsAtomic() && own.contains(dst->reg + i)) return "overwrites a register that it reads";
      }
    }
    // Added only after the results were tested, so that the test above sees earlier accesses
    // alone. What an atomic reads is not recorded.
    if (!inst.IsAtomic()) clause.read.insert(own.begin(), own.end());
    return "";
  }

  Clause clauses_[2];  // By File.
};

}  // namespace

std::string FindClauseFault(const SCCfg& cfg) {
  for (const SCMachineBlock* block : cfg.Blocks()) {
    if (std::string fault = ClauseCheck().Block(block); !fault.empty()) return fault;
  }
  return "";
}

}  // namespace qor::test
