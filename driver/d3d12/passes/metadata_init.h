// Gives the metadata surfaces of new resources their first contents.
#pragma once

#include <optional>
#include <span>

#include "interface/result.h"

namespace qor {

class Ddi12Device;
class HwlZuResource;

// Records the fills on the device's internal copy list, submits it and waits for it, all under the residency lock.
// The resources are resident, or will be once the paging queue of node 0 reaches `pagingFence`, which the list, once
// closed, waits for on the CPU before it is submitted.
HResult InitializeNewMetadata(Ddi12Device& device, std::span<const HwlZuResource* const> resources,
                              std::optional<u64> pagingFence = std::nullopt);

}  // namespace qor
