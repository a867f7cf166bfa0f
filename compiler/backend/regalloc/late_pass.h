// The register allocator, and the state that its steps share.
//
// The program stays in SSA form throughout. Every constraint is first made local by a copy; then one forward scan over
// each function colours the scalar file, and another the vector file. A file that does not fit is spilled and coloured
// again. Copies stay parallel until the end, when they become moves.
//
// The wave runs both arms of a per-lane branch, so scalar values live along the secondary edges too. A vector write
// touches only the active lanes, so vector values follow the paths of single lanes, unless a whole-wave instruction
// is involved (see liveness.h).
#pragma once

#include "compiler/backend/regalloc/conflict_matrix.h"
#include "compiler/backend/regalloc/records.h"
#include "compiler/core/compiler.h"
#include "compiler/core/hash_table.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/ir/builder.h"

namespace qor::sc {

// How many registers the removal of copies may add to those that the colouring used.
enum class AllocationMode : u8 { SomeMore, NoMore, SameOccupancy, All };

struct SCLateFileState {
  SCLateFileState(SCArena& arena, u32 regCount)
      : regCount(regCount),
        usedRegs(arena, regCount),
        indirectRegs(arena, regCount),
        assignment(arena),
        conflicts(arena) {}

  u32 regCount;      // What the generation offers.
  u32 reserved = 0;  // Of those, kept for what is placed last.
  SCBitVector usedRegs;
  SCBitVector indirectRegs;               // Hardware registers that relative moves address.
  SCArenaVector<RegLocation> assignment;  // By dword number.
  SCConflictMatrix conflicts;
  u32 presetEnd = 0;            // One past the highest VGPR that the program names outright.
  bool spilled = false;         // To memory, or to lanes of VGPRs.
  bool mayTakeSpareReg = true;  // For a cycle of moves. False where one more register would cost a wave.
};

// The scratch segment and the token that all spill code shares.
struct SCSpillArea {
  u32 tokenReg;
  u32 firstDword = 0;  // Of the segment. With a stack there is none, and each function spills into its frame.
};

// What ties the preserved registers of one file to the entry and the exit of a called function, until they are saved.
struct SCPreservedAnchors {
  explicit SCPreservedAnchors(SCArena& arena) : registers(arena), inits(arena), terms(arena) {}

  SCMachineInst* save = nullptr;     // callee_save, which reads each register as the caller left it.
  SCMachineInst* restore = nullptr;  // callee_restore, which writes each for the caller.
  SCArenaVector<u32> registers;      // By source of the save and destination of the restore.
  SCArenaVector<SCMachineInst*> inits;
  SCArenaVector<SCMachineInst*> terms;
  // The vector file's pair runs with every lane on: at the entry and at the exit, the instruction that switches them on
  // and the one that switches the caller's lanes back.
  std::array<SCMachineInst*, 2> allLanes{};
  std::array<SCMachineInst*, 2> laneRestores{};
  // Inside those sequences, the additions that move the base of the saves and of the reloads past the slots that an
  // immediate offset cannot reach, and the ties that keep their results through the sequences while the SGPRs are
  // coloured. Both go when the slots fit the offsets.
  std::array<SCMachineInst*, 2> frameAdjusts{};
  std::array<SCMachineInst*, 2> adjustHolds{};
};

// What steers the choice of a destination's register. A hard one is taken or nothing is; a soft one is tried first.
struct DestinationPreference {
  bool valid = false;
  bool hard = false;
  std::optional<RegFile> file;          // Of the location.
  RegLocation location;                 // Invalid for a source that has no register yet.
  u32 dwords = 0;                       // Of the tied source.
  std::optional<u32> sourceVirtualReg;  // The tied source's first dword.
  bool hasHints = true;                 // The value has copy partners, which may still be without a register.
};

// A spill slot of a function: {the number of the function's interface, the slot}.
using SCSpillSlotKey = std::pair<u32, u32>;

class SCLatePass {
 public:
  // The registers at the top of each file that a called function keeps for itself.
  static constexpr PerFile<u32> kCalleeSavedCount{20, 10};
  // A file of so many dwords or more is not coalesced after colouring: the square of its count would overflow.
  static constexpr u32 kMaxCoalescedDwords = 46340;

