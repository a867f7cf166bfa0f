// The small passes that lead a shader from one of its forms to the next.
#pragma once

namespace qor::sc {

class SCCompiler;

// Makes the empty unit that the reader fills, and readies the target for a new shader.
void CreateShaderUnit(SCCompiler& compiler);

// A function of one body block, for a reader that writes machine instructions itself.
void CreateDirectGraph(SCCompiler& compiler);

// On a short vertex or pixel shader without control flow, pattern matching costs more time than it gains.
void SkipPeepholeIfSmall(SCCompiler& compiler);

// What the machine IR is built of comes from a fresh attempt arena: what the reading and the middle end made there goes
// with the middle IR.
void HandOverToMachineIr(SCCompiler& compiler);

void ReleaseMiddleIr(SCCompiler& compiler);

// Keeps the thread's byte offset in shared memory alive for spills, and marks the graph as the back end's.
void StartBackEnd(SCCompiler& compiler);

}  // namespace qor::sc
