// The state of one translation.
#include "driver/shader/translator_b/context.h"

namespace qor::translator {

DxbcConversionContext::DxbcConversionContext(const TranslatorInput& translatorInput, TranslatedIl& output)
    : input(translatorInput), version(input.program[0]), output_(output) {
  const bool fetches = input.vertexFetch != VertexFetchMode::None && !Has(TranslatorOption::NoVertexFetch);
  if (version.Type() == dxbc::ProgramType::Vertex && fetches) vertexFetch.emplace();
}

void DxbcConversionContext::Refuse(TranslateResult reason) {
  if (Ok()) result_ = reason;
}

u32 DxbcConversionContext::ControlValue(u32 value) {
  if (value > il::InstToken::kControl.Max()) Refuse();
  return il::InstToken::kControl(value);
}

il::Dimension DxbcConversionContext::DimensionCode(dxbc::Dimension dimension) {
  using enum il::Dimension;
  static constexpr il::Dimension kCodes[] = {
      Undefined,      Buffer,         Texture1D,        Texture2D, Texture2DMs, Texture3D, Cube,
      Texture1DArray, Texture2DArray, Texture2DMsArray, CubeArray, Buffer,      Buffer,
  };
  return LookUp(kCodes, ToUnderlying(dimension));
}

ddi::DescriptorRangeType DxbcConversionContext::RegisterClass(const DxbcOperand& operand) {
  const std::optional<ddi::DescriptorRangeType> type = operand.RegisterClass();
  if (!type) Refuse();
  return type.value_or(ddi::DescriptorRangeType::Srv);
}

Binding& DxbcConversionContext::BindingOf(const DxbcOperand& operand) {
  if (operand.Register() >= kBindingsPerClass) Refuse();
  return bindings_[ToUnderlying(RegisterClass(operand))][operand.Register() % kBindingsPerClass];
}

const RegisterRangeRecord* DxbcConversionContext::FindBindingRange(const DxbcOperand& declared, u32 space) {
  using enum RangeFlag;
  constexpr RangeFlag kStages[] = {Pixel, Vertex, Geometry, Hull, Domain, Compute};
  if (!input.rootSignature || version.Type() > dxbc::ProgramType::Compute) return nullptr;
  const u32 lowerBound = declared.index[version.HasRanges() ? 1 : 0].immediate;
  const RegisterRangeTable& table = input.rootSignature->Table(RegisterClass(declared));
  return table.Find(kStages[ToUnderlying(version.Type())], lowerBound, space);
}

IlRegister DxbcConversionContext::DefineLiteral(const std::array<u32, 4>& values) {
  const IlRegister literal = MakeRegister(RegType::Literal, nextLiteral_++);
  Write(IlInst(IlOp::DclLiteral).Src(literal).Words(values));
  return literal;
}

void DxbcConversionContext::WriteTokens(std::span<const u32> tokens) {
  if (!output_.tokens.Append(tokens)) Refuse(TranslateResult::OutOfMemory);
}

IlDstOperand DxbcConversionContext::NarrowLater(const IlDstOperand& half) {
  IlDstOperand wide = half;
  wide.reg = NewTemp();
  narrowings_[narrowings_[0] ? 1 : 0] = Narrowing{half, wide.reg};
  return wide;
}

void DxbcConversionContext::FinishInstruction(const DxbcInst& inst) {
  for (std::optional<Narrowing>& narrowing : narrowings_) {
    if (narrowing) Write(IlOp::F32ToF16, narrowing->half, {narrowing->wide}, inst.preciseMask);
    narrowing.reset();
  }
}

}  // namespace qor::translator
