// The patterns of one compiler, filed by the opcodes that their roots accept. The registry is made on the first run of
// the matcher and kept from one shader to the next, in an arena of its own.
#pragma once

#include <array>
#include <span>

#include "compiler/core/arena_hash_table.h"
#include "compiler/core/bit_vector.h"
#include "compiler/core/hash_table.h"
#include "compiler/peephole/pattern.h"

namespace qor::sc {

class SCIsaGeneration;

// The float modes that new templates take from the compile's options. A registry keeps those of the compile that built
// it; under others its templates would admit and make instructions in modes that the compile does not use.
struct SCTemplateFloatModes {
  static SCTemplateFloatModes Of(const SCCompiler& compiler);
  bool operator==(const SCTemplateFloatModes&) const = default;

  DenormMode half = DenormMode::Unset;
  DenormMode single = DenormMode::Unset;
  DenormMode wide = DenormMode::Unset;
  DenormMode widening = DenormMode::Unset;
  HalfResultMode halfResult = HalfResultMode::None;
};

// The fields of a root's own that a root template must allow.
enum class SCRootField : u8 {
  Valu = 1 << 0,
  Precise = 1 << 1,  // Of a vector ALU root.
  Buffer = 1 << 2,
  Idxen = 1 << 3,  // Of a buffer access.
  Offen = 1 << 4,
};
QOR_FLAGS(SCRootField)

// What the index of candidate patterns knows of a root: its opcode, the opcodes that write its sources 0 and 1 (None:
// no linked instruction writes it), the kinds of its first sources, and the fields of its own that a root template
// must allow. Sixteen bytes, hashed and compared as two words.
struct SCRootShape {
  static constexpr u32 kKindedSources = 4;
  // The counts of sources and results stop here: no template has as many, so larger counts decide alike.
  static constexpr u32 kMaxCount = UINT8_MAX;

  static SCRootShape Of(const SCMachineInst& root, std::array<MachineOp, 2> definers);
  u64 Hash() const;
  bool operator==(const SCRootShape& other) const { return Words() == other.Words(); }

  // Empty where the root lacks the source.
  std::optional<OperandKind> SourceKind(u32 index) const {
    const u32 code = sourceKinds >> 8 * index & 0xFF;
    return code ? std::optional(OperandKind(code - 1)) : std::nullopt;
  }
  bool Has(SCRootField field) const { return fields.Has(field); }

  MachineOp opcode = MachineOp::None;
  std::array<MachineOp, 2> definers{};
  u8 srcSlots = 0;
  u8 dsts = 0;
  u32 sourceKinds = 0;  // Byte i: the kind of source i, plus one, or 0 where the root lacks it.
  Flags<SCRootField> fields;

 private:
  std::array<u64, 2> Words() const;
};
static_assert(sizeof(SCRootShape) == 16, "a shape is two words");

// A candidate pattern of the index, with what the matcher asks of each candidate before it looks at the pattern itself,
// so that the candidates of a root lie in one run of memory.
struct SCCandidate {
  explicit SCCandidate(SCPeepholePattern* pattern);

  // Whether the root holds the immediate that the root template's source `immediateSource` must have, in the slot that
  // the source is matched against straight or, for a commutative root, exchanged. The structural match tests this
  // too, so the answer only skips the candidate.
  bool MayHoldImmediate(const SCMachineInst& root, bool commutative) const {
    if (immediateSource < 0) return true;
    const u32 j = u32(immediateSource);
    const auto holds = [&](u32 slot) {
      const SCMachineOperand* const operand = root.GetSrc(slot);
      return operand && operand->IsImmediate() && operand->value == immediateValue;
    };
    return holds(j) || (commutative && j < 2 && holds(1 - j));
  }

  SCPeepholePattern* pattern;
  RootTest rootTest;
  i32 cost;
  u32 number;
  u32 minIteration;
  i32 immediateSource = -1;  // The first source of the root template that must be an exact immediate, or -1.
  u64 immediateValue = 0;
};

// Where the matcher binds a match: the instruction and the swap of each template, and the slot of each operand, by
// their numbers. A pattern's own entries are set as it is matched.
struct SCMatchBindings {
  explicit SCMatchBindings(SCArena& arena) : insts(arena), operands(arena), swapped(arena, 0) {}

