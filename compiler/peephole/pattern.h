// A rewrite pattern of the machine IR: instructions to find, rooted at the last of them, and instructions to put in
// their place. Both sides are made of real machine instructions used as templates, never placed in a block: a value
// that two templates share is one operand object, and a register that stands for any value has a negative number.
// Descriptors on the templates and their operands say how each part is matched.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "compiler/core/arena_vector.h"
#include "compiler/machine/ir/inst.h"
#include "compiler/machine/ir/match_wildcards.h"

namespace qor::sc {

class SCPatternMatch;
class SCPatternRegistry;

enum class PatternFlag : u32 {
  RelaxedFloat = 1 << 0,        // Changes float results: needs NonIeeeMath, or a shader whose rewrites are marked.
  RequeueDefinitions = 1 << 1,  // After the rewrite, the definers of every source around it are matched again.
};
QOR_FLAGS(PatternFlag)

enum class PatternOperandFlag : u32 {
  Internal = 1 << 0,        // The value is the result of another match template, whose definer must match it.
  TakenOver = 1 << 1,       // A replacement defines the value anew, so its uses do not count against the match.
  SameValue = 1 << 2,       // Must equal the binding of `reference` (or of itself, once bound).
  ExactImmediate = 1 << 3,  // An immediate of the template's value; a replacement writes it as it stands.
  CarryModifiers = 1 << 4,  // A replacement that copies the source takes its negate, absolute value and select.
  Optional = 1 << 5,        // The matched instruction may lack the source; the replacement then leaves it out.
};
QOR_FLAGS(PatternOperandFlag)

// Hangs on a template operand that takes part in matching.
struct SCPatternOperand {
  static constexpr u32 kAny = UINT32_MAX;

  bool Has(PatternOperandFlag flag) const { return flags.Has(flag); }
  // Of a match template's operand that is no exact immediate.
  bool AcceptsKind(OperandKind kind) const { return acceptedKinds >> ToUnderlying(kind) & 1; }

  u32 id = 0;  // Indexes the matcher's operand bindings.
  Flags<PatternOperandFlag> flags;
  SCMachineOperand* reference = nullptr;             // For SameValue; null is this operand itself.
  u32 maxUses = 0;                                   // Of a match destination: the uses that the rule itself consumes.
  SCArenaVector<OperandKind>* extraKinds = nullptr;  // Accepted besides the template's own kind; None is any.
  // Bit k: operands of kind k are accepted. Registration makes it from the template operand's kind and extraKinds.
  u64 acceptedKinds = 0;
  u32 requiredOffset = kAny;  // Of the matched source slot, in bytes.
  u32 requiredSize = kAny;
};

// Hangs on every template instruction.
struct SCPatternInstInfo {
  u32 NumAlternatives() const { return alternatives ? alternatives->size() : 1; }
  // Alternative j, or the template's own opcode when it has none.
  MachineOp Alternative(const SCMachineInst& tmpl, u32 j) const {
    return alternatives ? (*alternatives)[j] : tmpl.Opcode();
  }

  SCArenaVector<MachineOp>* alternatives = nullptr;  // Null: only the template's own opcode.
  bool noCounterpart = false;  // The scalar twin of an alternative does not match, and the rule is not filed under it.
  // The scalar twin matches also where the template's result is wider than the dword that a twin otherwise needs.
  bool wideCounterpart = false;
  SCMatchWildcards wildcards;  // Fields, source modifiers and flags that may differ from the template's.
  // Of a match template: bit i, source i must read the part of its value that the template's slot i gives. Each read
  // of one result may then take another part of it.
  u32 partReads = 0;
  // Of those, bit i: source i may read fewer bytes than the slot gives, from the same offset.
  u32 shorterPartReads = 0;
  // Of a replacement template: for each source, the match template and its source index that supply it, or null.
  SCArenaVector<SCMachineInst*>* bindingInsts = nullptr;
  SCArenaVector<u32>* bindingIndices = nullptr;
};

// What the checks before the structural match ask of one operand: the template operand's test, copied out of the
// operand and its descriptor so that the checks read one dense record.
struct SCOperandTest {
  static SCOperandTest Of(const SCMachineOperand& tmplOperand);

  // What the structural match accepts of the operand; null is an absent source.
  bool Accepts(const SCMachineOperand* operand) const {
    if (!operand) return optional;
    return (kinds >> ToUnderlying(operand->kind) & 1) && (!exactImmediate || operand->value == value);
  }
  // Whether some operand of the kind, or an absent one, passes.
  bool MayAccept(std::optional<OperandKind> kind) const { return kind ? kinds >> ToUnderlying(*kind) & 1 : optional; }

