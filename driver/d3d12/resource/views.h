// Writes views and samplers into descriptor heaps, and copies them between heaps.
#pragma once

#include "driver/d3d12/resource/descriptors.h"
#include "interface/d3d12/sampler.h"

namespace qor {

class HwlZuDevice;
class Lock;

// A null description makes a null descriptor.
void CreateShaderResourceView(HwlZuDevice& device, const ddi::ShaderResourceViewDesc* desc, ddi::CpuDescriptor dst);
void CreateUnorderedAccessView(HwlZuDevice& device, const ddi::UnorderedAccessViewDesc* desc, ddi::CpuDescriptor dst);
void CreateConstantBufferView(HwlZuDevice& device, const ddi::ConstantBufferViewDesc* desc, ddi::CpuDescriptor dst);
void CreateRenderTargetView(HwlZuDevice& device, const ddi::RenderTargetViewDesc* desc, ddi::CpuDescriptor dst);
// Not built, and left empty, where the chip names tilings by an index that the view's field cannot hold.
HResult CreateDepthStencilView(HwlZuDevice& device, const ddi::DepthStencilViewDesc* desc, ddi::CpuDescriptor dst);
void CreateSampler(HwlZuDevice& device, const ddi::SamplerDesc* desc, ddi::CpuDescriptor dst);

struct DescriptorRanges {
  u32 Size(u32 range) const { return sizes ? sizes[range] : 1; }

  u32 count;
  const ddi::CpuDescriptor* starts;
  const u32* sizes;
};

// Copies until either list of ranges ends.
void CopyDescriptors(const DescriptorRanges& dst, const DescriptorRanges& src, ddi::DescriptorHeapType type);

// With the setting `lockedEntries`, the entries that touch descriptors hold this process-wide lock.
Lock& DescriptorLock(ddi::DescriptorHeapType type);

}  // namespace qor
