/*
 * Writes the machine code that loads a vertex program's inputs from the vertex buffers into the
 * registers the program expects. Build pairs each input with a layout element, maps code memory
 * and runs a Generator, which works out the indices, loads descriptors in batches, fetches the
 * inputs and jumps back to the program. The register sets keep its scratch registers apart from
 * those the program already uses. The Generator leaves register counts, step rates and a copy of
 * the code in the subroutine. WriteRegisters needs a successful Build before it, as it binds that
 * code and those rates.
 */
#include "driver/hwl/shader/fetch_subroutine.h"

#include <algorithm>
#include <bit>

#include "driver/formats/format_info.h"
#include "driver/formats/hw_format.h"
#include "driver/hwl/hwl_device.h"
#include "driver/hwl/shader/instances.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

// Operand numbers of the source fields.
constexpr u32 kInlineZero = 128;
constexpr u32 kInlineOne = 129;
constexpr u32 kInlineFloatOne = 242;
// Announces that the operand is the dword that follows the instruction.
constexpr u32 kLiteral = 255;
// Vector register n is operand 256 + n in a 9-bit source field; fields that take vector registers
// alone hold the plain n.
constexpr u32 kFirstVgprOperand = 256;
// The scalar register pair that is absent from the program's user data.
constexpr u32 kAbsentRegister = 255;

// What the hardware puts in the first vector registers of a vertex program, and the draw in its first scalars.
constexpr u32 kVertexIndexVgpr = 0;
constexpr u32 kInstanceIdVgpr = 3;
// Marked as used before anything is allocated, so no scratch value overwrites an input the
// hardware supplied.
constexpr u32 kSystemVgprs = 8;
constexpr u32 kBaseVertexSgpr = 0;
constexpr u32 kStartInstanceSgpr = 1;

constexpr u32 kMaxElements = ElementLayout::kMaxElements;
// Sorts behind slots 0 to 31, which puts the inputs without an element last. Arrays indexed by
// buffer have one place more for it.
constexpr u32 kNoBuffer = 32;
constexpr u32 kDescriptorDwords = 4;
constexpr u32 kHardwareRateSlots = 2;

constexpr u32 kWaitScalarLoads = 0xBF8C007F;
constexpr u32 kWaitVectorLoads = 0xBF8C0F70;

// The two tables differ in opcode numbers and in the form of a scalar load: here its offset fits
// into the instruction's single dword.
constexpr FetchOpcodes kOldOpcodes{.scalarRegisterFileSize = 104,
                                   .scalarMove = 3,
                                   .scalarBitFieldExtract = 39,
                                   .scalarAnd = 14,
                                   .setProgramCounter = 33,
                                   .vectorAdd = 37,
                                   .vectorShiftRight = 22,
                                   .multiplyLow = 0xD2D20000,
                                   .multiplyHigh = 0xD2D40000,
                                   .scalarMemory = false};
// With scalarMemory set, a descriptor load takes a second dword for its offset, which Build allows
// for in its size per input.
constexpr FetchOpcodes kNewOpcodes{.scalarRegisterFileSize = 102,
                                   .scalarMove = 0,
                                   .scalarBitFieldExtract = 37,
                                   .scalarAnd = 12,
                                   .setProgramCounter = 30,
                                   .vectorAdd = 25,
                                   .vectorShiftRight = 16,
                                   .multiplyLow = 0xD2850000,
                                   .multiplyHigh = 0xD2860000,
                                   .scalarMemory = true};

enum class VectorOp1 : u32 { Move = 1 };

// The stride's 14 bits at bit 16 of a buffer descriptor's second dword.
constexpr u32 kStrideField = 0x000E0010;
// Keeps bits 0 to 15 and 30 to 31 and zeroes the stride between them, because the bounded fetch
// multiplies index by stride itself.
constexpr u32 kStrideCleared = 0xC000FFFF;

// floor(i / d) = (i * multiplier) >> (32 + shift) for every i below 2^31 and a d that is no power of two: with
// l = ceil(log2 d), the multiplier ceil(2^(31 + l) / d) is below 2^32 and lies within 2^l / d of the exact one.
struct DivisionByConstant {
  u32 multiplier;
  u32 shift;  // after the high half

