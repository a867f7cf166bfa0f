// Cuts the values of a file into pieces, by how they are read.
#include "compiler/backend/regalloc/spill/pieces.h"

#include "compiler/backend/regalloc/function_walk.h"

namespace qor::sc {
namespace {

// The range in which a dword is read.
struct Reading {
  u32 first = 0;
  u32 count = 0;
  bool varies = false;
};

SCArenaVector<Reading> FindReadings(const SCLatePass& pass) {
  SCArenaVector<Reading> readings(pass.arena, pass.Numbering().nextReg);
  ForEachInst(pass, [&](const SCMachineInst* inst) {
    ForEachSource(inst, pass.file, [&](u32, u32 first, u32 count) {
      for (Reading& old : std::span(readings).subspan(first, count)) {
        // Each reader overwrites the range, but varies sticks. Readers of dwords 4 to 7 and of 4
        // to 5 make 4 and 5 vary, while 6 and 7 do not.
        old = {first, count, old.varies || (old.count != 0 && (old.first != first || old.count != count))};
      }
    });
  });
  return readings;
}

}  // namespace

SpillPieceTable::SpillPieceTable(SCLatePass& pass) : byDword_(pass.arena, pass.Numbering().nextReg) {
  const auto add = [&](SpillPiece piece) {
    piece.belongsToWave = pass.file == RegFile::Scalar;
    // One object serves all its dwords, so a change made through one is seen through the others.
    std::fill_n(byDword_.begin() + piece.first, piece.count, pass.arena.New<SpillPiece>(piece));
  };
  for (u32 reg = 0; reg < pass.Numbering().firstReg; ++reg) {
    add({.first = reg, .isPinned = true});
    Of(reg).home = pass.arena.New<Residence>(Residence{&Of(reg), RegLocation::Of(reg)});
  }

  const SCArenaVector<Reading> readings = FindReadings(pass);
  ForEachInst(pass, [&](const SCMachineInst* inst) {
    ForEachDestination(inst, pass.file, [&](u32 index, u32 first, u32 count) {
      if (IsPhysical(inst->GetDst(index))) return;
      const Reading* const own = &readings[first];
      // One varying dword is enough to keep the tuple in one piece.
      const bool isRegular = std::none_of(own, own + count, [](const Reading& reading) { return reading.varies; });
      for (u32 done = 0, size; done < count; done += size) {
        // Dwords that nobody reads have count 0 and become pieces of 1, which also keeps the loop
        // moving. A tuple of 4 read only as its first two dwords gives pieces of 2, 1 and 1.
        size = isRegular ? std::max(own[done].count, 1u) : count;
        add({.operand = inst->GetDst(index),
             .first = first + done,
             .count = size,
             .isWhole = size == count,
             .isReadWhole = isRegular,
             .isPinned = LateInfo(inst).Has(LateInstFlag::Pinned)});
      }
    });
  });
  // Needs the finished table, since it looks up pieces by their dwords. Scalars already belong to
  // the wave through add.
  if (pass.file == RegFile::Vector)
    ForEachInst(pass, [&](const SCMachineInst* inst) { NoteProperties(inst, pass.file); });
}

void SpillPieceTable::NoteProperties(const SCMachineInst* inst, RegFile file) {
  if (const std::optional<u32> address = inst->IsImage() ? SourceVirtualReg(inst->GetSrcSlot(0), file) : std::nullopt) {
    // RankRun then takes only a start from which kImageAddressReach registers still lie within the
    // file.
    Of(*address).isImageAddress = true;
  }
  if (!IsWholeWave(inst)) return;
  const auto mark = [&](u32, u32 first, u32 count) {
    ForEach(first, count, [](SpillPiece& piece) { piece.belongsToWave = true; });
  };
  ForEachSource(inst, file, mark);
  ForEachDestination(inst, file, mark);
}

}  // namespace qor::sc
