// What a machine instruction inherits from its middle-IR instruction besides operands.
#include "common/il/controls.h"
#include "compiler/select/operands.h"

namespace qor::sc {
namespace {

// Carries flags, result modes, ordering and compare relations from a middle-IR instruction to the
// machine instruction selected for it. CopyInstAttributes is the general entry and applies the
// table below, while SetMemoryFormat separately gives typed buffer accesses their data and number
// formats. The remaining functions classify opcodes or layouts and change nothing.
constexpr std::pair<InstFlag, MachineInstFlag> kInheritedFlags[] = {
    {InstFlag::Held, MachineInstFlag::Essential},
    {InstFlag::Collected, MachineInstFlag::WritesInactiveLanes},
    {InstFlag::Needed, MachineInstFlag::Needed},
    {InstFlag::ForwardedProducer, MachineInstFlag::Flag4},
    {InstFlag::PhiCopy, MachineInstFlag::PhiCopy},
    {InstFlag::LaneSequential, MachineInstFlag::LaneSequential},
    {InstFlag::ThreadIdInGroup, MachineInstFlag::ThreadIdInGroup},
    {InstFlag::GroupId, MachineInstFlag::GroupId},
    {InstFlag::DispatchThreadId, MachineInstFlag::DispatchThreadId},
};

// Clamp and precise are or-ed in, so a value the machine instruction already has survives. The
// other modes are written only when nonzero; zero leaves the present setting alone.
void CopyResultModes(const SCInst* inst, SCMachineInstValu& valu) {
  valu.clamp |= inst->Has(InstFlag::Clamp);
  valu.precise |= inst->Has(InstFlag::Precise);
  if (inst->outputScale != 0) valu.omod = OutputModifier(inst->outputScale);
  if (inst->modes.rounding != 0) valu.roundMode = RoundMode(inst->modes.rounding);
  if (inst->modes.denormals != 0) valu.denormMode = DenormMode(inst->modes.denormals);
  if (inst->modes.halfResult != 0) valu.halfResultMode = HalfResultMode(inst->modes.halfResult);

  using enum MachineOp;
  // This mode follows from the machine opcode alone, whatever the middle-IR instruction says.
  if (valu.Is(VMaxF32, VMinF32)) valu.minMaxMode = MinMaxMode::Single;
  if (valu.Is(VMaxF16, VMinF16, VMaxF64, VMinF64, VPkMaxF16, VPkMinF16)) valu.minMaxMode = MinMaxMode::HalfOrDouble;
}

// The payload holds the layout as QORIL names it. The machine numbers the packed layouts otherwise.
BufferDataFormat DataFormatOf(const SCInst* inst) {
  const u32 layout = inst->IsUavAccess() ? inst->Uav().dataFormat : inst->Buffer().dataFormat;
  // Only these two layouts need translating; any other number passes through unchanged.
  switch (il::DataLayout(layout)) {
    case il::DataLayout::X11Y11Z10: return BufferDataFormat::X11Y11Z10;
    case il::DataLayout::X10Y10Z10W2: return BufferDataFormat::X10Y10Z10W2;
    default: return BufferDataFormat(layout);
  }
}

// There are no formats of three bytes or three words.
BufferDataFormat DataFormatFor(u32 elementSize, u32 count) {
  using enum BufferDataFormat;
  // Rows go by the log2 of the element size, columns by count - 1. Three elements of 2 bytes land
  // in row 1, column 2, which holds the four-component format.
  static constexpr BufferDataFormat kFormats[][kNumChannels] = {
      {X8, X8Y8, X8Y8Z8W8, X8Y8Z8W8},
      {X16, X16Y16, X16Y16Z16W16, X16Y16Z16W16},
      {X32, X32Y32, X32Y32Z32, X32Y32Z32W32},
  };
  // The count is checked before it indexes the table, so 0 or more than four elements give
  // Natural. The element size must be 1, 2 or 4.
  return count >= 1 && count <= kNumChannels ? kFormats[Log2(elementSize)][count - 1] : Natural;
}

// The view accesses that a rasterizer-ordered view keeps in the order of the primitives.
bool IsOrderableAccess(IrOp op) {
  using enum IrOp;
  // The ranges depend on the order of IrOp: an opcode inserted between their ends becomes
  // orderable too.
  return (op >= UavLoad && op <= Uav388) || op == UavAtomic514 || op == UavAtomic515 ||
         (op >= UavAtomicFMin && op <= UavFCompareExchange) || op == UavAtomic;
}

}  // namespace

void CopyInstAttributes(const SCInst* inst, SCMachineInst* mi) {
  if (SCMachineInstValu* const valu = mi->AsValu()) CopyResultModes(inst, *valu);
  for (const auto& [from, to] : kInheritedFlags) {
    // Flags are only added, so those set during selection stay.
    if (inst->Has(from)) mi->flags.Set(to);
  }
  // What stays whatever its uses is kept, and the graph registers it among its kept inputs.
  if (inst->Has(InstFlag::Root)) {
    mi->SetKept();
    mi->Compiler().Cfg().AddOperand(mi);
  }
  // The opcode is tested first, so the view payload is read only for instructions that access a
  // view.
  if (IsOrderableAccess(inst->Opcode()) && inst->Uav().isOrdered) {
    mi->flags.Set(MachineInstFlag::AsksPlacement);
  }
  if (auto* const compare = mi->As<SCMachineInstVopc>()) {
    // False means the opcode names no relation; the condition that selection gave the compare then
    // stays.
    if (const SCCompareCond code = GetCompareCode(inst->Opcode()); code != SCCompareCond::False)
      compare->condition = code;
  }
}

// Maps an opcode to its relation regardless of operand type, so the machine opcode must carry the
// width and signedness.
SCCompareCond GetCompareCode(IrOp op) {
  using enum IrOp;
  // clang-format off
  switch (op) {
    case FEq: case IEq: case DEq: case IEq64: case HEq: case IEq16: return SCCompareCond::Eq;
    case FNe: case INe: case DNe: case INe64: case HNe: case INe16: return SCCompareCond::Ne;
    case FGt: case IGt: case UGt: case DGt: case HGt: case IGt16: case UGt16: return SCCompareCond::Gt;
    case FGe: case IGe: case UGe: case DGe: case IGe64: case UGe64: case HGe: case IGe16: case UGe16:
      return SCCompareCond::Ge;
    // Less-than appears only for 64-bit integers.
    case ILt64: case ULt64: return SCCompareCond::Lt;
    case FClass: case DClass: case HClass: return SCCompareCond::Class;
    default: return SCCompareCond::False;
  }
  // clang-format on
}

bool HasOffsetOperand(IrOp op) {
  using enum IrOp;
  // Both sample ranges rely on the order of IrOp, whereas the gathers below are listed one by one.
  if ((op >= SampleOffset && op <= SampleCBOffset) || (op >= SampleOffsetIndexed && op <= SampleCBOffsetIndexed)) {
    return true;
  }
  // clang-format off
  switch (op) {
    case GatherOffset: case GatherOffsetIndexed:
    case GatherBOffset: case GatherBOffsetIndexed: case GatherBOffsetPacked: case GatherBOffsetPackedIndexed:
    case GatherLOffset: case GatherLOffsetIndexed:
    case GatherCOffset: case GatherCOffsetIndexed: case GatherCOffsetPacked: case GatherCOffsetPackedIndexed:
    case GatherCLzOffset: case GatherCLzOffsetIndexed: case GatherCLzOffsetPacked: case GatherCLzOffsetPackedIndexed:
      return true;
    default: return false;
  }
  // clang-format on
}

// Gives the bytes of one component, counting Natural as 4. Zero marks layouts without a single
// component size, such as X10Y10Z10W2, and tells SetMemoryFormat to keep the layout as it is.
u32 GetFormatElementSize(const SCInst* inst) {
  using enum BufferDataFormat;
  // clang-format off
  switch (DataFormatOf(inst)) {
    case X8: case X8Y8: case X8Y8Z8W8: return 1;
    case X16: case X16Y16: case X16Y16Z16W16: return 2;
    case Natural: case X32: case X32Y32: case X32Y32Z32: case X32Y32Z32W32: return 4;
    default: return 0;
  }
  // clang-format on
}

// Expects a typed buffer instruction; count is the number of elements it moves.
void SetMemoryFormat(const SCInst* inst, SCMachineInst* mi, u32 count) {
  auto& access = mi->Cast<SCMachineInstTbuffer>();
  const u32 elementSize = GetFormatElementSize(inst);
  const u32 naturalSize = mi->IsLoad() ? mi->Info().bytesLoaded : mi->Info().bytesStored;
  // Natural can stay only if the access moves exactly the bytes of the machine opcode. With three
  // elements, 3 * 4 = 12 matches a 12-byte load, but a 16-byte load gets X32Y32Z32 instead.
  const bool isNatural = DataFormatOf(inst) == BufferDataFormat::Natural && elementSize * count == naturalSize;
  // The count replaces the component count of the declared layout: X8 with four elements becomes
  // X8Y8Z8W8.
  access.dataFormat = elementSize == 0 || isNatural ? DataFormatOf(inst) : DataFormatFor(elementSize, count);
  access.numberFormat =
      BufferNumberFormat(inst->IsUavAccess() ? inst->Uav().numberFormat : inst->Buffer().numberFormat);
}

}  // namespace qor::sc