  // For a divisor of 3, log is 2, the multiplier (2^33 + 2) / 3 = 2863311531 and the shift 1.
  // Instance 7 then has the high half 4, and 4 >> 1 = 2. The divisor must be at least 3: for 1,
  // log would be 0 and the shift would wrap. InstanceIndex handles 0, 1 and the powers of two
  // before it comes here.
  static DivisionByConstant Of(u32 divisor) {
    const u32 log = u32(std::bit_width(divisor - 1));
    return {u32(((u64{1} << (31 + log)) + divisor - 1) / divisor), log - 1};
  }
};

}  // namespace

// Clips the range to the set. The highest used register does not fall when registers are freed, so
// it gives the peak that the program must declare.
void FetchRegisterSet::MarkUsed(u32 first, u32 count) {
  for (u32 i = first; i < std::min(first + count, size_); ++i) entries_[i].used = true;
  if (count != 0) highestUsed_ = std::max(highestUsed_, std::min(first + count, size_) - 1);
}

// First fit at multiples of the alignment: with registers 0 to 5 used, four registers aligned to 4
// are tried at 0 and 4 and found at 8. The length is kept at the first register, so that Free
// needs no count.
u32 FetchRegisterSet::Allocate(u32 count, u32 alignment) {
  for (u32 first = 0; first + count <= size_; first += alignment) {
    bool free = true;
    for (u32 i = first; i < first + count && free; ++i) free = !entries_[i].used;
    if (!free) continue;
    MarkUsed(first, count);
    entries_[first].rangeLength = count;
    return first;
  }
  return kNone;
}

// Releases just what Allocate handed out: registers reserved by MarkUsed have no length recorded,
// so freeing one of them changes nothing, and neither does a second Free.
void FetchRegisterSet::Free(u32 first) {
  if (first >= size_) return;
  const u32 count = std::exchange(entries_[first].rangeLength, 0);
  for (u32 i = first; i < std::min(first + count, size_); ++i) entries_[i].used = false;
}

// Measures runs from multiples of 4, where a descriptor may start. With 0 to 5 and 12 used and
// last = 16, the run from 8 to 11 counts and the result is 4; registers 6 and 7 are passed over.
// The result need not be a multiple of 4.
u32 FetchRegisterSet::LargestFreeRun(u32 last) const {
  u32 largest = 0;
  for (u32 start = 0; start < last;) {
    u32 end = start;
    while (end < last && end < size_ && !entries_[end].used) ++end;
    largest = std::max(largest, end - start);
    start = AlignUp(end + 1, 4u);
  }
  return largest;
}

// One vertex-shader input and the element that feeds it; an input without an element reads (0, 0, 0, 1).
struct HwlFetchSubroutine::Input {
  const sc::SCVertexInputEntry* entry;
  const InputElementRecord* element;  // null when the layout has none for it
  u32 Buffer() const { return element ? element->inputSlot & 63 : kNoBuffer; }
  u32 Destination() const { return entry->registerIndex; }
  u32 Components() const { return entry->componentCountMinus1 + 1u; }
};

// One step rate, shared by all inputs that use it, so its index is computed once. The uses count
// the inputs still to be fetched, and at zero the index register is given back.
struct HwlFetchSubroutine::Divisor {
  u32 rate = 0;
  u32 uses = 0;
  bool powerOfTwo = false;
  std::optional<u32> hardwareVgpr;  // the hardware divides it, into this register
  std::optional<u32> indexVgpr;     // computed, while it has uses
};

// Writes the code of one subroutine into its mapped memory.
class HwlFetchSubroutine::Generator {
 public:
  Generator(HwlFetchSubroutine& owner, std::span<u32> out)
      : owner_(owner),
        ops_(owner.opcodes_),
        settings_(owner.device_.Settings()),
        out_(out),
        sgprs_(ops_.scalarRegisterFileSize),
        vgprs_(256) {}

  HResult Generate(std::span<Input> inputs);

