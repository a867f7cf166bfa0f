// The inputs and outputs that a stage declares, as the target collects them and the stage's result records them.
#pragma once

#include "common/il/controls.h"
#include "compiler/api/shader_result.h"
#include "compiler/core/channels.h"

namespace qor::sc {

struct InterpolationFlags {
  bool atCenter : 1;  // Clear at the centroid.
  bool atSample : 1;
  bool constant : 1;
  bool noPerspective : 1;
  bool pullModel : 1;

  friend bool operator==(InterpolationFlags, InterpolationFlags) = default;
};

// What a pixel input reads when the stage before does not write it.
enum class DefaultInput : u8 { Zeros = 0, ZerosThenOne = 1, OnesThenZero = 2, Ones = 3 };

struct SCIoDeclaration {
  il::Usage semantic = il::Usage::Generic;
  u32 semanticIndex = 0;
  u32 reg = 0;
  ChannelSet channels;
  InterpolationFlags interpolation{};
  DefaultInput defaultInput{};
  bool isHalf = false;
  bool isPaired = false;  // `semanticIndex` has the other value's in its high half.
  u32 extra = 0;
  // Of a vertex input that the fetch shader loads: the last channel that it fills, and that the shader reads it.
  u32 lastChannel = 0;
  bool isUsed = false;
};

using SCInputDeclarations = SCFixedTable<SCIoDeclaration, 64>;
using SCOutputDeclarations = SCFixedTable<SCIoDeclaration, 48>;

}  // namespace qor::sc
