// The steps before the first instruction is selected.
#pragma once

#include "compiler/select/selector.h"

namespace qor::sc {

// Marks the phis whose two channels are 16-bit values, and so can share a register.
void MarkPairedPhis(SCShaderUnit& unit);
// Gives the result builder what the unit's declarations say.
void SetUpStageResult(SCSelector& s);

// Rewrites the few forms that selection cannot take, and notes the user data and the inputs that the block uses.
void PrepareBlockForSelection(SCSelector& s, SCBlock* block);
void RecordUserDataUse(SCSelector& s, SCInst* inst);
// Under a range layout an append or consume counts in memory, with the client's descriptor of the counter.
bool IsScalarResourceLoad(const SCSelector& s, const SCInst* inst);
void RecordPixelInput(SCSelector& s, const SCInst* input);
// After each block of a pixel shader.
void EnsureBarycentrics(SCSelector& s);
void LayOutPixelInputs(SCSelector& s);

// A machine block for each block, in the tree of regions, which tells the entry code where the main function begins.
// The pre-pass, when given, runs on each block before its machine block is made. Answers the blocks that may run with
// helper lanes, as many as hold instructions.
using BlockPrePass = void (*)(SCSelector&, SCBlock*);
SCArenaVector<SCMachineBlock*> MakeMachineBlocks(SCSelector& s, BlockPrePass prePass = nullptr);
// Once every block has been through the pre-pass.
void LeaveWholeQuadsWhereNeeded(const SCSelector& s, std::span<SCMachineBlock* const> anyBlocks);
// Then, behind the entry code, the edges, the dominator tree and the call sites.
void LinkMachineBlocks(SCSelector& s);
// Both, for a graph that gets no entry code in between.
void BuildMachineGraph(SCSelector& s);
// The ids of the instructions in a loop whose values are read behind it. Needs the machine graph.
SCBitVector FindValuesOutlivingLoops(const SCSelector& s);

}  // namespace qor::sc