 private:
  // Past the end of the memory words are counted but not written, so Generate can test for
  // overflow once, at its end.
  void Emit(u32 word) {
    if (size_ < out_.size()) out_[size_] = word;
    ++size_;
  }
  void Vop1(VectorOp1 op, u32 vdst, u32 src0) { Emit(0x7E000000 | vdst << 17 | ToUnderlying(op) << 9 | src0); }
  // The first source takes any operand, the second a plain vector register number. Constants and
  // scalars must therefore come first.
  void Vop2(u32 op, u32 vdst, u32 src0, u32 vsrc1) { Emit(op << 25 | vdst << 17 | vsrc1 << 9 | src0); }
  void Sop1(u32 op, u32 sdst, u32 ssrc0) { Emit(0xBE800000 | sdst << 16 | op << 8 | ssrc0); }
  void Sop2Literal(u32 op, u32 sdst, u32 ssrc0, u32 literal) {
    Emit(0x80000000 | op << 23 | sdst << 16 | kLiteral << 8 | ssrc0);
    Emit(literal);
  }
  void MultiplyLow(u32 vdst, u32 src0, u32 src1) { Vop3(ops_.multiplyLow, vdst, src0, src1); }
  void MultiplyHigh(u32 vdst, u32 src0, u32 src1) { Vop3(ops_.multiplyHigh, vdst, src0, src1); }
  // Both sources are 9-bit operands, so vector registers are passed with 256 added, unlike the
  // second source of Vop2.
  void Vop3(u32 first, u32 vdst, u32 src0, u32 src1) {
    Emit(first | vdst);
    Emit((src1 & 0x1FF) << 9 | (src0 & 0x1FF));
  }
  void LoadDescriptor(u32 buffer, u32 first, u32 table);
  void LoadTyped(const Input& input, const FormatInfo& format, u32 vdata, u32 components, u32 descriptors, u32 index);

  void CollectDivisors(std::span<Input> inputs);
  Divisor* DivisorOf(const Input& input);
  u32 InstanceIndex(Divisor& divisor);
  void ReleaseDivisor(Divisor& divisor);
  // Zeros and ones for the components that a format lacks.
  void FillComponent(u32 vdst, u32 component, bool integer);
  bool FetchInput(const Input& input, u32 descriptors, u32& temporaries);
  void MoveComponents(const Input& input, u32 temporaries);
  u32 DescriptorRegisters(u32 usedBuffers) const;

  HwlFetchSubroutine& owner_;
  const FetchOpcodes& ops_;
  const SettingsBlock& settings_;
  std::span<u32> out_;
  size_t size_ = 0;
  FetchRegisterSet sgprs_, vgprs_;
  std::array<Divisor, kMaxElements> divisors_{};
  u32 divisorCount_ = 0;
  u32 vertexIndex_ = 0;
  u32 table_ = kAbsentRegister;
  u32 strideSgpr_ = 0, recordsSgpr_ = 0, offsetVgpr_ = 0;
  // These two tell which buffer and index offsetVgpr_ was last computed for, so that elements of
  // one buffer at one rate share a single multiplication.
  u32 previousBuffer_ = kNoBuffer;
  u32 previousIndex_ = FetchRegisterSet::kNone;  // the index register of the buffer's offset
  // The mask last applied to each buffer's record count; 0 stands for none yet, while a dword
  // element's mask is -4.
  std::array<i32, kMaxElements + 1> recordMasks_{};
  // The highest register among the hardware's inputs that an instance index reads, either the
  // instance id or a quotient; 0 while none is read.
  u32 highestVgpr_ = 0;

  friend class HwlFetchSubroutine;
};

// One form counts the offset in bytes and the other in dwords: buffer 3 lies at 48 or at 12. The
// table's address is named by register pair, so it must begin at an even register.
void HwlFetchSubroutine::Generator::LoadDescriptor(u32 buffer, u32 first, u32 table) {
  if (ops_.scalarMemory) {
    Emit(0xC0020000 | 2 << 18 | first << 6 | table >> 1);
    Emit(kDescriptorDwords * sizeof(u32) * buffer);
  } else {
    Emit(0xC0000000 | 2 << 22 | first << 15 | (table >> 1) << 9 | 0x100 | kDescriptorDwords * buffer);
  }
}

void HwlFetchSubroutine::Generator::LoadTyped(const Input& input, const FormatInfo& format, u32 vdata, u32 components,
                                              u32 descriptors, u32 index) {
  const bool bounded = settings_.boundedVertexFetch;
  // Normalized formats give 0 or 1, floats 7, and integers 4 or 5, the higher of each pair being
  // the signed one. Typeless formats are read as integers.
  u32 numberFormat = 0;
  if (format.Has(FormatFlag::Normalized)) {
    numberFormat = format.Has(FormatFlag::Signed) ? 1 : 0;
  } else if (!format.Has(FormatFlag::Integer) && !format.Has(FormatFlag::Typeless)) {
    numberFormat = 7;
  } else {
    numberFormat = 4 | (format.Has(FormatFlag::Signed) ? 1 : 0);
  }
  const u32 dataFormat = ToUnderlying(ToHwBufferDataFormat(format.format));
  const u32 opcode = components - 1;
  const u32 opcodeField = ops_.scalarMemory ? (opcode & 0xF) << 15 : (opcode & 7) << 16;
  // Bit 13 makes the address register an index that the hardware multiplies by the stride; bit 12
  // makes it a byte offset, as the bounded fetch needs after clearing the stride.
  Emit(0xE8000000 | numberFormat << 23 | dataFormat << 19 | opcodeField | u32(!bounded) << 13 | u32(bounded) << 12 |
       (input.element->alignedByteOffset & 0xFFF));
  // The descriptor is named in groups of four registers, so its first register must be a multiple
  // of 4. The top byte, 128, is the inline zero as the scalar offset.
  Emit(0x80000000 | (descriptors / 4) << 16 | vdata << 8 | (bounded ? offsetVgpr_ : index));
}

