// Every opcode that the evaluator folds gives what the software GPU computes, which was written apart from it: on edge
// and random operands, in every rounding and denormal mode, on every generation. The vector opcodes meet the GPU at
// its lane operations; the scalar ones run as encoded instructions on a wave.
#include <gmock/gmock.h>

#include <cfenv>
#include <cmath>
#include <map>
#include <random>
#include <set>

#include "compiler/machine/isa/encoder.h"
#include "compiler/machine/isa/evaluate/evaluator.h"
#include "compiler/machine/result/result_builder.h"
#include "host/gpu/isa/opcodes.h"
#include "host/gpu/shader/lane_operations.h"
#include "host/gpu/shader/wave.h"
#include "host/gpu/workbench.h"
#include "tests/support/machine_ir_fixture.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// The approximations of the transcendental unit differ from the GPU's correctly rounded functions in the last bits.
constexpr MachineOp kApproximated[] = {
    VRcpF32,  VRcpIflagF32, VRcpClampF32, VRcpLegacyF32, VRcpF16, VRsqF32,      VRsqClampF32, VRsqLegacyF32, VRsqF16,
    VSqrtF32, VSqrtF16,     VExpF32,      VExpF16,       VLogF32, VLogClampF32, VLogF16,      VSinF32,       VSinF16,
    VCosF32,  VCosF16,      VRcpF64,      VRcpClampF64,  VRsqF64, VRsqClampF64, VSqrtF64};

// Membership loosens the test in several places: results may differ by the tolerance of IsClose,
// infinite folded results are skipped, and kept denormal arguments are not compared. Adding an
// opcode to the table therefore weakens its check.
bool IsApproximated(MachineOp op) { return std::ranges::find(kApproximated, op) != std::end(kApproximated); }

// Operands that find the corners: zeros, ones, the ends of the ranges, denormals, infinities and NaNs.
std::vector<u64> EdgeValues(u32 bytes, bool isFloat) {
  if (isFloat && bytes == 2) {
    return {0,      0x8000, 0x3C00, 0xBC00, 0x3800, 0x4000, 0x7BFF, 0xFBFF, 0x0400, 0x0001,
            0x83FF, 0x7C00, 0xFC00, 0x7E00, 0x7C01, 0x4900, 0xC100, 0x6400, 0x3555};
  }
  if (isFloat && bytes == 4) {
    return {0,          0x80000000, 0x3F800000, 0xBF800000, 0x3F000000, 0x40000000, 0x7F7FFFFF, 0xFF7FFFFF,
            0x00800000, 0x00000001, 0x807FFFFF, 0x7F800000, 0xFF800000, 0x7FC00000, 0x7F800001, 0x4B000000,
            0xCF000000, 0x4F800000, 0x3EFFFFFF, 0x40490FDB, 0xC1200000, 0x3E800000, 0x43800000};
  }
  if (isFloat) {
    return {0,
            0x8000000000000000,
            0x3FF0000000000000,
            0xBFF0000000000000,
            0x3FE0000000000000,
            0x7FEFFFFFFFFFFFFF,
            0x0010000000000000,
            0x0000000000000001,
            0x800FFFFFFFFFFFFF,
            0x7FF0000000000000,
            0xFFF0000000000000,
            0x7FF8000000000000,
            0x7FF0000000000001,
            0x4330000000000000,
            0xC1E0000000000000,
            0x41E0000000000000,
            0x400921FB54442D18};
  }
  // These values serve each integer size. Draw cuts them to the operand's width, so for two bytes
  // 0x10000 becomes 0 and 0xFFFFFF becomes 0xFFFF.
  std::vector<u64> values = {0,          1,          2,          3,          7,         8,        15,       16,
                             17,         31,         32,         33,         63,        64,       0x7F,     0x80,
                             0xFF,       0x7FFF,     0x8000,     0xFFFF,     0x10000,   0xFFFFFF, 0x800000, 0x7FFFFFFF,
                             0x80000000, 0xFFFFFFFF, 0xFFFFFFFE, 0x01020304, 0x0C0D0800};
  // The values above all have a zero upper half, so 64-bit operands get some that reach bits 32 to
  // 63.
  if (bytes == 8) {
    for (u64 v : {~u64{0}, u64{1} << 63, (u64{1} << 63) - 1, u64{0xFFFFFFFF} << 32}) values.push_back(v);
  }
  return values;
}