  SCArenaVector<SCMachineInst*> insts;
  SCArenaVector<SCMachineSrcSlot> operands;
  SCBitVector swapped;
};

class SCPatternRegistry {
 public:
  // The patterns filed under one opcode, from the first node of the opcode's group along the table's list.
  using Table = SCArenaMultimap<MachineOp, SCPeepholePattern*>;
  using PatternRange = Table::Range;
  // A registry files each pattern under about two opcodes, and lets its buckets hold two nodes each before it grows.
  static constexpr float kTableMaxLoadFactor = 2.0f;

  explicit SCPatternRegistry(SCCompiler& compiler);

  SCCompiler& Compiler() const { return compiler_; }
  SCArena& Arena() const { return arena_; }
  const SCTemplateFloatModes& FloatModes() const { return floatModes_; }

  // Completes the pattern's derived fields and files it under every opcode that its root accepts, and under the
  // scalar twin of each unless the root refuses twins, in that order.
  void Register(SCPeepholePattern* pattern);

  // In the order of their registration; empty when no pattern is filed under the opcode.
  PatternRange FindPatterns(MachineOp opcode) const { return table_.EqualRange(opcode); }
  const Table& PatternTable() const { return table_; }
  // Those of FindPatterns(shape.opcode) that a root of the shape can match, in the same order, with every pattern that
  // waits for a later iteration. Made on first use.
  std::span<const SCCandidate> FindCandidates(const SCRootShape& shape);
  std::span<SCPeepholePattern* const> Patterns() const { return patterns_; }

  // A pattern whose replacement has a template of one opcode that the chip lacks never applies. The answers are found
  // for every pattern at once, and again when a compile for another chip asks.
  void FindUnbuildablePatterns(const SCIsaGeneration& isa);
  bool IsUnbuildable(u32 patternNumber) const { return unbuildable_.Test(patternNumber); }

  // --- For the builder. ---

  u32 NextTemplateNumber() { return templateCount_++; }
  // The v_nop template, number 0, that defines every value that no template defines.
  const SCMachineInst& Placeholder() const { return *placeholder_; }
  // A result of the template, with a pattern register of its own.
  SCMachineOperand* DefineDst(SCMachineInst* tmpl, u32 index, OperandKind kind, u32 size, u32 maxUses);
  // An immediate 0 for kind Immediate, else a value of the kind that no template defines.
  SCPatternOperand* DefineSrc(SCMachineInst* tmpl, u32 index, OperandKind kind);
  // Created when the source's operand has none.
  SCPatternOperand* GetSrcOperand(SCMachineInst* tmpl, u32 index);
  SCPatternOperand* NewPatternOperand(SCMachineOperand* operand);

  // The counters size the matcher's bindings.
  u32 TemplateCount() const { return templateCount_; }
  u32 OperandIdCount() const { return operandIdCount_; }
  // Sized for every pattern, and kept from one shader to the next: one matcher runs at a time on a compiler.
  SCMatchBindings& Bindings();

 private:
  SCCompiler& compiler_;
  SCArena& arena_;
  SCTemplateFloatModes floatModes_;
  i32 nextPatternRegister_ = -1;  // Counts down; the first value is -2.
  u32 operandIdCount_ = 0;
  u32 templateCount_ = 0;
  SCMachineInst* placeholder_;
  Table table_;
  SCHashMap<SCRootShape, std::span<const SCCandidate>> candidates_;
  SCArenaVector<SCPeepholePattern*> patterns_;
  SCMatchBindings bindings_;
  struct Chip {
    u32 generation;
    bool everyOpcode;
    bool operator==(const Chip&) const = default;
  };
  std::optional<Chip> unbuildableChip_;  // The chip that unbuildable_ answers for.
  SCBitVector unbuildable_;              // By pattern number.
};

// The compiler's registry, made with the whole pattern library on first use, and made again for a compile whose options
// give templates other float modes. It is the compiler's only once every pattern is in it.
SCPatternRegistry& GetPatternRegistry(SCCompiler& compiler);
// The next use builds the library again, with fresh numbers.
void ReleasePatternRegistry(SCCompiler& compiler);

// Builds and files every pattern of the library, in the order of their numbers.
void RegisterPeepholePatterns(SCPatternRegistry& registry);

}  // namespace qor::sc