// Gathers the distinct step rates, which cannot outnumber the layout's elements, and then gives
// hardware registers to those that gain most. Inputs that advance per vertex are left out.
void HwlFetchSubroutine::Generator::CollectDivisors(std::span<Input> inputs) {
  for (const Input& input : inputs) {
    if (!input.element || input.element->slotClass == 0) continue;
    const u32 rate = input.element->instanceStepRate;
    Divisor* found = nullptr;
    for (u32 i = 0; i < divisorCount_; ++i) {
      if (divisors_[i].rate == rate) found = &divisors_[i];
    }
    if (found) {
      ++found->uses;
      continue;
    }
    divisors_[divisorCount_++] = {.rate = rate, .uses = 1, .powerOfTwo = rate != 0 && std::has_single_bit(rate)};
  }

  // The hardware divides by up to two rates itself, into registers that depend on the stage the program runs in.
  std::array<u32, kHardwareRateSlots> slotVgprs{};
  u32 slots = 0;
  switch (owner_.instance_.Variant()) {
    case VertexVariant::Vertex:
    case VertexVariant::Export:
      slotVgprs = {1, 2};
      // A declared primitive id leaves the program one slot, register 1.
      slots = owner_.instance_.Output().declaresPrimitiveId ? 1 : 2;
      break;
    case VertexVariant::Local:
      // With a single slot the second entry is never picked.
      slotVgprs = {2, 0};
      slots = 1;
      break;
  }
  // The first rates take the free slots; once none is free, a rate that needs a division takes the slot of one that
  // a shift serves.
  std::array<Divisor*, kHardwareRateSlots> holders{};
  const auto slotWhere = [&](auto&& fits) {
    for (u32 slot = 0; slot < slots; ++slot) {
      if (fits(holders[slot])) return std::optional(slot);
    }
    return std::optional<u32>();
  };
  // Rates 0 and 1 need no division and take no slot. With two slots and the rates 2, 4 and 3, the
  // first two fill the slots; then 3 finds none free and takes that of 2.
  for (u32 i = 0; i < divisorCount_; ++i) {
    Divisor& divisor = divisors_[i];
    if (divisor.rate < 2) continue;
    std::optional<u32> slot = slotWhere([](const Divisor* holder) { return !holder; });
    // Each holder is set at this point, since the search for an empty slot has just failed.
    if (!slot && !divisor.powerOfTwo) slot = slotWhere([](const Divisor* holder) { return holder->powerOfTwo; });
    if (!slot) continue;
    // The displaced rate must forget its register, which will now hold another quotient;
    // InstanceIndex then serves it with a shift.
    if (holders[*slot]) holders[*slot]->hardwareVgpr.reset();
    holders[*slot] = &divisor;
    divisor.hardwareVgpr = slotVgprs[*slot];
  }
  for (u32 slot = 0; slot < kHardwareRateSlots; ++slot)
    owner_.instanceRates_[slot] = holders[slot] ? holders[slot]->rate : 0;
}

// Null for an input that advances per vertex, for which FetchInput takes the common vertex index.
HwlFetchSubroutine::Divisor* HwlFetchSubroutine::Generator::DivisorOf(const Input& input) {
  if (!input.element || input.element->slotClass == 0) return nullptr;
  for (u32 i = 0; i < divisorCount_; ++i) {
    if (divisors_[i].rate == input.element->instanceStepRate) return &divisors_[i];
  }
  return nullptr;
}

