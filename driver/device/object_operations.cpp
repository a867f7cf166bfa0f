// The layer operations of the core device that create, destroy and question objects, and those that hand a view,
// query or shader to its own class.
#include <bit>

#include "driver/device/capability_queries.h"
#include "driver/device/core_device.h"
#include "driver/device/debug_names.h"
#include "driver/device/resource.h"
#include "driver/device/sibling/sibling_bridge.h"
#include "driver/device/state_objects.h"
#include "driver/device/view_object.h"
#include "driver/formats/format_table.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"
#include "driver/shader/shader_instance_mgr.h"
#include "driver/shader/shader_object.h"

namespace qor {
namespace {

constexpr u32 kSiblingDeviceKind = 2;

std::array<u32, 5> ColorWords(const float* color) {
  std::array<u32, 5> words{};
  if (color) {
    for (u32 channel = 0; channel < 4; ++channel) words[channel] = std::bit_cast<u32>(color[channel]);
  }
  return words;
}

}  // namespace

void CoreDevice::ClearRenderTargetView(ViewObject* view, const float* color) {
  if (!view) return Device().SetError(HResult::InvalidArg);
  view->Clear(ColorWords(color), {});
}

void CoreDevice::ClearDepthStencilView(ViewObject* view, u32 flags, float depth, u8 stencil) {
  if (!view) return Device().SetError(HResult::InvalidArg);
  view->ClearDepthStencil(depth, stencil, flags);
}

// A count of 0 clears the whole view. The sibling library hears of a clear of a resource that it backs around it.
void CoreDevice::ClearView(ViewObject* view, const float* color, Rects rects) {
  if (!view) return Device().SetError(HResult::InvalidArg);
  const Resource& resource = view->GetResource();
  MmdDeviceBridge* sibling = resource.IsSiblingBacked() ? GetSiblingDevice() : nullptr;
  if (sibling) sibling->NotifySurfaceOperation(resource, SiblingSurfaceNotification::kBefore);
  view->Clear(ColorWords(color), rects);
  if (sibling) sibling->NotifySurfaceOperation(resource, SiblingSurfaceNotification::kAfter);
}

// A shader needs a program, in DXBC or in QORIL, but for a geometry shader that only streams out what the stages
// before it give.
ShaderObject* CoreDevice::CreateShader(ShaderCreateDesc* desc, StageCode stage, bool withStreamOutput) {
  const bool onlyStreamsOut = withStreamOutput && desc && desc->streamOutputEntryCount != 0;
  if (!desc || (desc->dxbc.empty() && desc->il.empty() && !onlyStreamsOut)) {
    Device().SetError(HResult::InvalidArg);
    return nullptr;
  }
  if (!instanceManager_) return ShaderInstanceMgr::CreateWithoutManager(*this, *desc, stage, withStreamOutput);
  return instanceManager_->FindOrCreateShader(*desc, stage, withStreamOutput);
}

ShaderObject* CoreDevice::CreatePixelShader(ShaderCreateDesc& desc) { return CreateShader(&desc, StageCode::Pixel); }
ShaderObject* CoreDevice::CreateHullShader(ShaderCreateDesc& desc) { return CreateShader(&desc, StageCode::Hull); }
ShaderObject* CoreDevice::CreateDomainShader(ShaderCreateDesc& desc) { return CreateShader(&desc, StageCode::Domain); }
ShaderObject* CoreDevice::CreateGeometryShader(ShaderCreateDesc& desc) {
  return CreateShader(&desc, StageCode::Geometry);
}
ShaderObject* CoreDevice::CreateComputeShader(ShaderCreateDesc& desc) {
  return CreateShader(&desc, StageCode::Compute);
}
ShaderObject* CoreDevice::CreateVertexShader(ShaderCreateDesc& desc) { return CreateShader(&desc, StageCode::Vertex); }
ShaderObject* CoreDevice::CreateGeometryShaderWithStreamOutput(ShaderCreateDesc& desc) {
  return CreateShader(&desc, StageCode::Geometry, true);
}

// Without a manager no shader is shared.
void CoreDevice::DestroyShader(ShaderObject* shader) {
  if (instanceManager_) return instanceManager_->ReleaseShader(shader);
  Delete(shader);
}

void CoreDevice::CheckFormatSupport(DxgiFormat format, u32& support) {
  Flags<FormatSupport> flags;
  Device().Formats().GetFormatSupportFlags(format, flags);
  support = flags.Bits();
}

u32 CoreDevice::CheckMultisampleQualityLevels(DxgiFormat format, u32 sampleCount, u32 flags) {
  return Device().Formats().GetFormatSampleSupport(format, sampleCount, flags);
}

HResult CoreDevice::GetHardwareCounterInfo(CounterInfo& info) {
  info = {0, 0, 1};
  return HResult::Ok;
}

void CoreDevice::FillSurfaceLayoutInfo(SurfaceLayoutPair& record) {
  for (size_t i = 0; i < record.subresources.size(); ++i) {
    if (!record.subresources[i]) continue;
    const SubresourceLayout& layout = record.subresources[i]->Layout();
    record.boxes[i] = {0, 0, 0, layout.pitch, layout.alignedHeight, layout.depth};
  }
}

HResult CoreDevice::GetCounterInfo(GetCounterInfoArgs& args) {
  if (!args.info) return HResult::InvalidArg;
  if (Settings().hardwareCountersEnable) return GetHardwareCounterInfo(*args.info);
  return CoreDevice::GetHardwareCounterInfo(*args.info);
}

HResult CoreDevice::CheckCounter(CheckCounterArgs& args) {
  if (!Settings().hardwareCountersEnable || !args.type || !args.activeCounters) return HResult::Ok;
  return CheckHardwareCounter(args);
}

HResult CoreDevice::EnableSiblingDevice(EnableSiblingDeviceArgs& args) {
  if (args.kind != kSiblingDeviceKind) return HResult::InvalidArg;
  return GetSiblingDevice() ? HResult::Ok : HResult::Fail;
}

// A flip needs both surfaces to agree in everything that the display scans out.
void CoreDevice::CheckDirectFlipSupport(Resource* first, Resource* second, u32 /*flags*/, bool& supported) {
  supported = false;
  if (!first || !second) return;
  const ResourceDesc& a = first->Desc();
  const ResourceDesc& b = second->Desc();
  const bool agree = a.refreshNumerator == b.refreshNumerator && a.refreshDenominator == b.refreshDenominator &&
                     a.primarySourceId == b.primarySourceId && a.width == b.width && a.height == b.height &&
                     a.depth == b.depth && a.format == b.format;
  supported = agree && Settings().directFlipSupported;
}

// Each object takes a debugger's name or data for itself.
void CoreDevice::SetShaderDebugData(SetShaderDebugDataArgs& args) {
  if (args.shader) args.shader->SetDebugData(args.data);
}

void CoreDevice::SetObjectDebugName(SetObjectDebugNameArgs& args) {
  if (args.object) args.object->SetDebugName(args.name);
}

void CoreDevice::SetResourceDebugName(SetResourceDebugNameArgs& args) {
  if (args.resource) args.resource->SetDebugName(args.name);
}

void CoreDevice::SetViewDebugName(SetViewDebugNameArgs& args) {
  if (args.view) args.view->SetDebugName(args.name);
}

}  // namespace qor
