// The inputs and outputs of a stage, as the target collects them for the stage's result.
#pragma once

#include "common/il/controls.h"
#include "compiler/api/shader_result.h"
#include "compiler/ir/payloads.h"

namespace qor::sc {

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
};

using SCInputDeclarations = SCFixedTable<SCIoDeclaration, 64>;
using SCOutputDeclarations = SCFixedTable<SCIoDeclaration, 48>;

struct SCStreamState {
  SCOutputDeclarations declarations{};
  u64 registers = 0;  // A bit for each output register of the stream.
  i32 highestRegister = -1;
  bool isDeclared = false;
};

// The semantic under which stages are linked.
il::Usage SemanticOf(ChannelUsage usage);

}  // namespace qor::sc
