// A constant part of a buffer or scalar-load address moves into the instruction's immediate offset, which the hardware
// adds to the address anyway: the add or merge that made the address, or the address register itself, goes.
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

// Every buffer rule below names its access r, and the typed rules share the conditions that call
// this, so the cast has to accept typed accesses as well as untyped ones.
const SCMachineInstBuffer& MatchedAccess(const Match& m) { return m.Inst("r")->Cast<SCMachineInstBuffer>(); }
// The access is the last instruction of the replacement. Each buffer template here has a single
// target, so the index is 0 today; a template that gains a helper instruction must still end with
// the access. An empty target list would wrap the index.
SCMachineInst& NewAccess(const Match& m) { return PatReplacement(m, m.Pattern().targets.size() - 1); }

// The offset with the constant in it, exactly: a sum that leaves the 12-bit field is refused, not wrapped.
bool IsLegalFoldedOffset(const Match& m, i64 constant) {
  // The sum is taken in 64 bits with a signed constant, so neither a negative constant nor a large
  // one can wrap into the legal range. Offset 20 with -16 gives 4 and folds; offset 8 with -16
  // gives -8 and is refused.
  const i64 sum = i64{MatchedAccess(m).offset} + constant;
  // Both ends are inclusive: 4092 + 3 = 4095 still folds, 4092 + 4 does not.
  return sum >= 0 && sum <= SCMachineInstBuffer::kMaxOffset;
}

// c is read as a signed 32-bit value: a 32-bit address wraps, so adding -16 is subtracting 16.
bool PatCanFoldAddImmIntoBufferOffset(Match& m) { return IsLegalFoldedOffset(m, i32(m.U32("c"))); }
// A 64-bit address does not wrap in 32 bits: the whole immediate counts.
bool PatCanFoldAdd64ImmIntoBufferOffset(Match& m) {
  // Here 0xFFFFFFF0 is 4294967280 and far too large, while the 32-bit test reads the same bits as
  // -16. A 64-bit -16 has all its upper bits set.
  const i64 c = i64(m.U64("c"));
  // The range test comes first because a constant near the top of the i64 range would overflow the
  // sum in IsLegalFoldedOffset. With a matched offset of at most 4095, what passes both tests lies
  // between -4095 and 4095.
  return c >= -i64{UINT32_MAX} && c <= SCMachineInstBuffer::kMaxOffset && IsLegalFoldedOffset(m, c);
}
// With the whole address constant, the template leaves zero in the register's place and the same
// signed sum decides. This is an alias, so a change to the 32-bit test changes the
// constant-address rules too.
constexpr PatternCondition PatCanFoldConstantAddressIntoBufferOffset = PatCanFoldAddImmIntoBufferOffset;

// The replacement keeps the addressing that its template gives it, and takes every other attribute.
void PatFoldAddImmIntoBufferOffset(Match& m) {
  // Nothing in this action tests the sum, so a rule that uses it must pair it with one of the
  // conditions above.
  PatCopyBufferStoreAttributesAddOffset(*m.Inst("r"), NewAccess(m), m.U32("c"));
}
// Passing only the low 32 bits of a 64-bit constant loses nothing: the 64-bit condition admits
// only small constants, and -16 is 0xFFFFFFF0 in its low half, which read as signed is -16 again.
constexpr PatternAction PatFoldAdd64ImmIntoBufferOffset = PatFoldAddImmIntoBufferOffset;
constexpr PatternAction PatFoldConstantAddressIntoBufferOffset = PatFoldAddImmIntoBufferOffset;

// A typed access takes its formats along as well.
void PatFoldAddImmIntoTbufferOffset(Match& m) {
  PatFoldAddImmIntoBufferOffset(m);
  // This cast needs r to be a typed access, so only the $tbufferstore and $tbufferload rules may
  // use this action.
  const auto& matched = m.Inst("r")->Cast<SCMachineInstTbuffer>();
  auto& access = NewAccess(m).Cast<SCMachineInstTbuffer>();
  // The typed rules match any data and number format and their templates name none, so the formats
  // reach the new access only through these two assignments.
  access.dataFormat = matched.dataFormat;
  access.numberFormat = matched.numberFormat;
}
constexpr PatternAction PatFoldAdd64ImmIntoTbufferOffset = PatFoldAddImmIntoTbufferOffset;
constexpr PatternAction PatFoldConstantAddressIntoTbufferOffset = PatFoldAddImmIntoTbufferOffset;

