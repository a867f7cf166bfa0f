// The instruction scheduler: it reorders the instructions inside each block to hide memory and ALU latencies, before
// register allocation within a register budget, and after it by latency alone.
#pragma once

namespace qor::sc {

class SCCompiler;

// Every dependence of a block is kept; only the order inside blocks changes, and values move between the first and the
// last two blocks of a vertex or domain shader.
void ScheduleInsts(SCCompiler& compiler);

// After register allocation. A block takes the latency-driven order only where the cost model finds it faster.
void ScheduleAllocatedInsts(SCCompiler& compiler);

}  // namespace qor::sc
