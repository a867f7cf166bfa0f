// The choice of how many waves the schedules and the register allocator aim at.
#pragma once

#include <span>

#include "common/types.h"

namespace qor::sc {

class SCCompiler;

struct OccupancyChoice {
  u32 sgprReserve = 0;  // Registers set aside to hold the scratch memory, when that pays.
  u32 vgprReserve = 0;
  u32 sgprCount = 0;  // The registers of the chosen occupancy, reserve included.
  u32 vgprCount = 0;
};

// Needs every block's scheduler with its graph built. Each block is scheduled six ways, from the registers live into
// it; every occupancy that the trials allow is priced on the cheapest trial of each block at its budgets, weighted by
// loop depth. The cheapest wins, a higher one when it costs at most 0.1% more. The blocks' orders and strategy
// parameters are left as they were.
OccupancyChoice ChooseOccupancy(SCCompiler& compiler);

// The price of one occupancy, with the scratch reserve where it fits there, and the choice among rising occupancies.
struct OccupancyPrice {
  u32 occupancy;
  double cost;
  bool withReserve;
};
struct OccupancyPick {
  u32 occupancy = 0;  // 0 when nothing was priced: the client's whole register limits.
  bool isReserved = false;
};
OccupancyPick PickOccupancy(std::span<const OccupancyPrice> prices);

}  // namespace qor::sc
