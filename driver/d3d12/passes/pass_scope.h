// Brackets the driver's own work in an application's list: it does not count in pipeline statistics, and the
// application's bindings come back afterwards.
#pragma once

#include "driver/d3d12/cmdlist/command_list.h"
#include "driver/d3d12/passes/pass_recorder.h"

namespace qor {

class PassScope : public PassRecorder {
 public:
  PassScope(DdiCommandList& list, BindPoint disturbs);
  PassScope(const PassScope&) = delete;
  ~PassScope();

  // Waits for earlier dispatches, unless the last barrier has.
  void AwaitEarlierWork();

 private:
  DdiCommandList& owner_;
  const BindPoint disturbs_;
};

}  // namespace qor
