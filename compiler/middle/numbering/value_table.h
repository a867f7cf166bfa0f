// The numbers of values: two channels with the same number hold the same bits.
#pragma once

#include "compiler/core/hash_table.h"
#include "compiler/ir/component_sources.h"
#include "compiler/ir/opcodes.h"
#include "compiler/middle/numbering/value_classes.h"

namespace qor::sc {

// A channel that nothing has written. It equals no other.
inline constexpr ValueNumber kNoValue = 0;

// The numbers up to these are reserved in every table: no constant and no computed value gets one.
inline constexpr ValueNumber kFirstConstant = -3;
inline constexpr ValueNumber kFirstComputedValue = 5;

constexpr bool IsConstant(ValueNumber value) { return value < 0; }

// One channel of an operation whose channels are independent.
struct SCExpression {
  static constexpr u32 kMaxSrcs = 3;

  IrOp op = IrOp::None;
  u8 srcModifiers = 0;
  u64 resultModifiers = 0;
  std::array<ValueNumber, kMaxSrcs> srcs{};
  // Of an indexed source's definition: the register that index 0 reaches. The same index into two banks of registers
  // reaches two values.
  std::array<u32, kMaxSrcs> srcIndexBases{};

  u64 Hash() const;
  friend bool operator==(const SCExpression&, const SCExpression&) = default;
};

// What the branches on the way to the current block have shown about a value.
struct SCValueFact {
  ValueNumber constant = kNoValue;
  ValueClasses classes;
};

// What is known of a constant beyond its bits: where a move that yields it can read it from.
struct SCConstantRecord {
  // Marker bits. Without one, the constant is read from no literal but one that holds it already.
  static constexpr u8 kInline = 0x1;    // It may stand in a literal of its own: the target marks 0.0 and 1.0.
  static constexpr u8 kProduced = 0x2;  // A channel of a literal produces it.
  // Derived forms: the record stands for a form of the constant whose bits are the marked value.
  static constexpr u8 kNegated = 0x1;
  static constexpr u8 kScaled = 0x2;      // By the output scale index in `scale`.
  static constexpr u8 kAnyDerived = 0xF;  // Two further forms, which no rewrite applies again.

  u32 bits = 0;
  ValueNumber number = kNoValue;
  u8 marker = 0;
  u8 derivedForms = 0;
  ComponentDef producer{};    // With a marker without kInline.
  u32 markedValue = 0;        // With a marker or a derived form.
  bool readsNegated = false;  // The producer holds the negation.
  i8 scale = 0;

  bool IsMarked() const { return marker != 0; }
  bool IsDerived() const { return (derivedForms & kAnyDerived) != 0; }
};

struct SCValueRecord {
  SCExpression expression;  // Without an opcode if the value is none.
  ComponentDef phi{};       // The phi that yields the value, if one does.
  ValueClasses classes;

  // These two hold in the current scope.
  ComponentDef holder{};  // A dominating instruction that writes the value.
  SCValueFact fact;
};

// Numbers are the same everywhere in the unit; only holders and facts follow the walk of the dominator tree.
class SCValueTable {
 public:
  explicit SCValueTable(SCArena& arena);

  // Room for the values of about this many instructions.
  void Reserve(u32 insts);

  ValueNumber GetConstant(u32 bits) { return GetConstantRecord(bits).number; }
  SCConstantRecord& GetConstantRecord(u32 bits);
  SCConstantRecord& ConstantRecordOf(ValueNumber constant) { return constants_[u32(kFirstConstant - constant)]; }
  u32 BitsOf(ValueNumber constant) const { return constants_[u32(kFirstConstant - constant)].bits; }
  // The constant that the channel of the literal holds, which a move of the constant may read from there unless the
  // constant is marked already.
  ValueNumber GetLiteralChannelConstant(SCInst* literal, u32 channel, u32 bits);

  // The first of `count` consecutive values that equal no other.
  ValueNumber NewValues(u32 count = 1);
  // The value of the expression, and whether it is new.
  std::pair<ValueNumber, bool> FindOrCreateExpr(const SCExpression& expression);
  // The first of the `count` values of the computation that the words describe in full.
  ValueNumber FindOrCreateKeyed(std::span<const u32> key, u32 count);

  // Valid until the next value is made.
  SCValueRecord& RecordOf(ValueNumber value) { return records_[u32(value)]; }
  // The constant that the value is known to be here, or else the value itself.
  ValueNumber Refine(ValueNumber value) const {
    return value > 0 && records_[u32(value)].fact.constant != kNoValue ? records_[u32(value)].fact.constant : value;
  }

  void SetHolder(ValueNumber value, ComponentDef holder) { Change(value).holder = holder; }
  void SetFact(ValueNumber value, SCValueFact fact) { Change(value).fact = fact; }

  // Closing a scope takes back the holders and facts that were set since it was opened.
  u32 OpenScope() const { return undo_.size(); }
  void CloseScope(u32 scope);

 private:
  struct Undo {
    ValueNumber value;
    ComponentDef holder;
    SCValueFact fact;
  };

  struct KeyTraits {
    static u64 Hash(std::span<const u32> key);
    static bool Equal(std::span<const u32> a, std::span<const u32> b);
  };

  SCValueRecord& Change(ValueNumber value);

  SCArenaVector<SCValueRecord> records_;
  SCArenaVector<SCConstantRecord> constants_;  // By kFirstConstant minus the number.
  SCHashMap<u32, ValueNumber> constantsByBits_;
  SCHashMap<SCExpression, ValueNumber> expressions_;
  SCHashMap<std::span<const u32>, ValueNumber, KeyTraits> keyed_;
  SCArenaVector<Undo> undo_;
};

}  // namespace qor::sc
