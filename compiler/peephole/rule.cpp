// The compact form of the patterns: a rule's text becomes calls of the pattern builder.
#include "compiler/peephole/rule.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <new>
#include <type_traits>

#include "compiler/core/compiler.h"
#include "compiler/peephole/predicates.h"
#include "compiler/peephole/registry.h"

namespace qor::sc {
namespace {

// These limits size the arrays in which a rule is parsed. A text that goes past one of the limits
// on results, alternatives, sources, fields or statements is refused, not cut short.
constexpr u32 kMaxDsts = 4;
// The longest set below, "dsatomic", has 37 opcodes and must fit here, which leaves room for three
// more alternatives in a statement that names it.
constexpr u32 kMaxAlternatives = 40;
constexpr u32 kMaxSrcs = 12;
constexpr u32 kMaxKinds = 4;
// Fields that are set and fields that may differ share this limit, so "{any glc slc, offen=1}"
// takes three places.
constexpr u32 kMaxFields = 24;
constexpr u32 kMaxStatements = 12;

// Every registry reads some thousand mnemonics: it looks them up in the opcodes sorted by mnemonic, made once. Of two
// opcodes with one mnemonic, the first in the table is found.
std::optional<MachineOp> FindMachineOp(std::string_view mnemonic) {
  const auto nameOf = [](MachineOp op) { return InfoOf(op).name; };
  // Being a local static, the table is sorted at the first lookup and shared by every later one.
  // The sort has to be stable, or opcodes with equal names could change places.
  static const std::array<MachineOp, kNumMachineOps> kByMnemonic = [&] {
    std::array<MachineOp, kNumMachineOps> ops;
    for (u32 op = 0; op < kNumMachineOps; ++op) ops[op] = MachineOp(op);
    std::ranges::stable_sort(ops, {}, nameOf);
    return ops;
  }();
  const auto found = std::ranges::lower_bound(kByMnemonic, mnemonic, {}, nameOf);
  // The search gives the first name that is not less than the one asked for, so an unknown
  // mnemonic lands on a neighbour or on the end. The names must be compared before the result
  // counts as found.
  if (found == kByMnemonic.end() || nameOf(*found) != mnemonic) return std::nullopt;
  return *found;
}

// Sets of opcodes that many rules accept together, named in a rule as "$name".
struct OpcodeSet {
  std::string_view name;
  // The list only refers to its opcodes. The entries of kOpcodeSets have static storage, so the
  // arrays behind their lists last as long as the table does.
  std::initializer_list<MachineOp> opcodes;
};
// The order within a set matters: a statement's first opcode makes the template, and the whole
// list is then kept as alternatives in this order. A set added or changed here must still fit
// kMaxAlternatives.
const OpcodeSet kOpcodeSets[] = {
    {"rshift32", {MachineOp::VLshrB32, MachineOp::VAshrI32}},
    {"shift32", {MachineOp::VLshlB32, MachineOp::VLshrB32, MachineOp::VAshrI32}},
    {"shift64", {MachineOp::VLshlB64, MachineOp::VLshrB64, MachineOp::VAshrI64}},
    {"cmp",
     {MachineOp::VCmpI16, MachineOp::VCmpI32, MachineOp::VCmpI64, MachineOp::VCmpU16, MachineOp::VCmpU32,
      MachineOp::VCmpU64, MachineOp::VCmpF16, MachineOp::VCmpF32, MachineOp::VCmpF64}},
    {"cmp32", {MachineOp::VCmpI32, MachineOp::VCmpU32, MachineOp::VCmpF32}},
    // Data share accesses.
    {"dsread",
     {MachineOp::DsReadB32, MachineOp::DsReadB64, MachineOp::DsReadI16, MachineOp::DsReadI8, MachineOp::DsReadU16,
      MachineOp::DsReadU8}},
    {"dswrite", {MachineOp::DsWriteB32, MachineOp::DsWriteB64, MachineOp::DsWriteB16, MachineOp::DsWriteB8}},
    {"dswrite2",
     {MachineOp::DsWrite2st64B32, MachineOp::DsWrite2st64B64, MachineOp::DsWrite2B32, MachineOp::DsWrite2B64}},
    {"dswrxchg2",
     {MachineOp::DsWrxchg2st64RtnB32, MachineOp::DsWrxchg2st64RtnB64, MachineOp::DsWrxchg2RtnB32,
      MachineOp::DsWrxchg2RtnB64}},
    {"dsatomic", {MachineOp::DsAppend,        MachineOp::DsAtomicF32,         MachineOp::DsAtomicF64,
                  MachineOp::DsAtomicI32,     MachineOp::DsAtomicI64,         MachineOp::DsAtomicSrc2F32,
                  MachineOp::DsAtomicSrc2F64, MachineOp::DsAtomicSrc2I32,     MachineOp::DsAtomicSrc2I64,
                  MachineOp::DsAtomicSrc2U32, MachineOp::DsAtomicSrc2U64,     MachineOp::DsAtomicU32,
                  MachineOp::DsAtomicU64,     MachineOp::DsBpermuteB32,       MachineOp::DsCmpstB32,
                  MachineOp::DsCmpstB64,      MachineOp::DsCmpstF32,          MachineOp::DsCmpstF64,
                  MachineOp::DsCmpstRtnB32,   MachineOp::DsCmpstRtnB64,       MachineOp::DsCmpstRtnF32,
                  MachineOp::DsCmpstRtnF64,   MachineOp::DsCondxchg32RtnB64,  MachineOp::DsConsume,
                  MachineOp::DsMskorB32,      MachineOp::DsMskorB64,          MachineOp::DsMskorRtnB32,
                  MachineOp::DsMskorRtnB64,   MachineOp::DsOrderedCount,      MachineOp::DsSwizzleB32,
                  MachineOp::DsWrapRtnB32,    MachineOp::DsWrxchg2st64RtnB32, MachineOp::DsWrxchg2st64RtnB64,
                  MachineOp::DsWrxchg2RtnB32, MachineOp::DsWrxchg2RtnB64,     MachineOp::DsWrxchgRtnB32,
                  MachineOp::DsWrxchgRtnB64}},
    // Buffer accesses.
    {"bufferstore",
     {MachineOp::BufferStoreByte, MachineOp::BufferStoreByteD16Hi, MachineOp::BufferStoreDword,
      MachineOp::BufferStoreDwordx2, MachineOp::BufferStoreDwordx3, MachineOp::BufferStoreDwordx4,
      MachineOp::BufferStoreFormatD16HiX, MachineOp::BufferStoreFormatD16X, MachineOp::BufferStoreFormatD16Xy,
      MachineOp::BufferStoreFormatD16Xyz, MachineOp::BufferStoreFormatD16Xyzw, MachineOp::BufferStoreFormatX,
      MachineOp::BufferStoreFormatXy, MachineOp::BufferStoreFormatXyz, MachineOp::BufferStoreFormatXyzw,
      MachineOp::BufferStoreShort, MachineOp::BufferStoreShortD16Hi}},
    {"bufferload",
     {MachineOp::BufferLoadDword,       MachineOp::BufferLoadDwordx2,      MachineOp::BufferLoadDwordx3,
      MachineOp::BufferLoadDwordx4,     MachineOp::BufferLoadFormatD16HiX, MachineOp::BufferLoadFormatD16X,
      MachineOp::BufferLoadFormatD16Xy, MachineOp::BufferLoadFormatD16Xyz, MachineOp::BufferLoadFormatD16Xyzw,
      MachineOp::BufferLoadFormatX,     MachineOp::BufferLoadFormatXy,     MachineOp::BufferLoadFormatXyz,
      MachineOp::BufferLoadFormatXyzw,  MachineOp::BufferLoadSbyte,        MachineOp::BufferLoadSbyteD16,
      MachineOp::BufferLoadSbyteD16Hi,  MachineOp::BufferLoadShortD16,     MachineOp::BufferLoadShortD16Hi,
      MachineOp::BufferLoadSshort,      MachineOp::BufferLoadUbyte,        MachineOp::BufferLoadUbyteD16,
      MachineOp::BufferLoadUbyteD16Hi,  MachineOp::BufferLoadUshort}},
    {"bufferatomic",
     {MachineOp::BufferAtomicCmpswap, MachineOp::BufferAtomicCmpswapX2, MachineOp::BufferAtomicF32,
      MachineOp::BufferAtomicF64, MachineOp::BufferAtomicFcmpswap, MachineOp::BufferAtomicFcmpswapX2,
      MachineOp::BufferAtomicI32, MachineOp::BufferAtomicI64, MachineOp::BufferAtomicU32, MachineOp::BufferAtomicU64}},
    {"dwordload",
     {MachineOp::BufferLoadDword, MachineOp::BufferLoadDwordx2, MachineOp::BufferLoadDwordx3,
      MachineOp::BufferLoadDwordx4}},
    {"tbufferstore",
     {MachineOp::TbufferStoreFormatD16X, MachineOp::TbufferStoreFormatD16Xy, MachineOp::TbufferStoreFormatD16Xyz,
      MachineOp::TbufferStoreFormatD16Xyzw, MachineOp::TbufferStoreFormatX, MachineOp::TbufferStoreFormatXy,
      MachineOp::TbufferStoreFormatXyz, MachineOp::TbufferStoreFormatXyzw}},
    {"tbufferload",
     {MachineOp::TbufferLoadFormatD16X, MachineOp::TbufferLoadFormatD16Xy, MachineOp::TbufferLoadFormatD16Xyz,
      MachineOp::TbufferLoadFormatD16Xyzw, MachineOp::TbufferLoadFormatX, MachineOp::TbufferLoadFormatXy,
      MachineOp::TbufferLoadFormatXyz, MachineOp::TbufferLoadFormatXyzw}},
    {"tbufferload32",
     {MachineOp::TbufferLoadFormatX, MachineOp::TbufferLoadFormatXy, MachineOp::TbufferLoadFormatXyz,
      MachineOp::TbufferLoadFormatXyzw}},
    {"flatload",
     {MachineOp::FlatLoadDword, MachineOp::FlatLoadDwordx2, MachineOp::FlatLoadDwordx3, MachineOp::FlatLoadDwordx4}},
    {"flatloadany",
     {MachineOp::FlatLoadDword, MachineOp::FlatLoadDwordx2, MachineOp::FlatLoadDwordx3, MachineOp::FlatLoadDwordx4,
      MachineOp::FlatLoadSbyte, MachineOp::FlatLoadSbyteD16, MachineOp::FlatLoadSbyteD16Hi, MachineOp::FlatLoadShortD16,
      MachineOp::FlatLoadShortD16Hi, MachineOp::FlatLoadSshort, MachineOp::FlatLoadUbyte, MachineOp::FlatLoadUbyteD16,
      MachineOp::FlatLoadUbyteD16Hi, MachineOp::FlatLoadUshort}},
    // Half-precision operations and their packed forms, in step.
    {"half1",
     {MachineOp::VSinF16, MachineOp::VCosF16, MachineOp::VCeilF16, MachineOp::VFloorF16, MachineOp::VTruncF16,
      MachineOp::VRndneF16, MachineOp::VFractF16, MachineOp::VSqrtF16, MachineOp::VRsqF16}},
    {"pkhalf1",
     {MachineOp::VPkSinF16, MachineOp::VPkCosF16, MachineOp::VPkCeilF16, MachineOp::VPkFloorF16, MachineOp::VPkTruncF16,
      MachineOp::VPkRndneF16, MachineOp::VPkFractF16, MachineOp::VPkSqrtF16, MachineOp::VPkRsqF16}},
    {"half2", {MachineOp::VMulF16, MachineOp::VAddF16, MachineOp::VMinF16, MachineOp::VMaxF16}},
    {"pkhalf2", {MachineOp::VPkMulF16, MachineOp::VPkAddF16, MachineOp::VPkMinF16, MachineOp::VPkMaxF16}},
    // Single-precision products and multiply-adds, with their legacy forms.
    {"fmul32", {MachineOp::VMulF32, MachineOp::VMulLegacyF32}},
    {"fmad32", {MachineOp::VMadF32, MachineOp::VMadLegacyF32}},
    // Loads of at most a dword a lane.
    {"narrowload",
     {MachineOp::BufferLoadFormatX, MachineOp::BufferLoadFormatD16X, MachineOp::BufferLoadUbyte,
      MachineOp::BufferLoadSbyte, MachineOp::BufferLoadUshort, MachineOp::BufferLoadSshort,
      MachineOp::BufferLoadDword}},
};

// The operand kinds that one part of a rule accepts, in order of preference. The first becomes the
// kind of the template operand itself; for a source, SetKinds hands the others on as extra kinds.
struct KindSpec {
  std::array<OperandKind, kMaxKinds> kinds{};
  u32 count = 0;
  u32 size = 0;  // 0: the size that the opcode gives.

