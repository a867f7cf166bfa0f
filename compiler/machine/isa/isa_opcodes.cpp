// The opcodes and constants that each generation has.
#include <cassert>
#include <string>

#include "common/bits.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

// Where the opcodes that have no short encoding start. No opcode of the first family reaches its bound.
constexpr u32 kFirstVop3OnlyOpcode[] = {512, 448};

// The hardware has a block of opcodes for each type of vector compare, with one position for each condition.
struct CompareBlock {
  MachineOp op;
  // The first opcode of the block in each family, or -1 where the family lacks that type. The
  // fields are signed so that -1 stays apart from base 0x00, which is a real block.
  i16 firstFamily, secondFamily;
};
// A float block spans 16 opcodes and an integer block 8, so the blocks of one family never overlap
// and their order here does not matter.
constexpr CompareBlock kCompareBlocks[] = {
    {Op::VCmpF16, -1, 0x20},   {Op::VCmpxF16, -1, 0x30},   {Op::VCmpF32, 0x00, 0x40}, {Op::VCmpxF32, 0x10, 0x50},
    {Op::VCmpF64, 0x20, 0x60}, {Op::VCmpxF64, 0x30, 0x70}, {Op::VCmpI16, -1, 0xA0},   {Op::VCmpxI16, -1, 0xB0},
    {Op::VCmpU16, -1, 0xA8},   {Op::VCmpxU16, -1, 0xB8},   {Op::VCmpI32, 0x80, 0xC0}, {Op::VCmpxI32, 0x90, 0xD0},
    {Op::VCmpU32, 0xC0, 0xC8}, {Op::VCmpxU32, 0xD0, 0xD8}, {Op::VCmpI64, 0xA0, 0xE0}, {Op::VCmpxI64, 0xB0, 0xF0},
    {Op::VCmpU64, 0xE0, 0xE8}, {Op::VCmpxU64, 0xF0, 0xF8},
};

// A position is the set of outcomes for which the compare holds.
constexpr i8 kLess = 1, kEqual = 2, kGreater = 4, kUnordered = 8;

// By SCCompareCond; -1 where there is no such compare.
using ConditionMap = std::array<i8, ToUnderlying(SCCompareCond::Class) + 1>;
// Not-equal is 13, which is less, greater and unordered together, so it holds when a source is
// NaN; the entry 5 is less or greater alone and fails on NaN.
constexpr ConditionMap kFloatPositions = {0, 2, 13, 4, 6, 1, 3, 5, 11, 9, 14, 12, 10, -1};
// Integers are never unordered, so not-equal is 5 here and the conditions that differ only in
// their treatment of NaN have no entry.
constexpr ConditionMap kIntegerPositions = {0, 2, 5, 4, 6, 1, 3, -1, -1, -1, -1, -1, -1, -1};
// These two maps hold whole opcodes, not outcome sets, and are therefore used with base 0. Each
// unsigned opcode lies six above its signed counterpart.
constexpr ConditionMap kSignedScalarOpcodes = {-1, 0, -1, 2, 3, 4, 5, -1, -1, -1, -1, -1, -1, -1};
constexpr ConditionMap kUnsignedScalarOpcodes = {-1, 6, -1, 8, 9, 10, 11, -1, -1, -1, -1, -1, -1, -1};

// Adds the condition's entry to the base: less-than at base 0x40 gives 0x41. A negative base or
// entry gives kNoHwOpcode.
u32 OpcodeAt(i32 base, const ConditionMap& map, SCCompareCond condition) {
  // The scalar compares come here before any check of their condition, so a condition past the end
  // of the map has to be caught here.
  const i32 position = ToUnderlying(condition) < map.size() ? map[ToUnderlying(condition)] : -1;
  return base < 0 || position < 0 ? kNoHwOpcode : u32(base + position);
}

// The block of the compare table that holds the hardware opcode, with the opcode's position in it. The 16-bit
// integer compares of the second family lie outside the table.
const CompareBlock* FindCompareBlock(bool secondFamily, u32 hwOpcode, u32& position) {
  // Opcode 0x4D of the second family is 0x2D past the F16 base and 0x1D past the next, both too
  // far, then 13 past 0x40, which selects VCmpF32 at position 13. When the result is null,
  // `position` holds a leftover of the search and means nothing.
  for (const CompareBlock& block : kCompareBlocks) {
    const i32 base = secondFamily ? block.secondFamily : block.firstFamily;
    const bool isFloat = InfoOf(block.op).srcType == DataType::Float;
    const u32 lastPosition = kLess | kEqual | kGreater | (isFloat ? kUnordered : 0);
    // An opcode below the base wraps to a huge unsigned value, so the one test against
    // lastPosition rejects both sides of the block. A base of -1 would yield a plausible position,
    // hence its own test.
    position = hwOpcode - u32(base);
    if (base < 0 || position > lastPosition) continue;
    if (!isFloat && InfoOf(block.op).srcSizes[0] == 2) return nullptr;
    return &block;
  }
  return nullptr;
}