  explicit SCLatePass(SCCfg& cfg);

  void Run();

  // Of the file that is being coloured.
  SCLateFileState& State() { return files[file]; }
  const SCLateFileState& State() const { return files[file]; }
  SCRegNumbering& Numbering() const { return function->numbering[file]; }

  // The colouring hands out the registers below this.
  u32 GetRegisterBudget(RegFile of) const;

  // The registers that spill code may use without asking: RegLocation::kFirstReserved, and for VGPRs also the second.
  RegLocation GetReservedRegister(RegFile of, i16 which) const;

  // In the file being coloured: a fixed register, else the register of the source that the destination is tied to,
  // when that source is a register of the file.
  DestinationPreference GetConstraintPreference(const SCMachineInst* inst, u32 index) const;
  // With `reuse`, the location that the spilling walk recorded, taken as it stands. Otherwise the constraint, else the
  // register of the first coloured partner of a copy.
  DestinationPreference GetDestinationPreference(const SCMachineInst* inst, u32 index, bool reuse) const;

  // The registers of the file that the current function is known to write: the start of its used set.
  void SeedUsedRegisters(RegFile of);

  // A virtual register of the current function, with the next free numbers.
  MachineReg NewRegister(RegFile of, u32 size);

  // Spill code writes M0, so each reader of M0 must be able to load it again.
  bool M0NeedsCopies() const { return scalarMemorySpill || m0Argument || cfg.ldsSpillBase; }

  // Spill code, a stack or a debugger may need scratch memory, whose inputs the allocator then sets up.
  bool MaySetUpScratch() const;

  SCCompiler& compiler;
  SCCfg& cfg;
  SCArena& arena;

  SCArenaVector<SCLateFunctionInfo*> functions;  // Callees first.
  SCLateFunctionInfo* function = nullptr;
  RegFile file = RegFile::Scalar;
  PerFile<SCLateFileState> files;
  PerFile<SCPreservedAnchors> preserved;
  AllocationMode mode = AllocationMode::SomeMore;
  bool copyHints;

  SCHashMultimap<u32, u32> affinity;           // Dwords that a phi joins, both ways round.
  SCHashMap<SCSpillSlotKey, u32> slotReloads;  // Of each spill slot, weighted by the loops around them.
  // The LDS accesses that took the place of scratch spill accesses, with the scratch slot that each stands for. They
  // are no spill code to the later steps; the allocation checker follows the values through them.
  SCHashMap<const SCMachineInst*, u32> ldsSlotAccesses;
  SCArenaVector<SCMachineOperand*> liveMasks;  // All operands that name a pixel shader's live mask.

  // Copies the scratch descriptor (destination 0) and the wave's offset (1) to where spill code finds them.
  SCMachineInst* scratchSetup = nullptr;
  std::optional<SCSpillArea> spillArea;

  bool scalarMemorySpill;
  // Gathered where scratch may be set up for spill code, or for a debugger: the program itself reads the scratch
  // descriptor or the wave's offset (the set-up's inputs), or the value that the descriptor is loaded from.
  bool scratchRegUsed = false;
  bool scratchOffsetUsed = false;
  bool hasStackOps = false;
  bool stackInitOperand = false;  // A function receives its stack through a linkage input, so scratch stays set up.
  bool m0Argument = false;
  bool inputsEverywhere = false;  // A hardware register is written outside the entry block of the shader.

 private:
  void FindReservedRegisters(RegFile of) const;
};

// The back end's pass: every virtual register becomes a hardware register.
void AllocateRegisters(SCCfg& cfg);

}  // namespace qor::sc
