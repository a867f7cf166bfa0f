// Random programs of the earlier generations' allocation tests, and their colouring from the interference graph.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <set>
#include <string>

#include "common/grouped/word_fields.h"
#include "compiler/grouped/allocation/channel_liveness.h"
#include "compiler/grouped/allocation/prepare_allocation.h"
#include "compiler/grouped/allocation/register_colorer.h"
#include "tests/compiler/middle/random_program.h"

namespace qor::sc {

inline constexpr u32 kHardwareRegisters = 32;

// The values that take part in allocation, by instruction number.
inline u32 CountRegisters(const SCShaderUnit& unit) {
  u32 registers = 0;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (inst->IsLive() && inst->IsFlaggedTypeDst()) registers = std::max(registers, u32(inst->Dst().regNum) + 1);
    }
  }
  return registers;
}

inline u32 CountValues(const SCShaderUnit& unit) {
  u32 values = 0;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) values += inst->IsLive() && inst->IsFlaggedTypeDst();
  }
  return values;
}

// Every value takes the register of its colour, and the unit runs in registers. The number of registers used.
inline u32 AssignColours(SCShaderUnit& unit, const SCRegisterTables& tables) {
  std::set<i32> used;
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (!inst->IsLive() || !inst->IsFlaggedTypeDst()) continue;
      inst->Dst().regNum = tables.registerOf[u32(inst->Dst().regNum)];
      used.insert(inst->Dst().regNum);
    }
  }
  unit.flags.Set(UnitFlag::LeftSsa);
  return u32(used.size());
}

// Colours the graph of the unit and gives every value its colour; the unit then runs in registers.
struct Allocation {
  explicit Allocation(Program& program)
      : unit(program.unit),
        arena(*program.compiler),
        tables(arena, CountRegisters(unit), 1, kHardwareRegisters),
        colorer(*program.compiler, tables),
        liveness(unit, colorer) {
    tables.classOf.assign(tables.classOf.size(), 0);
    tables.classBegin[0] = 0;
    tables.classEnd[0] = kHardwareRegisters;
    tables.registerBudget = kHardwareRegisters;
  }

  // The graph as an allocation iteration builds it when it merges nothing: partial writes share their register with
  // the producers of the channels they keep.
  void Build() {
    liveness.Compute(false);
    SCArenaVector<SCInst*> phiCopies(arena), moves(arena), clauseOpeners(arena);
    PrepareAllocation({.graph = colorer,
                       .liveness = liveness,
                       .unit = unit,
                       .buildOnly = true,
                       .coalescedPhiCopies = phiCopies,
                       .coalescedMoves = moves,
                       .clauseOpeners = clauseOpeners});
  }

  bool Interferes(const SCInst* a, const SCInst* b) const {
    return colorer.Interferes(u32(a->Dst().regNum), u32(b->Dst().regNum));
  }

  // The number of registers used.
  u32 ColourAndAssign() {
    // Copies that the build made take ordinary registers too.
    tables.classOf.resize(colorer.size(), 0);
    tables.registerOf.resize(colorer.size(), SCRegisterTables::kNone);
    EXPECT_FALSE(colorer.Colour(false));
    return AssignColours(unit, tables);
  }

  SCShaderUnit& unit;
  SCArena arena;
  SCRegisterTables tables;
  SCRegisterColorer colorer;
  SCChannelLiveness liveness;
};

// The seed and the number of programs of a random test. QOR_RANDOM_SEED adds to the seed and QOR_RANDOM_ROUNDS
// replaces the number, to try other programs locally; CI runs the defaults.
struct RandomRounds {
  u32 seed;
  u32 rounds;
};

inline RandomRounds RandomRoundsFromEnvironment(u32 seed, u32 rounds) {
  const auto read = [](const char* name) -> std::optional<u32> {
    const char* const text = std::getenv(name);
    if (!text || !*text) return std::nullopt;
    return u32(std::stoul(text));
  };
  return {seed + read("QOR_RANDOM_SEED").value_or(0), read("QOR_RANDOM_ROUNDS").value_or(rounds)};
}

// Whole-register arithmetic over four inputs, with an if and an else whose own values stay inside their arm.
inline void MakeRandomProgram(Program& program, std::mt19937& random, u32 length) {
  constexpr IrOp kOps[] = {IrOp::IAdd, IrOp::Xor, IrOp::And, IrOp::Or, IrOp::FAdd, IrOp::Mov};
  for (const i32 number : {0, 1, 2, 3}) program.Input(number);
  std::vector<i32> visible = {0, 1, 2, 3};
  i32 next = 4;
  const u32 opensIf = length / 3, opensElse = length / 2, closesIf = 2 * length / 3;
  size_t outside = 0;
  for (u32 i = 0; i < length; ++i) {
    if (i == opensIf) {
      program.If(program.R(visible[random() % visible.size()]), Condition::NonZero);
      outside = visible.size();
    }
    if (i == opensElse || i == closesIf) {
      visible.resize(outside);
      if (i == opensElse) {
        program.build.OpenElse();
      } else {
        program.build.CloseIf();
      }
    }
    const IrOp op = kOps[random() % std::size(kOps)];
    const auto operand = [&] {
      Swizzle swizzle;
      for (u32 position = 0; position < kNumChannels; ++position) swizzle.Set(position, random() % kNumChannels);
      return SCIlSource(program.R(visible[random() % visible.size()]), swizzle);
    };
    if (op == IrOp::Mov) {
      program.Emit(op, {program.R(next)}, {operand()});
    } else {
      program.Emit(op, {program.R(next)}, {operand(), operand()});
    }
    visible.push_back(next++);
    if (random() % 4 == 0) program.Output(program.R(visible[random() % visible.size()]));
  }
  program.Output(program.R(visible.back()));
}

// Members of a group read what was there before the group: an instruction joins the group before it only when it
// reads none of its members, and a group holds one instruction for each of its slots at most.
inline void JoinIndependentNeighbours(SCShaderUnit& unit, std::mt19937& random) {
  for (SCBlock* const block : unit.Blocks()) {
    std::vector<const SCInst*> group;
    for (SCInst* const inst : block->Insts()) {
      SCInst* const next = inst->Next();
      group.push_back(inst);
      if (!inst->IsLive() || !inst->Has(OpTrait::AluClass) || next->IsMarker() || !next->Has(OpTrait::AluClass)) {
        group.clear();
        continue;
      }
      bool reads = false;
      for (const u32 k : next->Srcs())
        reads |= std::find(group.begin(), group.end(), next->GetSrcDef(k)) != group.end();
      if (!reads && random() % 3 == 0 && group.size() < grouped::kGroupSlots) {
        inst->Set(InstFlag::JoinNext);
      } else {
        group.clear();
      }
    }
  }
}

}  // namespace qor::sc
