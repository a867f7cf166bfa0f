// Where the earlier generations must begin a new clause. The bundle scheduler hands it every node in the order it
// places them; an instruction that opens a clause gets InstFlag::GroupStart.
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCInst;
struct SCBundleNode;

class SCClauseModel {
 public:
  // Fetch clauses hold at most this many instructions.
  static constexpr i32 kFetchClauseLength = 8;

  enum class ClauseKind : u8 { None, Fetch, Alu };

  // Whether NoteNode follows a node's data dependences to its predecessors, or to its successors when it is walking
  // a block backwards.
  void SetUsePredecessors(bool on) { usePredecessors_ = on; }
  void Reset();
  void NoteNode(SCBundleNode& node);

  i32 GetClauseStart() const { return clauseStart_; }
  ClauseKind GetClauseKind() const { return clauseKind_; }
  // A restart point has been placed in the current clause.
  bool RestartSeen() const { return lastRestart_ >= clauseStart_; }

  static bool IsRestartPoint(const SCInst& inst);
  static bool MustStartClause(const SCInst& inst);
  // The instructions that go in fetch and export clauses rather than ALU clauses.
  static bool InClauseClasses(const SCInst& inst);

 private:
  void StartClause(SCInst& inst, i32 position);
  bool ReadsCurrentClause(const SCBundleNode& node) const;

  i32 clauseStart_ = 1;
  i32 lastRestart_ = 0;
  ClauseKind clauseKind_ = ClauseKind::None;
  bool usePredecessors_ = true;
};

}  // namespace qor::sc
