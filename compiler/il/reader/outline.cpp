// One pass over a QORIL program that finds its instructions and checks its structure.
#include "compiler/il/reader/outline.h"

#include "common/bits.h"
#include "compiler/core/compiler.h"

namespace qor::sc {

using enum il::Opcode;

// Reads one instruction after another from behind the header up to the first End, and nests each
// as it goes, so one pass fills the entries, the function table and the end of main. End passes
// through Nest too, which fails the program if a construct is still open there.
SCIlOutline::SCIlOutline(SCCompiler& compiler, std::span<const u32> program)
    : compiler_(compiler),
      program_(program),
      entries_(compiler.PassArena()),
      functions_(compiler.PassArena()),
      functionsByLabel_(compiler.PassArena()),
      open_(compiler.PassArena()),
      openSwitches_(compiler.PassArena()),
      switchLabels_(compiler.PassArena()) {
  u32 offset = il::kHeaderTokens;
  do {
    Require(offset < program.size(), "the program has no end");
    const std::optional<il::Instruction> inst = il::ParseInstruction(program.subspan(offset));
    Require(inst.has_value(), "an instruction is unknown or cut short");
    // The entry goes in before Nest runs, because Open, Close and the others take the last entry
    // as the current instruction. Its end is its own index until a Close sets it.
    entries_.push_back({.offset = offset, .end = entries_.size(), .opcode = inst->Op()});
    Nest(*inst);
    offset += inst->length;
  } while (entries_.back().opcode != End);
}

il::Instruction SCIlOutline::InstructionAt(u32 index) const {
  return *il::ParseInstruction(program_.subspan(entries_[index].offset));
}

void SCIlOutline::Nest(const il::Instruction& inst) {
  switch (inst.Op()) {
    case IfCompare:
    case IfBool:
    case IfZero:
    case IfNonZero: return Open();
    // An else both closes the if and opens an arm. With an if at 4, its else at 7 and the end at
    // 9, EndOf(4) is 7 and EndOf(7) is 9.
    case Else: Close({IfCompare, IfBool, IfZero, IfNonZero}); return Open();
    case EndIf: return Close({IfCompare, IfBool, IfZero, IfNonZero, Else});

    case Loop:
    case CountedLoop: return Open();
    case EndLoop: return Close({Loop, CountedLoop});

    case Switch: openSwitches_.push_back(entries_.size() - 1); return Open();
    case Case:
    case Default:
      // Close comes first: it proves that a switch is open, which AddSwitchLabel needs to read the
      // back of openSwitches_.
      Close({Switch, Case, Default});
      AddSwitchLabel(inst);
      return Open();
    case EndSwitch:
      Close({Switch, Case, Default});
      openSwitches_.pop_back();
      return;

    case HsControlPointPhase:
    case HsForkPhase:
    case HsJoinPhase:
      Require(open_.empty() && compiler_.Stage() == SCStage::Hull, "a phase is out of place");
      return Open();
    case EndPhase: return Close({HsControlPointPhase, HsForkPhase, HsJoinPhase});

    // A hull shader's code lies in its phases, so a return before the first has nothing to end.
    case Ret:
    case RetZero:
    case RetNonZero:
      return Require(compiler_.Stage() != SCStage::Hull || !open_.empty(), "a return is outside every phase");

    case Label: return BeginFunction(inst.trailing[0]);
    case il::Opcode::EndFunction:
    case EndSubroutine: return EndFunction();
    case EndMain:
    // The minimum keeps the first of these: EndMain at 20 and End at 35 give 20.
    case End: endOfMain_ = std::min(endOfMain_, entries_.size() - 1); return EndFunction();

    case SwitchBreak: return Require(false, "the program holds an instruction of the reader's own");
    case Macro: compiler_.Fail(SCError::UnexpandedMacro, inst.token.Control());
    default: return;
  }
}

void SCIlOutline::BeginFunction(u32 label) {
  EndFunction();
  if (!functionsByLabel_.Insert(label, entries_.size() - 1)) compiler_.Fail(SCError::DuplicateLabel, label);
  functions_.push_back(entries_.size() - 1);
  Open();
}

// A function needs no end of its own: the next label or the end of the program will do.
void SCIlOutline::EndFunction() {
  // Inside a function, any construct still open lies above the Label, so Close fails and no
  // construct can straddle two functions.
  if (!open_.empty()) Close({Label});
}

void SCIlOutline::Close(std::initializer_list<il::Opcode> openers) {
  Require(!open_.empty() && std::find(openers.begin(), openers.end(), OpcodeAt(open_.back())) != openers.end(),
          "the control flow is not balanced");
  // The opener's end becomes the instruction now being nested.
  entries_[open_.pop_back()].end = entries_.size() - 1;
}

void SCIlOutline::AddSwitchLabel(const il::Instruction& inst) {
  const bool isDefault = inst.Op() == Default;
  const u32 value = isDefault ? 0 : inst.trailing[0];
  // The low bit keeps a default apart from case 0: for a switch at index 5 they give 11 and 10.
  // The index lets nested switches reuse values.
  const u64 key = Make64(value, openSwitches_.back() << 1 | u32(isDefault));
  Require(switchLabels_.Insert(key).second,
          isDefault ? "a switch has two defaults" : "a switch has two cases of one value");
}

void SCIlOutline::Require(bool holds, const char* fault) const {
  // Callers go on to use what they checked, so they rely on Fail not returning.
  if (!holds) compiler_.Fail(SCError::InvalidShader, fault);
}

}  // namespace qor::sc