  u64 kinds = 0;  // Bit k: operands of kind k. Of an exact immediate, only immediates.
  u64 value = 0;  // Of an exact immediate.
  bool optional = false;
  bool exactImmediate = false;
};

// A source of the template that defines a source of the root, as the matcher looks at it before the whole match: a
// definer whose source the template operand refuses, straight and, when it commutes, exchanged, cannot match.
struct SCDefinerSourceCheck {
  SCOperandTest test;
  // A source of the root template that names the same value, so that the two must hold one operand or equal
  // immediates; -1 when there is none.
  i32 sameAsRoot = -1;
};

// A source of a root template, as the matcher looks at it before the whole match: an instruction whose source the
// template operand refuses, or whose source's definer has none of the opcodes that the defining template accepts, or
// sources that it refuses, cannot match, whatever the bindings.
struct SCRootSourceCheck {
  SCOperandTest test;
  bool checksDefiner = false;                 // The value is another template's, and no earlier source binds it.
  std::span<const MachineOp> definerOpcodes;  // Each alternative of the defining template, and the twins it accepts.
  std::span<const SCDefinerSourceCheck> definerSources;  // By source slot of the defining template.
  // An earlier source of the root template that names the same value, so that the two must hold one operand or equal
  // immediates; -1 when there is none.
  i32 sameAs = -1;
};

inline SCPatternInstInfo& PatternInfo(const SCMachineInst* tmpl) {
  return *static_cast<SCPatternInstInfo*>(tmpl->passData);
}
// Null for an operand that takes no part in matching.
inline SCPatternOperand* PatternOperandOf(const SCMachineOperand* operand) {
  return operand ? static_cast<SCPatternOperand*>(operand->passData) : nullptr;
}

// A value that a rule names: the template operand that its binding is found under, the template that defines it, and
// for an immediate that the action writes, the replacement source that holds it.
struct SCPatternName {
  std::string_view name;
  const SCMachineOperand* operand = nullptr;
  const SCMachineInst* definer = nullptr;
  const SCMachineInst* immediateTarget = nullptr;
  u32 immediateIndex = 0;
  bool inReplacement = false;
};

// What a condition asks of the root alone.
using RootTest = bool (*)(const SCMachineInst& root);

class SCPeepholePattern {
 public:
  static constexpr i32 kCostUnset = INT32_MIN;

  SCPeepholePattern(SCPatternRegistry& registry, u32 number);
  SCPeepholePattern(const SCPeepholePattern&) = delete;
  virtual ~SCPeepholePattern() = default;

  // The rule's own test, after the structural match succeeded.
  virtual bool Condition(SCPatternMatch& match) const;
  // The rule's own adjustment of the replacement, once it has been built and placed.
  virtual void Action(SCPatternMatch& match) const;
  // Null for a pattern without names, or a name that it lacks.
  virtual const SCPatternName* FindName(std::string_view name) const;

  // --- The builder, which constructors call: producers before consumers, the root last. ---

  void InitSourceList(u32 count);
  void InitTargetList(u32 count);
  SCMachineInst* AddSourceInst(u32 index, MachineOp opcode);
  SCMachineInst* AddTargetInst(u32 index, MachineOp opcode, u32 bindings);
  void StoreSource(u32 index, SCMachineInst* tmpl) { Store(sources, index, tmpl); }
  void StoreTarget(u32 index, SCMachineInst* tmpl) { Store(targets, index, tmpl); }

  // The instruction costs of the match templates less those of the replacement templates.
  i32 ComputeCost() const;

  bool Has(PatternFlag flag) const { return flags.Has(flag); }
  SCPatternRegistry& Registry() const { return registry_; }

  u32 number;
  u32 firstOperandId;
  u32 operandIdEnd = 0;
  SCArenaVector<SCMachineInst*> sources;
  SCArenaVector<SCMachineInst*> targets;
  SCMachineInst* root = nullptr;
  u32 commutativeCount = 0;
  i32 cost = kCostUnset;  // A constructor may preset it; registration computes it otherwise.
  u32 minIteration = 0;
  Flags<PatternFlag> flags;
  std::span<const SCRootSourceCheck> rootChecks;  // By source slot of the root; made by registration.
  // The condition, or the part of it that reads nothing but the root: the matcher asks it before the structural match,
  // which it then spares the roots that it refuses.
  RootTest rootTest = nullptr;

 private:
  static void Store(SCArenaVector<SCMachineInst*>& list, u32 index, SCMachineInst* tmpl);
  SCMachineInst* NewTemplate(SCArenaVector<SCMachineInst*>& list, u32 index, MachineOp opcode);

  SCPatternRegistry& registry_;
};

// The scalar twin of the alternative whose instructions the template accepts in its place; ScOpUnknown when none.
MachineOp AcceptedCounterpart(const SCMachineInst& tmpl, MachineOp alternative);

// Accepts several opcodes for the template, its own first.
void PatInitOpcodeList(SCPatternInstInfo& info, SCArena& arena, u32 count);
// Accepts one more operand kind, which the caller stores in entry 0.
void PatInitOperandValueList(SCPatternOperand& operand, SCArena& arena);

}  // namespace qor::sc
