// The vector opcodes on integers.
#include <algorithm>
#include <limits>

#include "host/gpu/shader/bit_operations.h"
#include "host/gpu/shader/lane_operations.h"
#include "host/gpu/stop.h"

namespace qor::gpu {
namespace {

using enum Op;

template <typename T>
T Median(T a, T b, T c) {
  // For 5, 1, 3 this is max(1, min(5, 3)) = 3.
  return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

u32 Distance(u32 a, u32 b) { return a > b ? a - b : b - a; }

template <typename T, typename Wide>
T Saturate(Wide value) {
  // `Wide` must be able to hold both limits of `T`: clamping a u32 to the range of i16 would turn
  // the lower limit into a huge number. Callers therefore cast to i32 first where the value is
  // signed.
  return T(std::clamp<Wide>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// Selectors 0 to 7 copy a byte, 8 to 11 spread the sign of byte 1, 3, 5 or 7, 12 gives 0 and
// larger ones 0xFF. Selector 9, for example, looks at byte 2 x (9 - 8) + 1 = 3 and gives 0xFF if
// its top bit is set, otherwise 0.
u32 PermuteBytes(u64 bytes, u32 selectors) {
  constexpr u32 kFirstSign = 8, kZero = 12;
  u32 result = 0;
  for (u32 i = 0; i < 4; ++i) {
    const u32 selector = ByteOf(selectors, i);
    u8 byte = selector == kZero ? 0 : 0xFF;
    if (selector < kFirstSign) byte = ByteOf(bytes, selector);
    if (selector >= kFirstSign && selector < kZero) byte = i8(ByteOf(bytes, 2 * (selector - kFirstSign) + 1)) >> 7;
    result |= u32(byte) << 8 * i;
  }
  return result;
}

u32 AverageBytes(u32 a, u32 b, u32 rounding) {
  u32 result = 0;
  // Only the lowest bit of each rounding byte counts: 3 and 4 average to 3 without it and to 4
  // with it. The largest sum, 511, halves to 255, so no byte spills into the next.
  for (u32 i = 0; i < 4; ++i) result |= (ByteOf(a, i) + ByteOf(b, i) + (ByteOf(rounding, i) & 1)) / 2 << 8 * i;
  return result;
}

u64 FourSumsOfDifferences(u64 window, u32 reference, u64 sums, bool masked, bool clamp) {
  u64 result = 0;
  for (u32 i = 0; i < 4; ++i) {
    // The window slides by one byte per sum, covering bytes 0-3, 1-4, 2-5 and 3-6. Each sum is cut
    // or saturated to 16 bits before it is merged, which keeps it out of its neighbour.
    const u32 sum = SumOfByteDifferences(u32(window >> 8 * i), reference, masked) + u16(sums >> 16 * i);
    result |= u64{clamp ? Saturate<u16>(sum) : u16(sum)} << 16 * i;
  }
  return result;
}

bool CompareIntegers(const OpInfo& info, u64 a, u64 b) {
  const u32 unused = info.sources[0] == Type::B16 ? 48 : info.sources[0] == Type::B32 ? 32 : 0;
  const u64 bias = u64{info.isSigned} << 63;
  // The shift drops bits above the operand's type and puts its sign at bit 63; flipping that bit
  // lets an unsigned comparison order signed values. As signed 16-bit operands, 0xFFFF starts with
  // 0x7FFF and 1 with 0x8001, so -1 is less than 1.
  a = (a << unused) ^ bias;
  b = (b << unused) ^ bias;
  return info.outcomes & (a < b ? kLess : a == b ? kEqual : kGreater);
}

}  // namespace

u32 SumOfByteDifferences(u32 value, u32 reference, bool masked) {
  u32 sum = 0;
  for (u32 i = 0; i < 4; ++i) {
    if (!masked || ByteOf(reference, i)) sum += Distance(ByteOf(value, i), ByteOf(reference, i));
  }
  return sum;
}

// The result is a u64 whatever the opcode's width. For 32-bit opcodes only the low dword counts:
// `v_ashr_i32` returns its result sign-extended, and `v_alignbit_b32` leaves shifted-out source
// bits above bit 31. Compares and carries also set `in.maskOut`.
u64 EvaluateInteger(const AluSettings& settings, LaneOperands& in) {
  const u32 a = u32(in.a), b = u32(in.b), c = u32(in.c);
  const bool clamp = settings.clamp && HasNewEncoding(settings.generation);
  const auto fit = [&]<typename T>(T, auto value) {
    // Going through the unsigned type keeps a negative 16-bit result from being sign-extended: -1
    // becomes 0xFFFF.
    return std::make_unsigned_t<T>(clamp ? Saturate<T>(value) : T(value));
  };
  // A borrow shows in the high dword just as a carry does: 0 - 1 is -1, whose high dword is all
  // ones. With the clamp, an addition then sticks at 0xFFFFFFFF and a subtraction at 0.
  const auto withCarry = [&](i64 sum) { return in.maskOut = High32(sum) != 0, fit(u32{}, sum); };
  const auto unsigned24 = [&] { return i64(Bits<0, 24>(a)) * Bits<0, 24>(b); };
  const auto signed24 = [&] { return i64(SignExtend(a, 24)) * SignExtend(b, 24); };
  // Bit 64 is the carry of an unsigned sum, and is set for a signed one exactly when the sum is
  // negative.
  const auto wide = [&]<typename T>(T type, __int128 sum) { return in.maskOut = sum >> 64 & 1, fit(type, sum); };
  // In lane 35 the low half has 32 ones and the high half 3, so `v_mbcnt_lo_u32_b32` chained into
  // `v_mbcnt_hi_u32_b32` counts the set bits of the 35 lanes below.
  const u64 lanesBelow = LowMask<u64>(in.lane);
  const Op op = settings.info.op;
  // clang-format off
  switch (op) {
    case Compare: return in.maskOut = CompareIntegers(settings.info, in.a, in.b);
    case v_nop: return 0;
    case v_mov_b32:
      // Without modifiers the bits pass unchanged, as they need not be a float.
      if (!settings.clamp && settings.outputModifier == OutputModifier::None) return a;
      return FinishFloat(settings, Type::F32, FloatFromBits(a));
    case v_mov_poison_b32: case v_movrels_b32: case v_movreld_b32: case v_movrelsd_b32: return a;
    case v_cndmask_b32: return in.maskIn ? b : a;

    case v_not_b32: return ~a;
    case v_and_b32: return a & b;
    case v_or_b32: return a | b;
    case v_xor_b32: return a ^ b;
    // C++ leaves shifts by the full width or more undefined, so the counts are reduced first.
    case v_lshl_b32: return a << b % 32;
    case v_lshr_b32: return a >> b % 32;
    case v_ashr_i32: return i32(a) >> b % 32;
    case v_lshlrev_b32: return b << a % 32;
    case v_lshrrev_b32: return b >> a % 32;
    case v_ashrrev_i32: return i32(b) >> a % 32;
    case v_lshlrev_b16: return u16(b << a % 16);
    case v_lshrrev_b16: return u16(b) >> a % 16;
    case v_ashrrev_i16: return u16(i16(b) >> a % 16);
    case v_lshl_b64: return in.a << b % 64;
    case v_lshr_b64: return in.a >> b % 64;
    case v_ashr_i64: return i64(in.a) >> b % 64;
    case v_lshlrev_b64: return in.b << a % 64;
    case v_lshrrev_b64: return in.b >> a % 64;
    case v_ashrrev_i64: return i64(in.b) >> a % 64;
    case v_alignbit_b32: return Make64(b, a) >> c % 32;
    case v_alignbyte_b32: return Make64(b, a) >> c % 4 * 8;
    case v_bfe_u32: case v_bfe_i32: return BitFieldOf(a, b, c % 32, op == v_bfe_i32);
    case v_bfi_b32: return (a & b) | (~a & c);
    case v_bfm_b32: return LowMask(a % 32) << b % 32;
    case v_bfrev_b32: return ReverseBits(a);
    case v_bcnt_u32_b32: return std::popcount(a) + b;
    case v_mbcnt_lo_u32_b32: return std::popcount(a & Low32(lanesBelow)) + b;
    case v_mbcnt_hi_u32_b32: return std::popcount(a & High32(lanesBelow)) + b;
    case v_ffbh_u32: return LeadingZeros(a);
    case v_ffbh_i32: return LeadingSignBits(a);
    case v_ffbl_b32: return LowestSetBit(a);
    case v_perm_b32: return PermuteBytes(Make64(b, a), c);

    // The carry-in is added for the forms without one too, so `maskIn` must be false for them.
    case v_add_co_u32: case v_addc_co_u32: return withCarry(i64(a) + b + in.maskIn);
    case v_sub_co_u32: case v_subb_co_u32: return withCarry(i64(a) - b - in.maskIn);
    case v_subrev_co_u32: case v_subbrev_co_u32: return withCarry(i64(b) - a - in.maskIn);
    case v_add_u16: return fit(u16{}, u16(a) + u16(b));
    case v_sub_u16: return fit(u16{}, u16(a) - u16(b));
    case v_subrev_u16: return fit(u16{}, u16(b) - u16(a));
    // The product is formed in 64 bits because 65535 x 65535 overflows an int. The plain
    // multiplication shares this line and needs c to be 0.
    case v_mul_lo_u16: case v_mad_u16: return fit(u16{}, i64(u16(a)) * u16(b) + u16(c));
    case v_mad_i16: return fit(i16{}, i16(a) * i16(b) + i16(c));
    case v_mul_lo_u32: case v_mul_lo_i32: return a * b;
    case v_mul_hi_u32: return High32(u64(a) * b);
    case v_mul_hi_i32: return High32(i64(i32(a)) * i32(b));
    case v_mul_u32_u24: case v_mad_u32_u24: return fit(u32{}, unsigned24() + c);
    case v_mul_i32_i24: case v_mad_i32_i24: return fit(i32{}, signed24() + i32(c));
    case v_mul_hi_u32_u24: return High32(unsigned24());
    case v_mul_hi_i32_i24: return High32(signed24());
    case v_mad_u64_u32: return wide(u64{}, __int128(a) * b + in.c);
    case v_mad_i64_i32: return wide(i64{}, __int128(i32(a)) * i32(b) + i64(in.c));

    case v_min_u16: return std::min<u16>(a, b);
    case v_max_u16: return std::max<u16>(a, b);
    case v_min_i16: return u16(std::min<i16>(a, b));
    case v_max_i16: return u16(std::max<i16>(a, b));
    case v_min_u32: return std::min(a, b);
    case v_max_u32: return std::max(a, b);
    case v_min_i32: return std::min<i32>(a, b);
    case v_max_i32: return std::max<i32>(a, b);
    case v_min3_u32: return std::min({a, b, c});
    case v_max3_u32: return std::max({a, b, c});
    case v_med3_u32: return Median(a, b, c);
    case v_min3_i32: return std::min({i32(a), i32(b), i32(c)});
    case v_max3_i32: return std::max({i32(a), i32(b), i32(c)});
    case v_med3_i32: return Median<i32>(a, b, c);

    case v_lerp_u8: return AverageBytes(a, b, c);
    case v_sad_u8: case v_msad_u8: return fit(u32{}, i64(SumOfByteDifferences(a, b, op == v_msad_u8)) + c);
    case v_sad_hi_u8: return fit(u32{}, (i64(SumOfByteDifferences(a, b, false)) << 16) + c);
    case v_sad_u16: {
      // A sum that leaves 32 bits saturates only its low half.
      const u64 sum = u64{Distance(u16(a), u16(b))} + Distance(a >> 16, b >> 16) + c;
      // With the clamp, a sum of 0x100020005 gives 0x0002FFFF.
      return clamp && High32(sum) ? (u32(sum) & 0xFFFF0000) | 0xFFFF : u32(sum);
    }
    case v_sad_u32: return fit(u32{}, i64(Distance(a, b)) + c);
    case v_qsad_pk_u16_u8: case v_mqsad_pk_u16_u8:
      return FourSumsOfDifferences(in.a, b, in.c, op == v_mqsad_pk_u16_u8, clamp);
    case v_cvt_pk_u16_u32: return Saturate<u16>(a) | u32(Saturate<u16>(b)) << 16;
    // The u16 cast keeps a negative low half from filling the high half with ones.
    case v_cvt_pk_i16_i32: return u16(Saturate<i16>(i32(a))) | u32(Saturate<i16>(i32(b))) << 16;
    default: Stop("the instruction is not modelled");
  }
  // clang-format on
}

}  // namespace qor::gpu
