// The library's built-in programs, as DXBC token streams. Their sources are the .hlsl files of this folder.
#pragma once

#include <span>

#include "common/types.h"

namespace qor {

enum class BlitProgram : u32 {
#define QOR_BLIT_PROGRAM(name, stage, ...) name,
#include "driver/blit/programs/programs.inc"
#undef QOR_BLIT_PROGRAM
};

std::span<const u32> BlitProgramTokens(BlitProgram program);

}  // namespace qor
