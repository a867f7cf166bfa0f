// Indexed accesses whose index the value numbering has shown to be a constant become direct accesses.
#pragma once

#include <optional>

#include "compiler/core/channels.h"

namespace qor::sc {

class SCInst;
class SCShaderUnit;
class SCValueNumbering;

// Run by the value-numbering walk on each live instruction that it numbers against its lasting tables, before the
// instruction is simplified and numbered itself. Its sources' definitions are numbered.
void FoldResourceIndexConstants(SCValueNumbering& numbering, SCInst* inst);

// For a target that takes no indexed accesses, where no numbering walk ran: an access whose index sources read
// literals becomes a direct access as the walk would make it. True when the access is direct.
bool FoldLiteralResourceIndex(SCShaderUnit& unit, SCInst* inst);
// The same for every access of a unit that no optimiser, and so no copy propagation, goes over.
void FoldLiteralResourceIndices(SCShaderUnit& unit);
// Where an index register that `inst` reads for its resource or its sampler was loaded with a literal, `inst` reads
// the literal instead.
void ReadLiteralIndicesThroughIndexRegisters(SCInst* inst);
// The same for every instruction of the unit.
void ReadLiteralResourceIndices(SCShaderUnit& unit);

// The constant that every one of these channels of the definition holds, when they all hold one and the same.
std::optional<u32> GetUniformConstant(SCValueNumbering& numbering, SCInst* def, ChannelSet channels);

}  // namespace qor::sc
