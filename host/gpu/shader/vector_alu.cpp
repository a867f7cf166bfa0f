// The vector ALU: gathers the sources of every lane, evaluates the opcode and writes the results.
#include <cfenv>

#include "host/gpu/shader/lane_operations.h"
#include "host/gpu/shader/units.h"
#include "host/gpu/stop.h"

namespace qor::gpu {
namespace {

using enum Op;
using WideLanes = std::array<u64, kWaveSize>;

// A wave's 64 lanes form four rows of 16, and a row has four banks of 4; the masks of a cross-lane
// move hold one bit per row and per bank.
constexpr u32 kRowSize = 16, kBankSize = 4;
// The result follows sources 0 to 2, as in kM0IndexedOperands, so that a slot number is also the
// bit number there.
constexpr u32 kResultSlot = 3;

// Sets the host's rounding mode while the object lives. The destructor goes back to nearest, not
// to the mode it found, so the host must be in nearest mode beforehand.
class ScopedRounding {
 public:
  explicit ScopedRounding(Rounding rounding) : changed_(rounding != Rounding::NearestEven) {
    // Indexed by Rounding, so the order must stay that of the enumeration.
    constexpr int kHostModes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
    if (changed_) std::fesetround(kHostModes[u32(rounding)]);
  }
  ~ScopedRounding() {
    if (changed_) std::fesetround(FE_TONEAREST);
  }