  // A kind that has a hardware form takes two places: "vgpr" alone adds VirtualVgpr and then Vgpr,
  // while "imm" adds one entry.
  void Add(OperandKind kind) { kinds[count++] = kind; }
};

struct KindName {
  std::string_view name;
  OperandKind primary;
  OperandKind hardware;  // Also accepted when matching; None for none.
};
// ParseKind compares a word with the whole names first, because "m0" ends in a digit that would
// otherwise be read as a size.
constexpr KindName kKindNames[] = {
    {"vgpr", OperandKind::VirtualVgpr, OperandKind::Vgpr}, {"sgpr", OperandKind::VirtualSgpr, OperandKind::Sgpr},
    {"mask", OperandKind::LaneMask, OperandKind::None},    {"m0", OperandKind::VirtualM0, OperandKind::M0},
    {"imm", OperandKind::Immediate, OperandKind::None},    {"vcc", OperandKind::Vcc, OperandKind::None},
    {"scc", OperandKind::Scc, OperandKind::None},          {"exec", OperandKind::Exec, OperandKind::None},
};

struct AttributeName {
  std::string_view name;
  MatchAttribute attribute;
};
// These names serve the "any" form, where Relax looks them up. SetField has its own list of names
// that take a value, so a name here need not be settable: "any tfe" is accepted and "tfe=1" is
// refused.
constexpr AttributeName kAttributeNames[] = {
    {"cond", MatchAttribute::Condition},
    {"omod", MatchAttribute::OutputModifier},
    {"denorm", MatchAttribute::DenormMode},
    {"round", MatchAttribute::RoundMode},
    {"clamp", MatchAttribute::Clamp},
    {"precise", MatchAttribute::Precise},
    {"barrier", MatchAttribute::Barrier},
    {"gds", MatchAttribute::Gds},
    {"dsoffset", MatchAttribute::DsOffset},
    {"offset0", MatchAttribute::DsOffset0},
    {"offset1", MatchAttribute::DsOffset1},
    {"glc", MatchAttribute::Glc},
    {"slc", MatchAttribute::Slc},
    {"idxen", MatchAttribute::Idxen},
    {"offen", MatchAttribute::Offen},
    {"addr64", MatchAttribute::Addr64},
    {"offset", MatchAttribute::Offset},
    {"lds", MatchAttribute::ToLds},
    {"dfmt", MatchAttribute::DataFormat},
    {"nfmt", MatchAttribute::NumberFormat},
    {"dim", MatchAttribute::ImageDim},
    {"tfe", MatchAttribute::Tfe},
    {"minmax", MatchAttribute::HalfResultMode},
    {"scope", MatchAttribute::Scope},
    {"ordering", MatchAttribute::Ordering},
    {"atomic", MatchAttribute::AtomicOp},
    {"frombuffer", MatchAttribute::FromBufferLoad},
    {"highhalf", MatchAttribute::HighHalf},
    {"unorm", MatchAttribute::Unorm},
    {"lwe", MatchAttribute::Lwe},
    {"d16", MatchAttribute::HalfData},
    {"compare", MatchAttribute::WithCompare},
    {"activelanes", MatchAttribute::ChecksActiveLanes},
    {"lanes", MatchAttribute::CrossLaneKind},
    {"direction", MatchAttribute::CrossLaneDirection},
    {"bounded", MatchAttribute::Bounded},
    {"inner", MatchAttribute::InnerOpcode},
    {"size", MatchAttribute::DescriptorSize},
    {"dword", MatchAttribute::DwordIndex},
    {"bitoffset", MatchAttribute::BitOffset},
    {"width", MatchAttribute::BitWidth},
};

struct FlagName {
  std::string_view name;
  MachineInstFlag flag;
};
// Flags can be named after "any" alone; SetField knows none of them.
constexpr FlagName kFlagNames[] = {
    {"essential", MachineInstFlag::Essential},
    {"needed", MachineInstFlag::Needed},
    {"flag4", MachineInstFlag::Flag4},
};

struct ConditionName {
  std::string_view name;
  SCCompareCond condition;
};
// The words that "cond=" takes. A value that is not among them is read as the number of the
// condition.
constexpr ConditionName kConditionNames[] = {
    {"eq", SCCompareCond::Eq},   {"ne", SCCompareCond::Ne},   {"gt", SCCompareCond::Gt},   {"ge", SCCompareCond::Ge},
    {"lt", SCCompareCond::Lt},   {"le", SCCompareCond::Le},   {"lg", SCCompareCond::Lg},   {"ngt", SCCompareCond::Ngt},
    {"nge", SCCompareCond::Nge}, {"nlt", SCCompareCond::Nlt}, {"nle", SCCompareCond::Nle}, {"nlg", SCCompareCond::Nlg},
};

// Value is a plain name, Immediate is "#name", and Literal is "#=" followed by a number.
enum class ArgForm { Value, Immediate, Literal };

// One source as written. The parts come in a fixed order: prefixes "-" and "~", the name or
// literal, "?", ":" with kinds (or a size for a literal), and last "[offset:size]".
struct Arg {
  ArgForm form = ArgForm::Value;
  std::string_view name;
  u64 value = 0;
  // In bytes. It decides both how much of the number is kept and the size of the operand and its
  // slot, so "#=-1:2" becomes 0xFFFF of size 2.
  u32 literalSize = 4;
  bool negate = false;
  // Set by "~". On a replacement source it puts the CarryModifiers flag on the match's operand
  // from which the source is copied.
  bool carry = false;
  bool optional = false;
  KindSpec kind;
  u32 offset = SCPatternOperand::kAny;
  u32 size = SCPatternOperand::kAny;
  bool shorterSize = false;  // The size is the most that the part may have.
};

// One result as written: name, "?" for optional, "@n" for a limit on uses, then ":" with kinds.
// For example "a?@2:vgpr8" is an optional value with at most two uses and size 8.
struct Dst {
  std::string_view name;
  i32 maxUses = -1;  // -1: the uses in the match.
  KindSpec kind;
  bool optional = false;
};

struct Field {
  std::string_view name;
  std::string_view value;  // Empty: the field may differ.
};

// One parsed instruction of a rule. It holds text views and numbers without any link to a
// template, so both sides can be read to the end before anything is built.
struct Statement {
  std::array<Dst, kMaxDsts> dsts{};
  u32 dstCount = 0;
  std::array<MachineOp, kMaxAlternatives> opcodes{};
  u32 opcodeCount = 0;
  bool noCounterpart = false;
  bool wideCounterpart = false;
  std::array<Arg, kMaxSrcs> args{};
  u32 argCount = 0;
  std::array<Field, kMaxFields> fields{};
  u32 fieldCount = 0;
};

// The statements of one side of a rule, in place: a statement is large and most rules have few, so each is made only
// when the parser reaches it.
class StatementList {
 public:
  u32 size() const { return count_; }
  // The index must be below size(): slots past the count hold no constructed statement.
  Statement& operator[](u32 index) { return slots_[index].statement; }
  // There is no check for room here. ParseSide compares the size with kMaxStatements before it
  // asks for another statement.
  Statement& emplace_back() { return *new (&slots_[count_++].statement) Statement{}; }

