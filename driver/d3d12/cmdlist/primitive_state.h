// The registers that say what the primitives of a draw are, and how they are dealt out to the shader engines.
#pragma once

#include <optional>

#include "driver/d3d12/cmdlist/command_streams.h"
#include "driver/pm4/register_fields.h"

namespace qor {

class HwlZuGfxPso;
struct TessellationConstants;

// An indexed draw chooses how the distributor switches before it sends its instance count, the others after.
enum class InstanceCountOrder : bool { BeforeSwitch, AfterSwitch };

// Sends a register only when its value changes.
class PrimitiveState final : public ChunkListener {
 public:
  explicit PrimitiveState(CommandStreams& list) : list_(list) {}

  void Reset() { state_ = {}; }
  void SetTopology(const HwlZuGfxPso& pipeline, pm4::PrimitiveType type, u32 controlPoints);
  // A pipeline's packets point its stages at their own descriptor blocks.
  void FollowPipeline() { state_.readsListLayout = false; }
  // One of these comes before each draw.
  void PrepareDraw(const HwlZuGfxPso& pipeline, u32 vertexCount, u32 instanceCount,
                   InstanceCountOrder order = InstanceCountOrder::BeforeSwitch);
  void PrepareIndirectDraw(const HwlZuGfxPso& pipeline);
  // The driver's own draws are not counted among the draws that size the primitive groups.
  void PrepareInternalDraw(const HwlZuGfxPso& pipeline, u32 vertexCount);
  // Shrinks the primitive groups of the draws since the last call if they turned out small, in the packet that set
  // them.
  // Also when the graphics packets go on in a new chunk: the draws before it are the ones that the patch judges.
  void SettleGroupSize();
  void ChunkFilled() override { SettleGroupSize(); }
  void FollowBundle(const PrimitiveState& bundle);

 private:
  struct State {
    std::optional<u32> type, grouping, hullConfig;
    std::optional<u32> instanceCount;
    bool switchesAtEndOfDraw = false;
    // Whether the hull and domain stages read a layout of larger patches than their pipeline's, which the list made.
    bool readsListLayout = false;
    u32* groupingWord = nullptr;  // in the packet that may still be patched
    u64 vertexSum = 0;
    u64 drawCount = 0;
  };

  u32 GroupingWithSwitch(u32 grouping, bool atEndOfDraw);
  void ChooseSwitch(bool atEndOfDraw);
  void FlushIfInstancesSwitch(const HwlZuGfxPso& pipeline);
  void SetGrouping(u32 grouping);
  // Null points the stages back at the pipeline's layout.
  void ReadPatchLayout(const HwlZuGfxPso& pipeline, const TessellationConstants* layout);
  void SetInstanceCount(u32 count);

  CommandStreams& list_;
  State state_;
};

}  // namespace qor
