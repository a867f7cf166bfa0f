// Places the words whose number depends on where they end up: branches, and the padding that aligns code.
#pragma once

#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/isa/encoder.h"

namespace qor::sc {

struct SCBranch {
  // s_branch, a conditional branch, s_cbranch_fork, call or label_addr_of.
  MachineOp op;
  const SCMachineBlock* target;
  std::optional<u32> pair;  // The scalar registers in which a long form computes the target's address.
  u32 forkMask = 0;
};

// The encoder writes everything else into one stream. This notes the gaps in that stream, and fills them at the end.
class SCCodeLayout {
 public:
  // A place in the stream, which stays valid when the gaps before it are filled.
  struct Place {
    u32 word = 0;
    u32 gapsBefore = 0;
  };

  SCCodeLayout(const SCCfg& cfg, SCIsaEncoder& encoder);
  SCCodeLayout(const SCCodeLayout&) = delete;

  Place Here() const { return {stream_.size(), gaps_.size()}; }
  void StartBlock(const SCMachineBlock* block) { blockStarts_[block->Id()] = Here(); }
  void AddBranch(const SCBranch& branch);

  // What follows starts early in its line of the instruction cache.
  void AlignLoop() { gaps_.push_back({GapKind::LoopAlignment, stream_.size()}); }

  // The two-word instructions from here on start at even addresses.
  void AlignRun() { gaps_.push_back({GapKind::RunAlignment, stream_.size()}); }

  // Gives every branch that reaches its target from the layout of long forms the short form, and returns the whole
  // program.
  std::span<u32> Finish();
  u32 AddressOf(Place place) const;  // In words; only after Finish.
  u32 StartOf(const SCMachineBlock* block) const { return AddressOf(blockStarts_[block->Id()]); }
  u32 ProgramSize() const { return program_.size(); }  // In words; only after Finish.

 private:
  enum class GapKind : u8 { Branch, LoopAlignment, RunAlignment };
  struct Gap {
    GapKind kind;
    u32 word;
    SCBranch branch{};
    u32 size = 0;
    u32 shift = 0;  // The sizes of this gap and of those before it.

    u32 End() const { return word + shift; }
  };

  void PlaceGaps();
  bool ShortenBranches();
  bool WidenBranches();
  i32 DistanceOf(const Gap& gap) const;
  bool Reaches(const Gap& gap) const;
  void EmitShortBranch(const Gap& gap);
  void EmitLongBranch(const Gap& gap);
  void EmitAddressOf(const SCMachineBlock* block, u32 pair);

  SCCompiler& compiler_;
  SCIsaEncoder& encoder_;
  SCArenaVector<u32> stream_;
  SCArenaVector<u32> program_;
  SCArenaVector<Gap> gaps_;
  std::span<Place> blockStarts_;
};

}  // namespace qor::sc