// The mnemonic of a compare at its position in its block. The generic compare is named for its kind and type alone,
// as "v_cmpx_f64".
std::string CompareName(const CompareBlock& block, u32 position) {
  // Indexed by the set of outcomes: 9 is less or unordered, which is "not greater or equal", hence
  // "nge". The position must come from FindCompareBlock, which keeps it below 8 for integers.
  constexpr std::string_view kFloatCodes[] = {"f", "lt",  "eq",  "le",  "gt",  "lg",  "ge",  "o",
                                              "u", "nge", "nlg", "ngt", "nle", "neq", "nlt", "tru"};
  constexpr std::string_view kIntegerCodes[] = {"f", "lt", "eq", "le", "gt", "ne", "ge", "t"};
  const std::string_view generic = InfoOf(block.op).name;
  // The prefix keeps its underscore: "v_cmpx_f64" at position 9 splits into "v_cmpx_" and "f64"
  // and becomes "v_cmpx_nge_f64".
  const size_t typeStart = generic.rfind('_') + 1;
  const bool isFloat = InfoOf(block.op).srcType == DataType::Float;
  std::string name(generic.substr(0, typeStart));
  name += isFloat ? kFloatCodes[position] : kIntegerCodes[position];
  name += '_';
  name += generic.substr(typeStart);
  return name;
}

using VopcCompareTable = std::array<SCIsaGeneration::VopcCompareEntry, SCIsaGeneration::kCompareTableSize>;

// Each family's table, with the names that its entries point at, made once for every compile.
struct FamilyCompareTable {
  explicit FamilyCompareTable(bool secondFamily) {
    for (u32 hwOpcode = 0; hwOpcode < SCIsaGeneration::kCompareTableSize; ++hwOpcode) {
      u32 position;
      const CompareBlock* const block = FindCompareBlock(secondFamily, hwOpcode, position);
      // An opcode without a block keeps the default entry: kNoCompare in both fields and an empty
      // name.
      if (!block) continue;
      names[hwOpcode] = CompareName(*block, position);
      // Exchanging the sources turns less into greater and keeps equal and unordered.
      const bool isSymmetric = bool(position & kLess) == bool(position & kGreater);
      // The bases are multiples of 8, so flipping the two bits in the opcode flips them in the
      // position: 0x41 (lt) becomes 0x44 (gt), and 0x49 (nge) becomes 0x4C (nle). The view refers
      // to the string stored just before, which must not change afterwards.
      entries[hwOpcode] = {u16(hwOpcode), u16(isSymmetric ? hwOpcode : hwOpcode ^ (kLess | kGreater)), names[hwOpcode]};
    }
  }
  // Owns the text that the entries view. A copied table would still point into the strings of the
  // original, so the tables are handed out by reference only.
  std::array<std::string, SCIsaGeneration::kCompareTableSize> names;
  VopcCompareTable entries;
};

const VopcCompareTable& CompareTableOf(bool secondFamily) {
  // Both tables are built on the first call and live until the program ends, so a generation can
  // keep a plain pointer to its table.
  static const FamilyCompareTable kFirstFamily(false), kSecondFamily(true);
  return (secondFamily ? kSecondFamily : kFirstFamily).entries;
}

// 0.5, 1, 2 and 4, each followed by its negative, and 1 / (2 pi), which only the second family has.
template <typename T>
using InlineFloats = std::array<T, 9>;
// The order is part of the encoding: an entry's index is added to kFirstFloatCode, and 1 / (2 pi)
// must stay last so that it can be cut off.
constexpr InlineFloats<u16> kInlineHalves = {0x3800, 0xB800, 0x3C00, 0xBC00, 0x4000, 0xC000, 0x4400, 0xC400, 0x3118};
constexpr InlineFloats<u32> kInlineSingles = {0x3F000000, 0xBF000000, 0x3F800000, 0xBF800000, 0x40000000,
                                              0xC0000000, 0x40800000, 0xC0800000, 0x3E22F983};
constexpr InlineFloats<u64> kInlineDoubles = {0x3FE0000000000000, 0xBFE0000000000000, 0x3FF0000000000000,
                                              0xBFF0000000000000, 0x4000000000000000, 0xC000000000000000,
                                              0x4010000000000000, 0xC010000000000000, 0x3FC45F306DC9C882};