 private:
  union Slot {
    // Statement has default member initializers, so the union needs a constructor of its own. It
    // is empty on purpose and leaves the slot unset until emplace_back builds the statement in
    // place.
    Slot() {}
    Statement statement;
  };
  // Nothing runs the destructor of a statement in a slot, so a member that owns memory, such as a
  // std::vector, must not be added to Statement.
  static_assert(std::is_trivially_destructible_v<Statement>);

  std::array<Slot, kMaxStatements> slots_;
  u32 count_ = 0;
};

// What a name stands for while the rule is built.
struct NameRecord {
  std::string_view name;
  SCMachineOperand* operand = nullptr;   // The first template operand of the value.
  SCMachineInst* definer = nullptr;      // The template whose result it is; null for an input.
  SCMachineInst* firstReader = nullptr;  // For an input: the match template and source that first read it.
  // Goes with firstReader. BuildTargetArg copies the pair into the binding of a replacement
  // source, which is how an input gets from the match to the replacement.
  u32 firstIndex = 0;
  // Counts the reads by match templates. For a result it becomes the limit on uses when the rule
  // gives none.
  u32 matchUses = 0;
  bool inReplacement = false;
};

}  // namespace

// Turns a rule's text into templates in two passes: recursive descent into statements, then
// building. With P, Q and R for mnemonics, "a = P(x); b = Q(a, y) => b = R(x, y)" makes x and y
// inputs, a an edge from P to Q with one use, and b a result that R takes over. One parser serves
// one rule.
class SCRuleParser {
 public:
  // rest_ is initialized from rule_, so rule_ must stay declared before it. The names kept while
  // parsing are views into that text, not copies.
  SCRuleParser(SCRulePattern& pattern, SCPatternRegistry& registry)
      : pattern_(pattern), registry_(registry), rule_(pattern.Rule()), rest_(rule_.text) {}

