// Conversions between single and half precision: two packing conversions of one half each become one, masks of
// 0xFFFF that the conversion already implies go, and round trips through the other precision become masks or moves.
#include <array>

#include "compiler/core/compiler.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/peephole/patterns/tables.h"
#include "compiler/peephole/predicates.h"

namespace qor::sc {
namespace {

constexpr u32 kHalfMask = 0xFFFF;
// A selector byte names the same byte of either source when it equals `byte` with bit 2 (the source) ignored.
constexpr u8 kSourceBit = 0x04;

bool SelectsByteOfEitherSource(u32 selector, u32 index, u8 byte) {
  const u8 code = u8(selector >> (8 * index));
  return (u8(code - byte) & u8(~kSourceBit)) == 0;
}

// Each half of the permute's result is the given half of the same packing conversion.
bool RepeatsHalf(u32 selector, u8 firstByte) {
  constexpr u32 kBytes = 4;
  for (u32 i = 0; i < kBytes; ++i) {
    if (!SelectsByteOfEitherSource(selector, i, u8(firstByte + i % 2))) return false;
  }
  return true;
}

bool RepeatsLowHalf(Match& m) { return RepeatsHalf(m.U32("p"), 0); }
bool RepeatsHighHalf(Match& m) { return RepeatsHalf(m.U32("p"), 2); }

bool KeepsLowHalf(Match& m) { return (m.U32("m") & kHalfMask) == kHalfMask; }

SCMachineInstValu& Matched(const Match& m, std::string_view name) { return *m.Inst(name)->AsValu(); }
SCMachineInstValu& Made(const Match& m) { return *PatReplacement(m, 0).AsValu(); }

void TakeRootFloatModes(Match& m) {
  Made(m).roundMode = Matched(m, "r").roundMode;
  Made(m).denormMode = Matched(m, "r").denormMode;
}

// --- The round trip from half to single precision and back (536). ---

constexpr std::array kMinMax32{MachineOp::VMax3F32, MachineOp::VMaxF32, MachineOp::VMaxF64, MachineOp::VMed3F32,
                               MachineOp::VMin3F32, MachineOp::VMinF32, MachineOp::VMinF64};
constexpr std::array kMinMax16{MachineOp::VMax3F16, MachineOp::VMaxF16, MachineOp::VMed3F16, MachineOp::VMin3F16,
                               MachineOp::VMinF16};

// The mode that makes the producer of x flush its denormal results, so that the round trip meets none; none when the
// producer cannot take it.
std::optional<DenormMode> FlushingProducerMode(const Match& m) {
  const SCMachineOperand* const x = m.Value("x");
  if (!x->IsRegisterOrToken() || !x->def || !x->def->IsValu()) return std::nullopt;
  const SCMachineInstValu& producer = *x->def->AsValu();
  const SCIsaGeneration& isa = m.Compiler().Isa();
  const MachineOp op = producer.Opcode();
  const bool minMax16 = std::ranges::find(kMinMax16, op) != kMinMax16.end();
  const bool minMax = minMax16 || std::ranges::find(kMinMax32, op) != kMinMax32.end();
  if (minMax ? !isa.MinMaxHonorsDenormMode(minMax16) : !isa.IsFloatModeOpcode(op)) return std::nullopt;
  return PatMeetDenormModes(producer.denormMode, DenormMode::FlushDstAnySrc);
}

// Where neither conversion lets denormals through as they are, the producer of x is made to flush its denormal
// results, so that the round trip meets none. Its mode stays narrowed even when another rule wins the root: the
// narrowed mode is one that it allowed already.
bool IsDenormalSafeRoundTrip(Match& m) {
  const SCMachineInstValu& widen = Matched(m, "t");
  if (widen.GetSrcNeg(0) || widen.GetSrcAbs(0)) return false;
  if (!m.Compiler().Isa().HalfConversionsHonourFloatMode()) return true;
  if (PatMeetDenormModes(DenormMode::AnyDstKeepSrc, widen.denormMode) &&
      PatMeetDenormModes(DenormMode::KeepDstAnySrc, Matched(m, "r").denormMode)) {
    return true;
  }
  const std::optional<DenormMode> flushing = FlushingProducerMode(m);
  if (!flushing) return false;
  m.Value("x")->def->AsValu()->denormMode = *flushing;
  return true;
}

void MaskHalfOfRoundTrip(Match& m) { Made(m).UpdateSrcWidthMask(0, Matched(m, "t").ClassifySrcWidth(0)); }

bool HaveDenormModes(Match& m) {
  return !m.Compiler().Isa().HalfConversionsHonourFloatMode() ||
         (Matched(m, "t").denormMode != DenormMode::Unset && Matched(m, "r").denormMode != DenormMode::Unset);
}

bool MayDropHalfRounding(Match& m) { return m.Compiler().IsOptionEnabled(Option::RemoveHalfRoundTrips); }

// --- Two conversions toward zero packed by a shift and an OR (539). ---

std::optional<DenormMode> PackedConversionMode(const Match& m) {
  DenormMode a = Matched(m, "t0").denormMode, b = Matched(m, "t1").denormMode;
  if (!m.Compiler().Isa().HalfConversionsHonourFloatMode()) {
    a = PatSrcDenormModeOf(a);
    b = PatSrcDenormModeOf(b);
  }
  return PatMeetDenormModes(a, b);
}

bool HaveCompatibleDenormModes(Match& m) { return PackedConversionMode(m).has_value(); }
void TakeCombinedDenormMode(Match& m) { Made(m).denormMode = PackedConversionMode(m).value_or(DenormMode::Unset); }

// clang-format off
constexpr SCPatternRule kRules[] = {
    {529, "SCPattern529",
     "t0 = v_cvt_pkrtz_f16_f32(a, #=0.0) {any needed}; t1 = v_cvt_pkrtz_f16_f32(b, #=0.0) {any needed};"
     " t2 = v_lshl_b32(t1, #=16); r = v_add_u32!(t0, t2) => r = v_cvt_pkrtz_f16_f32(a, b)"},
    {530, "SCPattern530",
     "t0 = v_cvt_pkrtz_f16_f32(a0, a1) {any needed}; t1 = v_cvt_pkrtz_f16_f32(b0, b1) {any needed};"
     " r = v_perm_b32!(t0, t1, #=0x1000504) => r = v_cvt_pkrtz_f16_f32(a0, b0)"},
    {531, "SCPattern531",
     "t0 = v_cvt_pkrtz_f16_f32(a0, a1) {any needed}; t1 = v_cvt_pkrtz_f16_f32(b0, b1) {any needed};"
     " r = v_perm_b32!(t0, t1, #=0x3020706) => r = v_cvt_pkrtz_f16_f32(a1, b1)"},
    {532, "SCPattern532",
     "t = v_cvt_pkrtz_f16_f32(a0, a1) {any needed}; r = v_perm_b32!(t, t, #p) => r = v_cvt_pkrtz_f16_f32(a0, a0)",
     RepeatsLowHalf, nullptr, "p=0x1000504"},
    {533, "SCPattern533",
     "t = v_cvt_pkrtz_f16_f32(a0, a1) {any needed}; r = v_perm_b32!(t, t, #p) => r = v_cvt_pkrtz_f16_f32(a1, a1)",
     RepeatsHighHalf, nullptr, "p=0x7060302"},
    {534, "SCPattern534",
     "t@0 = v_cvt_f16_f32(a) {any denorm round needed}; r = v_and_b32!(t, #m) => r = v_mov_b32(t)",
     KeepsLowHalf, nullptr, "m=0xFFFF"},
    {535, "SCPattern535",
     "t = v_and_b32(a, #m); r = v_cvt_f32_f16!(t) {any denorm round needed} => r = v_cvt_f32_f16(a)",
     KeepsLowHalf, TakeRootFloatModes, "m=0xFFFF"},
    {536, "SCPattern536",
     "t = v_cvt_f32_f16(x) {any neg0 abs0 ext0 denorm round}; r = v_cvt_f16_f32!(t) {any denorm round}"
     " => r = v_and_b32(~x, #=0xFFFF)",
     IsDenormalSafeRoundTrip, MaskHalfOfRoundTrip},
    {537, "SCPattern537",
     "t = v_cvt_f32_f16(x) {any denorm round}; r = v_cvt_pkrtz_f16_f32!(t, #=0.0) {any denorm round}"
     " => r = v_and_b32(x, #=0xFFFF)",
     HaveDenormModes},
    {538, "SCPattern538",
     "t = v_cvt_pkrtz_f16_f32(x, #=0.0) {any denorm round}; r = v_cvt_f32_f16!(t) {any denorm round}"
     " => r = v_mov_b32(x)",
     MayDropHalfRounding},
    {539, "SCPattern539",
     "t0 = v_cvt_f16_f32(a) {round=4, any denorm}; t1 = v_cvt_f16_f32(b) {round=4, any denorm};"
     " t2 = v_lshl_b32(t1, #=16); r = v_or_b32!(t0, t2) => r = v_cvt_pkrtz_f16_f32(a, b)",
     HaveCompatibleDenormModes, TakeCombinedDenormMode},
};
// clang-format on

}  // namespace

std::span<const SCPatternRule> HalfConversionRules() { return kRules; }

}  // namespace qor::sc
