// The registers that follow from the chip and the settings alone, and that nothing which is bound changes.
#pragma once

#include <array>
#include <optional>

#include "driver/hwl/cmd_buffer.h"

namespace qor {

class HwlDevice;
struct ChipRegisters;

class HwlInitialStateImage {
 public:
  static constexpr StreamRoom kUnitMaskRoom{{2 * pm4::SetRegsDwords(2)}};

  explicit HwlInitialStateImage(HwlDevice& device) : device_(device) {}

  void Init();
  void Emit();
  u32 LocalStageLimits() const;

  // The registers of the single shader arrays are in no shadow, so every command buffer writes them.
  StreamRoom ArrayRegisterRoom() const;
  void EmitArrayRegisters();
  void OnPreamblesInvalidated();

  // Chooses the units that the compute-only stream may use. False when an array has none to spare.
  bool ComputeReservedUnitMasks();
  // Writes nothing until they are chosen.
  void EmitComputeUnitMasks(HwlCmdBuffer& stream) const;

 private:
  static constexpr u32 kMaxArraysPerEngine = 2;

  // One unit of each of the oldest chips' arrays is kept from the work: by a mask, or by its own control register.
  struct ShaderArray {
    u32 engineSelect;
    u32 unitMask;
    pm4::ConfigReg unitControl;
    u32 unitControlValue;
  };

  const ChipRegisters& Chip() const;
  std::span<const ShaderArray> Arrays() const { return {arrays_.data(), arrayCount_}; }
  void SetArrayMasks();
  void EmitStageLimits();
  // Of the chips that compress colour.
  void EmitCompressionRegisters();
  void EmitOldRegisters();
  void EmitComputeRegisters();
  void EmitUnitRegisters(bool asControls);
  void ResetArrayRegisters();
  void WriteRegister22FC(u32 value);

  HwlDevice& device_;
  std::array<ShaderArray, 4> arrays_{};
  u32 arrayCount_ = 0;
  std::optional<std::array<u32, 4>> reservedUnits_;  // for each engine, 16 bits an array
};

}  // namespace qor