  // Both sides are parsed first because the lists of templates are sized from the numbers of
  // statements. The sources must be built before the targets, since the replacement refers to
  // names that the match has recorded.
  void Build() {
    StatementList match, replacement;
    const u32 matchCount = ParseSide(match, "=>");
    Expect("=>");
    const u32 replacementCount = ParseSide(replacement, "with");
    ParseOptions();
    pattern_.InitSourceList(matchCount);
    pattern_.InitTargetList(replacementCount);
    // Statements are built in the order of the text, so a producer has to stand before its
    // consumer. A name that is read first is recorded as an input, and a later statement that
    // defines it is refused as a second definition.
    for (u32 i = 0; i < matchCount; ++i) BuildSource(i, match[i]);
    // Waits until all sources are built, because a result's reads are not fully counted before
    // then. A result read twice in the match gets a limit of 2, one that no match statement reads
    // gets 0, and an explicit "@3" stays as it is.
    for (NameRecord& record : Records()) {
      if (!record.definer) continue;
      SCPatternOperand& descriptor = *PatternOperandOf(record.operand);
      if (descriptor.maxUses == SCPatternOperand::kAny) descriptor.maxUses = record.matchUses;
    }
    for (u32 k = 0; k < replacementCount; ++k) BuildTarget(k, replacement[k]);
    // Runs last so that names added by the replacement are included. The record and the two
    // immediate arrays share one index.
    for (u32 i = 0; i < recordCount_; ++i) {
      const NameRecord& record = records_[i];
      pattern_.names_.push_back({record.name, record.operand, record.definer, immediateTargets_[i],
                                 immediateIndices_[i], record.inReplacement});
    }
  }

 private:
  // Callers carry on as if a refusal never comes back, for example by dereferencing an optional
  // right after the check, so Fail must not return. The message quotes up to 24 characters of the
  // unread text. While templates are built that text is used up, and the rule's number is what
  // leads to the place.
  [[noreturn]] void Refuse(std::string_view what) const {
    std::array<char, 160> text{};
    std::snprintf(text.data(), text.size(), "pattern %u: %.*s at \"%.*s\"", rule_.number, int(what.size()), what.data(),
                  int(std::min<size_t>(rest_.size(), 24)), rest_.data());
    registry_.Compiler().Fail(SCError::Internal, text.data());
  }

  // --- Reading ---

  void SkipSpace() {
    while (!rest_.empty() && rest_.front() == ' ') rest_.remove_prefix(1);
  }
  // Skips spaces even when the token is not there, and compares a prefix, not a whole word. Where
  // one token begins another, the longer has to be tried first.
  bool Peek(std::string_view token) {
    SkipSpace();
    return rest_.starts_with(token);
  }
  bool Accept(std::string_view token) {
    if (!Peek(token)) return false;
    rest_.remove_prefix(token.size());
    return true;
  }
  void Expect(std::string_view token) {
    if (!Accept(token)) Refuse("a token is missing");
  }
  std::string_view Word() {
    SkipSpace();
    size_t length = 0;
    // The cast to u8 keeps isalnum defined for negative chars. A minus counts only as the first
    // character, so "-4" is one word while "a-b" ends after "a". The dot is allowed for the sake
    // of numbers such as "0.5".
    while (length < rest_.size() && (std::isalnum(u8(rest_[length])) || rest_[length] == '_' || rest_[length] == '.' ||
                                     (length == 0 && rest_[length] == '-'))) {
      ++length;
    }
    // Since an empty word is refused here, no name or value that was read is ever empty. Field
    // relies on this to let an empty value mean "any".
    if (length == 0) Refuse("a name is missing");
    const std::string_view word = rest_.substr(0, length);
    rest_.remove_prefix(length);
    return word;
  }
  // Reads a float, hexadecimal or decimal word into 64 bits and refuses words that are not
  // numbers, integers that do not fit among them.
  u64 Number(std::string_view word) const {
    if (word.find('.') != std::string_view::npos) {
      float value = 0;
      if (std::from_chars(word.data(), word.data() + word.size(), value).ec != std::errc()) Refuse("a bad number");
      // A dot makes the number a single-precision float, returned as its bits in the low half:
      // "1.0" gives 0x3F800000 and "-1.0" gives 0xBF800000.
      return std::bit_cast<u32>(value);
    }
    // std::from_chars takes neither a minus for an unsigned type nor a "0x" prefix, so both are
    // removed by hand, the sign first. "-0x10" thus reads as minus 16.
    const bool negative = word.starts_with('-');
    if (negative) word.remove_prefix(1);
    const bool hex = word.starts_with("0x");
    if (hex) word.remove_prefix(2);
    u64 value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, hex ? 16 : 10);
    if (error != std::errc() || end != word.data() + word.size()) Refuse("a bad number");
    // The result is in two's complement over 64 bits: "-4" gives 0xFFFFFFFFFFFFFFFC. ParseArg
    // later cuts it down to the size of the literal.
    return negative ? u64(-i64(value)) : value;
  }
  // Keeps the low 32 bits of the number.
  u32 SmallNumber() { return u32(Number(Word())); }

  // Reads one kind or a list in braces. The size belongs to the whole list: in "{vgpr8, imm}" it
  // is 8, and if several kinds carry one, the last counts.
  KindSpec ParseKind() {
    KindSpec spec;
    const bool list = Accept("{");
    do {
      std::string_view word = Word();
      // A size follows the kind's name, whose own digits ("m0") come first.
      const bool isWholeName = std::ranges::find(kKindNames, word, &KindName::name) != std::end(kKindNames);
      // For "vgpr8" the digits start at position 4, giving the name "vgpr" and the size 8. With no
      // digits the position is npos, and the substr below then takes the whole word.
      const auto digits = isWholeName ? std::string_view::npos : word.find_first_of("0123456789");
      const std::string_view name = word.substr(0, digits);
      if (digits != std::string_view::npos) spec.size = u32(Number(word.substr(digits)));
      const auto found = std::ranges::find(kKindNames, name, &KindName::name);
      if (found == std::end(kKindNames)) Refuse("an unknown kind");
      spec.Add(found->primary);
      if (found->hardware != OperandKind::None) spec.Add(found->hardware);
    } while (list && Accept(","));
    if (list) Expect("}");
    return spec;
  }

  // Reads statements separated by ";" and returns their number, which is at least one. The end
  // token is checked but left in the text for the caller.
  u32 ParseSide(StatementList& statements, std::string_view end) {
    do {
      if (statements.size() == kMaxStatements) Refuse("too many statements");
      ParseStatement(statements.emplace_back());
    } while (Accept(";"));
    // The text may also stop here. That is fine after the replacement, whose options can be left
    // out; after the match, the Expect in Build refuses it.
    if (!rest_.empty() && !Peek(end)) Refuse("the statement does not end");
    return u32(statements.size());
  }