// The instance index for a step rate: start instance + instance id / rate, computed on first use.
u32 HwlFetchSubroutine::Generator::InstanceIndex(Divisor& divisor) {
  if (divisor.indexVgpr) return *divisor.indexVgpr;
  const u32 index = vgprs_.Allocate(1, 1);
  if (index == FetchRegisterSet::kNone) return index;
  // Remembered until ReleaseDivisor, so later inputs of this rate reuse the register and emit no
  // code for it.
  divisor.indexVgpr = index;
  const u32 instanceId = kFirstVgprOperand + kInstanceIdVgpr;
  const u32 self = kFirstVgprOperand + index;
  // At rate 0 the index does not advance: every instance reads the element at the start instance.
  if (divisor.rate == 0) {
    Vop1(VectorOp1::Move, index, kStartInstanceSgpr);
  } else if (divisor.rate == 1) {
    Vop2(ops_.vectorAdd, index, kStartInstanceSgpr, kInstanceIdVgpr);
    highestVgpr_ = std::max(highestVgpr_, kInstanceIdVgpr);
  } else if (divisor.hardwareVgpr) {
    Vop2(ops_.vectorAdd, index, kStartInstanceSgpr, *divisor.hardwareVgpr);
    highestVgpr_ = std::max(highestVgpr_, *divisor.hardwareVgpr);
  } else if (divisor.powerOfTwo) {
    // The shift count is an inline constant: rate 8 gives operand 128 + 3, so instance 17 becomes
    // 2 before the start instance is added.
    Vop2(ops_.vectorShiftRight, index, kInlineZero + u32(std::countr_zero(divisor.rate)), kInstanceIdVgpr);
    Vop2(ops_.vectorAdd, index, kStartInstanceSgpr, index);
    highestVgpr_ = std::max(highestVgpr_, kInstanceIdVgpr);
  } else {
    // The quotient's high half by a reciprocal rounded up, exact for every instance below 2^31; a float reciprocal
    // falls a step short already at instance 41 of rate 41.
    const DivisionByConstant division = DivisionByConstant::Of(divisor.rate);
    // Vop3 has no place for a literal, so the multiplier is first moved into the result register,
    // its dword following the move. Instance 7 at rate 3 with start instance 10 ends as 2 + 10 =
    // 12.
    Vop1(VectorOp1::Move, index, kLiteral);
    Emit(division.multiplier);
    MultiplyHigh(index, self, instanceId);
    Vop2(ops_.vectorShiftRight, index, kInlineZero + division.shift, index);
    Vop2(ops_.vectorAdd, index, kStartInstanceSgpr, index);
    highestVgpr_ = std::max(highestVgpr_, kInstanceIdVgpr);
  }
  return index;
}

void HwlFetchSubroutine::Generator::ReleaseDivisor(Divisor& divisor) {
  // The test for zero comes first, or the decrement would wrap the count.
  if (divisor.uses == 0 || --divisor.uses != 0 || !divisor.indexVgpr) return;
  // The register may next hold another rate's index.
  if (*divisor.indexVgpr == previousIndex_) previousIndex_ = FetchRegisterSet::kNone;
  vgprs_.Free(*divisor.indexVgpr);
  divisor.indexVgpr.reset();
}

void HwlFetchSubroutine::Generator::FillComponent(u32 vdst, u32 component, bool integer) {
  const u32 value = component < 3 ? kInlineZero : integer ? kInlineOne : kInlineFloatOne;
  Vop1(VectorOp1::Move, vdst, value);
}

