// Where the earlier generations must begin a new clause. The bundle scheduler hands it every node in the order it
// places them; an instruction that opens a clause gets InstFlag::GroupStart.
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCInst;
struct SCBundleNode;

// The plain model: a fetch restarts the clause, and a node that reads a value of the current clause opens a new one.
class SCClauseModelBase {
 public:
  virtual ~SCClauseModelBase() = default;

  // Whether NoteNode follows a node's data dependences to its predecessors, or to its successors when it is walking
  // a block backwards. The plain model always follows its predecessors.
  virtual void SetUsePredecessors(bool /*on*/) {}
  virtual void Reset() { clauseStart_ = 1; }
  virtual void NoteNode(SCBundleNode& node);

  i32 GetClauseStart() const { return clauseStart_; }
  // A restart point has been placed in the current clause.
  bool RestartSeen() const { return lastRestart_ >= clauseStart_; }

  virtual bool IsRestartPoint(const SCInst& inst) const;
  virtual bool MustStartClause(const SCInst& /*inst*/) const { return false; }

  // Whether the open clause can take the node; both models take every node, and the scheduler defers one refused.
  virtual bool CanAdd(const SCBundleNode& /*node*/) const { return true; }
  // Answers whose use lies with callers that this compiler does not have; their names say no more than is known.
  virtual void NoteB() {}
  virtual bool QueryC() const { return false; }
  virtual bool QueryD() const { return false; }

 protected:
  void StartClause(SCInst& inst, i32 position);

  i32 clauseStart_ = 1;
  i32 lastRestart_ = 0;
};

// The model of the classic targets, which keeps fetch clauses and ALU clauses apart.
class SCClauseModel : public SCClauseModelBase {
 public:
  enum class ClauseKind : u8 { None, Fetch, Alu };

  // A fetch clause holds at most `fetchClauseLength` instructions: the target's.
  explicit SCClauseModel(i32 fetchClauseLength) : fetchClauseLength_(fetchClauseLength) {}

  void SetUsePredecessors(bool on) override { usePredecessors_ = on; }
  void Reset() override;
  void NoteNode(SCBundleNode& node) override;

  ClauseKind GetClauseKind() const { return clauseKind_; }

  bool IsRestartPoint(const SCInst& inst) const override { return RestartsClause(inst); }
  bool MustStartClause(const SCInst& inst) const override { return ForcesClause(inst); }

  // What the two operations above answer, for the scheduler's questions about an instruction.
  static bool RestartsClause(const SCInst& inst);
  static bool ForcesClause(const SCInst& inst);
  // The instructions that go in fetch and export clauses rather than ALU clauses.
  static bool InClauseClasses(const SCInst& inst);

 private:
  bool ReadsCurrentClause(const SCBundleNode& node) const;

  i32 fetchClauseLength_;
  ClauseKind clauseKind_ = ClauseKind::None;
  bool usePredecessors_ = true;
};

}  // namespace qor::sc