  void ParseStatement(Statement& statement) {
    // Results, if an "=" comes before the opening parenthesis.
    const size_t paren = rest_.find('('), equals = rest_.find('=');
    // A field such as "cond=lt" has its "=" after the parenthesis and so does not count as one for
    // results. If there is no "=" at all, npos is the largest value and the test fails as well.
    if (equals < paren) {
      do {
        Dst& dst = statement.dsts[statement.dstCount++];
        dst.name = Word();
        if (Accept("?")) dst.optional = true;
        if (Accept("@")) dst.maxUses = i32(SmallNumber());
        if (Accept(":")) dst.kind = ParseKind();
      } while (Accept(",") && statement.dstCount < kMaxDsts);
      // A fifth result is refused here too: its comma has been read, the loop stops at kMaxDsts,
      // and a name stands where "=" is expected.
      Expect("=");
    }
    do {
      // A set is spread out in place, so it can be mixed with single opcodes: "$rshift32|$cmp32"
      // gives five alternatives.
      if (Accept("$")) {
        const std::string_view name = Word();
        const auto set = std::ranges::find(kOpcodeSets, name, &OpcodeSet::name);
        if (set == std::end(kOpcodeSets)) Refuse("an unknown set of opcodes");
        for (const MachineOp opcode : set->opcodes) AddOpcode(statement, opcode);
      } else {
        const std::optional<MachineOp> opcode = FindMachineOp(Word());
        if (!opcode) Refuse("an unknown opcode");
        AddOpcode(statement, *opcode);
      }
      // "!" and "+" are written after an opcode or a set but hold for the whole statement,
      // whichever alternative they follow. That is why the pair is checked across all alternatives
      // read so far.
      if (Accept("!")) statement.noCounterpart = true;
      if (Accept("+")) statement.wideCounterpart = true;
      if (statement.noCounterpart && statement.wideCounterpart) Refuse("a scalar twin both refused and taken");
    } while (Accept("|"));
    Expect("(");
    if (!Accept(")")) {
      do {
        if (statement.argCount == kMaxSrcs) Refuse("too many sources");
        ParseArg(statement.args[statement.argCount++]);
      } while (Accept(","));
      Expect(")");
    }
    if (Accept("{")) {
      do {
        // After "any" the names are separated by spaces, up to the next comma or the closing
        // brace: "{any glc slc, offen=1}" frees two fields and sets one.
        if (Accept("any")) {
          while (!Peek(",") && !Peek("}")) {
            if (statement.fieldCount == kMaxFields) Refuse("too many fields");
            statement.fields[statement.fieldCount++] = {Word(), {}};
          }
        } else {
          if (statement.fieldCount == kMaxFields) Refuse("too many fields");
          Field& field = statement.fields[statement.fieldCount++];
          field.name = Word();
          Expect("=");
          field.value = Word();
        }
      } while (Accept(","));
      Expect("}");
    }
  }

  // The single place where opcodes are added, so a set that grows past the limit is caught midway
  // as well.
  void AddOpcode(Statement& statement, MachineOp opcode) {
    if (statement.opcodeCount == kMaxAlternatives) Refuse("too many alternatives");
    statement.opcodes[statement.opcodeCount++] = opcode;
  }

  void ParseArg(Arg& arg) {
    // The prefixes may come in either order, so "-~a" and "~-a" mean the same.
    for (;;) {
      if (Accept("-")) {
        arg.negate = true;
      } else if (Accept("~")) {
        arg.carry = true;
      } else {
        break;
      }
    }
    // Has to be tried before "#", which would otherwise match the start of "#=" and leave the "="
    // to be read as a name.
    if (Accept("#=")) {
      arg.form = ArgForm::Literal;
      arg.value = Number(Word());
    } else if (Accept("#")) {
      arg.form = ArgForm::Immediate;
      arg.name = Word();
    } else {
      arg.name = Word();
    }
    if (Accept("?")) arg.optional = true;
    if (Accept(":")) {
      if (arg.form == ArgForm::Literal) {
        arg.literalSize = SmallNumber();
      } else {
        arg.kind = ParseKind();
      }
    }
    // A negative literal narrower than 8 bytes is the value the instruction reads: its own bytes, not their sign.
    if (arg.form == ArgForm::Literal && arg.literalSize < sizeof(u64))
      arg.value &= (u64(1) << (8 * arg.literalSize)) - 1;
    // The part of the value that is read: "[2:2]" is two bytes from offset 2, and "[0:..2]" is at
    // most two bytes from offset 0. The offset and size are given together or not at all.
    if (Accept("[")) {
      arg.offset = SmallNumber();
      Expect(":");
      arg.shorterSize = Accept("..");
      arg.size = SmallNumber();
      Expect("]");
    }
  }

  // The options follow "with" and are separated by spaces, as in "with cost=-2 iteration=1
  // relaxed". Without "with" the pattern keeps the values it had.
  void ParseOptions() {
    if (!Accept("with")) return;
    while (!rest_.empty()) {
      const std::string_view word = Word();
      if (word == "cost") {
        Expect("=");
        pattern_.cost = i32(Number(Word()));
      } else if (word == "iteration") {
        Expect("=");
        pattern_.minIteration = SmallNumber();
      } else if (word == "relaxed") {
        pattern_.flags.Set(PatternFlag::RelaxedFloat);
      } else if (word == "requeue") {
        pattern_.flags.Set(PatternFlag::RequeueDefinitions);
      } else {
        Refuse("an unknown option");
      }
      // Without this, a trailing space would keep the loop going, and Word would refuse the rule
      // for a missing name.
      SkipSpace();
    }
  }

  // --- Names ---

  std::span<NameRecord> Records() { return {records_.data(), recordCount_}; }

  // Returns null for a name not seen so far. The records sit in a fixed array, so the pointer
  // stays good when further names are added.
  NameRecord* Find(std::string_view name) {
    const auto records = Records();
    const auto found = std::ranges::find(records, name, &NameRecord::name);
    return found == records.end() ? nullptr : &*found;
  }

  NameRecord& Add(std::string_view name) {
    // Keeps names unique over both sides of the rule. Callers that allow a name to appear again
    // look it up with Find first.
    if (Find(name)) Refuse("a name is defined twice");
    if (recordCount_ == records_.size()) Refuse("too many names");
    NameRecord& record = records_[recordCount_++];
    record = {name};
    return record;
  }

  // --- Building ---

  void SetAlternatives(SCMachineInst* tmpl, const Statement& statement) {
    SCPatternInstInfo& info = PatternInfo(tmpl);
    // Both flags are set before the early return, since a statement with a single opcode can carry
    // "!" or "+" too.
    info.noCounterpart = statement.noCounterpart;
    info.wideCounterpart = statement.wideCounterpart;
    if (statement.opcodeCount < 2) return;
    PatInitOpcodeList(info, registry_.Arena(), statement.opcodeCount);
    // The list repeats the first opcode, which the template already has, so that position j here
    // is alternative j of the statement.
    for (u32 j = 0; j < statement.opcodeCount; ++j) info.alternatives->push_back(statement.opcodes[j]);
  }

  void ApplyFields(SCMachineInst* tmpl, const Statement& statement) {
    SCMatchWildcards& wildcards = PatternInfo(tmpl).wildcards;
    for (u32 f = 0; f < statement.fieldCount; ++f) {
      const Field& field = statement.fields[f];
      // An empty value comes from the "any" form alone, as Word never returns one.
      if (field.value.empty()) {
        Relax(wildcards, field.name);
      } else {
        SetField(tmpl, field);
      }
    }
  }

