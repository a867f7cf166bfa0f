// The core device's extension operations: state that the hardware layer commits with the pipeline, queries of the
// device, the extra copy engine and the compute library.
#include <algorithm>
#include <cstring>

#include "driver/device/blit_client/blit_client.h"
#include "driver/device/compute_link.h"
#include "driver/device/core_device.h"
#include "driver/device/subresource.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

// A timer of unknown frequency counts at this rate.
constexpr u64 kDefaultTimestampFrequency = 13'500'000;
constexpr u64 kHertzPerMegahertz = 1'000'000;
constexpr u64 kHertzPer10Kilohertz = 10'000;

// Of an internal operation: it was not done there, and the core device's own steps follow.
bool Declined(HResult answer) { return answer == HResult::False; }

}  // namespace

HResult CoreDevice::GetDisplayStateInfo(GetDisplayStateInfoArgs& args) {
  extensions_.displayStateInfoRequested = true;
  args = {};
  return QueryDisplayStateInfo(args);
}

HResult CoreDevice::SetDisplayStateMode(u32 mode) {
  extensions_.displayStateMode = mode;
  return MarkDisplayStateDirtyA();
}

HResult CoreDevice::SetDisplayStateValueA(float value) {
  extensions_.displayStateValueA = value;
  return MarkDisplayStateDirtyB();
}

HResult CoreDevice::SetDisplayStateValueB(float value) {
  extensions_.displayStateValueB = value;
  return MarkDisplayStateDirtyC();
}

// A block longer than the device keeps is cut to it.
HResult CoreDevice::SetDisplayStateBlock(Words block) {
  const size_t words = std::min(block.size(), extensions_.displayStateBlock.size());
  std::copy_n(block.begin(), words, extensions_.displayStateBlock.begin());
  return MarkDisplayStateDirtyD(block);
}

HResult CoreDevice::SetDisplayStateFlags(u32 flags) {
  extensions_.displayStateFlags = flags;
  return MarkDisplayStateDirtyE();
}

HResult CoreDevice::SetProfileValue(u32 value) {
  extensions_.profileValue = value;
  return HResult::Ok;
}

HResult CoreDevice::MarkExtensionsDirty() {
  MarkDirty(DirtyState::Extensions);
  return HResult::Ok;
}

HResult CoreDevice::EnableExtraEngine(EnableExtraEngineArgs& args) {
  const HResult answer = QueryExtraEngineSupport(args);
  if (!Declined(answer)) return answer;
  if (!Settings().extraEngineEnable) return HResult::False;
  if (!Stream(EngineType::ExtraCopy) && Failed(CreateStream(EngineType::ExtraCopy, StreamKind::Copy))) {
    return HResult::Ok;
  }
  CmdStream* stream = Stream(EngineType::ExtraCopy);
  const bool created =
      blitClient_ && Succeeded(blitClient_->CreateEngineContext(BlitEngineSlot::ExtraCopy, stream, stream));
  return created ? HResult::False : HResult::Ok;
}

HResult CoreDevice::EnableComputeLibrary(EnableComputeLibraryArgs& args) {
  const HResult answer = QueryComputeLibrarySupport(args);
  if (!Declined(answer)) return answer;
  if (Device().GetAdapter().Chip().computeLibrary.mode == 0) return HResult::Ok;
  HResult created;
  return GetComputeLink(created) ? HResult::False : HResult::Ok;
}

HResult CoreDevice::WaitComputeWork() {
  HResult created;
  HsaInterface* link = GetComputeLink(created);
  return link ? link->Wait() : HResult::Fail;
}

HResult CoreDevice::InvokeObjectCallback(InvokeObjectCallbackArgs& args) {
  if (!args.record || !args.record->object) return HResult::Ok;
  return args.record->object->Invoke(args.argument, *args.record);
}

void CoreDevice::RestoreProfilingFlag() { profilesBlits_ = Settings().profileBlits; }

// The object goes both into the record and back as the answer.
void* CoreDevice::GetProfilerObject(GetProfilerObjectArgs& args) {
  args.object = profilerObject_;
  return profilerObject_;
}

void CoreDevice::SetDepthBoundsRange(bool enable, float minimum, float maximum) {
  extensions_.depthBoundsEnable = enable;
  extensions_.depthBoundsMin = minimum;
  extensions_.depthBoundsMax = maximum;
  ApplyDepthBoundsRange();
}

HResult CoreDevice::SynchronizeCapture(SynchronizeCaptureArgs& args) {
  return extensions_.captureMode ? DoSynchronizeCapture(args) : HResult::Fail;
}

