#include "driver/d3d12/pipeline/shader/shader.h"

#include "driver/d3d12/pipeline/layout/root_signature.h"
#include "driver/front/settings/ddi_settings.h"

namespace qor {
namespace {

constexpr u32 kLengthToken = 1;
constexpr u32 kMinPrecisionAsHalf = 2;

}  // namespace

HResult DdiShader::Init(const DdiSettings& settings, const ShaderSource& source) {
  bool copied = !source.code || code_.Append({source.code, source.code[kLengthToken]});
  const auto [inputs, outputs, patchConstants] = source.signatures;
  signatureCounts_ = {inputs.count, outputs.count, patchConstants.count};
  for (const ddi::Signature& signature : {inputs, outputs, patchConstants}) {
    copied &= signatures_.Append({signature.elements, signature.count});
  }
  if (const ddi::StreamOutputDesc* desc = source.streamOutput) {
    copied &= streamOutput_.entries.Append({desc->entries, desc->entryCount}) &&
              streamOutput_.bufferStrides.Append({desc->bufferStrides, desc->strideCount});
    streamOutput_.rasterizedStream = desc->rasterizedStream;
  }
  if (!copied) return HResult::OutOfMemory;
  if (stage_ == PipelineStage::Vertex || !source.code) return HResult::Ok;
  return Translate(settings, {}, translated_.emplace());
}

HResult DdiShader::Translate(const DdiSettings& settings, std::span<const VertexElement> inputLayout,
                             TranslatedIl& output) const {
  const IlcRootSignature* registers = rootSignature_ ? &rootSignature_->Registers() : nullptr;
  return TranslateProgram(settings, {.program = code_, .rootSignature = registers, .inputLayout = inputLayout}, output);
}

HResult TranslateProgram(const DdiSettings& settings, TranslatorInput input, TranslatedIl& output) {
  input.options.Set(TranslatorOption::ExtendedShaderModel, LayoutModeOf(settings) == LayoutMode::Ranges);
  input.options.Set(TranslatorOption::MinPrecision, settings.minPrecisionMode == kMinPrecisionAsHalf);
  const TranslateResult result = TranslateDxbcToIl(input, output);
  if (result == TranslateResult::OutOfMemory) return HResult::OutOfMemory;
  return result == TranslateResult::Ok ? HResult::Ok : HResult::Fail;
}

}  // namespace qor
