// The state of one translation.
#include "driver/shader/translator_b/context.h"

#include <cstdarg>
#include <cstdio>

namespace qor::translator {

// Reads the program's first token, so the program must not be empty. `version` is initialized from
// `input`, which must therefore stay declared before it. The vertex fetch builder exists only for
// vertex shaders whose input asks for fetching and whose options do not forbid it.
DxbcConversionContext::DxbcConversionContext(const TranslatorInput& translatorInput, TranslatedIl& output)
    : input(translatorInput), version(input.program[0]), output_(output) {
  const bool fetches = input.vertexFetch != VertexFetchMode::None && !Has(TranslatorOption::NoVertexFetch);
  if (version.Type() == dxbc::ProgramType::Vertex && fetches) vertexFetch.emplace();
}

void DxbcConversionContext::Refuse(TranslateResult reason) {
  if (!Ok()) return;
  result_ = reason;
  // result_ is already set here, yet RefuseFault still writes its text, because it turns back only
  // when a refusal text exists as well.
  if (reason == TranslateResult::Untranslatable) RefuseFault("is malformed, or asks for what is not supported");
}

void DxbcConversionContext::RefuseDecoding(const DecodeFault& fault) {
  if (!Ok() && !output_.refusal.IsEmpty()) return;
  result_ = TranslateResult::Untranslatable;
  // The fault brings its own description, so the last instruction begun is no longer the one to
  // name.
  current_.reset();
  DescribeDecodeFault(output_.refusal, fault);
}

void DxbcConversionContext::RefuseFault(const char* format, ...) {
  if (!Ok() && !output_.refusal.IsEmpty()) return;
  result_ = TranslateResult::Untranslatable;
  va_list arguments;
  va_start(arguments, format);
  FormatRefusal(output_.refusal, current_, format, arguments);
  va_end(arguments);
}

u32 DxbcConversionContext::ControlValue(u32 value) {
  if (value > il::InstToken::kControl.Max()) RefuseFault("a value of %u, more than its QORIL field holds", value);
  return il::InstToken::kControl(value);
}

il::Dimension DxbcConversionContext::DimensionCode(dxbc::Dimension dimension) {
  using enum il::Dimension;
  // Ordered by the numbers of dxbc::Dimension: 3 gives Texture2D, and 11 and 12 both become
  // Buffer. A code of 13 is refused and answered with entry 0, Undefined.
  static constexpr il::Dimension kCodes[] = {
      Undefined,      Buffer,         Texture1D,        Texture2D, Texture2DMs, Texture3D, Cube,
      Texture1DArray, Texture2DArray, Texture2DMsArray, CubeArray, Buffer,      Buffer,
  };
  return LookUp(kCodes, ToUnderlying(dimension));
}

ddi::DescriptorRangeType DxbcConversionContext::RegisterClass(const DxbcOperand& operand) {
  const std::optional<ddi::DescriptorRangeType> type = operand.RegisterClass();
  if (!type) RefuseFault("an operand of type %u where a binding belongs", u32(operand.type));
  return type.value_or(ddi::DescriptorRangeType::Srv);
}

// The entry returned may not have been declared yet; its `declared` field tells.
const Binding* DxbcConversionContext::FindBinding(const DxbcOperand& operand) const {
  const std::optional<ddi::DescriptorRangeType> type = operand.RegisterClass();
  if (!type || operand.Register() >= kBindingsPerClass) return nullptr;
  return &bindings_[ToUnderlying(*type)][operand.Register()];
}

Binding& DxbcConversionContext::BindingOf(const DxbcOperand& operand) {
  if (operand.Register() >= kBindingsPerClass) {
    RefuseFault("register %u of its class: the driver takes numbers below %u", operand.Register(), kBindingsPerClass);
  }
  // The remainder keeps the reference valid after a refusal: register 130 lands on entry 2, which
  // no longer matters since the translation fails.
  return bindings_[ToUnderlying(RegisterClass(operand))][operand.Register() % kBindingsPerClass];
}

const RegisterRangeRecord* DxbcConversionContext::FindBindingRange(const DxbcOperand& declared, u32 space) {
  using enum RangeFlag;
  constexpr RangeFlag kStages[] = {Pixel, Vertex, Geometry, Hull, Domain, Compute};
  if (!input.rootSignature || version.Type() > dxbc::ProgramType::Compute) return nullptr;
  // With ranges, index 0 is the range's identifier and index 1 its lower bound. Without them,
  // index 0 is the register itself.
  const u32 lowerBound = declared.index[version.HasRanges() ? 1 : 0].immediate;
  const RegisterRangeTable& table = input.rootSignature->Table(RegisterClass(declared));
  return table.Find(kStages[ToUnderlying(version.Type())], lowerBound, space);
}

// Writes the declaration into the stream at once, so it must be called before the instruction that
// reads the literal is written. Equal values are not shared: each call takes a new number.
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
  // Fills the first slot, then the second. A third call within one instruction would overwrite the
  // second and lose its narrowing.
  narrowings_[narrowings_[0] ? 1 : 0] = Narrowing{half, wide.reg};
  return wide;
}

// Must follow the instruction's own tokens, since the conversions read the wide temporaries it has
// just written. Emptying the slots keeps a narrowing from being repeated after the next
// instruction.
void DxbcConversionContext::FinishInstruction(const DxbcInst& inst) {
  for (std::optional<Narrowing>& narrowing : narrowings_) {
    if (narrowing) Write(IlOp::F32ToF16, narrowing->half, {narrowing->wide}, inst.preciseMask);
    narrowing.reset();
  }
}

}  // namespace qor::translator