// The identity layout reads straight into the shader's registers; any other goes through temporaries.
bool HwlFetchSubroutine::Generator::FetchInput(const Input& input, u32 descriptors, u32& temporaries) {
  // Stays unset unless the format needs reordering, and so tells Generate which inputs
  // MoveComponents must finish.
  temporaries = FetchRegisterSet::kNone;
  if (!input.element) {
    for (u32 c = 0; c < input.Components(); ++c) FillComponent(input.Destination() + c, c, false);
    return true;
  }
  const FormatInfo& format = StaticFormatInfo(input.element->format);
  const bool integer = format.Has(FormatFlag::Integer);
  Divisor* divisor = DivisorOf(input);
  const u32 index = divisor ? InstanceIndex(*divisor) : vertexIndex_;
  if (index == FetchRegisterSet::kNone) return false;

  const u32 buffer = input.Buffer();
  if (settings_.boundedVertexFetch) {
    const u32 stride = descriptors + 1;
    // The stride has to be extracted before it is cleared in the same register. The record count
    // is saved too, because the masking below overwrites it in the descriptor.
    if (buffer != previousBuffer_) {
      Sop2Literal(ops_.scalarBitFieldExtract, strideSgpr_, stride, kStrideField);
      Sop2Literal(ops_.scalarAnd, stride, stride, kStrideCleared);
      MultiplyLow(offsetVgpr_, kFirstVgprOperand + index, strideSgpr_);
      Sop1(ops_.scalarMove, recordsSgpr_, descriptors + 2);
      previousBuffer_ = buffer;
      previousIndex_ = index;
    } else if (index != previousIndex_) {
      // Another element of the buffer, at another step rate: its records lie elsewhere.
      MultiplyLow(offsetVgpr_, kFirstVgprOperand + index, strideSgpr_);
      previousIndex_ = index;
    }
    // The record count, in bytes, down to whole elements of at most a dword.
    const i32 mask = -i32(std::min(format.bitsPerElement / 8, 4u));
    // Masks the saved count and not the one already masked: of 103 bytes a dword element may use
    // 100, and a two-byte element after it gets 102 again. Equal masks in a row need no new
    // instruction.
    if (recordMasks_[buffer] != mask) {
      Sop2Literal(ops_.scalarAnd, descriptors + 2, recordsSgpr_, u32(mask));
      recordMasks_[buffer] = mask;
    }
  }

  bool identity = true;
  // Fails as soon as a channel lies elsewhere in the loaded data, as in a format that stores blue
  // first.
  for (u32 c = 0; c < std::min(format.componentCount, 4u); ++c) identity &= format.channels[c].position == c;
  const u32 formatComponents = std::max(format.componentCount, 1u);
  u32 vdata = input.Destination();
  u32 loaded = std::min(formatComponents, input.Components());
  // A reordered format is loaded whole, because a component the shader wants may lie behind ones
  // it does not. The direct path loads no more than the shader takes, so it cannot write into the
  // next input's registers.
  if (!identity) {
    temporaries = vgprs_.Allocate(formatComponents, 1);
    if (temporaries == FetchRegisterSet::kNone) return false;
    vdata = temporaries;
    loaded = formatComponents;
  }
  LoadTyped(input, format, vdata, loaded, descriptors, index);
  // Follows the load, which still names the index register; freed earlier, it could have been
  // handed out as a temporary.
  if (divisor) ReleaseDivisor(*divisor);
  // Two format components for an input of four leave 0 and 1 to be filled in. Reordered inputs get
  // theirs in MoveComponents.
  if (identity) {
    for (u32 c = loaded; c < input.Components(); ++c) FillComponent(input.Destination() + c, c, integer);
  }
  return true;
}

// Runs after the wait for the vector loads, since it reads what they deliver. Inputs without an
// element don't come here, as they have no temporaries.
void HwlFetchSubroutine::Generator::MoveComponents(const Input& input, u32 temporaries) {
  const FormatInfo& format = StaticFormatInfo(input.element->format);
  const bool integer = format.Has(FormatFlag::Integer);
  for (u32 c = 0; c < input.Components(); ++c) {
    const u32 destination = input.Destination() + c;
    if (c > 3) {
      Vop1(VectorOp1::Move, destination, kFirstVgprOperand + temporaries + c);
    } else if (format.channels[c].IsPresent()) {
      Vop1(VectorOp1::Move, destination, kFirstVgprOperand + temporaries + format.channels[c].position);
    } else {
      FillComponent(destination, c, integer);
    }
  }
  vgprs_.Free(temporaries);
}

// Mode 1 holds one descriptor at a time, and mode 2 may use the whole scalar file. The default
// stays below the count the program already uses, if one descriptor fits there: six buffers want
// 24 registers, and a free run of 16 gives batches of four and two.
u32 HwlFetchSubroutine::Generator::DescriptorRegisters(u32 usedBuffers) const {
  const u32 wanted = kDescriptorDwords * usedBuffers;
  switch (settings_.fetchDescriptorMode) {
    case 1: return kDescriptorDwords;
    case 2: return std::min(wanted, sgprs_.LargestFreeRun(sgprs_.Size()));
    default: {
      const u32 below = std::min(owner_.instance_.Output().sgprCount, sgprs_.Size());
      return std::max(std::min(wanted, sgprs_.LargestFreeRun(below)), kDescriptorDwords);
    }
  }
}