// The sequence depends only on the seed and on the order of the calls. One more or one fewer draw
// in Build changes all operands after it.
class Operands {
 public:
  explicit Operands(u32 seed) : random_(seed) {}

  // The first random word chooses the kind of operand and also supplies the scale of a moderate
  // float. The result has no bits set above the requested size.
  u64 Draw(u32 bytes, bool isFloat) {
    const u64 bits = random_();
    // Two draws in three take an edge value. The remaining words are multiples of three: odd ones
    // give a moderate float of four or eight bytes, and the others, like all the remaining
    // half-precision draws, give raw random bits.
    if (bits % 3) return Pick(EdgeValues(bytes, isFloat)) & Mask(bytes);
    // Random floats of moderate size are the common case, so every third is drawn near one.
    if (isFloat && bits % 2 && bytes == 4)
      return std::bit_cast<u32>(float(std::ldexp(Uniform() - 0.5, int(bits % 20) - 8)));
    // The scale comes from the same word: 9 gives ldexp(u - 0.5, -9), a value within 2^-10 of
    // zero. Only odd words get here, so the exponents run from -17 to 21.
    if (isFloat && bits % 2 && bytes == 8) return std::bit_cast<u64>(std::ldexp(Uniform() - 0.5, int(bits % 40) - 18));
    return random_() & Mask(bytes);
  }
  // Gives 0 to count - 1; count must not be zero.
  u32 Below(u32 count) { return u32(random_() % count); }

 private:
  static u64 Mask(u32 bytes) { return bytes >= 8 ? ~u64{0} : LowMask<u64>(8 * bytes); }
  u64 Pick(const std::vector<u64>& values) { return values[random_() % values.size()]; }
  double Uniform() { return std::uniform_real_distribution<double>(0, 1)(random_); }

  std::mt19937_64 random_;
};

constexpr RoundMode kRoundModes[] = {RoundMode::NearestEven, RoundMode::Up, RoundMode::Down, RoundMode::TowardZero};
constexpr DenormMode kDenormModes[] = {DenormMode::Flush, DenormMode::FlushDstKeepSrc, DenormMode::KeepDstFlushSrc,
                                       DenormMode::Keep};

// The outcomes of a GPU compare that make each condition true.
u8 OutcomesOf(SCCompareCond condition) {
  using gpu::kEqual, gpu::kGreater, gpu::kLess, gpu::kUnordered;
  // A NaN operand makes the outcome unordered, which separates conditions that otherwise look
  // alike: Ne holds for a NaN and Lg does not, and Nge is Lt plus the unordered case. Class tests
  // have no outcome set and take the default.
  switch (condition) {
    case SCCompareCond::Eq: return kEqual;
    case SCCompareCond::Ne: return kLess | kGreater | kUnordered;
    case SCCompareCond::Gt: return kGreater;
    case SCCompareCond::Ge: return kGreater | kEqual;
    case SCCompareCond::Lt: return kLess;
    case SCCompareCond::Le: return kLess | kEqual;
    case SCCompareCond::Lg: return kLess | kGreater;
    case SCCompareCond::Ngt: return kLess | kEqual | kUnordered;
    case SCCompareCond::Nge: return kLess | kUnordered;
    case SCCompareCond::Nlt: return kGreater | kEqual | kUnordered;
    case SCCompareCond::Nle: return kGreater | kUnordered;
    case SCCompareCond::Nlg: return kEqual | kUnordered;
    default: return 0;
  }
}

gpu::Type GpuTypeOf(u32 bytes, bool isFloat) {
  using gpu::Type;
  if (bytes == 2) return isFloat ? Type::F16 : Type::B16;
  if (bytes == 8) return isFloat ? Type::F64 : Type::B64;
  return isFloat ? Type::F32 : Type::B32;
}

const FloatFormat& FormatOfSize(u32 bytes) { return bytes == 2 ? kF16 : bytes == 8 ? kF64 : kF32; }

