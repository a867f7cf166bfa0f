// Moves heaps in and out of video memory at the application's request.
#pragma once

#include "interface/d3d12/resource.h"
#include "interface/result.h"

namespace qor {

class Ddi12Device;

// Also initialises the metadata of committed resources that become resident for the first time.
HResult MakeResident(Ddi12Device& device, ddi::MakeResidentArgs& args);
HResult Evict(Ddi12Device& device, const ddi::EvictArgs& args);
HResult Offer(Ddi12Device& device, const ddi::OfferArgs& args);
HResult Reclaim(Ddi12Device& device, ddi::ReclaimArgs& args);

}  // namespace qor
