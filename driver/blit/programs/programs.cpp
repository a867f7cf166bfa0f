/*
 * Expands the program list into one constant token array per program and a table that
 * BlitProgramTokens indexes.
 */
#include "driver/blit/programs/programs.h"

#include <array>

namespace qor {
namespace {

#define QOR_BLIT_PROGRAM(name, stage, ...) constexpr u32 k##name[] = __VA_ARGS__;
#include "driver/blit/programs/programs.inc"
#undef QOR_BLIT_PROGRAM

// Expanded from the list that makes the enum, so entry n is program n.
constexpr std::span<const u32> kPrograms[] = {
#define QOR_BLIT_PROGRAM(name, stage, ...) k##name,
#include "driver/blit/programs/programs.inc"
#undef QOR_BLIT_PROGRAM
};

}  // namespace

std::span<const u32> BlitProgramTokens(BlitProgram program) { return kPrograms[ToUnderlying(program)]; }

}  // namespace qor
