// Places the usage records in the user-data registers and in tables in memory.
#pragma once

#include "compiler/select/selector.h"

namespace qor::sc {

// Takes the client's layout or makes one, and defines the registers at the entry of the main function.
void LayoutUserData(SCSelector& s);

// The init_opnd of a record that the user-data registers hold, at the entry of the main function.
SCMachineInst* MaterializeRegisters(SCSelector& s, const SCUsageRecord& record);

// These two only place the records.
void ApplyClientLayout(SCSelector& s);
void ComputeLayout(SCSelector& s);

}  // namespace qor::sc
