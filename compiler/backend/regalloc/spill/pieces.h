// The values of one file as the spilling walk sees them.
#pragma once

#include "compiler/backend/regalloc/late_pass.h"

namespace qor::sc {

struct Residence;

// The dwords that leave their registers and come back together. A tuple whose readers take the same or disjoint parts
// has a piece for each part; any other is one piece.
struct SpillPiece {
  SCMachineInst* Def() const { return operand->def; }
  bool IsRematerializable() const { return isWhole && LateInfo(Def()).Has(LateInstFlag::Rematerializable); }

  SCMachineOperand* operand = nullptr;  // Null for a hardware register.
  u32 first = 0;
  u32 count = 1;
  bool isWhole = false;     // It is all of the operand.
  bool isReadWhole = true;  // So its dwords all die together.
  bool isPinned = false;
  bool belongsToWave = false;  // Live along the secondary edges: a scalar, or what a whole-wave instruction touches.
  bool isImageAddress = false;

  bool isSaved = false;
  bool isRestored = false;       // Reloaded or computed again somewhere.
  u8 locks = 0;                  // One bit for each LockSet.
  Residence* home = nullptr;     // Where its definition puts it; null until the walk gets there.
  Residence* current = nullptr;  // Null while it is in no register.
};

// One stay of a piece in registers, and the operand under which it is read there.
struct Residence {
  enum class State : u8 {
    Settled,
    Assumed,    // A loop header counts on `outer` lasting through the loop, whose end the walk has yet to reach.
    Confirmed,  // It did, so this is only another name for `outer`.
    Lost,       // It did not. The registers were kept free up to each reader, but have to be filled there.
  };

  Residence* Resolved() {
    if (state != State::Confirmed) return this;
    return outer = outer->Resolved();
  }
  u32 RegOf(u32 dword) const { return u32(location.reg) + dword - piece->first; }

  SpillPiece* piece;
  RegLocation location;
  SCMachineOperand* operand = nullptr;
  bool isStandIn = false;  // Filled by a reload or a rematerialisation, and only in the lanes that were active then.
  bool isRead = false;
  State state = State::Settled;
  Residence* outer = nullptr;
};

class SpillPieceTable {
 public:
  explicit SpillPieceTable(SCLatePass& pass);

  SpillPiece& Of(u32 dword) const { return *byDword_[dword]; }

  template <typename Visit>
  void ForEach(u32 first, u32 count, Visit visit) const {
    for (u32 dword = first; dword < first + count; dword = Of(dword).first + Of(dword).count) visit(Of(dword));
  }

 private:
  void NoteProperties(const SCMachineInst* inst, RegFile file);

  SCArenaVector<SpillPiece*> byDword_;
};

}  // namespace qor::sc
