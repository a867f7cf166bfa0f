// What the register allocator knows about each instruction, block and function.
#pragma once

#include <array>
#include <bitset>
#include <optional>
#include <ranges>

#include "compiler/backend/reg_set.h"
#include "compiler/machine/cfg/region.h"

namespace qor::sc {

enum class RegFile : u8 { Scalar, Vector };
inline constexpr RegFile kRegFiles[] = {RegFile::Scalar, RegFile::Vector};

template <typename T>
struct PerFile {
  T& operator[](RegFile file) { return file == RegFile::Scalar ? scalar : vector; }
  const T& operator[](RegFile file) const { return file == RegFile::Scalar ? scalar : vector; }

  T scalar;
  T vector;
};

constexpr OperandKind VirtualKind(RegFile file) {
  return file == RegFile::Scalar ? OperandKind::VirtualSgpr : OperandKind::VirtualVgpr;
}
constexpr OperandKind PhysicalKind(RegFile file) {
  return file == RegFile::Scalar ? OperandKind::Sgpr : OperandKind::Vgpr;
}

// The live mask is in neither file: it gets a pair of its own when everything else has been placed.
inline bool IsInFile(const SCMachineOperand* operand, RegFile file) {
  return operand && (operand->kind == VirtualKind(file) || operand->kind == PhysicalKind(file));
}
// Reads or writes a register of the file.
bool HasOperandIn(const SCMachineInst& inst, RegFile file);

inline std::optional<RegFile> FileOf(const SCMachineOperand* operand) {
  if (IsInFile(operand, RegFile::Vector)) return RegFile::Vector;
  return IsInFile(operand, RegFile::Scalar) ? std::optional(RegFile::Scalar) : std::nullopt;
}
inline bool IsPhysical(const SCMachineOperand* operand) {
  return operand && (operand->kind == OperandKind::Sgpr || operand->kind == OperandKind::Vgpr);
}

// Scalar instructions address pairs by even numbers, and descriptors by multiples of four.
constexpr u8 TupleAlignment(RegFile file, u32 dwords) {
  if (file == RegFile::Vector) return 1;
  return dwords == 2 ? 2 : dwords % 4 == 0 ? 4 : 1;
}

// The hardware reads this many address registers for an image access, however few hold coordinates.
inline constexpr u32 kImageAddressReach = 4;

// Where a dword lives: in a hardware register, or, for a spilled SGPR, in one lane of a VGPR.
struct RegLocation {
  static constexpr i16 kNone = -1;
  static constexpr i16 kFirstReserved = -2;  // Stand for SCLatePass::GetReservedRegister.
  static constexpr i16 kSecondReserved = -3;
  static constexpr i16 kWholeRegister = -1;

  static constexpr RegLocation Of(u32 reg) { return {i16(reg)}; }

  bool IsValid() const { return reg >= 0; }
  bool IsLane() const { return lane != kWholeRegister; }
  bool operator==(const RegLocation&) const = default;

  i16 reg = kNone;
  i16 lane = kWholeRegister;
};

// One bit for each dword of an operand. None is wider than the vector file.
using DwordMask = std::bitset<256>;

enum class DstConstraint : u8 {
  None,
  Fixed,    // Must be `fixedReg`.
  MustTie,  // Must be the register of `tiedSrc`.
  WishTie,  // Should be.
};

struct SCLateDstInfo {
  void Fix(u32 reg) {
    constraint = DstConstraint::Fixed;
    fixedReg = u16(reg);
  }
  void MustTie(u32 src) {
    constraint = DstConstraint::MustTie;
    tiedSrc = u16(src);
  }
  void WishTie(u32 src) {
    if (IsHard()) return;
    constraint = DstConstraint::WishTie;
    tiedSrc = u16(src);
  }
  bool IsHard() const { return constraint == DstConstraint::Fixed || constraint == DstConstraint::MustTie; }

  DstConstraint constraint = DstConstraint::None;
  u8 alignment = 1;
  u16 fixedReg = 0;
  u16 tiedSrc = 0;
  RegLocation location;  // What the spilling walk chose.
  DwordMask dead;        // Never read. Set by ScanConflicts.
};

struct SCLateSrcInfo {
  DwordMask lastUse;   // Set by ScanConflicts.
  bool early = false;  // No destination may share its registers.
};

enum class LateInstFlag : u16 {
  Unassigned = 1 << 0,  // The destinations take no part in the colouring: phi copies, and what is placed last.
  Pinned = 1 << 1,      // The destinations are never spilled.
  Rematerializable = 1 << 2,
  SpillAddress = 1 << 3,  // Computes the address of a spill or a reload, and goes when that does.
  StackBase = 1 << 4,
  SwapStep = 1 << 5,         // One of the three exclusive-ors that exchange two registers.
  EarlySource = 1 << 6,      // A source may be early: the other instructions' never are.
  TiedDestination = 1 << 7,  // A destination may be tied to a source: the other instructions' never are.
  Registered = 1 << 8,       // The graph's table of instructions names it, so it stays even when nothing reads it.
  NoAffinity = 1 << 9,       // No copy partner is steered towards its register, nor is a move merged with its source.
  // Touches only the lanes that the caller had switched off, which the function never reads.
  SwitchedOffLanes = 1 << 10,
  // Keeps a called function's preserved registers: a save or a reload of one, or an instruction of the sequences that
  // switch every lane on around them. Slot compaction leaves an access that the frame adjustment rebased where it is.
  PreservedSave = 1 << 11,
};
QOR_FLAGS(LateInstFlag)

// Marks a save, a reload, or a stand-in for a spilled value.
struct SCSpillRecord {
  static constexpr u32 kNoSlot = UINT32_MAX;

