// Double precision. A DXBC instruction may handle two doubles, in xy and zw; a QORIL instruction handles one.
#include "driver/shader/translator_b/emitters.h"

namespace qor::translator {
namespace {

constexpr u32 kFirstDouble = kMaskX | kMaskY;
constexpr u32 kSecondDouble = kMaskZ | kMaskW;

struct DoubleForm {
  DxbcOp dxbc;
  IlOp opcode;
  bool doubleResult;
  bool narrowFirstSource = false;  // it has one channel for each double
  u32 control = 0;
};

constexpr DoubleForm kForms[] = {
    {DxbcOp::DAdd, IlOp::DAdd, true},         {DxbcOp::DMul, IlOp::DMul, true},
    {DxbcOp::DDiv, IlOp::DDiv, true},         {DxbcOp::DFma, IlOp::DFma, true},
    {DxbcOp::DMax, IlOp::DMax, true},         {DxbcOp::DMin, IlOp::DMin, true},
    {DxbcOp::DMov, IlOp::DMov, true},         {DxbcOp::DRcp, IlOp::DRcp, true, false, il::alu::kZeroGivesInf},
    {DxbcOp::DMovC, IlOp::DMovC, true, true}, {DxbcOp::FToD, IlOp::FToD, true, true},
    {DxbcOp::IToD, IlOp::IToD, true, true},   {DxbcOp::UToD, IlOp::UToD, true, true},
    {DxbcOp::DEq, IlOp::DEq, false},          {DxbcOp::DNe, IlOp::DNe, false},
    {DxbcOp::DLt, IlOp::DLt, false},          {DxbcOp::DGe, IlOp::DGe, false},
    {DxbcOp::DToF, IlOp::DToF, false},        {DxbcOp::DToI, IlOp::DToI, false},
    {DxbcOp::DToU, IlOp::DToU, false},
};

struct Write {
  u32 mask;
  bool secondDouble;  // it reads the sources' second double
};

// The operations that the instruction becomes: one for each double that it writes, or one for each 32-bit result,
// of which the first compares or converts the first double and every later one the second.
u32 SplitWrites(u32 mask, bool doubleResult, std::array<Write, 4>& writes) {
  u32 count = 0;
  if (doubleResult) {
    if ((mask & kFirstDouble) == kFirstDouble) writes[count++] = {kFirstDouble, false};
    if ((mask & kSecondDouble) == kSecondDouble) writes[count++] = {kSecondDouble, true};
    return count;
  }
  for (const u32 channel : SetBits(mask & kMaskAll)) {
    writes[count] = {1u << channel, count != 0};
    ++count;
  }
  return count;
}

bool IsSameRegister(const DxbcOperand& a, const DxbcOperand& b) {
  return a.type == b.type && a.Register() == b.Register();
}

// Also through a register that indexes the source, which stays in the instruction.
bool ReadsRegister(const DxbcOperand& source, const DxbcOperand& reg) {
  const auto indexedBy = [&](const DxbcIndex& index) { return index.relative && IsSameRegister(*index.relative, reg); };
  return IsSameRegister(source, reg) ||
         std::ranges::any_of(std::span(source.index).first(source.dimensions), indexedBy);
}

bool SourceAliasesDestination(const DxbcInst& inst) {
  return std::ranges::any_of(std::span(inst.operands).subspan(1, inst.operandCount - 1),
                             [&](const DxbcOperand& source) { return ReadsRegister(source, inst[0]); });
}

// An immediate has no selectors of its own to take the second double's from.
IlSrcOperand SecondValue(const IlSrcOperand& source, const DxbcOperand& operand, bool narrow) {
  constexpr std::array<u8, 4> kInOrder = {0, 1, 2, 3};
  const auto [x, y, z, w] = operand.IsImmediate() ? kInOrder : operand.swizzle;
  return source.Swizzled(narrow ? std::array{y, y, y, y} : std::array{z, w, z, w});
}

}  // namespace

void EmitDouble(DxbcConversionContext& context, const DxbcInst& inst) {
  const DoubleForm& form = *std::ranges::find(kForms, inst.opcode, &DoubleForm::dxbc);
  const IlDstOperand destination = TranslateDstOperand(context, inst[0]);
  std::array<IlSrcOperand, 3> sources;
  const u32 sourceCount = inst.operandCount - 1;
  for (u32 i = 0; i < sourceCount; ++i) sources[i] = TranslateSrcOperand(context, inst[i + 1]);

  std::array<Write, 4> writes;
  const u32 writeCount =
      SplitWrites(destination.modifier.value_or(il::DstModifier()).WriteMask(), form.doubleResult, writes);
  const bool viaTemp = writeCount > 1 && SourceAliasesDestination(inst);
  const IlRegister target = viaTemp ? context.NewTemp() : destination.reg;
  for (const auto& [mask, second] : std::span(writes).first(writeCount)) {
    IlInst record(form.opcode);
    record.Control(il::InstToken::kControl(form.control)).Precise(inst.preciseMask);
    record.Dst(target.Masked(mask).Saturated(inst.saturate));
    for (u32 i = 0; i < sourceCount; ++i) {
      record.Src(second ? SecondValue(sources[i], inst[i + 1], form.narrowFirstSource && i == 0) : sources[i]);
    }
    context.Write(record);
  }
  if (viaTemp) context.Write(IlOp::Mov, destination, {target}, inst.preciseMask);
}

}  // namespace qor::translator