 private:
  bool changed_;
};

// Relies on bytes being numbered from 0 and words from Word0 on: selection 2 gives bits 16 to 23,
// and the one after Word0 bits 16 to 31.
BitField FieldOf(Select select) {
  if (select == Select::Dword) return {0, 32};
  return select < Select::Word0 ? BitField{8 * u32(select), 8} : BitField{16 * (u32(select) - u32(Select::Word0)), 16};
}

// Sources 0 to 2 and the result, after relative addressing. A read beyond the register file gives v0, as a shader may
// read an array out of bounds and drop the value.
Operand Indexed(const Wave& wave, const Instruction& inst, u32 slot) {
  Operand operand = slot == kResultSlot ? inst.dst : inst.src[slot];
  if (operand.kind != Operand::Kind::Vgpr) return operand;
  const Op op = inst.info->op;
  u64 index = operand.index;
  if (op == v_movrelsd_b32 || op == (slot == kResultSlot ? v_movreld_b32 : v_movrels_b32)) {
    index += wave.M0();
  } else if (kModeIndexing.Get(wave.mode) && kM0IndexedOperands.Get(wave.M0()) >> slot & 1) {
    // With 0x1005 in M0, bit 12 picks source 0 and the low byte turns its v2 into v7.
    index += kM0Index.Get(wave.M0());
  } else {
    return operand;
  }
  // The 64-bit sum keeps a large M0 from wrapping back into range. Only the first register is
  // compared here; the wave's accessors check the rest of a wider operand.
  if (index >= wave.VgprCount() && slot == kResultSlot)
    Stop("the relative result v%lu is beyond the program's registers", index);
  operand.index = index < wave.VgprCount() ? u16(index) : 0;
  return operand;
}

// A scalar is repeated for all lanes. Field selection comes before the modifiers, and absolute
// before negate, so that both together give the negated magnitude.
void ReadSource(const Wave& wave, const Operand& operand, Type type, WideLanes& values) {
  if (operand.kind == Operand::Kind::Vgpr) {
    const std::span<const Lanes> dwords = wave.Vector(operand);
    for (u32 lane = 0; lane < kWaveSize; ++lane) values[lane] = dwords[0][lane];
    for (u32 lane = 0; lane < kWaveSize && dwords.size() > 1; ++lane) values[lane] |= u64{dwords[1][lane]} << 32;
  } else {
    values.fill(wave.Scalar(operand));
  }
  if (operand.select != Select::Dword) {
    const BitField field = FieldOf(operand.select);
    for (u64& value : values) {
      // The extension stops at 32 bits: byte 0x80 becomes 0xFFFFFF80, with zeros in the upper
      // dword.
      value = operand.signExtend ? u32(SignExtend(field.Get(u32(value)), field.count)) : field.Get(u32(value));
    }
  }
  if (operand && (operand.absolute || operand.negate)) {
    // The sign is bit 15 for types up to F16 in the enumeration, otherwise bit 31 of one dword or
    // bit 63 of two.
    const u64 sign = u64{1} << (type <= Type::F16 ? 15 : 32 * DwordsOf(type) - 1);
    for (u64& value : values) value = (operand.absolute ? value & ~sign : value) ^ (operand.negate ? sign : 0);
  }
}

// The lane from which `lane` takes source 0, if there is one.
std::optional<u32> CrossLaneSource(u32 control, u32 lane) {
  constexpr u32 kRowShiftLeft = 0x100, kRowShiftRight = 0x110, kRowRotateRight = 0x120;
  constexpr u32 kWaveShiftLeft = 0x130, kWaveRotateLeft = 0x134, kWaveShiftRight = 0x138, kWaveRotateRight = 0x13C;
  constexpr u32 kRowMirror = 0x140, kHalfRowMirror = 0x141, kBroadcast15 = 0x142, kBroadcast31 = 0x143;
  const auto when = [](bool valid, u32 source) { return valid ? std::optional(source) : std::nullopt; };
  const u32 column = lane % kRowSize, rowStart = lane - column, count = control % kRowSize;
  // Two bits per lane pick a source within its group of four: 0x1B gives lanes 0 to 3 the sources
  // 3, 2, 1 and 0.
  if (control < kRowShiftLeft) return AlignDown(lane, 4) + ExtractBits(control, lane % 4 * 2, 2);
  // The low four bits are the distance of a move within a row, so 0x113 shifts right by 3.
  // Controls from 0x130 on match no case here and reach the second switch.
  switch (control - count) {
    case kRowShiftLeft: return when(column + count < kRowSize, lane + count);
    case kRowShiftRight: return when(column >= count, lane - count);
    // The unsigned difference may wrap, which leaves the remainder right because 16 divides 2^32:
    // column 1 rotated by 3 takes column 14.
    case kRowRotateRight: return rowStart + (column - count) % kRowSize;
  }
  switch (control) {
    case kWaveShiftLeft: return when(lane + 1 < kWaveSize, lane + 1);
    case kWaveRotateLeft: return (lane + 1) % kWaveSize;
    case kWaveShiftRight: return when(lane > 0, lane - 1);
    case kWaveRotateRight: return (lane - 1) % kWaveSize;
    case kRowMirror: return lane ^ 15;
    case kHalfRowMirror: return lane ^ 7;
    case kBroadcast15: return when(rowStart > 0, rowStart - 1);
    case kBroadcast31: return when(lane > 31, 31);
    default: Stop("unknown cross-lane control 0x%x", control);
  }
}

// Returns the lanes that write a result.
u64 MoveAcrossLanes(const CrossLane& crossLane, u64 exec, WideLanes& values) {
  // Lanes read from a copy, as their source may already be overwritten: in a shift right, lane 1
  // needs the old value of lane 0.
  const WideLanes original = values;
  u64 writing = 0;
  for (u32 lane : SetBits(exec)) {
    const std::optional<u32> source = CrossLaneSource(crossLane.control, lane);
    // A source lane that exec turns off counts as missing.
    const bool valid = source && exec >> *source & 1;
    // Shifts bind tighter than &, so one row bit meets one bank bit: lane 22 tests row 1 and bank
    // 1.
    const bool enabled = crossLane.rowMask >> lane / kRowSize & crossLane.bankMask >> lane % kRowSize / kBankSize & 1;
    values[lane] = valid ? original[*source] : 0;
    writing |= u64{enabled && (valid || crossLane.zeroWhenInvalid)} << lane;
  }
  return writing;
}

// Lanes outside `lanes` keep their register contents, and their entries in `values` are not read.
void WriteResult(Wave& wave, const Instruction& inst, u64 lanes, const WideLanes& values) {
  const std::span<Lanes> dwords = wave.VectorForWrite(Indexed(wave, inst, kResultSlot));
  if (inst.dst.select == Select::Dword) {
    for (u32 i = 0; i < dwords.size(); ++i) {
      for (u32 lane : SetBits(lanes)) dwords[i][lane] = u32(values[lane] >> 32 * i);
    }
    return;
  }
  const BitField field = FieldOf(inst.dst.select);
  for (u32 lane : SetBits(lanes)) {
    u32& word = dwords[0][lane];
    // Clearing first leaves zeros below the field even when its sign is extended upwards: 0x80 in
    // byte 1 gives 0xFFFF8000.
    if (inst.unusedBits != UnusedBits::Preserve) word = 0;
    field.Set(word, values[lane]);
    if (inst.unusedBits == UnusedBits::SignExtend) word = SignExtend(word, field.first + field.count);
  }
}

// Works on one lane whether or not exec enables it; exec serves only to find the first active
// lane.
void AccessOneLane(Wave& wave, const Instruction& inst) {
  u32 lane = wave.Scalar(inst.src[1]) % kWaveSize;
  if (inst.info->op == v_writelane_b32) {
    wave.VgprForWrite(inst.dst.index)[lane] = u32(wave.Scalar(inst.src[0]));
    return;
  }
  // If no lane is active, the number taken from source 1 stands.
  if (inst.info->op == v_readfirstlane_b32 && wave.Exec()) lane = std::countr_zero(wave.Exec());
  const Operand& source = inst.src[0];
  wave.SetScalar(inst.dst, source.kind == Operand::Kind::Vgpr ? wave.Vgpr(source.index)[lane] : wave.Scalar(source));
}

// Slides over the window one byte at a time, so that result i compares bytes i to i + 3 with the
// reference.
void SumDifferencesIntoFourDwords(Wave& wave, const Instruction& inst, const WideLanes& windows,
                                  const WideLanes& references) {
  std::array<WideLanes, 4> sums;
  // The four sums are read before the first write, as the results may overlap them.
  for (u32 i = 0; i < 4; ++i) {
    Operand part = inst.src[2];
    part.index += i;
    part.dwords = 1;
    ReadSource(wave, part, Type::B32, sums[i]);
  }
  const std::span<Lanes> results = wave.VectorForWrite(inst.dst);
  for (u32 lane : SetBits(wave.Exec())) {
    for (u32 i = 0; i < 4; ++i) {
      const u64 sum =
          u32(sums[i][lane]) + u64{SumOfByteDifferences(u32(windows[lane] >> 8 * i), u32(references[lane]), true)};
      // A carry out of 32 bits saturates under clamp and wraps otherwise: 0xFFFFFFF0 + 0x20 gives
      // 0xFFFFFFFF or 0x10.
      results[i][lane] = inst.clamp && High32(sum) ? ~0u : Low32(sum);
    }
  }
}

// `weight` is a barycentric coordinate, and `partial` the result of the step before.
u64 Interpolate(const AluSettings& settings, const Instruction& inst, const std::array<u32, 3>& vertices, u32 weight,
                u32 partial) {
  const Op op = inst.info->op;
  // Immediates 0, 1 and 2 pick vertices 1, 2 and 0.
  if (op == v_interp_mov_f32) return vertices[(inst.immediate + 1) % 3];
  const bool halves = op != v_interp_p1_f32 && op != v_interp_p2_f32;
  const bool isSecondStep = op == v_interp_p2_f32 || op == v_interp_p2_f16;
  const auto value = [&](u32 bits) { return halves ? FromHalf(bits >> 16 * inst.highHalf) : FloatFromBits(bits); };
  const u32 from = vertices[0], to = vertices[isSecondStep ? 2 : 1];
  // With 1, 3 and 5 at the vertices and weights 0.5 and 0.25, the first step gives 1 + 0.5 * 2 = 2
  // and the second 2 + 0.25 * 4 = 3. The second step takes the partial result as a 32-bit float
  // even for halves.
  const double base = isSecondStep ? FloatFromBits(partial) : value(op == v_interp_p1lv_f16 ? partial : from);
  // An attribute that is the same at both vertices arrives unchanged, even if it is infinite.
  return FinishFloat(settings, inst.info->result,
                     from == to ? base : base + FloatFromBits(weight) * (value(to) - value(from)));
}

const std::array<u32, 3>& AttributeOf(const Wave& wave, const Instruction& inst) {
  if (inst.attribute >= wave.attributes.size()) Stop("the wave has only %zu attributes", wave.attributes.size());
  if (wave.M0() != kPrimitiveWord) Stop("m0 does not hold the wave's primitive word");
  return wave.attributes[inst.attribute][inst.channel];
}

}  // namespace

// Sources are gathered in full before a result is written, so the destination may be one of them.
void ExecuteVectorAlu(Wave& wave, const Instruction& inst) {
  const OpInfo& info = *inst.info;
  if (info.op == v_readlane_b32 || info.op == v_readfirstlane_b32 || info.op == v_writelane_b32) {
    return AccessOneLane(wave, inst);
  }
  WideLanes sources[3], results;
  for (u32 i = 0; i < 3; ++i) ReadSource(wave, Indexed(wave, inst, i), info.sources[i], sources[i]);
  if (info.op == v_mqsad_u32_u8) return SumDifferencesIntoFourDwords(wave, inst, sources[0], sources[1]);
  // Only source 0 moves across lanes, after its modifiers were applied. From here on, `lanes`
  // replaces exec.
  const u64 lanes = inst.crossLane ? MoveAcrossLanes(*inst.crossLane, wave.Exec(), sources[0]) : wave.Exec();

  const AluSettings settings{info, wave.machine.generation, wave.mode, inst.clamp, inst.outputModifier};
  const ScopedRounding rounding(RoundingOf(settings));
  u64 maskOut = 0;
  if (IsInterpolation(info)) {
    const std::array<u32, 3>& vertices = AttributeOf(wave, inst);
    for (u32 lane : SetBits(lanes))
      results[lane] = Interpolate(settings, inst, vertices, sources[1][lane], sources[2][lane]);
  } else {
    const auto evaluate = IsFloatOperation(info) ? EvaluateFloat : EvaluateInteger;
    const u64 maskIn = wave.Scalar(inst.maskIn);
    for (u32 lane : SetBits(lanes)) {
      LaneOperands operands{sources[0][lane], sources[1][lane], sources[2][lane], lane, bool(maskIn >> lane & 1)};
      results[lane] = evaluate(settings, operands);
      maskOut |= u64{operands.maskOut} << lane;
    }
  }
  // `results` is uninitialised outside `lanes`, so both must be passed on together.
  WriteResult(wave, inst, lanes, results);
  // Lanes that were not evaluated have a zero bit in the mask, so a comparison that writes exec
  // cannot turn them on.
  wave.SetScalar(inst.maskOut, maskOut);
  if (info.writesExec) wave.SetExec(maskOut);
}

}  // namespace qor::gpu
