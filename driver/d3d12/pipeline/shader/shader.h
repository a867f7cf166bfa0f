// A shader object: the program as the runtime gave it, and its translation.
#pragma once

#include <optional>

#include "driver/d3d12/pipeline/stage.h"
#include "driver/shader/translator_b/translator.h"
#include "interface/d3d12/pipeline.h"
#include "interface/result.h"
#include "interface/status.h"

namespace qor {

class DdiDescriptorLayout;
class ElfBlobReader;
class ElfBlobWriter;
struct DdiSettings;

struct ShaderSource {
  const u32* code = nullptr;  // null for a geometry stage that only streams out
  ddi::TessellationSignatures signatures{};
  const ddi::StreamOutputDesc* streamOutput = nullptr;
};

struct StreamOutputLayout {
  static constexpr u32 kNoRasterizedStream = ~0u;

  u32 Stride(u32 buffer) const { return buffer < bufferStrides.size() ? bufferStrides[buffer] : 0; }

  Vector<ddi::StreamOutputEntry> entries;
  Vector<u32> bufferStrides;  // in bytes
  u32 rasterizedStream = 0;
};

// With the options that the settings ask for.
HResult TranslateProgram(const DdiSettings& settings, TranslatorInput input, TranslatedIl& output);

class DdiShader {
 public:
  DdiShader(PipelineStage stage, const DdiDescriptorLayout* rootSignature)
      : stage_(stage), rootSignature_(rootSignature) {}

  // Translates every stage but the vertex stage, whose program depends on the pipeline's input layout.
  HResult Init(const DdiSettings& settings, const ShaderSource& source);
  HResult Translate(const DdiSettings& settings, std::span<const VertexElement> inputLayout,
                    TranslatedIl& output) const;

  // Null for a vertex shader and for one without code.
  const TranslatedIl* Translated() const { return translated_ ? &*translated_ : nullptr; }
  const StreamOutputLayout* StreamOutput() const { return streamOutput_.entries.empty() ? nullptr : &streamOutput_; }

  Status Save(ElfBlobWriter& blob) const;
  Status Load(const ElfBlobReader& blob);

 private:
  const PipelineStage stage_;
  const DdiDescriptorLayout* rootSignature_;
  Vector<u32> code_;
  Vector<ddi::SignatureElement> signatures_;  // inputs, outputs, patch constants; only blobs need them
  std::array<u32, 3> signatureCounts_{};
  StreamOutputLayout streamOutput_;
  std::optional<TranslatedIl> translated_;
};

}  // namespace qor
