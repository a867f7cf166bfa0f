/*
 * Tracks the bound stream output buffers and moves their filled sizes between memory and the
 * hardware. Any change to the targets or to a stored size is wrapped in SaveFilledSizes and
 * LoadFilledSizes, since the hardware's copy is the current one while a buffer is bound.
 * Descriptors are completed later, in Describe, when the pipeline is known.
 */
#include "driver/d3d12/cmdlist/stream_output.h"

#include "common/descriptor_fields.h"
#include "driver/d3d12/pipeline/graphics/graphics_pipeline.h"

namespace qor {

void StreamOutput::SetTargets(u32 first, std::span<const ddi::StreamOutputView> targets) {
  // The save must come first, while targets_ still names the old buffers and the addresses of
  // their sizes.
  SaveFilledSizes();
  for (u32 buffer = first; const ddi::StreamOutputView& target : targets) {
    // The register counts dwords: a target of 4096 bytes gives 1024.
    list_.Main().SetContextReg(StreamOutReg(pm4::ContextReg::StreamOutSize, buffer), Low32(target.size / sizeof(u32)));
    targets_[buffer++] = BuildStreamOutTarget(target.address, target.size, target.filledSizeAddress);
  }
  LoadFilledSizes();
}

// A bundle uses the descriptors of the list that executes it.
// A buffer that is no target keeps a null descriptor, which drops what a shader streams to it.
void StreamOutput::Describe(const HwlZuGfxPso& pipeline, UserData& userData, u32 first, u32 count) const {
  if (!pipeline.StreamOutput().isUsed || list_.IsBundle() || count == 0) return;
  std::array<BufferDescriptor, kStreamOutBufferCount> descriptors{};
  for (u32 buffer = first; buffer < first + count; ++buffer) {
    if (!targets_[buffer].Address()) continue;
    // A copy is patched, so targets_ stays independent of the pipeline, and a pipeline with other
    // strides needs a new call.
    BufferDescriptor& words = descriptors[buffer] = targets_[buffer].descriptor;
    buffer_word1::kStride.Set(words[1], pipeline.StreamOutput().strides[buffer]);
    words[2] = pipeline.StreamOutput().recordCounts[buffer];
  }
  userData.WriteStreamOutBuffers(first, std::span(descriptors).subspan(first, count));
}

bool StreamOutput::IsTarget(GpuAddress buffer) const {
  return std::ranges::find(targets_, buffer, &StreamOutTarget::Address) != targets_.end();
}

void StreamOutput::SaveFilledSizes() {
  for (u32 buffer = 0; buffer < kStreamOutBufferCount; ++buffer) {
    if (!targets_[buffer].Address()) continue;
    CommandStreams::Packets out = list_.Main();
    // Without the wait, the saved size could miss vertices of draws that are still streaming.
    out.WaitForStreamOut();
    out.SaveStreamOutSize(buffer, targets_[buffer].filledSizeAddress);
  }
}

void StreamOutput::LoadFilledSizes() {
  for (u32 buffer = 0; buffer < kStreamOutBufferCount; ++buffer) {
    if (targets_[buffer].Address()) list_.Main().LoadStreamOutSize(buffer, targets_[buffer].filledSizeAddress);
  }
}

void StreamOutput::WriteFilledSize(GpuAddress filledSize, u32 byteCount) {
  // The save keeps the sizes of the other bound buffers, which the load below would otherwise
  // replace with stale ones. The new value must be written between the two to survive.
  SaveFilledSizes();
  {
    CommandStreams::Packets out = list_.Main();
    // Memory holds the size in the hardware's unit: 256 bytes are stored as 256 or as 64 dwords.
    out.WriteData(filledSize, {out.KeepsStreamOutSizesInBytes() ? byteCount : byteCount / u32{sizeof(u32)}});
  }
  LoadFilledSizes();
}

}  // namespace qor