// Where the evaluator models the hardware and the software GPU models the mathematics, they may differ; each case
// here is a rule of the hardware that the GPU leaves out. Empty when the two must agree.
std::string_view KnownModelDifference(const SCMachineInst& inst, bool followsIeee) {
  // Only vector instructions have exceptions here, so a scalar one must always agree.
  const SCMachineInstValu* valu = inst.AsValu();
  if (!valu) return {};
  const std::string_view name = inst.Info().name;
  // The format is taken from source 0 and applied to the other sources too. An instruction without
  // a size for it is treated as 32 bits wide.
  const FloatFormat& format = FormatOfSize(inst.GetSrcSize(0) ? inst.GetSrcSize(0) : 4);
  const u64 a = inst.GetSrc(0)->value;
  // Only modes that keep source denormals are exempt. Where the mode flushes them, the case is
  // still compared.
  if (IsApproximated(inst.Opcode()) && format.IsDenormal(a) && KeptDenormalsOf(valu->denormMode).src) {
    return "the transcendental unit flushes denormal arguments";
  }
  // The argument counts turns. Infinities are exempt by this test as well, but a NaN fails the
  // comparison with 256 and so is still checked.
  if ((name.starts_with("v_sin_") || name.starts_with("v_cos_")) &&
      std::abs(SCSoftFloat(true).ToHostDouble(format, a)) >= 256) {
    return "the transcendental unit takes 256 turns and more as whole turns";
  }
  // The highest exponent is shared by infinities and NaNs, so one test covers both.
  if (name.starts_with("v_frexp_") && format.Exponent(a) == format.MaxExponent()) {
    return "frexp gives its own answers for infinities and NaNs";
  }
  const bool choosesOperand = name.starts_with("v_max") || name.starts_with("v_min") || name.starts_with("v_med3");
  const KeptDenormals kept = KeptDenormalsOf(valu->denormMode);
  if (inst.Is(VMadF16) && (kept.src || kept.dst)) return "the unfused multiply-add flushes half-precision denormals";
  if (IsApproximated(inst.Opcode()) && valu->omod != OutputModifier::None && kept.dst) {
    return "the transcendental unit flushes its results, so its output modifier applies in every mode";
  }
  if (inst.Is(VMovB32, VMovB64) && valu->omod != OutputModifier::None && kept.dst) {
    return "an output modifier on a move flushes the result";
  }
  if (inst.Is(VFractF32, VFractF64) && inst.Compiler().Isa().Number() == 14) {
    return "fract rounds toward zero on generation 14";
  }
  // These opcodes return one of their operands, so the treatment of a signaling NaN shows in the
  // result. One such source in any slot is enough to exempt the instruction, but only when it
  // follows the IEEE bit.
  if (followsIeee && choosesOperand && inst.Info().srcType == DataType::Float) {
    for (u32 i = 0; i < inst.GetNumSrcSlots(); ++i) {
      if (format.IsSignalingNan(inst.GetSrc(i)->value)) return "the software GPU has no signaling NaNs";
    }
  }
  return {};
}

// The first family's hardware has no integer clamp; the compiler builds the clamp of these from other instructions
// there, which the lowering tests run against the evaluator.
bool HasBuiltClamp(const SCMachineInst& inst) {
  // Only instances with the clamp set are left out; the same opcodes without it are still compared
  // on the first family.
  const SCMachineInstValu* valu = inst.AsValu();
  return valu && valu->clamp && !inst.Compiler().Isa().IsSecondFamily() &&
         inst.Is(VAddU32, VSubU32, VSubrevU32, VAddI32, VSubI32, VMulU32U24, VMulI32I24, VMadU32U24, VMadI32I24);
}

bool IsInfinite(u64 bits, u32 bytes) { return FormatOfSize(bytes).IsInf(bits); }

bool IsNanOfSize(u64 bits, u32 bytes) {
  const FloatFormat& format = bytes == 2 ? kF16 : bytes == 8 ? kF64 : kF32;
  return format.IsNan(bits);
}

// The test parameter is the generation number. It selects both the instruction set of the machine
// IR fixture and the generation of the software GPU, so the two sides always describe the same
// hardware.
class GpuAgreementTest : public testing::TestWithParam<u32>, public test::MachineIrFixture {
 protected:
  GpuAgreementTest() : MachineIrFixture(GetParam()) {
    for (const gpu::Format format : {gpu::Format::Vop1, gpu::Format::Vop2, gpu::Format::Vop3, gpu::Format::Vopc}) {
      // All opcode numbers below 1024 are probed, and those the generation does not define give
      // null. Since emplace keeps the first entry, a name that occurs in several formats keeps the
      // one from the earliest format in the list.
      for (u32 number = 0; number < 1024; ++number) {
        if (const gpu::OpInfo* info = gpu::FindOpcode(Generation(), format, number)) gpuOps_.emplace(info->name, info);
      }
    }
  }

