// What the driver tells the compiler of a chip and of its options, alike on both of its roads to the compiler.
#pragma once

#include <span>

#include "compiler/api/compile_input.h"
#include "interface/adapter_info.h"

namespace qor {

// A flag that one of the client's settings decides.
struct CompileOptionChoice {
  sc::SCOptionFlag flag;
  bool on = true;
};

// What a client knows that decides the flags of its compiles.
struct CompileOptionRequest {
  ChipId chip;
  sc::SCOptimizationLevel level = sc::SCOptimizationLevel::O2;
  std::span<const CompileOptionChoice> choices;  // set or cleared in order, after the flags of every client
};

// Every client asks for its level, cube-map gradients and untyped raw buffers, and above family 110 for indexed
// resources left unchecked and LDS offsets folded.
sc::SCOptionWords MakeCompileOptions(const CompileOptionRequest& request);

// The compiler's code for the chip's generation, which every compiler instance is made with.
u32 CompilerGenerationOf(ChipId chip);

}  // namespace qor
