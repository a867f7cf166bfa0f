// Patterns written as one line of text each, in a table a group of patterns:
//
//   {229, "SCPatternShlLshrToAnd",
//    "t = v_lshl_b32(a, #s); r = v_lshr_b32!(t, #s) => r = v_and_b32(a, #k)",
//    nullptr, [](Match& m) { m.Set("k", ~0u >> (m.U32("s") & 31)); }},
//
// The match comes before "=>", producers before consumers and the root last; the replacement after it. A statement is
// "results = opcodes(sources) {fields}". Opcodes: "a|b" are alternatives that hold across the whole match, "!" refuses
// the scalar twin, "+" takes it also for a result wider than a dword (which it otherwise refuses), "$set" names a set
// of alternatives that many rules share. A name stands for one value: a source that no statement defines is an input,
// a name that two templates read must be the same value, and a result read by a later statement is an edge to its
// definer. Sources:
//   #c         any immediate, named c; in the replacement an immediate of the match, or one that the action writes
//   #=5 #=1.0  an immediate of that value (#=x:8 for eight bytes)
//   x?         optional             -x   negated            ~x   the replacement takes x's modifiers along
//                                                            (written in the match or in the replacement)
//   x:vgpr     of that kind (vgpr, sgpr, mask, m0, imm, or {vgpr,sgpr})
//   x[4:4]     the slot's byte offset and size; each read of a result of the match may take a part of its own
//   x[4:..4]   a part from that byte offset, of at most that size
// Results: "t@2" lets two uses of t go (the uses in the match by default), "t:sgpr8" makes a fresh result of that
// kind and size in the replacement, "e?" may be missing from the matched instruction. A result that the replacement
// names again takes the matched value over.
// Fields: "{cond=lt, clamp=1, any offset glc neg0}" sets fields and lets others differ; "round", "denorm" and "abs"
// (a mask of sources) take the numbers of the enumerations, and so do a cross-lane read's "lanes" and "direction";
// "inner" names the opcode that a cross-lane read applies. After the replacement,
// "with cost=0 iteration=1 relaxed requeue" presets the cost, the first iteration and the flags.
#pragma once

#include <span>
#include <string_view>

#include "compiler/peephole/matcher.h"

namespace qor::sc {

using PatternCondition = bool (*)(Match& match);
using PatternAction = void (*)(Match& match);

struct SCPatternRule {
  u32 number;
  std::string_view className;
  std::string_view text;
  PatternCondition condition = nullptr;
  PatternAction action = nullptr;
  // Immediates on which a narrow condition holds, as "name=value ...": the pattern test draws them too.
  std::string_view witness = {};
  // What the rule asks of the root alone, however the root is matched: the matcher tries it first, and the condition
  // refuses a root that it refuses.
  RootTest rootTest = nullptr;
};

// A pattern built from a rule: the constructor parses the text and calls the builder.
class SCRulePattern : public SCPeepholePattern {
 public:
  SCRulePattern(SCPatternRegistry& registry, const SCPatternRule& rule);

  bool Condition(SCPatternMatch& match) const override;
  void Action(SCPatternMatch& match) const override;
  const SCPatternName* FindName(std::string_view name) const override;

  const SCPatternRule& Rule() const { return rule_; }
  std::span<const SCPatternName> Names() const { return names_; }

 private:
  friend class SCRuleParser;

  const SCPatternRule& rule_;
  SCArenaVector<SCPatternName> names_;
};

// Registers the rules of a table, which must be in ascending order of their numbers.
void RegisterRules(SCPatternRegistry& registry, std::span<const SCPatternRule> rules);

}  // namespace qor::sc