HResult HwlFetchSubroutine::Generator::Generate(std::span<Input> inputs) {
  const std::optional<pm4::ShReg> address = owner_.instance_.FetchSubroutineRegister();
  const std::optional<pm4::ShReg> table = owner_.instance_.VertexBufferTableRegister();
  // Turns a hardware register into the scalar register's number by its distance from the stage's
  // first user-data register.
  const auto relative = [&](std::optional<pm4::ShReg> reg) {
    return reg ? ToUnderlying(*reg) - ToUnderlying(owner_.instance_.UserDataBase()) : kAbsentRegister;
  };
  const u32 returnPair = relative(address);
  table_ = relative(table);

  // Everything the program owns is reserved before the first allocation: its input scalars, the
  // system's vector registers and the destinations of all inputs.
  sgprs_.MarkUsed(0, owner_.instance_.CountInputRegisters());
  vgprs_.MarkUsed(0, kSystemVgprs);
  for (const Input& input : inputs) vgprs_.MarkUsed(input.Destination(), input.Components());

  vertexIndex_ = vgprs_.Allocate(1, 1);
  if (vertexIndex_ == FetchRegisterSet::kNone) return HResult::Fail;
  Vop2(ops_.vectorAdd, vertexIndex_, kBaseVertexSgpr, kVertexIndexVgpr);

  // Brings the inputs of a buffer together, so its descriptor is loaded once. The order also
  // decides which step rates get the hardware's slots first.
  std::ranges::stable_sort(inputs, {}, &Input::Buffer);
  CollectDivisors(inputs);

  // Taken before the descriptors, so that the search for a free run sees these registers as used.
  if (settings_.boundedVertexFetch) {
    strideSgpr_ = sgprs_.Allocate(1, 1);
    recordsSgpr_ = sgprs_.Allocate(1, 1);
    offsetVgpr_ = vgprs_.Allocate(1, 1);
    if (strideSgpr_ == FetchRegisterSet::kNone || recordsSgpr_ == FetchRegisterSet::kNone ||
        offsetVgpr_ == FetchRegisterSet::kNone) {
      return HResult::Fail;
    }
  }

  const u32 descriptorCount = DescriptorRegisters(u32(std::popcount(owner_.usedBuffers_)));
  const u32 descriptors = sgprs_.Allocate(descriptorCount, kDescriptorDwords);
  // A count below one descriptor would leave the batches below unable to advance.
  if (descriptors == FetchRegisterSet::kNone || descriptorCount < kDescriptorDwords) return HResult::Fail;

  for (size_t next = 0; next < inputs.size();) {
    // Each batch loads the descriptors of as many buffers as the registers hold, then fetches their inputs.
    std::array<u32, kNoBuffer + 1> placeOf;
    placeOf.fill(FetchRegisterSet::kNone);
    u32 placed = 0;
    size_t end = next;
    // Stops at the first buffer that no longer fits, which opens the next batch. At least one
    // fits, so each batch moves forward. Inputs without a buffer need no place and don't end it.
    for (; end < inputs.size(); ++end) {
      const u32 buffer = inputs[end].Buffer();
      if (buffer == kNoBuffer || placeOf[buffer] != FetchRegisterSet::kNone) continue;
      if ((placed + 1) * kDescriptorDwords > descriptorCount) break;
      placeOf[buffer] = descriptors + placed * kDescriptorDwords;
      LoadDescriptor(buffer, placeOf[buffer], table_);
      ++placed;
    }
    // The descriptors were loaded again, so their masked record counts are gone.
    recordMasks_.fill(0);
    // Makes the first input of the batch extract and clear the stride again, as its descriptor
    // arrives with the stride in place.
    previousBuffer_ = kNoBuffer;
    Emit(kWaitScalarLoads);
    std::array<u32, kMaxElements> temporaries{};
    for (size_t i = next; i < end; ++i) {
      const u32 buffer = inputs[i].Buffer();
      if (!FetchInput(inputs[i], buffer == kNoBuffer ? 0 : placeOf[buffer], temporaries[i - next])) {
        return HResult::Fail;
      }
    }
    // One wait serves the batch, so its loads can overlap. It has to precede the moves out of the
    // temporaries and the next batch's reuse of the descriptor registers.
    Emit(kWaitVectorLoads);
    for (size_t i = next; i < end; ++i) {
      if (temporaries[i - next] != FetchRegisterSet::kNone) MoveComponents(inputs[i], temporaries[i - next]);
    }
    next = end;
  }
  Sop1(ops_.setProgramCounter, returnPair, returnPair);
  // Emit has kept counting past the end, so a larger size means that the code was cut off.
  if (size_ > out_.size()) return HResult::Fail;

  owner_.vgprCount_ = std::max(vgprs_.HighestUsed(), highestVgpr_) + 1;
  owner_.sgprCount_ = sgprs_.HighestUsed() + 1;
  owner_.extraInputs_ = highestVgpr_;
  // The copy is read back from the mapped memory, so this has to happen before Build unmaps it.
  owner_.words_.Clear();
  return owner_.words_.Append(out_.first(size_)) ? HResult::Ok : HResult::OutOfMemory;
}

