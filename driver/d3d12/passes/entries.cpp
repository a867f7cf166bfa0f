#include "driver/d3d12/passes/entries.h"

#include "driver/d3d12/cmdlist/command_list.h"
#include "driver/d3d12/handles.h"
#include "driver/d3d12/passes/copy/copy_commands.h"
#include "driver/d3d12/passes/transitions.h"

namespace qor {
namespace {

// The entry for an operation that takes the list itself, and otherwise what the runtime gives.
template <auto Operation, typename... Args>
void OnList(ddi::HCommandList list, Args... args) {
  Operation(*ObjectOf<DdiCommandList>(list), args...);
}

}  // namespace

void FillPassEntries(const DdiSettings&, ddi::CommandListFuncs& funcs) {
  funcs.copyBufferRegion = OnList<CopyBufferRegion>;
  funcs.copyTextureRegion = OnList<CopyTextureRegion>;
  funcs.copyResource = OnList<CopyWholeResource>;
  funcs.blt = OnList<Blt>;
  funcs.resolveSubresource = OnList<ResolveSubresource>;
  funcs.resourceBarrier = OnList<ResourceBarriers>;
}

}  // namespace qor