constexpr i32 kLargestInlineInteger = 64;
constexpr i32 kSmallestInlineInteger = -16;
constexpr u32 kFirstFloatCode = 240;

template <typename T>
u32 EncodeInline(T value, const InlineFloats<T>& floats, bool hasInverseTwoPi) {
  // Integers 0 to 64 take codes 128 to 192, and -1 to -16 take 193 to 208: for -1, 128 + (64 + 1)
  // = 193. The value is read as signed at its own width, so the 16-bit 0xFFFF is -1 too.
  const auto integer = std::make_signed_t<T>(value);
  if (integer >= kSmallestInlineInteger && integer <= kLargestInlineInteger) {
    return src_code::kZero + u32(integer >= 0 ? integer : kLargestInlineInteger - integer);
  }
  const auto end = floats.end() - (hasInverseTwoPi ? 0 : 1);
  // Compares bit patterns, not float values. For singles, 1.0 is at index 2 and gets 242; negative
  // zero matches neither an integer nor an entry and needs a literal.
  const auto found = std::find(floats.begin(), end, value);
  return found == end ? src_code::kLiteral : kFirstFloatCode + u32(found - floats.begin());
}

bool IsOneOf(MachineOp op, std::initializer_list<MachineOp> ops) {
  return std::find(ops.begin(), ops.end(), op) != ops.end();
}

}  // namespace

SCIsaGeneration::SCIsaGeneration(SCCompiler& compiler, u32 number)
    : compiler_(compiler), number_(number), everyOpcode_(compiler.HasEveryOpcode()) {
  // Index() is unsigned, so a number below the first generation wraps to a large value and fails
  // the same test as one that is too high.
  if (Index() >= kNumIsaGenerations) compiler.Fail(SCError::UnsupportedGeneration);
  compareTable_ = &CompareTableOf(IsSecondFamily());
}

u32 SCIsaGeneration::GetHwOpcode(MachineOp op) const {
  // The bound keeps MachineOp::None and anything above it from being looked up.
  const i32 opcode = op < MachineOp::None ? InfoOf(op).hwOpcodes[Index()] : -1;
  return opcode < 0 ? kNoHwOpcode : u32(opcode);
}

bool SCIsaGeneration::IsOpcodeSupported(MachineOp op, bool vop3Only) const {
  const u32 opcode = GetHwOpcode(op);
  // kNoHwOpcode is larger than either bound, so it has to be excluded before the comparison.
  return opcode != kNoHwOpcode && (!vop3Only || opcode >= kFirstVop3OnlyOpcode[IsSecondFamily()]);
}

u32 SCIsaGeneration::GetCompareHwOpcode(MachineOp op, SCCompareCond condition) const {
  if (IsOneOf(op, {Op::SCmpI32, Op::SCmpselI32, Op::SCmpselI32B64}))
    return OpcodeAt(0, kSignedScalarOpcodes, condition);
  if (IsOneOf(op, {Op::SCmpU32, Op::SCmpselU32, Op::SCmpselU32B64}))
    return OpcodeAt(0, kUnsignedScalarOpcodes, condition);
  if (InfoOf(op).machineClass != MachineClass::Vopc || condition > SCCompareCond::Class) return kNoHwOpcode;
  // A block that the family lacks, such as VCmpF16 in the first, yields kNoHwOpcode through its
  // base of -1. The 16-bit integer compares do get their opcode here, though the compare table has
  // no entry for them.
  for (const CompareBlock& block : kCompareBlocks) {
    if (block.op != op) continue;
    return OpcodeAt(IsSecondFamily() ? block.secondFamily : block.firstFamily,
                    InfoOf(op).srcType == DataType::Float ? kFloatPositions : kIntegerPositions, condition);
  }
  return GetHwOpcode(op);  // A class test.
}

const SCIsaGeneration::VopcCompareEntry& SCIsaGeneration::GetCompareEntry(u32 hwOpcode) const {
  // Callers check the range first, as the two functions below do.
  assert(hwOpcode < kCompareTableSize);
  return (*compareTable_)[hwOpcode];
}

u32 SCIsaGeneration::GetSwappedCompare(u32 hwOpcode) const {
  if (hwOpcode >= kCompareTableSize) return kNoHwOpcode;
  const u16 swapped = GetCompareEntry(hwOpcode).swapped;
  // The table's 16-bit marker 0xFFFF has to be turned into the 32-bit kNoHwOpcode, or it would
  // pass for an opcode.
  return swapped == VopcCompareEntry::kNoCompare ? kNoHwOpcode : swapped;
}