  gpu::Generation Generation() const { return gpu::Generation(GetParam()); }

  struct Mismatch {
    std::string text;
  };

  // Builds a random instance of the opcode; null when it has no form that this test can feed.
  SCMachineInst* Build(MachineOp op, Operands& operands) {
    // Whether this gives null depends on the opcode and not on the operands, which lets
    // ExpectAgreement give up on an opcode at the first null.
    SCMachineInst* const inst = Create(op);
    if (!inst) return nullptr;
    // The accumulator of a multiply-accumulate follows its fixed sources.
    const u32 count = inst->GetNumFixedSrcs() + (inst->Is(VMacF32, VMacLegacyF32) ? 1 : 0);
    if (count > 4) return nullptr;
    const bool isFloat = inst->Info().srcType == DataType::Float;
    for (u32 i = 0; i < count; ++i) {
      // Sources narrower than four bytes are set as 32-bit immediates. A two-byte source still
      // draws a two-byte value, so that it gets the half-precision or 16-bit edge cases.
      const u32 size = std::max(inst->GetSrcSize(i), 4u);
      u64 value = operands.Draw(inst->GetSrcSize(i) == 2 ? 2 : size, isFloat && !inst->IsSrcLaneMask(i));
      // A lane mask is all ones or all zeros, so each lane sees the same bit and RunOnGpuLane can
      // reduce the mask to a test against zero.
      if (inst->IsSrcLaneMask(i)) value = operands.Below(2) ? ~u64{0} : 0;
      inst->SetSrcImmediate(i, value, size == 8 ? 8 : 4);
    }
    if (SCMachineInstValu* valu = inst->AsValu()) {
      // Modes and modifiers are drawn for integer opcodes too. The clamp is set in about one trial
      // of six, and an output modifier is drawn in one of three, from the enumerator values -1 to
      // 2.
      valu->roundMode = kRoundModes[operands.Below(4)];
      valu->denormMode = kDenormModes[operands.Below(4)];
      valu->clamp = operands.Below(6) == 0;
      if (operands.Below(3) == 0) valu->omod = OutputModifier(i8(operands.Below(4)) - 1);
    }
    if (auto* vopc = inst->As<SCMachineInstVopc>()) {
      const bool isClass = op == VCmpClassF16 || op == VCmpClassF32 || op == VCmpClassF64;
      // Class opcodes have one fixed condition. The others draw from 1 to 12 for floats and from 1
      // to 6 for integers, so the enumerators must keep the conditions valid for integers in the
      // first six places.
      vopc->condition = isClass ? SCCompareCond::Class : SCCompareCond(1 + operands.Below(isFloat ? 12 : 6));
    }
    if (auto* sopc = inst->As<SCMachineInstSopc>()) sopc->condition = SCCompareCond(1 + operands.Below(7));
    return inst;
  }

