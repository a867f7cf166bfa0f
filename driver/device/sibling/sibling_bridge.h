// The core device's connection to the sibling user-mode driver library, which serves the video and
// content-protection operations: it hands the library a create record with the driver's callbacks, keeps its function
// table, keeps the main stream in no mode while the library writes into it, and relays the kernel events it asked for.
#pragma once

#include <array>
#include <span>

#include "driver/memory/stream/stream_desc.h"
#include "driver/memory/stream_set.h"
#include "driver/services/heap.h"
#include "driver/services/system/qpc_timeout.h"
#include "interface/sibling.h"

namespace qor {

class CoreDevice;
class CmdStream;
class ViewObject;
class Resource;
class Subresource;
struct AllocationDescriptor;
struct Mapping;

class MmdDeviceBridge {
 public:
  static constexpr u32 kMaxEvents = 8;

  explicit MmdDeviceBridge(CoreDevice& device) : device_(device) {}
  // Unregisters the events and destroys the library's device.
  ~MmdDeviceBridge();
  MmdDeviceBridge(const MmdDeviceBridge&) = delete;
  MmdDeviceBridge& operator=(const MmdDeviceBridge&) = delete;

  // Null when the library cannot be had or refuses the device.
  static Owned<MmdDeviceBridge> Create(CoreDevice& device);
  static MmdDeviceBridge* FromContext(SiblingContext context) { return static_cast<MmdDeviceBridge*>(context); }

  CoreDevice& Device() const { return device_; }
  SiblingHandle Handle() const { return funcs_.device; }
  // Null where the library has none.
  template <typename Function>
  Function* Entry(SiblingEntry entry) const {
    return reinterpret_cast<Function*>(funcs_.Entry(entry));
  }

  // The first use of the main stream inside a call of the library takes the stream out of its modes, and the end of
  // the call gives them back. Nested uses switch once.
  void EnterSiblingMode();
  void LeaveSiblingMode();
  bool InSiblingMode() const { return modeSwitched_; }
  // Runs each callback that may write into `stream` first.
  void EnterSiblingModeFor(const CmdStream* stream);

  // Relays the events that have news, at most once an interval. Runs under the stream lock after a submission.
  void PollTimer();
  std::span<const u32> EventIds() const { return std::span(eventIds_).first(eventCount_); }

  // The library's own view beside a video view of the core device; null for any other view.
  ViewObject* SiblingViewOf(const ViewObject* view) const;
  [[nodiscard]] bool AddSiblingView(const ViewObject& view, void* siblingView);
  void RemoveSiblingView(const ViewObject& view);

  // The library's own data for the resources that it serves too (sibling_resources.cpp). Each leaves the library's
  // mode when its entry returns.
  //
  // A resource that is not shared takes the library's choice of segments, and its flag, into `descriptor`.
  HResult CreateResourceData(const Resource& resource, RuntimeHandle runtimeHandle, bool notShared,
                             AllocationDescriptor& descriptor, SiblingDataHandle& handle);
  // Each subresource, then the resource.
  void ReleaseResourceData(const Resource& resource);
  // With `mayRewrite`, the library's feature word replaces the caller's on success.
  HResult OpenResourceData(const Resource& resource, u32 argument, bool mayRewrite, SiblingOpenArguments& record);
  // Tells the library where the memory of a subresource of a resource that it knows lies.
  HResult RegisterSubresource(const Resource& resource, const Subresource& subresource, u32 index);
  void RegisterAllSubresources(const Resource& resource);
  // These answer whether the library did the work; the copies are never offered while resources are not mirrored.
  bool MapResource(const Resource& resource, u32 subresource, u32 mapType, Mapping& mapped);
  // False when the library has no unmap entry or refuses: the driver's own unmap follows.
  bool UnmapResource(const Resource& resource, u32 subresource);
  bool CopyResource(const Resource& destination, const Resource& source);
  bool CopySubresourceRegion(const Resource& destination, u32 destinationSubresource, u32 x, u32 y, u32 z,
                             const Resource& source, u32 sourceSubresource, const SiblingBox* box);
  // Around a clear of a view of the resource.
  void NotifySurfaceOperation(const Resource& resource, u32 flags);

  // How many of the library's users hold the core device's stream of each engine type.
  u32& StreamUsers(EngineType engine) { return streamUseCount_[ToUnderlying(engine)]; }

 private:
  HResult Init();
  bool MirrorsResources() const;
  void RegisterEvents();
  void UnregisterEvents();
  void DeliverEvents(std::span<const u32> ids);

  CoreDevice& device_;
  bool modeSwitched_ = false;
  StreamModes savedModes_;
  QpcTimeout pollTimeout_;
  std::array<u32, kMaxEvents> eventIds_{};
  u32 eventCount_ = 0;  // 0: no polling
  SiblingFuncs funcs_{};
  std::array<u32, kStreamCount> streamUseCount_{};
  struct SiblingView {
    const ViewObject* view;
    void* siblingView;
  };
  Vector<SiblingView> views_;
};

// The callbacks that the create record offers the library (sibling_callbacks.cpp).
extern const SiblingCallbacks kSiblingCallbacks;

}  // namespace qor
