/*
 * Turns a job's bindings into root signature parameters, and into the uploads, descriptors and
 * root arguments that fill them. RootLayout and Bindings never exchange parameter numbers or table
 * slots. They agree because both walk job.bindings in the map's order, by register class and then
 * number, and both put the view table and then the sampler table after the other parameters. A
 * change to the order in one has to be made in the other.
 */
#include "host/jobs/bindings.h"

#include <cfloat>

#include "common/bits.h"

namespace qor::host {
namespace {

using ddi::CommandListFuncs;
using ddi::DeviceFuncs;
using ddi::ResourceState;
using Kind = Binding::Kind;
using Via = Binding::Via;

// Direct3D 12 requires the size of a constant buffer view to be a multiple of 256 bytes.
constexpr size_t kConstantBufferAlignment = 256;

// What differs between the four classes of registers.
struct RegisterClass {
  ddi::DescriptorRangeType rangeType;
  ddi::RootParameterType rootType;
  ResourceState state;
  CommandListFuncs::SetRootView CommandListFuncs::*setCompute, CommandListFuncs::*setGraphics;
};

// Samplers have neither a root descriptor nor a resource state, so for them only rangeType means
// anything; the setter pointers are null and must not be called.
RegisterClass ClassOf(Register reg) {
  using Range = ddi::DescriptorRangeType;
  using Root = ddi::RootParameterType;
  switch (reg.kind) {
    case 'b':
      return {Range::Cbv, Root::Cbv, ResourceState::VertexAndConstantBuffer, &CommandListFuncs::setComputeRootCbv,
              &CommandListFuncs::setGraphicsRootCbv};
    case 't':
      return {Range::Srv, Root::Srv, ResourceState::NonPixelShaderResource, &CommandListFuncs::setComputeRootSrv,
              &CommandListFuncs::setGraphicsRootSrv};
    case 'u':
      return {Range::Uav, Root::Uav, ResourceState::UnorderedAccess, &CommandListFuncs::setComputeRootUav,
              &CommandListFuncs::setGraphicsRootUav};
    default: return {Range::Sampler};
  }
}

// Extends the last range when the register follows it directly, which relies on registers arriving
// in ascending order. t0, t1 and t3 give a range of two at t0 and a range of one at t3. Appended
// ranges leave no hole in the table, so t3 takes slot 2, just where the Bindings constructor
// writes its descriptor.
void AddToRanges(std::vector<ddi::DescriptorRange>& ranges, Register reg) {
  const ddi::DescriptorRangeType type = ClassOf(reg).rangeType;
  if (!ranges.empty() && ranges.back().type == type &&
      ranges.back().baseRegister + ranges.back().descriptorCount == reg.index) {
    ++ranges.back().descriptorCount;
  } else {
    ranges.push_back({type, 1, reg.index, 0, ddi::kAppendRange});
  }
}

GpuData Upload(const Job& job, Register reg, const Binding& binding, Transfers& transfers) {
  Flags<ResourceState> state = ClassOf(reg).state;
  // In a draw the pixel shader may read the resource as well as the earlier stages, so both read
  // states are needed.
  state.Set(ResourceState::PixelShaderResource, reg.kind == 't' && !job.dispatch);
  if (binding.kind == Kind::Texture2D) return transfers.UploadTexture(binding.image, binding.data, state);
  Bytes bytes = binding.data;
  // Pads a copy with zeros, so the job's own data keeps its length: 20 bytes become 256.
  if (binding.kind == Kind::Constants) bytes.resize(AlignUp(bytes.size(), kConstantBufferAlignment));
  return transfers.UploadBuffer(bytes, state);
}

// Shader-resource and unordered-access views describe what they see in the same way.
template <typename Desc>
Desc ViewDesc(const Binding& binding, const GpuData& data) {
  Desc desc{
      .resource = data.resource, .format = binding.image.texel.format, .dimension = ddi::ResourceDimension::Buffer};
  // Element counts round down: 70 bytes at a stride of 16 make 4 elements. The stride is a
  // divisor, so a structured binding must have a nonzero one.
  switch (binding.kind) {
    case Kind::Raw:
      desc.format = DxgiFormat::R32Typeless;
      desc.buffer = {.elementCount = u32(data.size / sizeof(u32)), .flags = ddi::BufferViewFlag::Raw};
      break;
    case Kind::Structured: desc.buffer = {0, u32(data.size / binding.stride), binding.stride}; break;
    case Kind::Typed: desc.buffer.elementCount = u32(data.size / binding.image.texel.size); break;
    default: desc.dimension = ddi::ResourceDimension::Texture2D; desc.texture = {.mipCount = 1, .sliceCount = 1};
  }
  return desc;
}

}  // namespace

ddi::SamplerDesc SamplerDescOf(const Binding& binding) {
  using namespace ddi::filter;
  const Type type = binding.linearFilter ? Type::Linear : Type::Point;
  const ddi::AddressMode address = binding.wrap ? ddi::AddressMode::Wrap : ddi::AddressMode::Clamp;
  return {
      .state = {kMinify(type) | kMagnify(type) | kMip(type), address, address, address, 0, 1, ddi::CompareFunc::Never},
      .maxLod = FLT_MAX};
}

RootLayout::RootLayout(const Job& job) {
  for (const auto& [reg, binding] : job.bindings) {
    switch (binding.via) {
      case Via::Table: AddToRanges(binding.kind == Kind::Sampler ? samplerRanges_ : viewRanges_, reg); break;
      case Via::RootDescriptor:
        parameters_.push_back({.type = ClassOf(reg).rootType, .descriptor = {reg.index, 0}});
        break;
      case Via::RootConstants:
        // The count is in dwords and leaves out a partial one at the end, as WordsOf does when
        // SetRootArguments passes the values.
        parameters_.push_back({.type = ddi::RootParameterType::Constants,
                               .constants = {reg.index, 0, u32(binding.data.size() / sizeof(u32))}});
        break;
      case Via::Static: {
        const ddi::SamplerDesc desc = SamplerDescOf(binding);
        staticSamplers_.push_back({.state = desc.state,
                                   .minLod = desc.minLod,
                                   .maxLod = desc.maxLod,
                                   .shaderRegister = reg.index,
                                   .visibility = ddi::ShaderVisibility::All});
      }
    }
  }
  // The table parameters point into the range vectors, so they are added only once those have
  // stopped growing. For the same reason a RootLayout cannot be copied. With b0 as root constants,
  // u0 as a root descriptor, and t0 and s0 in tables, the parameters are b0, u0, views, samplers.
  for (const auto* ranges : {&viewRanges_, &samplerRanges_}) {
    if (ranges->empty()) continue;
    parameters_.push_back(
        {.type = ddi::RootParameterType::DescriptorTable, .table = {u32(ranges->size()), ranges->data()}});
  }
}

// Each heap has room for all the bindings, and the extra descriptor keeps its size above zero for
// a job without any. The job is held by reference and must outlive this object.
Bindings::Bindings(Device& device, const Job& job, Transfers& transfers)
    : device_(device),
      job_(job),
      views_(device, ddi::DescriptorHeapType::CbvSrvUav, u32(job.bindings.size()) + 1),
      samplers_(device, ddi::DescriptorHeapType::Sampler, u32(job.bindings.size()) + 1) {
  for (const auto& [reg, binding] : job.bindings) {
    if (binding.via == Via::Static) continue;
    if (binding.kind == Kind::Sampler) {
      const ddi::SamplerDesc desc = SamplerDescOf(binding);
      device.Call(&DeviceFuncs::createSampler, &desc, samplers_.Cpu(samplerCount_++));
    } else if (binding.via != Via::RootConstants) {
      // The data has to be stored before WriteView, which looks it up by register. Root
      // descriptors need the upload too, but no view.
      data_[reg] = Upload(job, reg, binding, transfers);
      if (binding.via == Via::Table) WriteView(reg, binding, transfers, views_.Cpu(viewCount_++));
    }
  }
}

void Bindings::WriteView(Register reg, const Binding& binding, Transfers& transfers, ddi::CpuDescriptor descriptor) {
  const GpuData& data = data_.at(reg);
  if (reg.kind == 'b') {
    const ddi::ConstantBufferViewDesc desc{data.address, u32(data.size)};
    device_.Call(&DeviceFuncs::createConstantBufferView, &desc, descriptor);
  } else if (reg.kind == 't') {
    auto desc = ViewDesc<ddi::ShaderResourceViewDesc>(binding, data);
    desc.componentMapping = ddi::kIdentityComponentMapping;
    device_.Call(&DeviceFuncs::createShaderResourceView, &desc, descriptor);
  } else {
    auto desc = ViewDesc<ddi::UnorderedAccessViewDesc>(binding, data);
    // The counter's starting value goes into a four-byte buffer of its own, which does not appear
    // in Data().
    if (binding.counter) {
      const auto bytes = std::bit_cast<std::array<u8, sizeof(u32)>>(*binding.counter);
      desc.counter = transfers.UploadBuffer(bytes, ResourceState::UnorderedAccess).resource;
    }
    device_.Call(&DeviceFuncs::createUnorderedAccessView, &desc, descriptor);
  }
}

void Bindings::SetRootArguments(CommandList& list) const {
  const ddi::HDescriptorHeap heaps[] = {views_, samplers_};
  // The heaps must be set before the tables, whose handles point into them.
  list.Call(&CommandListFuncs::setDescriptorHeaps, 2, heaps);

  const bool compute = job_.dispatch.has_value();
  u32 parameter = 0;
  for (const auto& [reg, binding] : job_.bindings) {
    if (binding.via == Via::RootDescriptor) {
      list.Call(compute ? ClassOf(reg).setCompute : ClassOf(reg).setGraphics, parameter++, data_.at(reg).address);
    } else if (binding.via == Via::RootConstants) {
      const std::vector<u32> values = WordsOf(binding.data);
      list.Call(compute ? &CommandListFuncs::setComputeRootConstants : &CommandListFuncs::setGraphicsRootConstants,
                parameter++, u32(values.size()), values.data(), 0);
    }
  }
  // The tables take the next parameter numbers, views first, as in RootLayout; a table without
  // descriptors has no parameter and must not use up a number.
  const auto setTable = compute ? &CommandListFuncs::setComputeRootTable : &CommandListFuncs::setGraphicsRootTable;
  if (viewCount_ != 0) list.Call(setTable, parameter++, views_.Gpu(0));
  if (samplerCount_ != 0) list.Call(setTable, parameter++, samplers_.Gpu(0));
}

}  // namespace qor::host
