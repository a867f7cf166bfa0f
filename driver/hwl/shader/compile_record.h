// What a shader object gives the compiler: its program, and the description of the chip and of the pipeline around it.
#pragma once

#include <span>

#include "compiler/api/chip_info.h"
#include "compiler/api/compile_input.h"
#include "driver/shader/stage_code.h"

namespace qor {

struct HwlCompilePoolConfig;
class HwlStreamOutState;

// A shader keeps one, filled when it is created; each instance compiles a private copy, which it changes for its
// configuration.
struct CompileRecord {
  CompileRecord() = default;
  // The copy points to its own chip description, and has no entry arrays of the original.
  CompileRecord(const CompileRecord& other);
  CompileRecord& operator=(const CompileRecord& other);

  // The arrays that the instance's preparation attached: the compile output keeps them.
  void DetachEntryArrays();

  sc::SCCompileInput input;
  sc::SCChipInfo chip{};
};

// The shader's switches that change its compile.
struct CompileRecordShader {
  bool reserveVectorRegisters = false;  // four vector registers stay free for the driver
  sc::SCOptimizationLevel level = sc::SCOptimizationLevel::O2;
  bool pixelOption6 = false;
  u32 vectorRegisterLimit = 0;  // 0: that of the configuration
};

// Everything that depends on neither the instance nor the program; `program` is the QORIL that is compiled.
void InitCompileRecord(const HwlCompilePoolConfig& config, StageCode kind, std::span<const u32> program,
                       CompileRecord& record, const CompileRecordShader* shader);

// The declarations of a geometry shader's stream output, as the compiler takes them.
void ApplyStreamOutDecl(const HwlStreamOutState& state, sc::SCChipInfo& chip);
void ClearStreamOutDecl(sc::SCChipInfo& chip);
// The tessellation mode of a hull or domain key: 1 and 2 choose how the tessellator's output is kept off chip.
void ApplyTessellationMode(u32 mode, sc::SCChipInfo& chip);

}  // namespace qor
