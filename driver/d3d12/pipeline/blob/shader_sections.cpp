// A shader object in a pipeline blob.
#include "driver/d3d12/pipeline/blob/elf_blob.h"
#include "driver/d3d12/pipeline/blob/section_names.h"
#include "driver/d3d12/pipeline/shader/shader.h"

namespace qor {

using namespace blob_section;

namespace {

// A marker says that the section of an array follows.
struct ShaderRecord {
  // This and the other markers are 255 for a filled array and 0 for an empty one; Load goes by the
  // counts and sizes instead.
  u64 codeMarker;
  // Bytes, where the other counts are elements: Save multiplies the dwords by 4 and Load divides
  // again, so 30 dwords are stored as 120.
  u32 codeBytes;
  PipelineStage stage;
  u64 reserved16;
  u64 signatureMarker;
  std::array<u32, 3> signatureCounts;
  u32 reserved44;
  u64 streamOutputMarker;
  u32 streamOutputCount;
  u32 reserved60;
  u64 strideMarker;
  u32 strideCount;
  u32 rasterizedStream;
};
// The record goes into the blob as it lies in memory, so the reserved fields hold the later ones
// at their offsets; reserved44 puts streamOutputMarker at 48.
static_assert(sizeof(ShaderRecord) == 80);

struct TranslationRecord {
  u64 bytes;
  u64 reserved8;
  Flags<ShaderUsage> usage;
  u32 succeeded;
};
static_assert(sizeof(TranslationRecord) == 24);

template <typename T>
u64 MarkerOf(const Vector<T>& items) {
  return items.empty() ? 0 : 255;
}

}  // namespace

// The record comes first with the size of each array, since Load needs those sizes to read the
// arrays. An empty array still gets its AddArray call, with a marker and count of 0.
Status DdiShader::Save(ElfBlobWriter& blob) const {
  const StageNames& names = kOfStage[stage_];
  QOR_TRY(
      blob.AddRecord({names.shader, kDataSuffix}, ShaderRecord{.codeMarker = MarkerOf(code_),
                                                               .codeBytes = u32(code_.size() * sizeof(u32)),
                                                               .stage = stage_,
                                                               .signatureMarker = MarkerOf(signatures_),
                                                               .signatureCounts = signatureCounts_,
                                                               .streamOutputMarker = MarkerOf(streamOutput_.entries),
                                                               .streamOutputCount = u32(streamOutput_.entries.size()),
                                                               .strideMarker = MarkerOf(streamOutput_.bufferStrides),
                                                               .strideCount = u32(streamOutput_.bufferStrides.size()),
                                                               .rasterizedStream = streamOutput_.rasterizedStream}));
  QOR_TRY(blob.AddArray({names.shader, kSignatureSuffix}, signatures_));
  QOR_TRY(blob.AddArray({names.shader, kStridesSuffix}, streamOutput_.bufferStrides));
  QOR_TRY(blob.AddArray({names.shader, kCodeSuffix}, code_));
  QOR_TRY(blob.AddArray({names.shader, kStreamOutputSuffix}, streamOutput_.entries));
  // A shader that was never translated ends here, and its blob gets neither the translation record
  // nor the tokens.
  if (!translated_) return Status::Ok;

  const TranslationRecord translation{translated_->tokens.size() * sizeof(u32), 0, translated_->usage, true};
  QOR_TRY(blob.AddRecord(names.translationData, translation));
  return blob.AddArray(names.translationTokens, translated_->tokens);
}

Status DdiShader::Load(const ElfBlobReader& blob) {
  const StageNames& names = kOfStage[stage_];
  ShaderRecord record;
  QOR_TRY(blob.ReadRecord({names.shader, kDataSuffix}, record));
  // The names in kOfStage select the section, but the stage written inside must agree too, or a
  // record of another stage would fill this object.
  if (record.stage != stage_) return Status::InvalidArgument;
  signatureCounts_ = record.signatureCounts;
  streamOutput_.rasterizedStream = record.rasterizedStream;

  // The three counts come from the blob, so they are added in 64 bits. In 32 bits 0xFFFFFFFF + 1
  // would wrap to 0 and pass for an empty signature.
  const auto [inputs, outputs, patchConstants] = signatureCounts_;
  QOR_TRY(blob.ReadArray({names.shader, kSignatureSuffix}, u64{inputs} + outputs + patchConstants, signatures_));
  QOR_TRY(blob.ReadArray({names.shader, kStridesSuffix}, record.strideCount, streamOutput_.bufferStrides));
  QOR_TRY(blob.ReadArray({names.shader, kCodeSuffix}, record.codeBytes / sizeof(u32), code_));
  QOR_TRY(blob.ReadArray({names.shader, kStreamOutputSuffix}, record.streamOutputCount, streamOutput_.entries));
  // For a vertex shader, or one without code, translated_ is not filled here, even if the blob
  // holds tokens for it. For the other stages the translation record is required, and a failure to
  // read it fails the load.
  if (stage_ == PipelineStage::Vertex || code_.empty()) return Status::Ok;

  TranslationRecord translation;
  QOR_TRY(blob.ReadRecord(names.translationData, translation));
  // emplace makes a new translation, so nothing of an earlier one remains when the tokens are read
  // into it.
  translated_.emplace().usage = translation.usage;
  return blob.ReadArray(names.translationTokens, translation.bytes / sizeof(u32), translated_->tokens);
}

}  // namespace qor
