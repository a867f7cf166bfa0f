/*
 * Checks, copies and translates the program behind a shader object. Init takes its own copy of the
 * code, signatures and stream output, then runs Translate for a stage whose program is complete on
 * its own and keeps the result. A vertex program is translated later, when Translate is called
 * with an input layout. Both ways end in TranslateProgram, which sets options from the settings
 * and turns the translator's result into an HResult.
 */
#include "driver/d3d12/pipeline/shader/shader.h"

#include "common/dxbc/container.h"
#include "common/dxbc/tokens.h"
#include "driver/d3d12/pipeline/layout/root_signature.h"
#include "driver/services/settings/ddi_settings.h"
#include "driver/services/system/text.h"
#include "platform/process.h"

namespace qor {
namespace {

constexpr u32 kLengthToken = 1;
constexpr u32 kMinPrecisionAsHalf = 2;

// A program of another stage would be compiled for hardware that gives it none of the inputs it reads. Says why
// when it refuses.
bool IsProgramOf(PipelineStage stage, const u32* code) {
  using enum dxbc::ProgramType;
  // Listed in the order of PipelineStage, which indexes the table; a new or moved stage must
  // change here too.
  constexpr PerStage<dxbc::ProgramType> kProgramTypes{{Vertex, Pixel, Geometry, Domain, Hull, Compute}};
  const dxbc::ProgramType type = dxbc::VersionToken(code[0]).Type();
  if (type == kProgramTypes[stage]) return true;
  const std::string_view found = dxbc::ProgramTypeName(type), wanted = dxbc::ProgramTypeName(kProgramTypes[stage]);
  std::array<char, 160> text;
  if (found == "unknown") {
    BoundedFormat(text, "the shader's stage, %u, is none that exists", ToUnderlying(type));
  } else {
    BoundedFormat(text, "the shader is a %.*s shader, not a %.*s shader", int(found.size()), found.data(),
                  int(wanted.size()), wanted.data());
  }
  platform::WriteDebugOutput(text.data());
  return false;
}

}  // namespace

HResult DdiShader::Init(const DdiSettings& settings, const ShaderSource& source) {
  if (source.code && !IsProgramOf(stage_, source.code)) return HResult::Fail;
  // The second token holds the program's whole length in dwords, its first two tokens included, so
  // it serves as the size to copy. A missing program counts as copied.
  bool copied = !source.code || code_.Append({source.code, source.code[kLengthToken]});
  const auto [inputs, outputs, patchConstants] = source.signatures;
  signatureCounts_ = {inputs.count, outputs.count, patchConstants.count};
  for (const ddi::Signature& signature : {inputs, outputs, patchConstants}) {
    // The three lists lie end to end, and signatureCounts_ is what separates them: counts of 3, 2
    // and 0 put the outputs at elements 3 and 4. One failed append keeps `copied` false for good.
    copied &= signatures_.Append({signature.elements, signature.count});
  }
  if (const ddi::StreamOutputDesc* desc = source.streamOutput) {
    copied &= streamOutput_.entries.Append({desc->entries, desc->entryCount}) &&
              streamOutput_.bufferStrides.Append({desc->bufferStrides, desc->strideCount});
    streamOutput_.rasterizedStream = desc->rasterizedStream;
  }
  if (!copied) return HResult::OutOfMemory;
  if (stage_ == PipelineStage::Vertex || !source.code) return HResult::Ok;
  // A program that does not translate is refused as such, whatever kept it from translating.
  return Succeeded(Translate(settings, {}, translated_.emplace())) ? HResult::Ok : HResult::Fail;
}

HResult DdiShader::Translate(const DdiSettings& settings, std::span<const VertexElement> inputLayout,
                             TranslatedIl& output) const {
  const IlcRootSignature* registers = rootSignature_ ? &rootSignature_->Registers() : nullptr;
  return TranslateProgram(settings, {.program = code_, .rootSignature = registers, .inputLayout = inputLayout}, output);
}

HResult TranslateProgram(const DdiSettings& settings, TranslatorInput input, TranslatedIl& output) {
  // The input is a copy, so the caller's own stays as it was; whatever it chose for these two
  // options is overridden.
  input.options.Set(TranslatorOption::ExtendedShaderModel, LayoutModeOf(settings) == LayoutMode::Ranges);
  input.options.Set(TranslatorOption::MinPrecision, settings.minPrecisionMode == kMinPrecisionAsHalf);
  const TranslateResult result = TranslateDxbcToIl(input, output);
  if (result == TranslateResult::Ok) return HResult::Ok;
  // The runtime's entries answer a code alone; the reason goes to whoever debugs the application.
  platform::WriteDebugOutput(Describe(result, output));
  return result == TranslateResult::OutOfMemory ? HResult::OutOfMemory : HResult::Fail;
}

}  // namespace qor
