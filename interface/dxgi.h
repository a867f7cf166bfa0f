// The DXGI function table, through which the runtime asks about displays and manages the residency of resources.
#pragma once

#include <array>

#include "interface/d3d12/handles.h"
#include "interface/kernel_memory.h"
#include "interface/result.h"

namespace qor {

struct GammaCaps {
  ddi::Bool supportsScaleAndOffset;
  float maxValue;
  float minValue;
  u32 controlPointCount;
  std::array<float, 1025> controlPoints;
};
static_assert(sizeof(GammaCaps) == 4116);

struct PresentDurations {
  u32 smaller;
  u32 larger;
};

struct OverlayGroupCaps {
  u32 maxPlanes;
  float maxStretch;
  float maxShrink;
  u32 overlayCaps;
  u32 stereoCaps;
};

struct DxgiGammaCapsArgs {
  ddi::HDevice device;
  GammaCaps* caps;
};

struct DxgiDisplayModeArgs {
  ddi::HDevice device;
  ddi::HResource resource;
  u32 subresource;
};

struct DxgiPriorityArgs {
  ddi::HDevice device;
  ddi::HResource resource;
  u32 priority;
};

struct DxgiResidencyArgs {
  ddi::HDevice device;
  const ddi::HResource* resources;
  ResidencyStatus* statuses;
  u64 count;
};

struct DxgiRotateArgs {
  ddi::HDevice device;
  const ddi::HResource* resources;
  u32 count;
};

struct DxgiResolveSharedArgs {
  ddi::HDevice device;
  ddi::HResource resource;
};

struct DxgiOfferArgs {
  ddi::HDevice device;
  const ddi::HResource* resources;
  u32 count;
  OfferPriority priority;
};

struct DxgiReclaimArgs {
  ddi::HDevice device;
  const ddi::HResource* resources;
  u32* discarded;  // may be null
  u32 count;
};

struct DxgiPresentDurationArgs {
  ddi::HDevice device;
  u32 source;
  u32 duration;
  PresentDurations closest;  // out
};

struct DxgiOverlayCapsArgs {
  ddi::HDevice device;
  u32 source;
  u32 maxPlanes;  // out
  u32 groupCount;
};

struct DxgiOverlayGroupCapsArgs {
  ddi::HDevice device;
  u32 source;
  u32 group;
  OverlayGroupCaps caps;  // out
};

// What the runtime's present callback is given; the driver fills only these fields.
struct DxgiPresentRecord {
  KernelHandle source;
  KernelHandle destination;  // 0: none
  void* dxgiContext;         // the runtime's own, handed back
  ContextHandle context;     // of the stream that holds the frame's work
  u8 reserved[560];
};
static_assert(offsetof(DxgiPresentRecord, context) == 16 && sizeof(DxgiPresentRecord) == 584);

struct DxgiPresentPlane {
  KernelHandle allocation;
  u32 word;  // the plane entry's, unread
};

struct DxgiPresentPlanesRecord {
  static constexpr u32 kMaxPlanes = 16;

  void* dxgiContext;
  ContextHandle context;
  u8 reserved[520];
  u32 planeCount;
  std::array<DxgiPresentPlane, kMaxPlanes> planes;
  u32 reserved2;
};
static_assert(offsetof(DxgiPresentPlanesRecord, planeCount) == 536 && offsetof(DxgiPresentPlanesRecord, planes) == 540);
static_assert(sizeof(DxgiPresentPlanesRecord) == 672);

// The runtime's DXGI callbacks of a device.
struct DxgiCallbacks {
  HResult (*present)(RuntimeHandle device, DxgiPresentRecord* record);
  HResult (*presentPlanes)(RuntimeHandle device, DxgiPresentPlanesRecord* record);
};

// The driver leaves the slots named `runtime` as it finds them.
struct DxgiFuncs {
  void* runtime0;
  HResult (*getGammaCaps)(DxgiGammaCapsArgs*);
  HResult (*setDisplayMode)(DxgiDisplayModeArgs*);
  HResult (*setResourcePriority)(DxgiPriorityArgs*);
  HResult (*queryResourceResidency)(DxgiResidencyArgs*);
  HResult (*rotateResourceIdentities)(DxgiRotateArgs*);
  void* runtime6;
  HResult (*resolveSharedResource)(DxgiResolveSharedArgs*);
  void* runtime8;
  HResult (*offerResources)(DxgiOfferArgs*);
  HResult (*reclaimResources)(DxgiReclaimArgs*);
  HResult (*getMultiplaneOverlayCaps)(DxgiOverlayCapsArgs*);
  HResult (*getMultiplaneOverlayGroupCaps)(DxgiOverlayGroupCapsArgs*);
  void* runtime13[4];
  HResult (*checkPresentDurationSupport)(DxgiPresentDurationArgs*);
  void* runtime18[3];
};
static_assert(offsetof(DxgiFuncs, checkPresentDurationSupport) == 17 * 8 && sizeof(DxgiFuncs) == 168);

}  // namespace qor