  // What the GPU's lane operations give, with the result and the lane-mask output; empty when the GPU does not model
  // the opcode.
  std::optional<std::pair<u64, bool>> RunOnGpuLane(const SCMachineInstValu& inst, bool ieee) {
    // Translates the instruction into the GPU's operation, operands and mode register, then
    // evaluates a single lane. The caller skips the trial when the result is empty.
    const MachineOp op = inst.Opcode();
    const bool isFloat = inst.Info().srcType == DataType::Float;
    gpu::OpInfo compare;
    const gpu::OpInfo* info;
    bool swaps = false;
    // The condition of a compare is a field of the instruction and not part of its name, so there
    // is no name to look up and a description is built here. It has to outlive the evaluation,
    // because info points to it.
    if (inst.IsCompare()) {
      const bool isClass = op == VCmpClassF16 || op == VCmpClassF32 || op == VCmpClassF64;
      const gpu::Type type = GpuTypeOf(inst.GetSrcSize(0), isFloat);
      compare.op = isClass ? gpu::Op::CompareClass : gpu::Op::Compare;
      compare.format = gpu::Format::Vopc;
      compare.sources[0] = type;
      compare.sources[1] = isClass ? gpu::Type::B32 : type;
      compare.outcomes = OutcomesOf(inst.GetCondition());
      compare.isSigned = op == VCmpI16 || op == VCmpI32 || op == VCmpI64;
      info = &compare;
    } else {
      info = FindGpuOp(GpuNameOf(inst));
      // A shift that a generation has only in its reversed form runs as that.
      if (!info && IsShift(inst.Info().name)) {
        std::string reversed(inst.Info().name);
        // The search starts at 2 to pass the underscore of the "v_" prefix: v_lshl_b32 has its
        // next one at 6 and becomes v_lshlrev_b32.
        reversed.insert(reversed.find('_', 2), "rev");
        info = FindGpuOp(reversed);
        swaps = info != nullptr;
      }
      if (!info) return std::nullopt;
    }
    // Slots that the instruction does not have read as zero, so all three lane operands are
    // defined.
    const auto src = [&](u32 index) { return index < inst.GetNumSrcSlots() ? inst.GetSrc(index)->value : 0; };
    gpu::LaneOperands lane{src(0), src(1), src(2), 0, false};

    // The machine IR keeps the lane mask in source 0 and the two values after it, whereas the GPU
    // takes the values as its first operands and the mask apart.
    if (op == VCndmaskB32) lane = {src(1), src(2), 0, 0, src(0) != 0};
    // The carry in is the third source here, and the mask of the division step below is the
    // fourth, behind its three float operands.
    if (op == VAddcCoU32 || op == VSubbCoU32 || op == VSubbrevCoU32) lane.maskIn = src(2) != 0;
    if (op == VDivFmasF32 || op == VDivFmasF64) lane.maskIn = src(3) != 0;
    for (u32 i = 0; i < 3; ++i) {
      u64& value = i == 0 ? lane.a : i == 1 ? lane.b : lane.c;
      const u32 size = inst.GetSrcSize(i);
      // Bits above the operand are cleared, but never below 32 bits, so a 16-bit source keeps its
      // whole register.
      if (size && size < 8) value &= LowMask<u64>(8 * std::max(size, 4u));
    }
    // The swap comes after the masking because the sizes belong to the instruction's own slots.
    // Swapped earlier, the wide value of a 64-bit shift would be cut to the size of its count.
    if (swaps) std::swap(lane.a, lane.b);

    const KeptDenormals kept = KeptDenormalsOf(inst.denormMode);
    // Bit 0 keeps source denormals and bit 1 keeps those of the result: keeping only the result
    // gives 2, keeping both gives 3.
    const u32 denormals = u32(kept.src) | u32(kept.dst) << 1;
    // The RoundMode enumerators must stand in the order of the mode field, each one higher than
    // the field's value.
    const u32 rounding = ToUnderlying(inst.roundMode) - 1;
    u32 mode = 0;
    // The 32-bit and 64-bit fields get the same setting, so it does not matter which of them the
    // operation reads.
    gpu::kModeRounding32.Set(mode, rounding);
    gpu::kModeRounding64.Set(mode, rounding);
    gpu::kModeDenormals32.Set(mode, denormals);
    gpu::kModeDenormals64.Set(mode, denormals);
    gpu::kModeClampsNanToZero.Set(mode, 1);
    gpu::kModeIeee.Set(mode, ieee);
    const gpu::OutputModifier modifier = inst.omod == OutputModifier::Half     ? gpu::OutputModifier::Half
                                         : inst.omod == OutputModifier::Times2 ? gpu::OutputModifier::Times2
                                         : inst.omod == OutputModifier::Times4 ? gpu::OutputModifier::Times4
                                                                               : gpu::OutputModifier::None;
    const gpu::AluSettings settings{*info, Generation(), mode, inst.clamp, modifier};
    constexpr int kHostModes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
    const int saved = std::fegetround();
    // The GPU computes with the host's floating point, so the host must round as the instruction
    // does. The old mode has to return afterwards, or later folds and draws would round
    // differently; a Fault is caught before the restore and does not skip it.
    std::fesetround(kHostModes[u32(gpu::RoundingOf(settings))]);
    std::optional<std::pair<u64, bool>> result;
    try {
      // The value is computed in a statement of its own, so that maskOut is read only after the
      // evaluation.
      const u64 value =
          gpu::IsFloatOperation(*info) ? gpu::EvaluateFloat(settings, lane) : gpu::EvaluateInteger(settings, lane);
      result = {value, lane.maskOut};
    } catch (const gpu::Fault&) {
    }
    std::fesetround(saved);
    return result;
  }

