// Strength reduction of the middle IR: inside a loop, the product of an induction variable and a loop-invariant
// value, and the sum of the two where it feeds an address, become induction variables of their own, which step by
// an add. For i = phi(i0, i + s):
//
//   i * b  ->  j = phi(i0 * b, j + s * b)
//   i + b  ->  j = phi(i0 + b, j + s)
//
// and the candidate becomes a move of channel x of j. Only integer cycles are reduced: the identities hold for
// wrapping 32-bit arithmetic, and not for rounded floats.
#pragma once

#include "compiler/middle/loops/loop_induction.h"

namespace qor::sc {

class SCMiddleStrengthReduction : public SCMiddleLoopInduction {
 public:
  explicit SCMiddleStrengthReduction(SCShaderUnit& unit);

  u32 Reductions() const { return reductions_; }

 protected:
  void Init() override;
  void OnComponent() override;

 private:
  // A definition as one operand reads it.
  struct Factor {
    SCInst* def;
    Swizzle swizzle;
  };
  // Operands match by definition and by the one channel that they read.
  struct Key {
    IrOp opcode;
    const SCInst* a;
    i32 aChannel;
    const SCInst* b;
    i32 bChannel;

    Key(IrOp opcode, Factor a, Factor b)
        : opcode(opcode),
          a(a.def),
          aChannel(a.swizzle.UniformSelector()),
          b(b.def),
          bChannel(b.swizzle.UniformSelector()) {}
    u64 Hash() const;
    bool operator==(const Key&) const = default;
  };
  // Operand `k` of `target` is to read the reduced value of `opcode` applied to the two.
  struct Request {
    IrOp opcode;
    Factor iv;
    Factor invariant;
    SCInst* target;
    u32 k;
  };
  struct Candidate {
    u32 iv;
    u32 invariant;
  };

  void RecordCycle();
  std::optional<Candidate> FindCandidate(SCInst* inst) const;
  std::optional<Candidate> MatchSources(const SCInst* inst) const;
  bool IsInductionRead(const SCInst* inst, u32 k) const;
  bool InLoopBody(const SCInst* inst, const SCInst* ivDef) const;
  void ReplaceByReduced(SCInst* inst, Candidate candidate);
  void ProcessRequests();
  void ReduceCycleMember(const Request& request);
  void ReduceOperand(const Request& request, SCInst* clone, u32 j, Factor operand);
  void Apply(IrOp opcode, Factor a, Factor b, SCInst* target, u32 k, SCBlock* loopHeader);
  SCInst* Leader(const SCInst* inst) const { return inst ? LeaderOrNull(inst) : nullptr; }

  SCHashMap<Key, SCInst*> memo_;
  SCArenaVector<Request> worklist_;
  SCArenaVector<u8> addressFeeds_;            // By instruction id.
  SCHashMap<const SCInst*, i32> ivChannels_;  // The channel of each member of a reducible cycle that carries it.
  u32 reductions_ = 0;
};

// Gives the number of candidates rewritten.
u32 ReduceLoopStrength(SCShaderUnit& unit);

}  // namespace qor::sc