HwlFetchSubroutine::HwlFetchSubroutine(HwlDevice& device, const ElementLayout& layout, const VertexInstance& instance)
    : device_(device),
      layout_(layout),
      instance_(instance),
      opcodes_(device.Settings().variantB ? kNewOpcodes : kOldOpcodes) {}

// Reaches the pipelines through the device, which must therefore outlive the subroutine.
HwlFetchSubroutine::~HwlFetchSubroutine() { device_.Pipelines().ForgetFetchSubroutine(*this); }

// Visible to the processor because Build maps it and writes the code in place.
HResult HwlFetchSubroutine::AllocateCode(u32 bytes) {
  code_ = CreateAllocation(device_.Memory(), {.size = bytes,
                                              .alignment = 4,
                                              .flags = AllocationFlag::CpuVisible,
                                              .segments = UnpackSegmentList(device_.Settings().shaderCodeSegments)});
  return code_ ? HResult::Ok : HResult::Fail;
}

HResult HwlFetchSubroutine::Build() {
  const std::span<const InputElementRecord> elements = layout_.Elements();
  // Counts the layout's buffers, including those that no shader input reads, so
  // DescriptorRegisters may reserve more than the batches fill.
  for (const InputElementRecord& element : elements) usedBuffers_ |= u64{1} << (element.inputSlot & 63);

  const sc::SCVertexResult& vertex = instance_.Vertex();
  std::array<Input, sc::kMaxStageRegisters> inputs{};
  const u32 inputCount = std::min<u32>(vertex.inputs.count, inputs.size());
  for (u32 i = 0; i < inputCount; ++i) {
    const sc::SCVertexInputEntry& entry = vertex.inputs.entries[i];
    // An element matches when its input register equals the semantic index of the shader's entry;
    // an input without a match keeps a null element and is filled with constants.
    const auto element = std::ranges::find(elements, u32(entry.semanticIndex), &InputElementRecord::inputRegister);
    inputs[i] = {&entry, element == elements.end() ? nullptr : &*element};
  }

  // A budget of 23 or 24 dwords for each input and three for the subroutine as a whole: four
  // inputs get 4 * 92 + 12 = 380 bytes, or 95 dwords. Generate fails if its code needs more.
  const u32 bytesPerInput = device_.Settings().variantB ? 96 : 92;
  const u32 bytes = bytesPerInput * inputCount + 12;
  QOR_TRY(AllocateCode(bytes));
  auto* words = static_cast<u32*>(code_->Map());
  if (!words) return HResult::Fail;
  Owned<Generator> generator = MakeOwned<Generator>(*this, std::span(words, bytes / sizeof(u32)));
  const HResult result = generator ? generator->Generate(std::span(inputs).first(inputCount)) : HResult::Fail;
  // Reached on failure as well, so the memory does not stay mapped.
  code_->Unmap();
  // Whatever could not be had, memory, its mapping or registers, the answer is that the build failed.
  return Succeeded(result) ? HResult::Ok : HResult::Fail;
}

void HwlFetchSubroutine::AddCodeReference() const {
  device_.Commands().AddAllocationReference(code_.get(), {.kind = ReferenceKind::Descriptor,
                                                          .secondKind = ReferenceKind::DescriptorHigh,
                                                          .address = code_->GetGpuAddress()});
}

// Reserves room for both writes of two registers before anything is put in the stream. The code
// must have been allocated, as its address is read here.
void HwlFetchSubroutine::WriteRegisters(pm4::ShReg addressRegister) const {
  HwlCmdBuffer& stream = device_.Commands();
  stream.Reserve(pm4::SetRegsDwords(2) * 2, 1);
  const u64 address = code_->GetGpuAddress();
  AddCodeReference();
  stream.SetShRegs(addressRegister, {Low32(address), High32(address)});
  // Written even when both rates are 0, since the registers would otherwise keep the rates of an
  // earlier draw.
  stream.SetContextRegs(pm4::ContextReg::InstanceStepRates, instanceRates_);
}

}  // namespace qor