// The scalar load's offset is 32 bits; the 64-bit base wraps, so the sum counts modulo 2^64. The hardware drops the
// low two bits of the base and of the offset apart, so only a constant of whole dwords may move between them.
u64 ScalarLoadOffset(const Match& m) { return m.U64("c") + m.U64("o"); }
// A negative constant folds when the old offset outweighs it: c = -16 with o = 32 gives 16. With o
// = 8 the sum wraps to 2^64 - 8, whose upper half is not zero, and the rule is refused.
bool PatCanFoldAddImmIntoScalarLoadOffset(Match& m) {
  constexpr u64 kDwordMask = 3;
  // With a dword-aligned a, c = 2 and o = 2, the hardware drops both twos and reads at a, but a
  // folded offset of 4 would read at a + 4.
  return (m.U64("c") & kDwordMask) == 0 && ScalarLoadOffset(m) >> 32 == 0;
}
void PatFoldAddImmIntoScalarLoadOffset(Match& m) {
  // The narrowing is exact because the condition has shown the upper 32 bits of the sum to be
  // zero.
  m.Set("k", u32(ScalarLoadOffset(m)));
  // The rule matches either value of this flag and its template does not set it, so it has to be
  // carried over by hand.
  PatReplacement(m, 0).Cast<SCMachineInstSmemLoad>().fromBufferLoad =
      m.Inst("r")->Cast<SCMachineInstSmemLoad>().fromBufferLoad;
}

// clang-format off
constexpr SCPatternRule kStoreRules[] = {
    {166, "SCPatternFoldAddImmIntoBufferOffset",
     "t = v_add_u32(a, #c); r = $bufferstore!(t, s, x, d, u, w?) {any scope ordering glc slc offset} => "
     "r = $bufferstore(a, s, x, d, u, w?)",
     PatCanFoldAddImmIntoBufferOffset, PatFoldAddImmIntoBufferOffset},
    {167, "SCPatternFoldAdd64ImmIntoBufferOffset",
     "t, tc? = v_add_co_u64+(a, #c); "
     "r = $bufferstore!(t, s, x, d, u, w?) {offen=0, addr64=1, any scope ordering glc slc offset} => "
     "r = $bufferstore(a, s, x, d, u, w?) {offen=0, addr64=1}",
     PatCanFoldAdd64ImmIntoBufferOffset, PatFoldAdd64ImmIntoBufferOffset},
};