  // Lets a field of the matched instruction differ from the template. It tries attributes, then
  // flags, then the modifiers of a single source.
  void Relax(SCMatchWildcards& wildcards, std::string_view name) {
    if (const auto found = std::ranges::find(kAttributeNames, name, &AttributeName::name);
        found != std::end(kAttributeNames)) {
      wildcards.Allow(found->attribute);
      return;
    }
    if (const auto found = std::ranges::find(kFlagNames, name, &FlagName::name); found != std::end(kFlagNames)) {
      wildcards.flags.Set(found->flag);
      return;
    }
    constexpr std::pair<std::string_view, MatchSrcAttribute> kSrcAttributes[] = {
        {"neg", MatchSrcAttribute::Neg}, {"abs", MatchSrcAttribute::Abs}, {"ext", MatchSrcAttribute::Extension}};
    for (const auto& [prefix, attribute] : kSrcAttributes) {
      if (name.starts_with(prefix)) {
        // The digits after the prefix are the index of the source: "any neg1" lets the negation of
        // source 1 differ. A prefix without a number is refused by Number.
        wildcards.Allow(u32(Number(name.substr(prefix.size()))), attribute);
        return;
      }
    }
    Refuse("an unknown field");
  }

  // Sets one field of the template. The casts below are tried in turn and do not exclude each
  // other: when no name in one block fits, the next is asked, so an instruction that answers to
  // several can use the fields of each. The same name may mean different members by type.
  void SetField(SCMachineInst* tmpl, const Field& field) {
    if (field.name == "cond") {
      const auto found = std::ranges::find(kConditionNames, field.value, &ConditionName::name);
      // A word outside the table goes to Number, which refuses it unless it is a numeral.
      tmpl->SetCondition(found != std::end(kConditionNames) ? found->condition : SCCompareCond(Number(field.value)));
      return;
    }
    // Like "cond", this value is a word and not a number, so it must be handled before the
    // conversion below, which would refuse it.
    if (auto* const crossLane = tmpl->As<SCMachineInstValuCrossLane>(); crossLane && field.name == "inner") {
      const std::optional<MachineOp> inner = FindMachineOp(field.value);
      if (!inner) Refuse("an unknown opcode");
      return void(crossLane->innerOpcode = *inner);
    }
    const u64 value = Number(field.value);
    if (auto* const crossLane = tmpl->As<SCMachineInstValuCrossLane>()) {
      if (field.name == "lanes") return void(crossLane->crossLaneKind = CrossLaneKind(value));
      if (field.name == "direction") return void(crossLane->crossLaneDirection = CrossLaneDirection(value));
      if (field.name == "bounded") return void(crossLane->bounded = value != 0);
    }
    if (auto* const receive = tmpl->As<SCMachineInstVreceivelane>(); receive && field.name == "activelanes") {
      using Receive = SCMachineInstVreceivelane;
      return void(receive->mode = value != 0 ? Receive::kChecksActiveLanes : Receive::kReadsAnyLane);
    }
    if (auto* const image = tmpl->As<SCMachineInstImage>()) {
      if (field.name == "dim") return void(image->dim = ImageDim(value));
      if (field.name == "compare") return void(image->withCompare = value != 0);
      if (field.name == "d16") return void(image->d16 = value != 0);
    }
    if (SCMachineInstValu* const valu = tmpl->AsValu()) {
      if (field.name == "clamp") return void(valu->clamp = value != 0);
      // Goes through i8 so that a negative value keeps its sign: "omod=-1" arrives as 64 set bits
      // and becomes -1.
      if (field.name == "omod") return void(valu->omod = OutputModifier(i8(value)));
      if (field.name == "round") return void(valu->roundMode = RoundMode(value));
      if (field.name == "denorm") return void(valu->denormMode = DenormMode(value));
      // A mask over the sources, unlike "any abs1", which names one source: "abs=3" sets bits 0
      // and 1, that is, sources 0 and 1.
      if (field.name == "abs") return void(valu->absMask = u8(value));  // Bit i: source i.
    }
    if (SCMachineInstBuffer* const buffer = tmpl->As<SCMachineInstBuffer>()) {
      if (field.name == "offset") return void(buffer->offset = u32(value));
      if (field.name == "glc") return void(buffer->glc = value != 0);
      if (field.name == "slc") return void(buffer->slc = value != 0);
      if (field.name == "idxen") return void(buffer->idxen = value != 0);
      if (field.name == "offen") return void(buffer->offen = value != 0);
      if (field.name == "addr64") return void(buffer->addr64 = value != 0);
    }
    if (auto* const bfe = tmpl->As<SCMachineInstDescriptorBfe>()) {
      if (field.name == "size") return void(bfe->descriptorSize = u32(value));
      if (field.name == "dword") return void(bfe->dwordIndex = u32(value));
      if (field.name == "bitoffset") return void(bfe->bitOffset = u32(value));
      if (field.name == "width") return void(bfe->bitWidth = u32(value));
    }
    if (SCMachineInstDs* const ds = tmpl->As<SCMachineInstDs>()) {
      // Both names write offset0. They are separate attributes when relaxed, so the choice of name
      // matters after "any" but not here.
      if (field.name == "dsoffset" || field.name == "offset0") return void(ds->offset0 = u32(value));
      if (field.name == "offset1") return void(ds->offset1 = u32(value));
      if (field.name == "gds") return void(ds->gds = value != 0);
    }
    Refuse("a field that the instruction lacks");
  }

  // The operand kinds that a template accepts: its own, then further ones.
  void SetKinds(SCPatternOperand& descriptor, const KindSpec& spec) {
    // The first kind is already on the operand itself, so a single kind needs no list. For "{vgpr,
    // imm}" the operand is VirtualVgpr, and the extra kinds are Vgpr and Immediate.
    if (spec.count < 2) return;
    PatInitOperandValueList(descriptor, registry_.Arena());
    (*descriptor.extraKinds)[0] = spec.kinds[1];
    for (u32 i = 2; i < spec.count; ++i) descriptor.extraKinds->push_back(spec.kinds[i]);
  }

  void SetNegate(SCMachineInst* tmpl, u32 index, bool negate) {
    if (!negate) return;
    // Only vector ALU templates have a negation for a source, so a "-" on another instruction is
    // an error in the rule.
    SCMachineInstValu* const valu = tmpl->AsValu();
    if (!valu) Refuse("a negated source of an instruction without modifiers");
    valu->SetSrcNeg(index);
  }

  // Builds one template of the match. The results are recorded before the sources are read, and
  // later statements find them by name and link to them.
  void BuildSource(u32 index, const Statement& statement) {
    // The first alternative decides the template's type, and with it which fields can be set and
    // which result sizes are the default.
    SCMachineInst* const tmpl = pattern_.AddSourceInst(index, statement.opcodes[0]);
    SetAlternatives(tmpl, statement);
    ApplyFields(tmpl, statement);
    for (u32 d = 0; d < statement.dstCount; ++d) {
      const Dst& dst = statement.dsts[d];
      const OperandKind kind = dst.kind.count ? dst.kind.kinds[0] : OperandKind::None;
      const u32 size = dst.kind.size ? dst.kind.size : tmpl->GetDstSize(d);
      // kAny marks a limit that the rule left open; Build replaces it with the number of reads in
      // the match.
      const u32 maxUses = dst.maxUses >= 0 ? u32(dst.maxUses) : SCPatternOperand::kAny;
      NameRecord& record = Add(dst.name);
      record.operand = registry_.DefineDst(tmpl, d, kind, size, maxUses);
      record.definer = tmpl;
      if (dst.optional) PatternOperandOf(record.operand)->flags.Set(PatternOperandFlag::Optional);
    }
    for (u32 s = 0; s < statement.argCount; ++s) BuildSourceArg(tmpl, s, statement.args[s]);
  }