std::string SCIsaGeneration::GetCompareName(u32 hwOpcode) const {
  return hwOpcode < kCompareTableSize ? std::string(GetCompareEntry(hwOpcode).name) : std::string();
}

bool SCIsaGeneration::IsFloatModeOpcode(MachineOp op) const {
  return InfoOf(op).Has(MachineOpTrait::FloatMode) ||
         (HasHalfPrecision() && IsOneOf(op, {Op::VCvtF16F32, Op::VCvtF32F16, Op::VCvtPkrtzF16F32}));
}

// A float value of another size than these has no field.
FloatModeClass SCIsaGeneration::FloatModeClassOf(DataType type, u32 size) const {
  if (type != DataType::Float || (size != 2 && size != 4 && size != 8)) return FloatModeClass::None;
  // In the first family a 2-byte float falls under the single-precision field.
  return size == 8 || (size == 2 && HasHalfPrecision()) ? FloatModeClass::Double : FloatModeClass::Single;
}

// The sizes of a packed opcode's sources are those of its elements. Half precision shares the double-precision field
// where the generation has it.
FloatModeClass SCIsaGeneration::GetSrcFloatModeClass(MachineOp op) const {
  return FloatModeClassOf(InfoOf(op).srcType, InfoOf(op).srcSizes[0]);
}

FloatModeClass SCIsaGeneration::GetDstFloatModeClass(MachineOp op) const {
  return FloatModeClassOf(InfoOf(op).dstType, InfoOf(op).DstElementSize());
}

bool SCIsaGeneration::HasOpcodeFlagB(MachineOp op) const {
  return IsSecondFamily() && InfoOf(op).Has(MachineOpTrait::IntClamp);
}

bool SCIsaGeneration::SupportsIntegerClamp(MachineOp op) const {
  return IsSecondFamily() &&
         IsOneOf(op, {Op::VAddcCoU32, Op::VAddCoU32,    Op::VAddU16,       Op::VAddU32,    Op::VSubbCoU32,
                      Op::VSubCoU32,  Op::VSubU16,      Op::VSubU32,       Op::VMulI32I24, Op::VMulU32U24,
                      Op::VMadI16,    Op::VMadU16,      Op::VMadI32I24,    Op::VMadU32U24, Op::VMadI64I32,
                      Op::VMadU64U32, Op::VSadU8,       Op::VSadHiU8,      Op::VSadU16,    Op::VSadU32,
                      Op::VMsadU8,    Op::VQsadPkU16U8, Op::VMqsadPkU16U8, Op::VMqsadU32U8});
}

bool SCIsaGeneration::AllowsLdsAddressFold(MachineOp op, bool gds) const {
  // Settles three generations at once: 13 never allows the fold, 15 and 16 allow it for every
  // opcode, GDS included. Only 14 goes on to look at the opcode.
  if (number_ != 14) return IsSecondFamily();
  return !gds && !IsOneOf(op, {Op::DsRead2st64B32, Op::DsRead2st64B64, Op::DsWrite2st64B32, Op::DsWrite2st64B64,
                               Op::DsWrxchg2st64RtnB32, Op::DsWrxchg2st64RtnB64});
}

u32 SCIsaGeneration::EncodeInlineConstant16(u16 value) const {
  // Without half precision even 0 is reported as a literal.
  return HasHalfPrecision() ? EncodeInline(value, kInlineHalves, true) : src_code::kLiteral;
}

u32 SCIsaGeneration::EncodeInlineConstant32(u32 value) const {
  return EncodeInline(value, kInlineSingles, IsSecondFamily());
}

u32 SCIsaGeneration::EncodeInlineConstant64(u64 value) const {
  return EncodeInline(value, kInlineDoubles, IsSecondFamily());
}

// A result of 0 also comes back for the value 0 itself, so a caller cannot tell the two apart
// here; 0 has an inline constant in any case.
u32 SCIsaGeneration::GetLiteralForWide(DataType type, u64 value) {
  switch (type) {
    // The literal supplies the high half and the low half is zero: 1.5 is 0x3FF8000000000000 and
    // gives 0x3FF80000.
    case DataType::Float: return Low32(value) == 0 ? High32(value) : 0;
    case DataType::Uint: return High32(value) == 0 ? Low32(value) : 0;
    // The literal is sign-extended, so -256 gives 0xFFFFFF00, while 0x00000000FFFFFF00 gives 0
    // here and fits only as Uint.
    case DataType::Int: return i64(value) == i32(value) ? Low32(value) : 0;
    default: return 0;
  }
}

}  // namespace qor::sc
