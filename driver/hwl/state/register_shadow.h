// The memory in which the command processor mirrors the registers, and from which each command buffer loads them.
#pragma once

#include "driver/hwl/cmd_buffer.h"

namespace qor {

class HwlDevice;
struct SettingsBlock;

// How the registers get from one command buffer to the next: the values of SettingsBlock::stateShadowingMode.
enum class StateShadowing : u32 { InMemory, Rewrite };

bool UsesRegisterShadow(const SettingsBlock& settings);

// The bits are those of the state-control packet.
enum class ShadowKind : u32 {
  Config = 1 << 0,
  Context = 1 << 1,
  UserConfig = 1 << 15,
  GraphicsShader = 1 << 16,
  ComputeShader = 1 << 24,
};
QOR_FLAGS(ShadowKind)

class HwlRegisterShadow {
 public:
  static constexpr StreamRoom kConfigLoadRoom{{18}, 3};
  static constexpr StreamRoom kStateLoadRoom{{61}, 6};
  static constexpr StreamRoom kComputeLoadRoom{{13}, 2};

  explicit HwlRegisterShadow(HwlDevice& device) : device_(device) {}

  HResult Init();

  // Empty, and the allocation null, when the registers are not shadowed.
  Flags<ShadowKind> Kinds() const { return kinds_; }
  GpuAllocation* Allocation() const { return memory_.get(); }

  void WriteConfigLoads();
  void WriteStateLoads();
  void WriteComputeLoad(HwlCmdBuffer& stream);

 private:
  HResult CreateMemory(u32 size);
  GpuLocation ContextArea() const { return {memory_.get(), configBytes_}; }
  GpuLocation ShaderArea() const;

  HwlDevice& device_;
  Flags<ShadowKind> kinds_;
  u32 configBytes_ = 0;  // of the first area, which holds whichever configuration space the chip has
  AllocationPtr memory_;
};

}  // namespace qor