  // A source is one of four cases: a result of an earlier match statement, a literal, an input
  // read before, or an input read for the first time. The flags and the part after the branches
  // apply to the descriptor that the case has chosen.
  void BuildSourceArg(SCMachineInst* tmpl, u32 index, const Arg& arg) {
    SCPatternOperand* descriptor = nullptr;
    NameRecord* const record = arg.form == ArgForm::Literal ? nullptr : Find(arg.name);
    if (record && record->definer) {
      // An edge: the consumer reads the producer's very result.
      if (record->inReplacement) Refuse("the match reads a result of the replacement");
      // The link between two templates is the shared operand. Its descriptor is shared as well, so
      // flags set through one reader hold for the value as a whole.
      tmpl->SetSrc(index, record->operand);
      descriptor = PatternOperandOf(record->operand);
      descriptor->flags.Set(PatternOperandFlag::Internal);
      // The count is tested before it is raised: the first read sees 0 and sets no flag, and from
      // the second read on the value is marked as one that several sources must agree on.
      if (record->matchUses++ > 0) descriptor->flags.Set(PatternOperandFlag::SameValue);
    } else {
      const bool isImmediate = arg.form != ArgForm::Value;
      const OperandKind kind = isImmediate      ? OperandKind::Immediate
                               : arg.kind.count ? arg.kind.kinds[0]
                                                : OperandKind::None;
      descriptor = registry_.DefineSrc(tmpl, index, kind);
      SetKinds(*descriptor, arg.kind);
      if (arg.form == ArgForm::Literal) {
        SCMachineOperand* const literal = tmpl->GetSrc(index);
        literal->value = arg.value;
        literal->size = u16(arg.literalSize);
        // The slot has a size of its own besides the operand's, and both must give the literal's
        // size.
        tmpl->MutableSrcSlot(index).size = u16(arg.literalSize);
        descriptor->flags.Set(PatternOperandFlag::ExactImmediate);
      } else if (record) {
        // A value read again: both reads must see the same one.
        descriptor->flags.Set(PatternOperandFlag::SameValue);
        // The new operand points back to the one of the first read, and both get the flag, so the
        // tie is visible from either end.
        descriptor->reference = record->operand;
        PatternOperandOf(record->operand)->flags.Set(PatternOperandFlag::SameValue);
        ++record->matchUses;
      } else {
        // The first reader and its source index are kept because a replacement that uses this
        // input copies it from there.
        NameRecord& input = Add(arg.name);
        input.operand = tmpl->GetSrc(index);
        input.firstReader = tmpl;
        input.firstIndex = index;
        input.matchUses = 1;
      }
    }
    if (arg.optional) descriptor->flags.Set(PatternOperandFlag::Optional);
    if (arg.carry) descriptor->flags.Set(PatternOperandFlag::CarryModifiers);
    // The descriptor of a result is shared by its readers and could hold just one part, so the
    // part goes on the reader's own slot. An input has a descriptor for each read and keeps the
    // part there.
    if (record && record->definer && arg.offset != SCPatternOperand::kAny) {
      // Each read of a result may take a part of its own.
      SCMachineSrcSlot& slot = tmpl->MutableSrcSlot(index);
      slot.offset = u16(arg.offset);
      slot.size = u16(arg.size);
      // Bit i stands for source i: a part read by source 2 sets the value 4.
      PatternInfo(tmpl).partReads |= 1u << index;
      if (arg.shorterSize) PatternInfo(tmpl).shorterPartReads |= 1u << index;
    } else {
      if (arg.shorterSize) Refuse("a shorter part of a value that the match does not define");
      descriptor->requiredOffset = arg.offset;
      descriptor->requiredSize = arg.size;
    }
    SetNegate(tmpl, index, arg.negate);
  }

  // A fresh result takes the register kind of the unit that computes it.
  static OperandKind DefaultResultKind(const SCMachineInst* tmpl, u32 index) {
    // The scalar test comes first, so result 0 of a scalar compare is an SGPR and not a lane mask.
    // Further scalar results are taken to be SCC.
    if (tmpl->IsScalar() || tmpl->IsSalu()) return index == 0 ? OperandKind::VirtualSgpr : OperandKind::Scc;
    // A vector compare gives a lane mask, and so does a further result of 8 bytes. A first result
    // of 8 bytes from another vector instruction stays a VGPR.
    if (tmpl->IsCompare() || (index > 0 && tmpl->GetDstSize(index) == 8)) return OperandKind::LaneMask;
    return OperandKind::VirtualVgpr;
  }

  // Builds one template of the replacement. A result whose name the match defined continues that
  // value; a new name makes a value that later statements of the replacement can read.
  void BuildTarget(u32 index, const Statement& statement) {
    SCMachineInst* const tmpl = pattern_.AddTargetInst(index, statement.opcodes[0], statement.argCount);
    SetAlternatives(tmpl, statement);
    ApplyFields(tmpl, statement);
    for (u32 d = 0; d < statement.dstCount; ++d) {
      const Dst& dst = statement.dsts[d];
      NameRecord* const matched = Find(dst.name);
      // Just two kinds of name may stand here, a new one or a result of the match. An input was
      // computed outside the match, and a result of the replacement already has its definition.
      if (matched && (!matched->definer || matched->inReplacement)) Refuse("the replacement redefines a value");
      if (matched) {
        const SCMachineOperand* const value = matched->operand;
        // The kind and size come from the matched value, not from the opcode or the rule's text,
        // because readers outside the match go on using this value.
        SCMachineOperand* const continued = registry_.DefineDst(tmpl, d, value->kind, value->size, 0);
        SCPatternOperand& descriptor = *PatternOperandOf(continued);
        descriptor.flags.Set(PatternOperandFlag::SameValue);
        descriptor.reference = matched->operand;
        // Marks the old definition as replaced, so that both templates show that the value now
        // comes from the replacement.
        PatternOperandOf(matched->operand)->flags.Set(PatternOperandFlag::TakenOver);
        continue;
      }
      const OperandKind kind = dst.kind.count ? dst.kind.kinds[0] : DefaultResultKind(tmpl, d);
      const u32 size = dst.kind.size ? dst.kind.size : tmpl->GetDstSize(d);
      NameRecord& record = Add(dst.name);
      record.operand = registry_.DefineDst(tmpl, d, kind, size, 0);
      record.definer = tmpl;
      // Separates this value from results of the match, which a later replacement statement may
      // define again; a name with this mark is refused there.
      record.inReplacement = true;
    }
    for (u32 s = 0; s < statement.argCount; ++s) BuildTargetArg(tmpl, s, statement.args[s]);
  }