  u32 reg;             // The spilled dword, as it was numbered then.
  u32 slot = kNoSlot;  // For the accesses to scratch memory.
};

// Every instruction has one while the allocator runs. It is the instruction's `passData`.
struct SCLateInstInfo {
  static SCLateInstInfo& Create(SCMachineInst* inst);

  // After the instruction has gained operands or its destinations have changed size. Constraints stay.
  void Update(const SCMachineInst& inst);

  bool Has(LateInstFlag flag) const { return flags.Has(flag); }
  bool IsTiedSource(u32 index) const;

  Flags<LateInstFlag> flags;
  std::span<SCLateDstInfo> dsts;
  std::span<SCLateSrcInfo> srcs;
  SCMachineInst* feedsPhi = nullptr;
  std::optional<SCSpillRecord> spillRecord;

  // For the allocation checker: the instruction whose work this one repeats, and the first dword of it that it yields.
  const SCMachineInst* cloneOf = nullptr;
  u32 cloneFirstDword = 0;
};

struct SCLateBlockInfo {
  SCLateBlockInfo(SCArena& arena, u32 position) : position(position), pinnedCopies(arena), phiCopies(arena) {}

  u32 position;  // In the layout.
  bool writesExec = false;
  SCMachineBlock* ownerBlock = nullptr;  // The entry block of the function that the block belongs to.

  // Of the last liveness walk, in the analysis arena. A phi's result is not live into its block.
  SCRegSet* liveIn = nullptr;
  SCRegSet* liveOut = nullptr;
  SCRegSet* defs = nullptr;

  // Values that are not live here and yet keep their registers; null where there are none to look out for. Some may be
  // defined later in the layout.
  SCRegSet* parked = nullptr;    // Held by the lanes that are switched off. Whole-wave writes must avoid them.
  SCRegSet* phiGuard = nullptr;  // Still needed after a predecessor's phi copies. The block's phis must avoid them.

  // The merges of the block, those of the program and those that the allocator makes, which become moves once every
  // value has its register; and the copies at the end of the block for the phis of its successor, in the order of the
  // block. Those that have since gone are unlinked.
  SCArenaVector<SCMachineInst*> pinnedCopies;
  SCArenaVector<SCMachineInst*> phiCopies;
};

// Virtual registers are numbered by the dword. Numbers below `firstReg` are hardware registers; from there to
// `globalEnd` come the values that cross blocks, and the others up to `nextReg`.
struct SCRegNumbering {
  u32 firstReg = 0;
  u32 globalEnd = 0;
  u32 nextReg = 0;
};

struct SCLateFunctionInfo {
  SCLateFunctionInfo(SCArena& arena, SCFunctionRegion* region) : region(region), blocks(arena), calls(arena) {}

  SCMachineBlock* EntryBlock() const { return region->header; }
  SCFunctionInterface& Interface() const { return *region->interface; }