HResult CoreDevice::GetDeviceInfo(GetDeviceInfoArgs& args) {
  if (args.index >= DeviceInfoBlock::kEntryCount || !args.block) return HResult::Ok;
  DeviceInfoBlock& block = *args.block;
  const Adapter& adapter = Device().GetAdapter();
  const AdapterCapsBlock& caps = adapter.Caps();
  const AdapterChipBlock& chip = adapter.Chip();
  if (args.index == 0) {
    const u32 level = ToUnderlying(Device().Level());
    block.interfaceLevel = level <= ToUnderlying(InterfaceLevel::D3d11_1) ? level : 0;
  }
  ChipInfoEntry& entry = block.entries[args.index];
  const bool clocksInChipBlock = caps.caps.Has(AdapterCap::ClocksInChipBlock);
  entry.deviceId = chip.deviceId;
  entry.revision = chip.revision;
  entry.timestampFrequency = chip.timestampFrequency != 0 ? chip.timestampFrequency : kDefaultTimestampFrequency;
  entry.engineClock =
      clocksInChipBlock ? chip.engineClockMHz * kHertzPerMegahertz : caps.engineClock10kHz * kHertzPer10Kilohertz;
  entry.memoryClock =
      clocksInChipBlock ? chip.memoryClockMHz * kHertzPerMegahertz : caps.memoryClock10kHz * kHertzPer10Kilohertz;
  entry.memorySize = LocalMemorySize(caps, chip);
  entry.reserved0 = entry.reserved1 = 0;
  entry.renderBackendCount = caps.renderBackendCount;
  entry.microcodeVersion = caps.microcodeVersion;
  entry.word528 = caps.word528;
  entry.hasBit9 = caps.caps.Has(AdapterCap::Bit9);
  const u32 filled = args.index + 1;
  std::memcpy(reinterpret_cast<std::byte*>(&block) + DeviceInfoBlock::kFilledCountOffset, &filled, sizeof(filled));
  return FillChipInfo(args, u32(offsetof(DeviceInfoBlock, entries) + args.index * sizeof(ChipInfoEntry)));
}

namespace {

Subresource* FirstSubresourceOf(Resource* resource) {
  return resource && resource->SubresourceCount() != 0 ? &resource->SubresourceAt(0) : nullptr;
}

GpuAllocation* FirstAllocationOf(Resource* resource) {
  Subresource* first = FirstSubresourceOf(resource);
  return first ? first->Allocation() : nullptr;
}

}  // namespace

// The row at which the right eye of the stereo resource begins.
HResult CoreDevice::GetActiveResourceProperty(u32* value) {
  if (!value) return HResult::Ok;
  Subresource* first = FirstSubresourceOf(stereoResource_ ? stereoResource_ : stereoPrimary_);
  *value = first ? first->Layout().rightEyeRow : 0;
  return HResult::Ok;
}

HResult CoreDevice::QueryAllocationAddress(QueryAllocationAddressArgs& args) {
  return DoQueryAllocationAddress(args, FirstAllocationOf(args.resource), FirstSubresourceOf(args.resource));
}

// Only an allocation that wraps foreign memory answers these.
HResult CoreDevice::CreateResourceQuery(CreateResourceQueryArgs& args) {
  GpuAllocation* allocation = FirstAllocationOf(args.resource);
  return allocation && allocation->IsPairAEmpty() ? DoReferenceAllocation(args, allocation) : HResult::Ok;
}

HResult CoreDevice::FillResource(FillResourceArgs& args) {
  GpuAllocation* allocation = FirstAllocationOf(args.resource);
  return allocation && allocation->IsPairASet() ? DoFillAllocation(args, allocation) : HResult::Ok;
}

// In the compute library's address space when it is on; 0 when it is off.
HResult CoreDevice::GetResourceGpuAddress(Resource* resource, GpuAddress& address) {
  if (!resource || resource->Desc().dimension != ResourceDimension::Buffer) return HResult::Fail;
  Subresource* first = FirstSubresourceOf(resource);
  const u64 own = first ? first->GpuAddress() : 0;
  const ComputeLibraryInfo& library = Device().GetAdapter().Chip().computeLibrary;
  constexpr u32 kLibraryOn = 1, kAddressesInLibrarySpace = 1u << 0;
  if (library.mode != kLibraryOn) {
    address = 0;
  } else {
    address = (library.addressFlags & kAddressesInLibrarySpace) != 0 ? own : computeParameters_.addressBase + own;
  }
  return HResult::Ok;
}

HResult CoreDevice::SubmitComputeWork(Resources resources) {
  HResult created;
  HsaInterface* link = GetComputeLink(created);
  if (!link) return HResult::Fail;
  // Taking the handles is part of the submission, which answers any failure of its own with E_FAIL.
  Vector<KernelHandle> handles;
  for (Resource* resource : resources) {
    const GpuAllocation* allocation = FirstAllocationOf(resource);
    if (!handles.PushBack(allocation ? allocation->GetKernelHandle() : 0)) return HResult::Fail;
  }
  return link->Submit({handles.data(), handles.size()});
}

}  // namespace qor