  void BuildTargetArg(SCMachineInst* tmpl, u32 index, const Arg& arg) {
    SCPatternInstInfo& info = PatternInfo(tmpl);
    // Done first because several of the cases below return early.
    SetNegate(tmpl, index, arg.negate);
    if (arg.carry && arg.form == ArgForm::Literal) Refuse("modifiers taken along from a literal");
    if (arg.form == ArgForm::Literal) {
      SCPatternOperand* const descriptor = registry_.DefineSrc(tmpl, index, OperandKind::Immediate);
      SCMachineOperand* const literal = tmpl->GetSrc(index);
      literal->value = arg.value;
      literal->size = u16(arg.literalSize);
      tmpl->MutableSrcSlot(index).size = u16(arg.literalSize);
      descriptor->flags.Set(PatternOperandFlag::ExactImmediate);
      return;
    }
    NameRecord* const record = Find(arg.name);
    // A name that the match lacks can only be an immediate, "#name", whose value the action fills
    // in through SCPatternMatch::Set.
    if (!record) {
      if (arg.form != ArgForm::Immediate) Refuse("the replacement reads a value that the match lacks");
      if (arg.carry) Refuse("modifiers taken along from an immediate that the action writes");
      // Written by the action.
      SCPatternOperand* const descriptor = registry_.DefineSrc(tmpl, index, OperandKind::Immediate);
      descriptor->flags.Set(PatternOperandFlag::ExactImmediate);
      NameRecord& written = Add(arg.name);
      written.operand = tmpl->GetSrc(index);
      // With no definer set, this mark is what identifies an immediate written by the action.
      written.inReplacement = true;
      // Add has just raised the count, so the new record is at recordCount_ - 1. Set uses the
      // template and index kept here to find the source to write.
      immediateTargets_[recordCount_ - 1] = tmpl;
      immediateIndices_[recordCount_ - 1] = index;
      return;
    }
    // An input has no template that produces it, so the replacement source is bound to the match
    // source that read it first. Its operand is taken from the matched instruction and not from
    // this template.
    if (!record->definer && !record->inReplacement) {
      (*info.bindingInsts)[index] = record->firstReader;
      (*info.bindingIndices)[index] = record->firstIndex;
      // The modifiers go with the source of the match that the replacement copies.
      if (arg.carry) PatternOperandOf(record->operand)->flags.Set(PatternOperandFlag::CarryModifiers);
      return;
    }
    if (arg.carry) Refuse("modifiers taken along from a value that no source of the match reads");
    // Such an immediate belongs to one source, the one recorded when its name was added, and Set
    // writes no other. Two sources that need the same value need two names.
    if (!record->definer) Refuse("the replacement reads an immediate that only it writes");
    // Reads a result of the match or of an earlier replacement statement through its operand, as
    // an edge does in the match.
    tmpl->SetSrc(index, record->operand);
    registry_.GetSrcOperand(tmpl, index);
    // A part set here narrows this read alone, since it goes on the slot and not on the shared
    // operand.
    if (arg.offset != SCPatternOperand::kAny) tmpl->MutableSrcSlot(index).offset = u16(arg.offset);
    if (arg.size != SCPatternOperand::kAny) tmpl->MutableSrcSlot(index).size = u16(arg.size);
  }

  // Counts the names of both sides together, immediates included; literals have no name and take
  // no place.
  static constexpr u32 kMaxNames = 32;

  SCRulePattern& pattern_;
  SCPatternRegistry& registry_;
  const SCPatternRule& rule_;
  std::string_view rest_;
  std::array<NameRecord, kMaxNames> records_{};
  u32 recordCount_ = 0;
  // Stays null for a name that is not an immediate written by the action, and Set asserts on
  // exactly that.
  std::array<const SCMachineInst*, kMaxNames> immediateTargets_{};
  std::array<u32, kMaxNames> immediateIndices_{};
};

// The parser works on this object while it is being constructed, so it has to run in the body,
// after the rule and the list of names are in place.
SCRulePattern::SCRulePattern(SCPatternRegistry& registry, const SCPatternRule& rule)
    : SCPeepholePattern(registry, rule.number), rule_(rule), names_(registry.Arena()) {
  SCRuleParser(*this, registry).Build();
  // The well-known condition on scalar sources has a form that needs just the root instruction. It
  // then takes the place of the rule's own root test.
  rootTest = rule.condition == PatRootHasOnlyScalarSources ? PatHasOnlyScalarSources : rule.rootTest;
}

// The root test comes first because it looks at one instruction, while the condition works on the
// whole match. A rule with neither accepts what its templates match.
bool SCRulePattern::Condition(SCPatternMatch& match) const {
  if (rootTest && !rootTest(*match.Inst(root))) return false;
  return !rule_.condition || rule_.condition(match);
}

// A rule without an action is complete with its templates; an action is needed for things such as
// immediates that must be computed.
void SCRulePattern::Action(SCPatternMatch& match) const {
  if (rule_.action) rule_.action(match);
}

// Returns null when the rule has no such name. Names from both sides are found, as Build stores
// them in one list.
const SCPatternName* SCRulePattern::FindName(std::string_view name) const {
  const auto found = std::ranges::find(names_, name, &SCPatternName::name);
  return found == names_.end() ? nullptr : &*found;
}

// Builds and registers the rules in the order given. A rule with a faulty text stops here, as its
// pattern is built, and not later at a match.
void RegisterRules(SCPatternRegistry& registry, std::span<const SCPatternRule> rules) {
  for (const SCPatternRule& rule : rules) {
    // A number is a place in the order of registration, which decides between matches of equal benefit.
    const auto patterns = registry.Patterns();
    // Equal numbers are refused as well as falling ones. The comparison is with the last pattern
    // in the registry, so it also holds between separate calls: after a table that ends at 40, the
    // next must start at 41 or above.
    if (!patterns.empty() && patterns.back()->number >= rule.number) {
      registry.Compiler().Fail(SCError::Internal, "pattern rules out of the order of their numbers");
    }
    // The pattern is made in the registry's arena, which is also where its names and lists of
    // alternatives live.
    registry.Register(registry.Arena().New<SCRulePattern>(registry, rule));
  }
}

// --- Names in the match context ---

namespace {

// A name must appear in the rule's own text, spelled the same. A misspelled name is a mistake in
// the rule's condition or action, not a failed match, hence the assertion.
const SCPatternName& NameOf(const SCPatternMatch& match, std::string_view name) {
  const SCPatternName* const found = match.Pattern().FindName(name);
  assert(found && "a rule reads a name that it does not have");
  return *found;
}

}  // namespace

// Goes from the name to the template that defines it and from there to the instruction of this
// match. It is meant for names of results, since inputs and immediates have no defining template.
SCMachineInst* SCPatternMatch::Inst(std::string_view name) const { return Inst(NameOf(*this, name).definer); }

// Looks up what the match bound to the name's first template operand, so for a name that is read
// several times the first read is the one that counts.
SCMachineSrcSlot SCPatternMatch::Slot(std::string_view name) const { return Bound(NameOf(*this, name).operand); }

// Writes an immediate that the replacement introduces as "#name". With bytes at 0 the size comes
// from the template's slot.
void SCPatternMatch::Set(std::string_view name, u64 value, u16 bytes) const {
  const SCPatternName& written = NameOf(*this, name);
  assert(written.immediateTarget && "the rule does not let its action write this immediate");
  const SCMachineSrcSlot slot = written.immediateTarget->GetSrcSlot(written.immediateIndex);
  // The value goes into the instruction made for this match. The template belongs to the pattern
  // and serves other matches too, so it is only read.
  Inst(written.immediateTarget)->SetSrcImmediate(written.immediateIndex, value, bytes ? bytes : slot.size);
}

}  // namespace qor::sc
