// A job's bindings as a root signature, and as the resources, descriptors and root arguments that fill it.
#pragma once

#include "host/jobs/transfers.h"

namespace qor::host {

// One table for all views and one for all samplers; a static sampler is the root signature's own, and every other
// binding is a root parameter of its own.
class RootLayout {
 public:
  explicit RootLayout(const Job& job);
  RootLayout(const RootLayout&) = delete;

  std::span<const ddi::RootParameter> Parameters() const { return parameters_; }
  std::span<const ddi::StaticSampler> StaticSamplers() const { return staticSamplers_; }

 private:
  std::vector<ddi::DescriptorRange> viewRanges_, samplerRanges_;
  std::vector<ddi::RootParameter> parameters_;
  std::vector<ddi::StaticSampler> staticSamplers_;
};

// A sampler binding's filter and address modes, the same on every road.
ddi::SamplerDesc SamplerDescOf(const Binding& binding);

class Bindings {
 public:
  // Records the uploads, and writes the descriptors.
  Bindings(Device& device, const Job& job, Transfers& transfers);

  // Sets every parameter of the job's RootLayout, on the compute side for a dispatch.
  void SetRootArguments(CommandList& list) const;

  const std::map<Register, GpuData>& Data() const { return data_; }

 private:
  void WriteView(Register reg, const Binding& binding, Transfers& transfers, ddi::CpuDescriptor descriptor);

  Device& device_;
  const Job& job_;
  DescriptorHeap views_, samplers_;
  u32 viewCount_ = 0, samplerCount_ = 0;
  std::map<Register, GpuData> data_;
};

}  // namespace qor::host
