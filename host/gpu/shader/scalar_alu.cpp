// The scalar ALU and program control.
#include <algorithm>

#include "host/gpu/shader/bit_operations.h"
#include "host/gpu/shader/units.h"
#include "host/gpu/stop.h"

namespace qor::gpu {
namespace {

using enum Op;

constexpr u32 kModeRegister = 1, kIdentityRegister = 4;

// Messages other than the geometry stage's are not modelled.
void SendMessage(Wave& wave, u32 immediate) {
  constexpr u32 kGeometry = 2, kGeometryDone = 3;
  constexpr BitField kKind{0, 4}, kCuts{4}, kEmits{5}, kStream{8, 2};
  constexpr BitField kWaveId{0, 8};
  const u32 kind = kKind.Get(immediate);
  if (kind != kGeometry && kind != kGeometryDone) Stop("message %u is not modelled", kind);
  // Emits and cuts count only for `kGeometry`. The live lanes and the wave id are stored with the
  // message, as the program may change both registers afterwards.
  wave.messages.push_back({.emits = kind == kGeometry && kEmits.Get(immediate),
                           .cuts = kind == kGeometry && kCuts.Get(immediate),
                           .isDone = kind == kGeometryDone,
                           .stream = kStream.Get(immediate),
                           .waveId = kWaveId.Get(wave.M0()),
                           .exec = wave.Exec()});
}

u64 QuadMask(u64 lanes) {
  u64 quads = 0;
  // Lanes 4, 5 and 8 (0x130) are in quads 1 and 2, which gives 0x6; `WholeQuads` widens that to
  // 0xFF0.
  for (u32 lane : SetBits(lanes)) quads |= u64{1} << lane / 4;
  return quads;
}

u64 WholeQuads(u64 lanes) {
  u64 whole = 0;
  for (u32 quad : SetBits(QuadMask(lanes))) whole |= u64{0xF} << 4 * quad;
  return whole;
}

// The operations that set SCC when their result is not zero.
std::optional<u64> EvaluateLogic(Op op, u64 a, u64 b) {
  // The bit-field opcodes pack their width into bits 16 to 22 of b, above the offset: 0x80004 is 8
  // bits from bit 4. The value is unused by the other opcodes.
  const u32 width = Bits<16, 7>(u32(b));
  // clang-format off
  switch (op) {
    case s_and_b32: case s_and_b64: case s_and_saveexec_b64: return a & b;
    case s_or_b32: case s_or_b64: case s_or_saveexec_b64: return a | b;
    case s_xor_b32: case s_xor_b64: case s_xor_saveexec_b64: return a ^ b;
    case s_andn2_b32: case s_andn2_b64: case s_andn2_saveexec_b64: return a & ~b;
    case s_orn2_b32: case s_orn2_b64: case s_orn2_saveexec_b64: return a | ~b;
    // Inverting a 32-bit operand also sets the upper half of the u64, so the caller must ignore
    // what lies above the destination's width.
    case s_nand_b32: case s_nand_b64: case s_nand_saveexec_b64: return ~(a & b);
    case s_nor_b32: case s_nor_b64: case s_nor_saveexec_b64: return ~(a | b);
    case s_xnor_b32: case s_xnor_b64: case s_xnor_saveexec_b64: return ~(a ^ b);
    case s_not_b32: case s_not_b64: return ~a;
    case s_wqm_b32: case s_wqm_b64: return WholeQuads(a);
    case s_quadmask_b32: case s_quadmask_b64: return QuadMask(a);
    case s_bcnt1_i32_b32: case s_bcnt1_i32_b64: return std::popcount(a);
    case s_bcnt0_i32_b32: return 32 - std::popcount(a);
    case s_bcnt0_i32_b64: return 64 - std::popcount(a);
    case s_lshl_b32: return a << b % 32;
    case s_lshl_b64: return a << b % 64;
    case s_lshr_b32: return a >> b % 32;
    case s_lshr_b64: return a >> b % 64;
    case s_ashr_i32: return i32(a) >> b % 32;
    case s_ashr_i64: return i64(a) >> b % 64;
    case s_bfe_u32: case s_bfe_i32: return BitFieldOf(u32(a), u32(b), width, op == s_bfe_i32);
    case s_bfe_u64: case s_bfe_i64: return BitFieldOf(a, u32(b), width, op == s_bfe_i64);
    default: return {};
  }
  // clang-format on
}

// Returns nothing for an opcode it does not handle, leaving `scc` alone. `scc` is both carry-in
// and result, and changes only through the three helpers, so moves, multiplications and bit
// operations keep it. The 32-bit opcodes expect sources whose upper half is 0.
std::optional<u64> EvaluateArithmetic(Op op, u64 a, u64 b, bool& scc) {
  // The argument is computed with the old `scc` before the helper overwrites it. A borrow counts
  // too: 0 - 1 wraps to a value whose high dword is all ones.
  const auto withCarry = [&](u64 sum) { return scc = High32(sum) != 0, sum; };
  // 0x7FFFFFFF + 1 is 2147483648, which differs from its own low 32 bits read as signed, so `scc`
  // is set.
  const auto withOverflow = [&](i64 sum) { return scc = sum != i32(sum), u64(sum); };
  // `scc` tells whether a was picked; on a tie, the minimum and maximum return b and clear it. For
  // `s_cselect_b32` it is assigned to itself and so keeps its value.
  const auto choose = [&](bool first) { return scc = first, first ? a : b; };
  // clang-format off
  switch (op) {
    case s_mov_b32: case s_mov_b64: case s_movk_i32: case s_mov_poison_b32: return a;
    case s_add_u32: return withCarry(a + b);
    case s_addc_u32: return withCarry(a + b + scc);
    case s_sub_u32: return withCarry(a - b);
    case s_subb_u32: return withCarry(a - b - scc);
    case s_add_i32: case s_addk_i32: return withOverflow(i64(i32(a)) + i32(b));
    case s_sub_i32: return withOverflow(i64(i32(a)) - i32(b));
    case s_mul_i32: case s_mulk_i32: return a * b;
    case s_min_i32: return choose(i32(a) < i32(b));
    case s_min_u32: return choose(a < b);
    case s_max_i32: return choose(i32(a) > i32(b));
    case s_max_u32: return choose(a > b);
    case s_cselect_b32: case s_cselect_b64: return choose(scc);
    case s_bfm_b32: return LowMask(a % 32) << b % 32;
    case s_bfm_b64: return LowMask<u64>(a % 64) << b % 64;
    case s_brev_b32: return ReverseBits(u32(a));
    case s_brev_b64: return ReverseBits(a);
    // The cast drops the ones that the inversion puts in the upper half; otherwise a source of all
    // ones would seem to have a 0 at bit 32.
    case s_ff0_i32_b32: return LowestSetBit(u32(~a));
    case s_ff0_i32_b64: return LowestSetBit(~a);
    case s_ff1_i32_b32: case s_ff1_i32_b64: return LowestSetBit(a);
    case s_flbit_i32_b32: return LeadingZeros(u32(a));
    case s_flbit_i32_b64: return LeadingZeros(a);
    case s_flbit_i32: return LeadingSignBits(u32(a));
    case s_flbit_i32_i64: return LeadingSignBits(a);
    case s_sext_i32_i8: return i8(a);
    case s_sext_i32_i16: return i16(a);
    default: return {};
  }
  // clang-format on
}

// An empty result means that the opcode is not a branch, while false means a branch that falls
// through.
std::optional<bool> IsBranchTaken(const Wave& wave, Op op) {
  switch (op) {
    case s_branch: return true;
    case s_cbranch_scc0: return !wave.scc;
    case s_cbranch_scc1: return wave.scc;
    case s_cbranch_vccz: return wave.Scalar(Operand::Sgpr(kVcc, 2)) == 0;
    case s_cbranch_vccnz: return wave.Scalar(Operand::Sgpr(kVcc, 2)) != 0;
    case s_cbranch_execz: return wave.Exec() == 0;
    case s_cbranch_execnz: return wave.Exec() != 0;
    default: return {};
  }
}

void AccessHardwareRegister(Wave& wave, const Instruction& inst, u32 value) {
  const u32 id = kHwRegId.Get(inst.immediate);
  const BitField field{kHwRegOffset.Get(inst.immediate), kHwRegSizeMinus1.Get(inst.immediate) + 1};
  if (id == kModeRegister) {
    // A destination marks a read. A write replaces just the selected field and leaves the rest of
    // the mode register as it was.
    return inst.dst ? wave.SetScalar(inst.dst, field.Get(wave.mode)) : field.Set(wave.mode, value);
  }
  // The identity register can only be read, and reads as 0.
  if (id != kIdentityRegister || !inst.dst) Stop("hardware register %u is not modelled", id);
  wave.SetScalar(inst.dst, 0);
}

void SetM0Field(Wave& wave, BitField field, u32 value) {
  u32 m0 = wave.Sgpr(kM0);
  field.Set(m0, value);
  wave.SetSgpr(kM0, m0);
}

Operand Relative(const Wave& wave, Operand operand) {
  // The bound is checked on M0 alone, before it is added to the index. The operand is a copy, so
  // the instruction itself stays unchanged and can run again with another M0.
  if (operand.kind != Operand::Kind::Sgpr || wave.M0() >= kScalarFileSize) Stop("the relative register does not exist");
  operand.index += wave.M0();
  return operand;
}

// Everything that is more than a function from the sources to the result and SCC.
void ExecuteControl(Wave& wave, const Instruction& inst, u64 a, u64 b) {
  const OpInfo& info = *inst.info;
  // Bit numbers wrap at the operand's width. Bit tests have no destination, so the width comes
  // from their source.
  const u32 bits = 32 * DwordsOf(inst.dst ? info.result : info.sources[0]);
  // clang-format off
  switch (info.op) {
    case Compare: {
      // Unsigned dwords arrive zero-extended and stay non-negative as i64, so one signed
      // comparison serves both kinds; signed dwords are sign-extended first.
      const i64 x = info.isSigned ? i32(a) : i64(a), y = info.isSigned ? i32(b) : i64(b);
      wave.scc = info.outcomes & (x < y ? kLess : x == y ? kEqual : kGreater);
      break;
    }
    case s_bitcmp0_b32: case s_bitcmp0_b64: wave.scc = !(a >> b % bits & 1); break;
    case s_bitcmp1_b32: case s_bitcmp1_b64: wave.scc = a >> b % bits & 1; break;
    case s_bitset0_b32: case s_bitset0_b64: wave.SetScalar(inst.dst, wave.Scalar(inst.dst) & ~(u64{1} << a % bits)); break;
    case s_bitset1_b32: case s_bitset1_b64: wave.SetScalar(inst.dst, wave.Scalar(inst.dst) | u64{1} << a % bits); break;
    // When SCC is clear the destination is written with its own old value.
    case s_cmov_b32: case s_cmov_b64: case s_cmovk_i32: wave.SetScalar(inst.dst, wave.scc ? a : wave.Scalar(inst.dst)); break;
    case s_movrels_b32: case s_movrels_b64: wave.SetScalar(inst.dst, wave.Scalar(Relative(wave, inst.src[0]))); break;
    case s_movreld_b32: case s_movreld_b64: wave.SetScalar(Relative(wave, inst.dst), a); break;
    case s_getpc_b64: wave.SetScalar(inst.dst, wave.pc); break;
    case s_setpc_b64: case s_swappc_b64:
      if (a % 4) Stop("jump to the misaligned address 0x%lx", a);
      // The target was read into `a` before this write, so the destination may overlap the
      // register that held it.
      wave.SetScalar(inst.dst, wave.pc);
      wave.pc = a;
      break;
    case s_getreg_b32: case s_setreg_b32: case s_setreg_imm32_b32: AccessHardwareRegister(wave, inst, u32(a)); break;
    case s_setvskip: kModeSkipVector.Set(wave.mode, a >> b % 32); break;
    case s_set_gpr_idx_on:
      // Turning indexing on also sets the index and then falls through to set which operands are
      // indexed; the three cases after it change one of these settings each.
      kModeIndexing.Set(wave.mode, true);
      SetM0Field(wave, kM0Index, u32(a));
      [[fallthrough]];
    case s_set_gpr_idx_mode: SetM0Field(wave, kM0IndexedOperands, inst.immediate); break;
    case s_set_gpr_idx_idx: SetM0Field(wave, kM0Index, u32(a)); break;
    case s_set_gpr_idx_off: kModeIndexing.Set(wave.mode, false); break;
    case s_barrier: wave.state = Wave::State::AtBarrier; break;
    case s_endpgm: wave.state = Wave::State::Ended; break;
    case s_sendmsg: SendMessage(wave, inst.immediate); break;
    case s_nop: case s_waitcnt: case s_sleep: case s_wakeup: case s_setprio: break;
    default: Stop("the instruction is not modelled");
  }
  // clang-format on
}

}  // namespace

// Tries the handlers in turn: branches, which return before any source is read, then logic, then
// arithmetic, and last `ExecuteControl`, which stops on what it does not know. An opcode must
// therefore be handled in just one of them, as an earlier match hides a later one.
void ExecuteScalarAlu(Wave& wave, const Instruction& inst) {
  const OpInfo& info = *inst.info;
  if (const std::optional<bool> taken = IsBranchTaken(wave, info.op)) {
    // The offset is a signed count of dwords: 0xFFFF moves the program counter back by 4 bytes.
    if (*taken) wave.pc += 4 * i64(i16(inst.immediate));
    return;
  }
  // These opcodes are recognised by the end of their name, so renaming them in the opcode table
  // would change how they run.
  const bool savesExec = info.format == Format::Sop1 && info.name.ends_with("saveexec_b64");
  const u64 a = wave.Scalar(inst.src[0]);
  const u64 b = savesExec ? wave.Exec() : wave.Scalar(inst.src[1]);
  if (const std::optional<u64> result = EvaluateLogic(info.op, a, b)) {
    // The old exec mask, read into b above, goes to the destination, and the result becomes the
    // new mask.
    wave.SetScalar(inst.dst, savesExec ? b : *result);
    if (savesExec) wave.SetExec(*result);
    // The mask drops bits beyond the destination: `s_not_b32` of 0xFFFFFFFF yields
    // 0xFFFFFFFF00000000, whose low dword is 0, so SCC is cleared.
    wave.scc = (*result & LowMask<u64>(32 * inst.dst.dwords)) != 0;
  } else if (const std::optional<u64> value = EvaluateArithmetic(info.op, a, b, wave.scc)) {
    wave.SetScalar(inst.dst, *value);
  } else {
    ExecuteControl(wave, inst, a, b);
  }
}

}  // namespace qor::gpu