  // What an encoded scalar instruction leaves in s10 (and s11) and SCC on a wave.
  std::optional<std::pair<u64, bool>> RunOnGpuWave(const SCMachineInst& inst, bool carryIn) {
    // The registers are even and leave room for pairs, so 64-bit operands and results do not
    // overlap.
    constexpr u32 kDst = 10, kA = 20, kB = 24;
    SCArenaVector<u32> code{compiler->PassArena()};
    SCIsaEncoder encoder{isa};
    encoder.SetCode(&code);
    const bool isCompare = inst.IsCompare();
    // A compare has a separate hardware opcode for each condition, so the condition takes part in
    // the lookup. A combination that the generation cannot encode yields an empty result.
    const u32 hw =
        isCompare ? isa.GetCompareHwOpcode(inst.Opcode(), inst.GetCondition()) : isa.GetHwOpcode(inst.Opcode());
    if (hw == kNoHwOpcode) return std::nullopt;
    // A compare writes only SCC and has no destination. Otherwise the number of fixed sources
    // decides between the one-operand and the two-operand encoding.
    if (isCompare) {
      encoder.EncodeSopc(hw, kA, kB);
    } else if (inst.GetNumFixedSrcs() == 1) {
      encoder.EncodeSop1(hw, kDst, kA);
    } else {
      encoder.EncodeSop2(hw, kDst, kA, kB);
    }
    std::vector<u32> words(code.begin(), code.end());
    words.push_back(0xBF810000);  // s_endpgm
    gpu::Workbench bench(Generation());
    gpu::Wave& wave = bench.NewWave(words);
    // Both halves are written even for 32-bit operands; the extra register belongs to no other
    // operand.
    for (u32 i = 0; i < 2 && i < inst.GetNumSrcSlots(); ++i) {
      const u64 value = inst.GetSrc(i)->value;
      wave.SetSgpr((i ? kB : kA), u32(value));
      wave.SetSgpr((i ? kB : kA) + 1, u32(value >> 32));
    }
    wave.scc = carryIn;
    try {
      wave.RunToEnd();
    } catch (const gpu::Fault&) {
      return std::nullopt;
    }
    // For a 32-bit result the upper register holds nothing of interest, and Compare masks it off.
    return std::pair{u64{wave.Sgpr(kDst + 1)} << 32 | wave.Sgpr(kDst), wave.scc};
  }

  // Each instruction as it runs in a program whose waves start with the IEEE bit of their mode as given.
  void ExpectAgreement(bool ieee) {
    // The shader holds only a pointer to this local builder, so it is set for the loop and cleared
    // before the function returns.
    SCShaderResultBuilder builder(compiler);
    builder.ieeeMode = ieee;
    compiler->shader.builder = &builder;
    // Each generation and IEEE setting gets its own seed: generation 13 uses 26 and 27, generation
    // 14 uses 28 and 29.
    Operands operands(GetParam() * 2 + ieee);
    u32 agreed = 0;
    std::map<std::string, u32> mismatches;
    std::set<MachineOp> compared;
    for (u32 index = 0; index < kNumMachineOps; ++index) {
      const MachineOp op = MachineOp(index);
      // The two carry opcodes are left out because they read SCC, which is not among their
      // sources; the wave here always starts with SCC clear.
      if (!isa.HasOpcode(op) || op == SAddcU32 || op == SSubbU32) continue;
      for (u32 trial = 0; trial < 150; ++trial) {
        SCMachineInst* const inst = Build(op, operands);
        if (!inst || !(inst->IsValu() || inst->IsSalu())) break;
        SCOpcodeEvaluator evaluator(isa);
        if (HasBuiltClamp(*inst)) continue;
        const bool followsIeee = ieee && inst->IsValu() && builder.RequiresExactFloat(inst);
        // The fold comes first, so the known differences are looked up only for instructions that
        // the evaluator accepts. An instruction it declines is no failure.
        if (!evaluator.FoldConstantInstruction(*inst) || !KnownModelDifference(*inst, followsIeee).empty()) continue;
        const SCEvalResult folded = evaluator.Result();
        // An overflow of the transcendental unit is infinite; the GPU's follows the rounding mode.
        if (IsApproximated(op) && IsInfinite(folded.value, inst->GetDstSize())) continue;
        const std::optional<std::pair<u64, bool>> expected =
            inst->IsValu() ? RunOnGpuLane(*inst->AsValu(), ieee) : RunOnGpuWave(*inst, false);
        if (!expected) continue;
        const std::string failure = Compare(*inst, folded, *expected);
        // An opcode counts as compared only once both sides gave a result, which makes the lower
        // bounds at the end meaningful.
        compared.insert(op);
        if (failure.empty()) {
          ++agreed;
        } else if (mismatches[std::string(inst->Info().name)]++ == 0) {
          ADD_FAILURE() << failure;
        }
      }
    }
    compiler->shader.builder = nullptr;
    // Skipped trials are silent, so without these bounds the test would pass even if nearly
    // nothing were compared.
    EXPECT_GT(agreed, 10000u);
    EXPECT_GT(compared.size(), 200u);
  }

