// The records of the layer operations that copy, resolve, update and rename subresources.
#pragma once

#include "driver/device/subresource.h"
#include "driver/memory/gpu_allocation.h"

namespace qor {

class Resource;

// A conversion is the hardware layer's to carry out on its views; the core device hands it on whole.
struct ConvertResourceArgs {};

// Without a box, the whole source subresource.
struct CopySubresourceRegionArgs {
  Resource* destination;
  u32 destinationSubresource;
  u32 x, y, z;
  Resource* source;
  u32 sourceSubresource;
  const ddi::Box* sourceBox;
};

struct ResolveSubresourceArgs {
  Resource* destination;
  u32 destinationSubresource;
  Resource* source;
  u32 sourceSubresource;
  DxgiFormat format;
};

// Without a box, the whole subresource.
struct UpdateSubresourceArgs {
  Resource* resource;
  u32 subresource;
  const ddi::Box* box;
  const void* data;
  u32 rowPitch;
  u32 depthPitch;
  u32 flags;
};
struct UpdateConstantBufferArgs : UpdateSubresourceArgs {};

struct ApplySubresourceRenameArgs {
  Resource* resource;
  u32 subresource;
  const RenameRecord* record;  // applied when the map chose a new slice
};

// Where a copy of `source` to (x, y, z) lands, between formats of one element size or block and element.
ddi::Box CopyDestinationBox(const ddi::Box& source, u32 x, u32 y, u32 z, bool sourceCompressed,
                            bool destinationCompressed);

}  // namespace qor
