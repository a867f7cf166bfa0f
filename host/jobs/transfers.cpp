/*
 * Moves bytes between the CPU and video memory through staging resources, with the copies and
 * state transitions recorded into the caller's list. An upload fills its staging buffer at once,
 * but the GPU copy happens when the list runs; a read-back likewise returns a function to call
 * after that. Texture rows are padded in staging and tightly packed on the caller's side.
 */
#include "host/jobs/transfers.h"

#include "common/bits.h"

namespace qor::host {
namespace {

using ddi::ResourceState;

constexpr u32 kRowPitchAlignment = 256;

// D3D12 wants buffer rows of texels to start at multiples of 256 bytes: a row of 400 bytes takes
// 512, and ten rows take 5120.
u32 RowPitch(const Image& image) { return AlignUp(image.RowSize(), kRowPitchAlignment); }
u64 FootprintSize(const Image& image) { return u64{RowPitch(image)} * image.height; }

ddi::CopyLocation InBuffer(ddi::HResource buffer, const Image& image) {
  return {.resource = buffer,
          .kind = ddi::CopyLocationKind::Footprint,
          .footprint = {image.texel.format, image.width, image.height, 1, RowPitch(image)}};
}

ddi::CopyLocation InTexture(ddi::HResource texture) { return {texture, ddi::CopyLocationKind::Subresource}; }

void CopyTexels(CommandList& list, const ddi::CopyLocation& dst, const ddi::CopyLocation& src) {
  list.Call(&ddi::CommandListFuncs::copyTextureRegion, &dst, 0, 0, 0, &src, nullptr);
}

void CopyBytes(CommandList& list, ddi::HResource dst, ddi::HResource src, u64 size) {
  list.Call(&ddi::CommandListFuncs::copyBufferRegion, {dst, 0}, {src, 0}, size);
}

Bytes WithoutRowPadding(const Bytes& padded, const Image& image) {
  Bytes texels;
  for (u64 row = 0; row < padded.size(); row += RowPitch(image)) {
    texels.insert(texels.end(), padded.begin() + row, padded.begin() + row + image.RowSize());
  }
  return texels;
}

}  // namespace

GpuData Transfers::UploadBuffer(std::span<const u8> bytes, Flags<ResourceState> state) {
  // This reference survives the next emplace_back because a deque does not move its elements when
  // it grows at the end.
  Resource& staging = resources_.emplace_back(device_, BufferDesc(bytes.size()), HeapType::Upload);
  staging.Write(bytes);
  Resource& buffer = resources_.emplace_back(device_, BufferDesc(bytes.size()));
  CopyBytes(list_, buffer, staging, bytes.size());
  list_.Transition(buffer, ResourceState::CopyDest, state);
  return {buffer, buffer.Address(), bytes.size(), std::nullopt, state};
}

GpuData Transfers::UploadTexture(const Image& image, std::span<const u8> texels, Flags<ResourceState> state) {
  Resource& staging = resources_.emplace_back(device_, BufferDesc(FootprintSize(image)), HeapType::Upload);
  for (u64 y = 0; y < image.height; ++y) {
    // With rows of 400 bytes, row 2 is read from byte 800 and written at byte 1024.
    staging.Write(texels.subspan(y * image.RowSize(), image.RowSize()), y * RowPitch(image));
  }
  ddi::ResourceDesc desc = Texture2DDesc(image.texel.format, image.width, image.height);
  // A texture can be a render target only if created with this flag.
  desc.flags.Set(ddi::ResourceFlag::RenderTarget, state.Has(ResourceState::RenderTarget));
  Resource& texture = resources_.emplace_back(device_, desc);
  CopyTexels(list_, InTexture(texture), InBuffer(staging, image));
  list_.Transition(texture, ResourceState::CopyDest, state);
  return {texture, texture.Address(), texels.size(), image, state};
}

std::function<Bytes()> Transfers::ReadBack(const GpuData& data) {
  const u64 size = data.image ? FootprintSize(*data.image) : data.size;
  Resource& staging = resources_.emplace_back(device_, BufferDesc(size), HeapType::Readback);
  // The resource stays in CopySource while `data.state` keeps the old state, so read it back once,
  // after its last use.
  list_.Transition(data.resource, data.state, ResourceState::CopySource);
  if (!data.image) {
    CopyBytes(list_, staging, data.resource, size);
    return [&staging] { return staging.Read(); };
  }
  CopyTexels(list_, InBuffer(staging, *data.image), InTexture(data.resource));
  // The image is copied, but staging is held by reference, so the Transfers must outlive the
  // function.
  return [&staging, image = *data.image] { return WithoutRowPadding(staging.Read(), image); };
}

}  // namespace qor::host