  // An empty text when the two agree.
  std::string Compare(const SCMachineInst& inst, const SCEvalResult& folded, std::pair<u64, bool> expected) {
    // A compare has no value, only a condition. Its size of zero makes the mask empty, both values
    // become zero and the condition alone decides.
    const u32 bytes = inst.IsCompare() ? 0 : inst.GetDstSize() ? inst.GetDstSize() : 4;
    const u64 mask = bytes >= 8 ? ~u64{0} : LowMask<u64>(8 * bytes);
    const u64 ours = folded.value & mask, theirs = expected.first & mask;
    const SCMachineInstValu* valu = inst.AsValu();
    // An output modifier works on floats, so an opcode with an untyped result, such as a move, is
    // treated as a float when it has one.
    const bool isFloat = inst.Info().dstType == DataType::Float || (valu && valu->HasOutputModifiers());
    bool same = ours == theirs;
    // Any NaN matches any other, whatever its sign and payload.
    if (!same && isFloat && IsNanOfSize(ours, bytes) && IsNanOfSize(theirs, bytes)) same = true;
    if (!same && isFloat && IsApproximated(inst.Opcode())) same = IsClose(ours, theirs, bytes);
    const bool definesCondition =
        inst.IsCompare() || inst.Info().Has(MachineOpTrait::ImplicitMaskDst) || (inst.IsSalu() && DefinesScc(inst));
    // The condition is checked last and can overrule equal values, but only for instructions that
    // define one.
    if (same && definesCondition && folded.condition != expected.second) same = false;
    if (same) return {};
    std::string text = "generation " + std::to_string(GetParam()) + ": " + std::string(inst.Info().name) + " of";
    // The longest piece, the two results with 16 digits each, takes 52 characters and fits.
    char buffer[64];
    for (u32 i = 0; i < inst.GetNumSrcSlots(); ++i) {
      std::snprintf(buffer, sizeof buffer, " 0x%llx", static_cast<unsigned long long>(inst.GetSrc(i)->value));
      text += buffer;
    }
    if (const SCMachineInstValu* valu = inst.AsValu()) {
      std::snprintf(buffer, sizeof buffer, " (round %d denorm %d clamp %d omod %d cond %d)", int(valu->roundMode),
                    int(valu->denormMode), valu->clamp, int(valu->omod), int(inst.GetCondition()));
      text += buffer;
    } else {
      std::snprintf(buffer, sizeof buffer, " (cond %d)", int(inst.GetCondition()));
      text += buffer;
    }
    std::snprintf(buffer, sizeof buffer, ": 0x%llx/%d, the GPU 0x%llx/%d", static_cast<unsigned long long>(ours),
                  folded.condition, static_cast<unsigned long long>(theirs), expected.second);
    return text + buffer;
  }

