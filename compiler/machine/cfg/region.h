// The tree of control structures over the machine blocks.
#pragma once

#include "compiler/machine/cfg/block.h"

namespace qor::sc {

enum class RegionKind : u8 {
  Function,
  Loop,
  Switch,
  IfThen,  // An if that a break or a continue leaves, so that not every path through it reaches its exit.
  IfThenElse,
  Plain,
};

class SCRegion {
 public:
  SCRegion(RegionKind kind, SCMachineBlock* header, SCMachineBlock* exit) : header(header), exit(exit), kind_(kind) {}

  RegionKind Kind() const { return kind_; }
  bool IsFunction() const { return kind_ == RegionKind::Function; }
  bool IsLoop() const { return kind_ == RegionKind::Loop; }
  bool IsSwitch() const { return kind_ == RegionKind::Switch; }
  bool IsIfThen() const { return kind_ == RegionKind::IfThen; }
  bool IsIfThenElse() const { return kind_ == RegionKind::IfThenElse; }
  bool IsIf() const { return IsIfThen() || IsIfThenElse(); }

  // Null for a region of another kind.
  template <typename T>
  T* As() {
    return T::Covers(kind_) ? static_cast<T*>(this) : nullptr;
  }

  // The nearest region of the type, this one included.
  template <typename T>
  T* Enclosing() {
    SCRegion* region = this;
    while (region && !T::Covers(region->kind_)) region = region->parent;
    return static_cast<T*>(region);
  }

  u32 GetLoopDepth();  // 0 outside loops.

  // Makes this the region of its header, its exit and its footer.
  void ClaimBlocks();

  // `copies` has the copy of each copied block at that block's id. The clone claims its blocks and has no parent.
  // Null for a function.
  SCRegion* Clone(std::span<SCMachineBlock* const> copies);
  SCRegion* FindClone(std::span<SCMachineBlock* const> copies) const;

  SCMachineBlock* header;
  SCMachineBlock* exit;  // The last block of a function, the join of an if or a switch, the block after a loop.
  SCRegion* parent = nullptr;
  void* passData = nullptr;  // Belongs to the running pass.

 private:
  RegionKind kind_;
};

class SCFunctionRegion : public SCRegion {
 public:
  SCFunctionRegion(SCMachineBlock* entry, SCMachineBlock* exit);
  static constexpr bool Covers(RegionKind kind) { return kind == RegionKind::Function; }

  bool isMain = false;
  i32 subroutineId = -1;
  SCFunctionInterface* interface = nullptr;
  SCArenaVector<SCMachineBlock*> callSites;      // Source i of a phi in the header comes from call site i.
  SCArenaVector<SCMachineInst*> placedAccesses;  // The instructions with MachineInstFlag::AsksPlacement.
};

class SCLoopRegion : public SCRegion {
 public:
  SCLoopRegion(SCMachineBlock* header, SCMachineBlock* exit, SCMachineBlock* footer)
      : SCRegion(RegionKind::Loop, header, exit), footer(footer) {}
  static constexpr bool Covers(RegionKind kind) { return kind == RegionKind::Loop; }

  u32 CountExitEdges() const;
  bool Contains(const SCMachineBlock* block) const;  // The exit is outside.

  SCMachineBlock* footer;  // Where the back edge starts.
  u32 depth = 0;           // 1 for an outermost loop.
  i32 unrollCount = -1;    // What the shader asks for; negative if nothing.
  SCMachineInst* loopIndexInst = nullptr;
  bool hasCountedExit = false;
  bool backEdgeRewritten = false;
};

class SCIfRegion : public SCRegion {
 public:
  SCIfRegion(RegionKind kind, SCMachineBlock* header, SCMachineBlock* join) : SCRegion(kind, header, join) {}
  static constexpr bool Covers(RegionKind kind) { return kind == RegionKind::IfThen || kind == RegionKind::IfThenElse; }

  // The shader's hints.
  bool flatten = false;
  bool doNotFlatten = false;
};

class SCSwitchRegion : public SCRegion {
 public:
  SCSwitchRegion(SCMachineBlock* header, SCMachineBlock* exit);
  static constexpr bool Covers(RegionKind kind) { return kind == RegionKind::Switch; }

  SCArenaVector<u32> caseValues;  // One for each successor of the header.
};

}  // namespace qor::sc
