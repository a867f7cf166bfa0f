// Counted-loop conversion of the middle IR.
//
// A loop that runs until a break, or until a count that only stands for "many" (255 or 65535), and whose break tests
// a basic induction variable against a limit, runs a number of times that is known before it starts. The loop then
// becomes a repeat loop with that count, and the test and its break go. What the body does before the test runs once
// more than the rest, so a copy of it follows the loop unless nothing comes after the test.
#pragma once

#include "compiler/middle/loops/loop_induction.h"

namespace qor::sc {

class SCIfHeaderBlock;
class SCLoopHeaderBlock;

class SCMiddleCountedLoops : public SCMiddleLoopInduction {
 public:
  explicit SCMiddleCountedLoops(SCShaderUnit& unit);

  u32 ConvertedLoops() const { return convertedLoops_; }

 protected:
  void Init() override;
  void OnComponent() override;

  // The description of the loop, filled by the four steps below; each false leaves the loop alone.
  bool CheckLoopShape(SCBlock* block);
  bool FindStart(SCInst* def);
  bool FindStep();
  // `leftOnElse` comes back set when the loop is left on the else side of the if.
  bool AnalyzeExitTest(SCInst* branch, SCIfHeaderBlock* ifHeader, bool& leftOnElse);
  bool ConvertLoop(bool leftOnElse);

  static constexpr u32 kUnknownValue = 0x7ffffffe;

  SCInst* exitBranch = nullptr;
  SCInst* loopControl = nullptr;
  SCInst* startInst = nullptr;  // Computes the start when it is neither a literal nor a register.
  u32 startValue = kUnknownValue;
  u32 stepValue = kUnknownValue;
  u32 limitValue = kUnknownValue;
  enum class ValueType : u8 { Integer = 1, Float = 2 } valueType = ValueType::Integer;
  bool testsSteppedValue = false;  // The first value tested is start + step.
  bool compareIsSet = false;       // `compareKind` comes from a compare, not from the branch.
  bool conditionSense = false;     // The branch is taken when its condition is zero.
  Condition compareKind = Condition::None;
  u32 limitOperand = 2;  // The limit's 1-based place among the compare's operands.
  bool startIsConstant = false;
  bool startIsZero = false;
  bool limitIsLiteral = false;
  bool limitIsIndexed = false;  // The limit is read from a constant buffer through an index.
  u32 startChannel = 0;
  u32 limitChannel = 0;
  i32 loopCountLiteral = -1;  // The count of the loop control; -1 for one without a count.
  SCBlock* breakBlock = nullptr;
  SCIfHeaderBlock* exitBlock = nullptr;
  SCLoopHeaderBlock* loopHeader = nullptr;

 private:
  void ResetDescription();
  SCIfHeaderBlock* FindExitIf();
  bool AnalyzeCompareAndBreak(SCInst* branch);
  bool AnalyzeBreakOnCondition(SCInst* branch, SCIfHeaderBlock* ifHeader);
  bool FindExitSide(SCIfHeaderBlock* ifHeader, bool& leftOnElse);
  i32 CountTrips(bool leftOnElse) const;
  bool IsTooLarge(u32 count) const;
  u32 CountExitValues() const;
  bool CountsUpFromZero() const;
  bool HasWorkAfterTest() const;
  void CopyPartBeforeTest(SCHashMap<const SCInst*, SCInst*>& copies);
  void ReplaceExitPhis(const SCHashMap<const SCInst*, SCInst*>& copies);
  void RemoveBreakStructure();
  void ForwardReplacedUses();

  SCArenaVector<SCInst*> replacements_;  // By instruction id: what readers of a removed phi read instead.
  u32 convertedLoops_ = 0;
};

// Gives the number of loops converted.
u32 ConvertCountedLoops(SCShaderUnit& unit);

}  // namespace qor::sc
