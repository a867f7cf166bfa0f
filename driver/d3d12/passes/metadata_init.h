// Gives the metadata surfaces of new resources their first contents.
#pragma once

#include <span>

#include "interface/result.h"

namespace qor {

class Ddi12Device;
class HwlZuResource;

// Records the fills on the device's internal copy list, submits it and waits for it, all under the residency lock.
// The resources are resident.
HResult InitializeNewMetadata(Ddi12Device& device, std::span<const HwlZuResource* const> resources);

}  // namespace qor