// The address comes in four shapes: a 32-bit add, a 64-bit add under addr64, a bare constant, and
// a merge of an index with a constant offset. Only the 64-bit add takes the 64-bit condition. In
// the last two no register offset remains, so the template sets offen=0. The attributes listed
// after "any" are not restricted by the match, which is why each rule needs an action that copies
// them. Ids 170 to 172 belong to the address splits.
constexpr SCPatternRule kAddressRules[] = {
    {168, "SCPatternFoldConstantAddressIntoBufferOffset",
     "r = $bufferstore!(#c, s, x, d, u, w?) {any scope ordering glc slc offset} => "
     "r = $bufferstore(#=0, s, x, d, u, w?) {offen=0}",
     PatCanFoldConstantAddressIntoBufferOffset, PatFoldConstantAddressIntoBufferOffset},
    {169, "SCPatternFoldAddImmIntoBufferOffset",
     "t = merge(a, #c); r = $bufferstore!(t, s, x, d, u, w?) {idxen=1, any scope ordering glc slc offset} => "
     "r = $bufferstore(a, s, x, d, u, w?) {idxen=1, offen=0}",
     PatCanFoldAddImmIntoBufferOffset, PatFoldAddImmIntoBufferOffset},
    {173, "SCPatternFoldAddImmIntoBufferOffset",
     "t = v_add_u32(a, #c); r = $bufferload!(t, s, d, u?) {any scope ordering glc slc offset tfe} => "
     "r = $bufferload(a, s, d, u?)",
     PatCanFoldAddImmIntoBufferOffset, PatFoldAddImmIntoBufferOffset},
    {174, "SCPatternFoldAdd64ImmIntoBufferOffset",
     "t, tc? = v_add_co_u64+(a, #c); "
     "r = $bufferload!(t, s, d, u?) {offen=0, addr64=1, any scope ordering glc slc offset tfe} => "
     "r = $bufferload(a, s, d, u?) {offen=0, addr64=1}",
     PatCanFoldAdd64ImmIntoBufferOffset, PatFoldAdd64ImmIntoBufferOffset},
    {175, "SCPatternFoldConstantAddressIntoBufferOffset",
     "r = $bufferload!(#c, s, d, u?) {any scope ordering glc slc offset tfe} => "
     "r = $bufferload(#=0, s, d, u?) {offen=0}",
     PatCanFoldConstantAddressIntoBufferOffset, PatFoldConstantAddressIntoBufferOffset},
    {176, "SCPatternFoldAddImmIntoBufferOffset",
     "t = merge(a, #c); r = $bufferload!(t, s, d, u?) {idxen=1, any scope ordering glc slc offset tfe} => "
     "r = $bufferload(a, s, d, u?) {idxen=1, offen=0}",
     PatCanFoldAddImmIntoBufferOffset, PatFoldAddImmIntoBufferOffset},
    {177, "SCPatternFoldAddImmIntoBufferOffset",
     "t = v_add_u32(a, #c); r, e? = $bufferatomic!(t, s, x, d, u) {any scope ordering glc slc offset atomic} => "
     "r, e = $bufferatomic(a, s, x, d, u)",
     PatCanFoldAddImmIntoBufferOffset, PatFoldAddImmIntoBufferOffset},
    {178, "SCPatternFoldAdd64ImmIntoBufferOffset",
     "t, tc? = v_add_co_u64+(a, #c); "
     "r, e? = $bufferatomic!(t, s, x, d, u) {offen=0, addr64=1, any scope ordering glc slc offset atomic} => "
     "r, e = $bufferatomic(a, s, x, d, u) {offen=0, addr64=1}",
     PatCanFoldAdd64ImmIntoBufferOffset, PatFoldAdd64ImmIntoBufferOffset},
    {179, "SCPatternFoldConstantAddressIntoBufferOffset",
     "r, e? = $bufferatomic!(#c, s, x, d, u) {any scope ordering glc slc offset atomic} => "
     "r, e = $bufferatomic(#=0, s, x, d, u) {offen=0}",
     PatCanFoldConstantAddressIntoBufferOffset, PatFoldConstantAddressIntoBufferOffset},
};

