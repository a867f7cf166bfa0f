// Builds and searches the register ranges of a root signature.
#include "driver/shader/ilc_root_signature.h"

#include <algorithm>
#include <cassert>

namespace qor {
namespace {

using ddi::DescriptorRangeType;
using ddi::RootParameterType;

// A full table refuses the record and stays as it was; the callers pass that failure up to
// BuildIlcRootSignature.
bool Append(RegisterRangeTable& table, const RegisterRangeRecord& record) {
  if (table.count == table.kCapacity) return false;
  table.records[table.count++] = record;
  return true;
}

// Adds one record per range of a descriptor table, or a single record for root constants or a root
// descriptor. A slot belongs to a record, not to a register: the first two Srv ranges of a
// signature get slots 3 and 4, however many registers each covers.
bool AddParameter(const ddi::RootParameter& parameter, SlotCounter& slots, IlcRootSignature& signature) {
  const auto add = [&](DescriptorRangeType type, u32 first, u32 count, u32 space) {
    // Must precede Table and Take, which both index arrays of four by this type.
    if (type > DescriptorRangeType::Sampler) return false;
    // The end is inclusive: 4 registers from 2 give 2 + 4 - 1 = 5. An unbounded count is handled
    // apart, as the sum would not give the all-ones end.
    const u32 last = count == ddi::kUnboundedRange ? ~0u : first + count - 1;
    return Append(signature.Table(type), {.first = first,
                                          .last = last,
                                          .space = space,
                                          .slot = slots.Take(type),
                                          .flags = VisibleStages(parameter.visibility)});
  };
  switch (parameter.type) {
    case RootParameterType::DescriptorTable:
      return std::ranges::all_of(std::span(parameter.table.ranges, parameter.table.rangeCount), [&](const auto& range) {
        return add(range.type, range.baseRegister, range.descriptorCount, range.space);
      });
    case RootParameterType::Constants:
      // Constants occupy one Cbv register, whatever their number.
      return add(DescriptorRangeType::Cbv, parameter.constants.shaderRegister, 1, parameter.constants.space);
    case RootParameterType::Cbv:
    case RootParameterType::Srv:
    case RootParameterType::Uav:
      return add(RegisterClassOf(parameter.type), parameter.descriptor.shaderRegister, 1, parameter.descriptor.space);
  }
  // Reached only by a type value outside the cases above.
  return false;
}

// Covers exactly one register and takes no slot, so slot stays 0; the sampler's descriptor words
// travel in the record itself.
RegisterRangeRecord StaticSamplerRecord(const ddi::StaticSampler& sampler, const SamplerWords& words) {
  return {.first = sampler.shaderRegister,
          .last = sampler.shaderRegister,
          .space = sampler.space,
          .samplerWords = words,
          .samplerSizeInDwords = u32(words.size()),
          .flags = VisibleStages(sampler.visibility) | RangeFlag::StaticSampler};
}

}  // namespace

// All is the only visibility that includes Compute. An unknown value gives no stage, and Find then
// never matches that range.
Flags<RangeFlag> VisibleStages(ddi::ShaderVisibility visibility) {
  using enum RangeFlag;
  switch (visibility) {
    case ddi::ShaderVisibility::All: return {Vertex, Hull, Domain, Geometry, Pixel, Compute};
    case ddi::ShaderVisibility::Vertex: return Vertex;
    case ddi::ShaderVisibility::Hull: return Hull;
    case ddi::ShaderVisibility::Domain: return Domain;
    case ddi::ShaderVisibility::Geometry: return Geometry;
    case ddi::ShaderVisibility::Pixel: return Pixel;
  }
  return {};
}

// Searches in the order of insertion, so where ranges overlap the earliest one visible to the
// stage wins. Both ends count: a range from 2 to 5 holds 5 but not 6.
const RegisterRangeRecord* RegisterRangeTable::Find(RangeFlag stage, u32 shaderRegister, u32 space) const {
  // The count may come from a pipeline blob.
  for (const RegisterRangeRecord& range : std::span(records).first(std::min(count, kCapacity))) {
    const bool holdsRegister = range.space == space && range.first <= shaderRegister && shaderRegister <= range.last;
    if (holdsRegister && range.flags.Has(stage)) return &range;
  }
  return nullptr;
}

// Everything but Srv and Uav lands in Cbv, which is how root constants get their class.
DescriptorRangeType RegisterClassOf(RootParameterType type) {
  if (type == RootParameterType::Srv) return DescriptorRangeType::Srv;
  return type == RootParameterType::Uav ? DescriptorRangeType::Uav : DescriptorRangeType::Cbv;
}

// Root parameters go in first and static samplers after them, so in the Sampler table a range from
// a parameter is found before a static sampler on the same register. Both share that table's 128
// records. On false the signature holds whatever was added up to then.
bool BuildIlcRootSignature(const ddi::RootSignatureDesc& desc, std::span<const SamplerWords> staticSamplers,
                           IlcRootSignature& signature) {
  assert(staticSamplers.size() == desc.staticSamplerCount);
  // Clears records left from earlier use, so the unused ones are zero when the structure is saved
  // whole.
  signature = {};
  SlotCounter slots;
  for (const ddi::RootParameter& parameter : std::span(desc.parameters, desc.parameterCount)) {
    if (!AddParameter(parameter, slots, signature)) return false;
  }
  for (u32 i = 0; i < desc.staticSamplerCount; ++i) {
    const RegisterRangeRecord record = StaticSamplerRecord(desc.staticSamplers[i], staticSamplers[i]);
    if (!Append(signature.Table(DescriptorRangeType::Sampler), record)) return false;
  }
  // The range covers registers 0 to 31 in the reserved slot 0 and names no stage. Without the flag
  // the record stays all zero.
  if (desc.flags.Has(ddi::RootSignatureFlag::AllowInputLayout)) {
    signature.vertexBuffers = {.last = kVertexBufferSlots - 1, .slot = SlotCounter::kVertexBufferTableSlot};
  }
  return true;
}

}  // namespace qor
