// Notes in the result record which constants the code needs the client to supply.
#pragma once

#include <optional>

#include "compiler/api/shader_result.h"

namespace qor::sc {

class SCInst;

// An image instruction reads the channels in `channelMask` of a resource, with a sampler or without.
void RecordRegisterUsage(SCRegisterUsage& usage, u32 resource, std::optional<u32> sampler, u32 channelMask);
// The same for an instruction once its code is made, if its opcode names its resource as used.
void RecordResourceUse(SCRegisterUsage& usage, const SCInst& inst);

// An entry that is there stays flagged only while every request for it is. A full table ignores the request.
void AddStageBindingEntry(SCRegisterUsage& usage, const SCBindingEntry& binding);

// Where the client finds the value of a literal: in a constant register, or in a constant buffer.
struct SCLiteralSource {
  u32 reg;
  std::optional<u32> buffer;
  u32 component;

  // What the address is relative to, if anything.
  std::optional<u32> loopCounter;
  std::optional<u32> indexRegister;
  std::optional<u32> bufferIndexRegister;
};

// Says that a component of a literal register comes from `source`. False if the client's table is absent or full.
bool AddStageDescriptorEntry(SCRegisterUsage& usage, u32 registerId, u32 component, const SCLiteralSource& source);

// Enters the values of a literal register that a declaration defines into the tables of the result. False when a
// table was absent or full for some channel; the channels that found room are recorded all the same.
bool RecordInstLiterals(SCRegisterUsage& usage, const SCInst& inst);

// Marks the constant register that a literal declaration defines among those of its kind that the program uses. Where
// the program reads the float constants from the client's buffer, a float register counts by its own number, even when
// the declaration holds no channel.
void RecordConstantUse(SCRegisterUsage& usage, const SCInst& inst, bool readsFloatConstBuffer = false);

}  // namespace qor::sc
