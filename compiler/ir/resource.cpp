// The table of resource dimensions.
#include "compiler/ir/resource.h"

namespace qor::sc {

// Looks up the name, dimension count and coordinate channels of a resource dimension in a constant
// table, with row 0 standing in for numbers past its end.
const ResourceDimensionInfo& InfoOf(ResourceDimension dimension) {
  // The enumerator is the index, so the rows keep its order. A row may have more channels than
  // dimensions: a cubemap has 2 dimensions but XYZ.
  static constexpr ResourceDimensionInfo kInfos[kNumResourceDimensions] = {
      {"unknown", 0, kChannelsXYZ},
      {"1d", 1, kChannelsX},
      {"2d", 2, kChannelsXY},
      {"3d", 3, kChannelsXYZ},
      {"cubemap", 2, kChannelsXYZ},
      {"2dmsaa", 2, kChannelsXY},
      {"4c", 0, kAllChannels},
      {"buffer", 0, kChannelsX},
      {"1darray", 1, ChannelSet::Of(kX, kZ)},
      {"2darray", 2, kChannelsXYZ},
      {"2darraymsaa", 2, kChannelsXYZ},
      {"2d_plus_w", 2, ChannelSet::Of(kX, kY, kW)},
      {"cubemap_plus_w", 2, kAllChannels},
      {"cubemaparray", 2, kChannelsXYZ},
  };
  return kInfos[ToUnderlying(dimension) < kNumResourceDimensions ? ToUnderlying(dimension) : 0];
}

}  // namespace qor::sc
