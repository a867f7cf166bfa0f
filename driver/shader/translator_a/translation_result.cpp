/*
 * Fills and copies what one translation yields: the token blob, its language and the shader
 * information. SetBlob alone changes the blob, and CreateFromTokens builds on it to wrap
 * ready-made tokens.
 */
#include "driver/shader/translator_a/translation_result.h"

#include "driver/shader/translator_a/line_program.h"

namespace qor {

bool IlShaderInfo::CopyFrom(const IlShaderInfo& other) {
  resourceComponents = other.resourceComponents;
  flags = other.flags;
  // Clearing first makes the append a replacement. If it fails, the target is left half copied,
  // with no records promised, and must be dropped.
  patchRecords.Clear();
  if (!patchRecords.Append(other.patchRecords)) return false;
  samplerMask = other.samplerMask;
  nextLiteral = other.nextLiteral;
  nextTemp = other.nextTemp;
  labelCount = other.labelCount;
  interfaceSlots = other.interfaceSlots;
  pixelOutputsWritten = other.pixelOutputsWritten;
  halfPixelOutputs = other.halfPixelOutputs;
  dynamicResourceIndexing = other.dynamicResourceIndexing;
  resourceRegisters = other.resourceRegisters;
  constantBuffers = other.constantBuffers;
  threadGroupSize = other.threadGroupSize;
  return true;
}

IlTranslationResult::IlTranslationResult() = default;
IlTranslationResult::~IlTranslationResult() = default;

Owned<IlTranslationResult> IlTranslationResult::CreateFromTokens(std::span<const u32> tokens) {
  Owned<IlTranslationResult> result = MakeOwned<IlTranslationResult>();
  if (!result || !result->SetBlob(tokens)) return nullptr;
  // tokens[0] exists here, because SetBlob returns false for an empty span.
  result->language_ = il::Language(tokens[0]);
  return result;
}

bool IlTranslationResult::SetBlob(std::span<const u32> tokens) {
  blob_.Clear();
  return !tokens.empty() && blob_.Append(tokens);
}

}  // namespace qor
