// The driver's copy of what the kernel-mode driver tells about each GPU node of an adapter.
#pragma once

#include "driver/services/containers/vector.h"
#include "interface/adapter_info.h"
#include "interface/handles.h"
#include "interface/result.h"

namespace qor {

struct AdapterCallbacks;

class AdapterInfo {
 public:
  // Fails for an adapter of more than kMaxGpuNodes nodes.
  HResult Query(RuntimeHandle runtimeAdapter, const AdapterCallbacks& callbacks);

  u32 NodeCount() const { return u32(caps_.size()); }
  const AdapterCapsBlock& Caps(u32 node = 0) const { return caps_[node]; }
  const AdapterChipBlock& Chip(u32 node = 0) const { return chips_[node]; }

 private:
  Vector<AdapterCapsBlock> caps_;
  Vector<AdapterChipBlock> chips_;
};

}  // namespace qor