  SCFunctionRegion* region;
  SCMachineBlock::BlockVector blocks;   // In layout order, in which only the back edges of loops lead backwards.
  SCArenaVector<SCMachineInst*> calls;  // Calls, and traps that have a function interface.
  PerFile<SCRegNumbering> numbering;
  PerFile<bool> walked{};  // Colouring the file failed, and the spilling walk ran.
  // The reserved registers of each file, first and second, from the first time they are asked for on: the function
  // keeps them, and those of its spill code that already name them stay right.
  PerFile<std::array<std::optional<RegLocation>, 2>> reservedRegs{};
  SCMachineInst* scratchTokenDef = nullptr;
};

inline SCLateInstInfo& LateInfo(const SCMachineInst* inst) { return *static_cast<SCLateInstInfo*>(inst->passData); }
inline SCLateBlockInfo& LateInfo(const SCMachineBlock* block) {
  return *static_cast<SCLateBlockInfo*>(block->passData);
}

// The number of the first dword that the slot reads, if it takes part in the colouring of the file.
inline std::optional<u32> SourceVirtualReg(const SCMachineSrcSlot& slot, RegFile file) {
  if (!IsInFile(slot.operand, file)) return std::nullopt;
  if (slot.operand->def && LateInfo(slot.operand->def).Has(LateInstFlag::Unassigned)) return std::nullopt;
  return u32(slot.FirstReg());
}

// Calls visit(source index, first number, dword count) for those sources.
template <typename Visit>
void ForEachSource(const SCMachineInst* inst, RegFile file, Visit visit) {
  const std::span<const SCMachineSrcSlot> slots = inst->Srcs();
  for (u32 i = 0; i < slots.size(); ++i) {
    if (const std::optional<u32> reg = SourceVirtualReg(slots[i], file)) visit(i, *reg, slots[i].Dwords());
  }
}

// A register that the hardware loads. It holds its value from the start of the function, wherever its instruction is.
inline bool IsHardwareInput(const SCMachineOperand* operand) {
  return IsPhysical(operand) && operand->def && operand->def->Is(MachineOp::InitOpnd, MachineOp::SysInput);
}

// Calls visit(destination index, first number, dword count) for what the instruction writes in the file.
template <typename Visit>
void ForEachDestination(const SCMachineInst* inst, RegFile file, Visit visit) {
  const std::span<SCMachineOperand* const> dsts = inst->Dsts();
  for (u32 i = 0; i < dsts.size(); ++i) {
    if (!IsInFile(dsts[i], file) || IsHardwareInput(dsts[i]) || LateInfo(inst).Has(LateInstFlag::Unassigned)) continue;
    visit(i, u32(dsts[i]->reg), dsts[i]->Dwords());
  }
}

// A source or a destination as ForEachSource and ForEachDestination hand it to their visitor.
struct SCFileOperand {
  u32 index;
  u32 first;
  u32 count;
};

// The operands of one instruction that take part in the colouring of a file, gathered once for a walk whose steps each
// visit them: every visit would otherwise reach each source's definition again.
struct SCFileOperands {
  explicit SCFileOperands(SCArena& arena) : srcs(arena), dsts(arena) {}

  void Gather(const SCMachineInst* inst, RegFile file) {
    srcs.clear();
    dsts.clear();
    ForEachSource(inst, file, [&](u32 index, u32 first, u32 count) { srcs.push_back({index, first, count}); });
    ForEachDestination(inst, file, [&](u32 index, u32 first, u32 count) { dsts.push_back({index, first, count}); });
  }

  SCArenaVector<SCFileOperand> srcs;  // In the order of ForEachSource.
  SCArenaVector<SCFileOperand> dsts;  // In the order of ForEachDestination.
};

// Which destination of its defining instruction the operand is.
u32 DefIndexOf(const SCMachineOperand& operand);

// Of a call, or of a trap that has one; else null.
SCFunctionInterface* CalleeInterface(const SCMachineInst& inst);

// Dword `index` of the constant that the slot reads, which is extended with zeros.
inline u32 ImmediateDword(const SCMachineSrcSlot& slot, u32 index) {
  index += slot.offset / 4;
  return index < 2 ? u32(slot.operand->value >> 32 * index) : 0;
}

// A move of whole registers or of a constant, without any modifier.
bool IsPlainMove(const SCMachineInst& inst);

inline bool IsLaneSpill(const SCMachineInst* inst) {
  return inst->Is(MachineOp::VWritelaneB32) && LateInfo(inst).spillRecord;
}
inline bool IsLaneReload(const SCMachineInst* inst) {
  return inst->Is(MachineOp::VReadlaneB32) && LateInfo(inst).spillRecord;
}

// Whether the instruction also reads or writes lanes that the shader's control flow has switched off.
inline bool IsWholeWave(const SCMachineInst* inst) {
  return inst->Has(MachineInstFlag::WritesInactiveLanes) || inst->Block()->flags.Has(MachineBlockFlag::WholeQuad);
}

// The branch by which the block is left; null if it falls through.
SCMachineInst* GetExitBranch(const SCMachineBlock* block);

// The first of the phi copies that end the block, else its branch, else null. The copies are one parallel copy, so code
// for the block's outgoing edge goes before this.
SCMachineInst* GetEdgeCodeStart(const SCMachineBlock* block);

// Those of the copies that are still in the block.
inline auto LinkedCopies(const SCMachineBlock* block, const SCArenaVector<SCMachineInst*>& copies) {
  return copies |
         std::views::filter([block](const SCMachineInst* copy) { return copy->IsLinked() && copy->Block() == block; });
}
inline auto LinkedPhiCopies(const SCMachineBlock* block) { return LinkedCopies(block, LateInfo(block).phiCopies); }
inline auto LinkedMerges(const SCMachineBlock* block) { return LinkedCopies(block, LateInfo(block).pinnedCopies); }

// Lists a merge that has just been placed among those of its block.
inline void ListMerge(SCMachineInst* inst) {
  if (inst->Is(MachineOp::Merge)) LateInfo(inst->Block()).pinnedCopies.push_back(inst);
}

// The instruction after which all phis of the block hold their values in all lanes: the last of the writes of EXEC that
// follow them, their spill code and the bounds of its memory clauses, else the last phi. Null for a block that starts
// with neither.
SCMachineInst* GetPhiSavePoint(const SCMachineBlock* block);

}  // namespace qor::sc