  // Scalar opcodes count as defining SCC unless their prefix is listed. An unlisted one that
  // leaves SCC alone shows the wave's initial false and agrees only if the evaluator reports false
  // too.
  static bool DefinesScc(const SCMachineInst& inst) {
    const std::string_view name = inst.Info().name;
    for (std::string_view prefix : {"s_bfm", "s_mul", "s_div", "s_mod", "s_brev", "s_ff", "s_flbit", "s_sext"}) {
      if (name.starts_with(prefix)) return false;
    }
    return true;
  }

  // Within 2^-20 of each other, relatively, or absolutely for results below one.
  static bool IsClose(u64 a, u64 b, u32 bytes) {
    const FloatFormat& format = bytes == 2 ? kF16 : bytes == 8 ? kF64 : kF32;
    const SCSoftFloat host(true);
    const double x = host.ToHostDouble(format, a), y = host.ToHostDouble(format, b);
    // Overflow rounds to the largest finite value or to infinity, by a rounding mode that the unit does not obey.
    const double largest = host.ToHostDouble(format, format.LargestFinite());
    // Infinity minus infinity is a NaN, so infinities must be handled before the subtraction
    // below.
    if (std::isinf(x) || std::isinf(y)) return x == y || std::abs(x) == largest || std::abs(y) == largest;
    // Half precision has only ten fraction bits, so its tolerance is one step at 1.0.
    const double tolerance = bytes == 2 ? 0x1p-10 : 0x1p-20;
    // For a result of 8 the allowed difference is 2^-17, and for 0.001 it stays at 2^-20. A NaN on
    // one side only makes the comparison false, which counts as a mismatch.
    return std::abs(x - y) <= tolerance * std::max(1.0, std::abs(y));
  }

  // The macro opcodes of the machine IR whose result an instruction of the GPU gives as well.
  static std::string_view GpuNameOf(const SCMachineInst& inst) {
    const SCMachineInstValu* valu = inst.AsValu();
    const bool plain = !valu || !valu->HasOutputModifiers();
    // The adds without a carry out are the adds with one, whose clamp they keep.
    const bool unscaled = !valu || valu->omod == OutputModifier::None;
    // A clamp may stay, but with an output modifier the renaming does not apply and the opcode is
    // looked up under its own name.
    if (inst.Is(VAddU32) && unscaled) return "v_add_co_u32";
    if (inst.Is(VSubU32) && unscaled) return "v_sub_co_u32";
    if (inst.Is(VSubrevU32) && unscaled) return "v_subrev_co_u32";
    // The low 32 bits of a product are the same for signed and unsigned factors: 0xFFFFFFFF times
    // 2 gives 0xFFFFFFFE either way.
    if (inst.Is(VMulLoI32)) return "v_mul_lo_u32";
    if (inst.Is(VMovB16) && plain) return "v_mov_b32";
    return inst.Info().name;
  }

  const gpu::OpInfo* FindGpuOp(std::string_view name) const {
    // Null means that this generation has no instruction of that name, which leads to the reversed
    // shift or to a skipped trial.
    const auto found = gpuOps_.find(std::string(name));
    return found == gpuOps_.end() ? nullptr : found->second;
  }
  static bool IsShift(std::string_view name) {
    // The type letter after the underscore keeps out names that are already reversed, such as
    // v_lshlrev_b32, so "rev" is never inserted twice.
    return name.starts_with("v_lshl_b") || name.starts_with("v_lshr_b") || name.starts_with("v_ashr_i");
  }

  std::map<std::string, const gpu::OpInfo*> gpuOps_;
};

TEST_P(GpuAgreementTest, InIeeeMode) { ExpectAgreement(true); }

// The mode that every program starts in: exact float results are asked for, but the IEEE bit is clear.
TEST_P(GpuAgreementTest, WithTheIeeeBitClear) { ExpectAgreement(false); }

TEST_P(GpuAgreementTest, WithOutputModifiers) {
  // The option must be set before any instruction is built and folded. The seed is that of the
  // test before, so the option is what sets the two runs apart.
  compiler->Options().Set(Option::NonIeeeMath);
  ExpectAgreement(false);
}

// Each generation runs all three tests and must reach the minimum counts on its own.
INSTANTIATE_TEST_SUITE_P(Generations, GpuAgreementTest, testing::Values(13u, 14u, 15u, 16u));

}  // namespace
}  // namespace qor::sc