// The table is not purely typed. Rule 180 is the merge shape of the untyped atomics and keeps the
// untyped action, since an atomic has no formats to copy; 181 to 188 need the Tbuffer actions; 189
// folds into a scalar load and has its own condition and action.
constexpr SCPatternRule kTypedRules[] = {
    {180, "SCPatternFoldAddImmIntoBufferOffset",
     "t = merge(a, #c); "
     "r, e? = $bufferatomic!(t, s, x, d, u) {idxen=1, any scope ordering atomic glc slc offset} => "
     "r, e = $bufferatomic(a, s, x, d, u) {idxen=1, offen=0}",
     PatCanFoldAddImmIntoBufferOffset, PatFoldAddImmIntoBufferOffset},
    {181, "SCPatternFoldAddImmIntoTbufferOffset",
     "t = v_add_u32(a, #c); r = $tbufferstore!(t, s, x, d, u, w?) {any scope ordering glc slc offset dfmt nfmt} => "
     "r = $tbufferstore(a, s, x, d, u, w?)",
     PatCanFoldAddImmIntoBufferOffset, PatFoldAddImmIntoTbufferOffset},
    {182, "SCPatternFoldAdd64ImmIntoTbufferOffset",
     "t, tc? = v_add_co_u64+(a, #c); "
     "r = $tbufferstore!(t, s, x, d, u, w?) {offen=0, addr64=1, any scope ordering glc slc offset dfmt nfmt} => "
     "r = $tbufferstore(a, s, x, d, u, w?) {offen=0, addr64=1}",
     PatCanFoldAdd64ImmIntoBufferOffset, PatFoldAdd64ImmIntoTbufferOffset},
    {183, "SCPatternFoldConstantAddressIntoTbufferOffset",
     "r = $tbufferstore!(#c, s, x, d, u, w?) {any scope ordering glc slc offset dfmt nfmt} => "
     "r = $tbufferstore(#=0, s, x, d, u, w?) {offen=0}",
     PatCanFoldConstantAddressIntoBufferOffset, PatFoldConstantAddressIntoTbufferOffset},
    {184, "SCPatternFoldAddImmIntoTbufferOffset",
     "t = merge(a, #c); "
     "r = $tbufferstore!(t, s, x, d, u, w?) {idxen=1, any scope ordering glc slc offset dfmt nfmt} => "
     "r = $tbufferstore(a, s, x, d, u, w?) {idxen=1, offen=0}",
     PatCanFoldAddImmIntoBufferOffset, PatFoldAddImmIntoTbufferOffset},
    {185, "SCPatternFoldAddImmIntoTbufferOffset",
     "t = v_add_u32(a, #c); r = $tbufferload!(t, s, d, u?) {any scope ordering glc slc offset dfmt nfmt tfe} => "
     "r = $tbufferload(a, s, d, u?)",
     PatCanFoldAddImmIntoBufferOffset, PatFoldAddImmIntoTbufferOffset},
    {186, "SCPatternFoldAdd64ImmIntoTbufferOffset",
     "t, tc? = v_add_co_u64+(a, #c); "
     "r = $tbufferload!(t, s, d, u?) {offen=0, addr64=1, any scope ordering glc slc offset dfmt nfmt tfe} => "
     "r = $tbufferload(a, s, d, u?) {offen=0, addr64=1}",
     PatCanFoldAdd64ImmIntoBufferOffset, PatFoldAdd64ImmIntoTbufferOffset},
    {187, "SCPatternFoldConstantAddressIntoTbufferOffset",
     "r = $tbufferload!(#c, s, d, u?) {any scope ordering glc slc offset dfmt nfmt tfe} => "
     "r = $tbufferload(#=0, s, d, u?) {offen=0}",
     PatCanFoldConstantAddressIntoBufferOffset, PatFoldConstantAddressIntoTbufferOffset},
    {188, "SCPatternFoldAddImmIntoTbufferOffset",
     "t = merge(a, #c); "
     "r = $tbufferload!(t, s, d, u?) {idxen=1, any scope ordering glc slc offset dfmt nfmt tfe} => "
     "r = $tbufferload(a, s, d, u?) {idxen=1, offen=0}",
     PatCanFoldAddImmIntoBufferOffset, PatFoldAddImmIntoTbufferOffset},
    {189, "SCPatternFoldAddImmIntoScalarLoadOffset",
     "t = s_add_u64(a, #c); r = s_load_dwordx!(t, #o, #=0) {any frombuffer} => r = s_load_dwordx(a, #k, #=0)",
     PatCanFoldAddImmIntoScalarLoadOffset, PatFoldAddImmIntoScalarLoadOffset},
};
// clang-format on

}  // namespace

// The spans view constexpr tables of static storage duration, so callers may keep them without
// copying the rules.
std::span<const SCPatternRule> BufferStoreOffsetRules() { return kStoreRules; }
std::span<const SCPatternRule> BufferAddressOffsetRules() { return kAddressRules; }
std::span<const SCPatternRule> TypedBufferOffsetRules() { return kTypedRules; }

}  // namespace qor::sc
