// The road from QORIL to machine code: lists of passes, and the loop that runs them.
#pragma once

#include <span>
#include <string_view>

#include "compiler/core/compiler.h"

namespace qor::sc {

// What becomes of a pass's scratch memory.
enum class PassArenaUse { Reset, KeepForNextPass };

struct SCPass {
  std::string_view name;
  void (*run)(SCCompiler&);
  bool (*gate)(const SCCompiler&);
  PassArenaUse passArena = PassArenaUse::Reset;
};

// The form that the shader is in after each pass of a phase. It decides what is dumped and verified.
enum class ShaderForm { Tokens, MiddleIr, MachineSsa, MachineLowered, MachineAllocated, Code };

struct SCPhase {
  ShaderForm form;
  std::span<const SCPass> passes;
  bool (*gate)(const SCCompiler&);
};

// Every pass of a compile, in order.
std::span<const SCPhase> Phases();

// The road of the generations before 13, as far as it is built: their targets and code generators are still missing.
std::span<const SCPhase> EarlierGenerationPhases();

// Runs the passes whose gates are open, up to and including the one named `lastPass`; true if it stopped there. After
// each, the IR is dumped if the client asks for that, and verified in checked builds.
bool RunPhases(SCCompiler& compiler, std::span<const SCPhase> phases, std::string_view lastPass = {});

// One attempt at the compiler's input.
void RunPipeline(SCCompiler& compiler, std::string_view lastPass = {});

// Makes a pass of a function or member function that takes the compiler, the shader unit or the machine graph.
template <auto kFunction>
void Run(SCCompiler& compiler) {
  const auto call = [](auto& subject) {
    if constexpr (std::is_member_function_pointer_v<decltype(kFunction)>) {
      (subject.*kFunction)();
    } else {
      kFunction(subject);
    }
  };
  if constexpr (std::is_invocable_v<decltype(kFunction), SCCompiler&>) {
    call(compiler);
  } else if constexpr (std::is_invocable_v<decltype(kFunction), SCShaderUnit&>) {
    call(compiler.Unit());
  } else {
    call(compiler.Cfg());
  }
}

// Gates.

inline bool Always(const SCCompiler&) { return true; }

template <Option... kOptions>
bool With(const SCCompiler& compiler) {
  return (compiler.IsOptionEnabled(kOptions) && ...);
}

template <Option kOption>
bool Without(const SCCompiler& compiler) {
  return !compiler.IsOptionEnabled(kOption);
}

template <SCStage... kStages>
bool InStage(const SCCompiler& compiler) {
  return ((compiler.Stage() == kStages) || ...);
}

template <auto... kGates>
bool AllOf(const SCCompiler& compiler) {
  return (kGates(compiler) && ...);
}

}  // namespace qor::sc
