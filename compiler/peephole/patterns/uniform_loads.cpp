// A vector load whose result is the same in every lane becomes a scalar load through the same descriptor or address,
// which the scalar unit issues once for the wave; a copy hands the scalar result to the load's destination. The
// address registers are read from the first active lane, which holds what every lane holds.
//
// The scalar cache is not kept coherent with vector stores, so a coherent (glc) load stays a vector load: no rule lets
// glc differ.
#include "compiler/core/compiler.h"
#include "compiler/machine/result/result_builder.h"
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"
#include "compiler/select/descriptor_loads.h"

namespace qor::sc {
namespace {

constexpr u32 kDwordBytes = 4;
constexpr u32 kHighHalfByte = 2;  // Where the high 16 bits of a dword start.

const SCMachineInstBuffer& MatchedLoad(const Match& m) { return m.Inst("r")->Cast<SCMachineInstBuffer>(); }
SCMachineInst& Target(const Match& m, u32 k) { return PatReplacement(m, k); }
SCMachineInst* OptionalTarget(const Match& m, std::optional<u32> k) { return k ? &Target(m, *k) : nullptr; }

bool IsUniform(const Match& m) { return !m.IsDivergent(m.Inst("r")); }

// A load takes no source after its descriptor. Selection gives each load a slot there for the table that its
// descriptor is loaded from, the immediate 0 where there is none: that is the load without one. Anything else in it,
// an order after a store or any other operand, has no place in a scalar load, and the load stays as it is.
bool HasNoFurtherSource(const Match& m) {
  const SCMachineOperand* const further = m.Value("u");
  return !further || (further->IsImmediate() && further->value == 0);
}

// A typed load reads its bytes where they lie; a scalar load only whole dwords. So each term of a typed load's address
// must be a multiple of 4: the immediate offset, the scalar offset, the index times the stride (a stride that the
// descriptor holds may be any), the offset register, or the low dword of a whole address.
constexpr u32 kDwordAlignBits = 2;

bool IsDwordMultiple(const SCMachineSrcSlot& slot) { return PatHasLowBitsClear(slot, kDwordAlignBits); }

SCMachineSrcSlot DwordOf(SCMachineSrcSlot slot, u32 k) {
  return {slot.operand, u16(kDwordBytes), u16(slot.offset + k * kDwordBytes)};
}

bool IsDwordAligned(const Match& m) {
  const SCMachineInstBuffer& load = MatchedLoad(m);
  if (!load.IsTyped()) return true;
  if (load.offset % kDwordBytes != 0 || !IsDwordMultiple(m.Slot("s"))) return false;
  if (load.addr64) return IsDwordMultiple(m.Slot("a"));
  const SCMachineSrcSlot address = m.Slot("v");
  const bool strideIsDwords = load.stride != 0 && load.stride % kDwordBytes == 0;
  if (load.idxen && !strideIsDwords && !IsDwordMultiple(DwordOf(address, 0))) return false;
  return !load.offen || IsDwordMultiple(DwordOf(address, load.idxen ? 1 : 0));
}

// The descriptor source may still be its address, or its offset in the table that the further source names, which only
// the expansion of the load makes a descriptor: the scalar load and the fields read from it need the descriptor.
bool HasWholeDescriptor(const Match& m) { return m.Slot("d").size == kBufferDescriptorBytes; }

// The lane reads take whole dwords of the index and the offset register: a load that reads them through a part of a
// dword takes that part alone, extracted, which they would not.
bool ReadsWholeAddressDwords(const Match& m) {
  const SCMachineInstBuffer& load = MatchedLoad(m);
  if (load.addr64 || (!load.idxen && !load.offen)) return true;
  const SCMachineSrcSlot address = m.Slot("v");
  return address.operand->IsImmediate() || (address.offset % kDwordBytes == 0 && address.size % kDwordBytes == 0);
}

bool PatIsScalarizableUniformLoad(Match& m) {
  return IsUniform(m) && !m.Compiler().IsOptionEnabled(Option::ScalarLoadRangeCheck) && HasNoFurtherSource(m) &&
         HasWholeDescriptor(m) && IsDwordAligned(m) && ReadsWholeAddressDwords(m);
}
bool PatIsScalarizableLoadWithKnownStride(Match& m) {
  return MatchedLoad(m).stride != 0 && PatIsScalarizableUniformLoad(m);
}
bool PatIsScalarizableLoadWithDescriptorStride(Match& m) {
  return MatchedLoad(m).stride == 0 && PatIsScalarizableUniformLoad(m);
}

// The scalar load reads the dword that holds the 16 bits: at the whole address, the immediate scalar offset included.
u32 UshortAddress(const Match& m) { return MatchedLoad(m).offset + m.U32("s"); }
bool PatIsScalarizableAlignedUshortLoad(Match& m) {
  return PatIsScalarizableUniformLoad(m) && UshortAddress(m) % kDwordBytes == 0;
}
bool PatIsScalarizableHighHalfUshortLoad(Match& m) {
  return PatIsScalarizableUniformLoad(m) && UshortAddress(m) % kDwordBytes == kHighHalfByte;
}
void PatSetScalarUshortLoadOffset(Match& m) { m.Set("k", UshortAddress(m)); }
void PatSetScalarUshortLoadOffsetHighHalf(Match& m) { m.Set("k", UshortAddress(m) - kHighHalfByte); }

// Which replacements read the address dwords, scale the index, add the offset, load and copy the result.
struct UniformLoadTargets {
  std::optional<u32> indexRead, offsetRead, strideMultiply;
  u32 offsetAdd, load, merge;
  std::optional<u32> strideField;  // The descriptor_bfe_u32 that reads the descriptor's stride.
};

void FillUniformBufferLoad(const Match& m, const UniformLoadTargets& targets) {
  PatFillUniformBufferLoad(*m.Inst("r"), OptionalTarget(m, targets.indexRead), OptionalTarget(m, targets.offsetRead),
                           OptionalTarget(m, targets.strideMultiply), Target(m, targets.offsetAdd),
                           Target(m, targets.load), Target(m, targets.merge));
  if (!targets.strideField) return;
  // Bits 16 to 29 of dword 1 of a buffer descriptor.
  constexpr u32 kStrideOffset = 16, kStrideWidth = 14;
  auto& field = Target(m, *targets.strideField).Cast<SCMachineInstDescriptorBfe>();
  field.bitOffset = kStrideOffset;
  field.bitWidth = kStrideWidth;
}

void PatFillScalarLoadFromUniformLoad(Match& m) { FillUniformBufferLoad(m, {.offsetAdd = 0, .load = 1, .merge = 2}); }
void PatFillScalarIndexedLoad(Match& m) {
  FillUniformBufferLoad(m, {.indexRead = 0, .strideMultiply = 1, .offsetAdd = 3, .load = 4, .merge = 5});
}
void PatFillScalarIndexedLoadDescriptorStride(Match& m) {
  FillUniformBufferLoad(m,
                        {.indexRead = 0, .strideMultiply = 2, .offsetAdd = 4, .load = 5, .merge = 6, .strideField = 1});
}
void PatFillScalarOffsetLoad(Match& m) {
  FillUniformBufferLoad(m, {.offsetRead = 0, .offsetAdd = 2, .load = 3, .merge = 4});
}
void PatFillScalarIndexOffsetLoad(Match& m) {
  FillUniformBufferLoad(m,
                        {.indexRead = 0, .offsetRead = 1, .strideMultiply = 2, .offsetAdd = 5, .load = 6, .merge = 7});
}
void PatFillScalarIndexOffsetLoadDescriptorStride(Match& m) {
  FillUniformBufferLoad(
      m,
      {.indexRead = 0, .offsetRead = 1, .strideMultiply = 3, .offsetAdd = 6, .load = 7, .merge = 8, .strideField = 2});
}

// --- Loads through a whole address ---

bool PatIsUniformLoad(Match& m) {
  return IsUniform(m) && HasNoFurtherSource(m) && HasWholeDescriptor(m) && IsDwordAligned(m);
}
bool PatIsUniformFlatLoad64(Match& m) { return !m.Compiler().Builder().flatAddressIs32Bit && IsUniform(m); }
bool PatIsUniformFlatLoad32(Match& m) { return m.Compiler().Builder().flatAddressIs32Bit && IsUniform(m); }

// The base of a buffer descriptor: dword 0 and the low 16 bits of dword 1.
void PatFillAddr64ScalarLoad(Match& m) {
  constexpr u32 kLowWidth = 32, kHighWidth = 16;
  PatFillUniformPointerLoad(Target(m, 3), &Target(m, 4), &Target(m, 9), MatchedLoad(m).offset, Target(m, 10),
                            Target(m, 11));
  Target(m, 0).Cast<SCMachineInstDescriptorBfe>().bitWidth = kLowWidth;
  Target(m, 1).Cast<SCMachineInstDescriptorBfe>().bitWidth = kHighWidth;
}
void PatFillFlatScalarLoad64(Match& m) {
  PatFillUniformPointerLoad(Target(m, 0), &Target(m, 1), nullptr, 0, Target(m, 3), Target(m, 4));
}
void PatFillFlatScalarLoad32(Match& m) {
  PatFillUniformPointerLoad(Target(m, 0), nullptr, nullptr, 0, Target(m, 2), Target(m, 3));
}

// clang-format off
constexpr SCPatternRule kPlainRules[] = {
    {202, "SCPatternUniformLoadToScalarLoad",
     "r = $tbufferload32!(v, s, d, u?) {idxen=0, offen=0, any slc offset} => "
     "t0:sgpr = s_add_i32(s, #k); t1:sgpr = s_buffer_load_dwordx(d, t0, #=0); r = merge(t1)",
     PatIsScalarizableUniformLoad, PatFillScalarLoadFromUniformLoad},
    {203, "SCPatternUniformLoadToScalarLoad",
     "r = $dwordload!(v, s, d, u?) {idxen=0, offen=0, any slc offset} => "
     "t0:sgpr = s_add_i32(s, #k); t1:sgpr = s_buffer_load_dwordx(d, t0, #=0); r = merge(t1)",
     PatIsScalarizableUniformLoad, PatFillScalarLoadFromUniformLoad},
    {204, "SCPatternUniformUshortLoadToScalarLowHalf",
     "r = buffer_load_ushort!(v, #s, d, u?) {idxen=0, offen=0, any slc offset} => "
     "t0:sgpr = s_buffer_load_dwordx(d, #k, #=0); t1:sgpr = s_and_b32(t0, #=0xFFFF); r = v_mov_b32(t1)",
     PatIsScalarizableAlignedUshortLoad, PatSetScalarUshortLoadOffset},
    {205, "SCPatternUniformUshortLoadToScalarHighHalf",
     "r = buffer_load_ushort!(v, #s, d, u?) {idxen=0, offen=0, any slc offset} => "
     "t0:sgpr = s_buffer_load_dwordx(d, #k, #=0); t1:sgpr = s_lshr_b32(t0, #=16); r = v_mov_b32(t1)",
     PatIsScalarizableHighHalfUshortLoad, PatSetScalarUshortLoadOffsetHighHalf},
};

constexpr SCPatternRule kRegisterAddressRules[] = {
    {206, "SCPatternUniformIndexedLoadToScalarLoad",
     "r = $tbufferload32!(v, s, d, u?) {idxen=1, offen=0, any slc offset} => "
     "t0:sgpr = v_readfirstlane_b32(v); t1:sgpr = s_mul_i32(t0, #k1); t2:sgpr = s_add_i32(t1, s); "
     "t3:sgpr = s_add_i32(t2, #k2); t4:sgpr = s_buffer_load_dwordx(d, t3, #=0); r = merge(t4)",
     PatIsScalarizableLoadWithKnownStride, PatFillScalarIndexedLoad},
    {207, "SCPatternUniformIndexedLoadToScalarLoad",
     "r = $dwordload!(v, s, d, u?) {idxen=1, offen=0, any slc offset} => "
     "t0:sgpr = v_readfirstlane_b32(v); t1:sgpr = s_mul_i32(t0, #k1); t2:sgpr = s_add_i32(t1, s); "
     "t3:sgpr = s_add_i32(t2, #k2); t4:sgpr = s_buffer_load_dwordx(d, t3, #=0); r = merge(t4)",
     PatIsScalarizableLoadWithKnownStride, PatFillScalarIndexedLoad},
    {208, "SCPatternUniformIndexedLoadToScalarLoadDescriptorStride",
     "r = $tbufferload32!(v, s, d, u?) {idxen=1, offen=0, any slc offset} => "
     "t0:sgpr = v_readfirstlane_b32(v); t1:sgpr = descriptor_bfe_u32(d) {size=16, dword=1}; "
     "t2:sgpr = s_mul_i32(t0, t1); t3:sgpr = s_add_i32(t2, s); t4:sgpr = s_add_i32(t3, #k); "
     "t5:sgpr = s_buffer_load_dwordx(d, t4, #=0); r = merge(t5)",
     PatIsScalarizableLoadWithDescriptorStride, PatFillScalarIndexedLoadDescriptorStride},
    {209, "SCPatternUniformIndexedLoadToScalarLoadDescriptorStride",
     "r = $dwordload!(v, s, d, u?) {idxen=1, offen=0, any slc offset} => "
     "t0:sgpr = v_readfirstlane_b32(v); t1:sgpr = descriptor_bfe_u32(d) {size=16, dword=1}; "
     "t2:sgpr = s_mul_i32(t0, t1); t3:sgpr = s_add_i32(t2, s); t4:sgpr = s_add_i32(t3, #k); "
     "t5:sgpr = s_buffer_load_dwordx(d, t4, #=0); r = merge(t5)",
     PatIsScalarizableLoadWithDescriptorStride, PatFillScalarIndexedLoadDescriptorStride},
    {210, "SCPatternUniformOffsetLoadToScalarLoad",
     "r = $tbufferload32!(v, s, d, u?) {idxen=0, offen=1, any slc offset} => "
     "t0:sgpr = v_readfirstlane_b32(v); t1:sgpr = s_add_i32(t0, s); t2:sgpr = s_add_i32(t1, #k); "
     "t3:sgpr = s_buffer_load_dwordx(d, t2, #=0); r = merge(t3)",
     PatIsScalarizableUniformLoad, PatFillScalarOffsetLoad},
    {211, "SCPatternUniformOffsetLoadToScalarLoad",
     "r = $dwordload!(v, s, d, u?) {idxen=0, offen=1, any slc offset} => "
     "t0:sgpr = v_readfirstlane_b32(v); t1:sgpr = s_add_i32(t0, s); t2:sgpr = s_add_i32(t1, #k); "
     "t3:sgpr = s_buffer_load_dwordx(d, t2, #=0); r = merge(t3)",
     PatIsScalarizableUniformLoad, PatFillScalarOffsetLoad},
    {212, "SCPatternUniformIndexOffsetLoadToScalarLoad",
     "r = $tbufferload32!(v, s, d, u?) {idxen=1, offen=1, any slc offset} => "
     "t0:sgpr = v_readfirstlane_b32(v); t1:sgpr = v_readfirstlane_b32(v); t2:sgpr = s_mul_i32(t0, #k1); "
     "t3:sgpr = s_add_i32(t2, t1); t4:sgpr = s_add_i32(t3, s); t5:sgpr = s_add_i32(t4, #k2); "
     "t6:sgpr = s_buffer_load_dwordx(d, t5, #=0); r = merge(t6)",
     PatIsScalarizableLoadWithKnownStride, PatFillScalarIndexOffsetLoad},
    {213, "SCPatternUniformIndexOffsetLoadToScalarLoad",
     "r = $dwordload!(v, s, d, u?) {idxen=1, offen=1, any slc offset} => "
     "t0:sgpr = v_readfirstlane_b32(v); t1:sgpr = v_readfirstlane_b32(v); t2:sgpr = s_mul_i32(t0, #k1); "
     "t3:sgpr = s_add_i32(t2, t1); t4:sgpr = s_add_i32(t3, s); t5:sgpr = s_add_i32(t4, #k2); "
     "t6:sgpr = s_buffer_load_dwordx(d, t5, #=0); r = merge(t6)",
     PatIsScalarizableLoadWithKnownStride, PatFillScalarIndexOffsetLoad},
    {214, "SCPatternUniformIndexOffsetLoadToScalarLoadDescriptorStride",
     "r = $tbufferload32!(v, s, d, u?) {idxen=1, offen=1, any slc offset} => "
     "t0:sgpr = v_readfirstlane_b32(v); t1:sgpr = v_readfirstlane_b32(v); "
     "t2:sgpr = descriptor_bfe_u32(d) {size=16, dword=1}; t3:sgpr = s_mul_i32(t0, t2); t4:sgpr = s_add_i32(t3, t1); "
     "t5:sgpr = s_add_i32(t4, s); t6:sgpr = s_add_i32(t5, #k); t7:sgpr = s_buffer_load_dwordx(d, t6, #=0); "
     "r = merge(t7)",
     PatIsScalarizableLoadWithDescriptorStride, PatFillScalarIndexOffsetLoadDescriptorStride},
    {215, "SCPatternUniformIndexOffsetLoadToScalarLoadDescriptorStride",
     "r = $dwordload!(v, s, d, u?) {idxen=1, offen=1, any slc offset} => "
     "t0:sgpr = v_readfirstlane_b32(v); t1:sgpr = v_readfirstlane_b32(v); "
     "t2:sgpr = descriptor_bfe_u32(d) {size=16, dword=1}; t3:sgpr = s_mul_i32(t0, t2); t4:sgpr = s_add_i32(t3, t1); "
     "t5:sgpr = s_add_i32(t4, s); t6:sgpr = s_add_i32(t5, #k); t7:sgpr = s_buffer_load_dwordx(d, t6, #=0); "
     "r = merge(t7)",
     PatIsScalarizableLoadWithDescriptorStride, PatFillScalarIndexOffsetLoadDescriptorStride},
};

constexpr SCPatternRule kAddressRules[] = {
    {216, "SCPatternUniformAddr64LoadToScalarLoad",
     "r = $tbufferload32!(a, s, d, u?) {offen=0, addr64=1, any slc offset} => "
     "t0:sgpr = descriptor_bfe_u32(d) {size=16}; t1:sgpr = descriptor_bfe_u32(d) {size=16, dword=1}; "
     "t2:sgpr8 = merge(t0, t1); t3:sgpr = v_readfirstlane_b32(a); t4:sgpr = v_readfirstlane_b32(a); "
     "t5:sgpr8 = merge(t3, t4); t6:sgpr8 = s_add_u64(t2, t5); t7:sgpr8 = merge(s, #=0); "
     "t8:sgpr8 = s_add_u64(t6, t7); t9:sgpr8 = s_add_u64(t8, #k); t10:sgpr = s_load_dwordx(t9, #=0, #=0); "
     "r = merge(t10)",
     PatIsUniformLoad, PatFillAddr64ScalarLoad},
    {217, "SCPatternUniformAddr64LoadToScalarLoad",
     "r = $dwordload!(a, s, d, u?) {offen=0, addr64=1, any slc offset} => "
     "t0:sgpr = descriptor_bfe_u32(d) {size=16}; t1:sgpr = descriptor_bfe_u32(d) {size=16, dword=1}; "
     "t2:sgpr8 = merge(t0, t1); t3:sgpr = v_readfirstlane_b32(a); t4:sgpr = v_readfirstlane_b32(a); "
     "t5:sgpr8 = merge(t3, t4); t6:sgpr8 = s_add_u64(t2, t5); t7:sgpr8 = merge(s, #=0); "
     "t8:sgpr8 = s_add_u64(t6, t7); t9:sgpr8 = s_add_u64(t8, #k); t10:sgpr = s_load_dwordx(t9, #=0, #=0); "
     "r = merge(t10)",
     PatIsUniformLoad, PatFillAddr64ScalarLoad},
    {218, "SCPatternUniformFlatLoadToScalarLoad",
     "r = $flatload!(a, #=0) {any slc} => "
     "t0:sgpr = v_readfirstlane_b32(a); t1:sgpr = v_readfirstlane_b32(a); t2:sgpr8 = merge(t0, t1); "
     "t3:sgpr = s_load_dwordx(t2, #=0, #=0); r = merge(t3)",
     PatIsUniformFlatLoad64, PatFillFlatScalarLoad64},
    {219, "SCPatternUniformFlat32LoadToScalarLoad",
     "r = $flatload!(a, #=0) {any slc} => "
     "t0:sgpr = v_readfirstlane_b32(a); t1:sgpr8 = merge(t0, #=0); t2:sgpr = s_load_dwordx(t1, #=0, #=0); "
     "r = merge(t2)",
     PatIsUniformFlatLoad32, PatFillFlatScalarLoad32},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> UniformLoadRules() { return kPlainRules; }
std::span<const SCPatternRule> UniformRegisterAddressLoadRules() { return kRegisterAddressRules; }
std::span<const SCPatternRule> UniformPointerLoadRules() { return kAddressRules; }

}  // namespace qor::sc
