// Whether a job binds what its shaders declare, as the class of view that they declare.
#pragma once

#include <optional>

#include "host/jobs/job.h"

namespace qor::host {

// A register that a shader's program declares, the first of its range, and the kind of binding that it asks for.
struct DeclaredBinding {
  Register first;
  Binding::Kind kind;
  u32 count = 1;              // of the registers of its range
  std::optional<u32> stride;  // of a structured buffer, in bytes
};

// Those of the declarations that a job can bind, in the order of the program; the walk stops at what no reader
// can take.
std::vector<DeclaredBinding> ReadDeclaredBindings(std::span<const u32> program);

// Throws an Error naming the first register that a shader declares and the job leaves unbound, or binds as another
// class of view or with another structure stride, the first vertex input that the draw's layout does not give, or a
// binding that no shader declares: a driver refuses the first and the vertex input, and the others read what the job
// does not mean or check what no shader touches.
void CheckShaderBindings(const Job& job);

// Throws an Error when the draw's patches have fewer control points than the hull shader takes: a driver drops such
// a draw. (The hull shader reads the first of each patch of more.) The job reader asks this; a runner may be handed
// such a job to see it dropped.
void CheckControlPoints(const Job& job);

}  // namespace qor::host
