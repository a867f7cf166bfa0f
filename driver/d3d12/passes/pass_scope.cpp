/*
 * Stops pipeline statistics while a pass records and, on destruction, starts them again and
 * restores the state of the one bind point named at construction; on a copy list both steps are
 * skipped.
 */
#include "driver/d3d12/passes/pass_scope.h"

#include "driver/d3d12/device/ddi12_device.h"

namespace qor {

PassScope::PassScope(DdiCommandList& list, BindPoint disturbs)
    : PassRecorder(list.Device().Passes(list.Gpu()), list.Hwl()), owner_(list), disturbs_(disturbs) {
  if (!List().IsCopy()) List().Main().EventWrite(pm4::Event::StopStatistics);
}

PassScope::~PassScope() {
  if (List().IsCopy()) return;
  List().Main().EventWrite(pm4::Event::StartStatistics);
  disturbs_ == BindPoint::Compute ? owner_.RestoreComputeState() : owner_.RestoreGraphicsState();
}

void PassScope::AwaitEarlierWork() {
  if (!owner_.TakeSkipNextFlush()) AwaitDispatches();
}

}  // namespace qor
