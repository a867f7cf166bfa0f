// The definitions and uses of a symbol.
#include "compiler/ir/symbols/symbol.h"

#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

// Links a symbol with the instructions that define and read it, in lists built on the unit's
// arena. Construction draws the id but chooses no hardware register; Define does that later, and
// BindDst then hands the register to a definition. Only live instructions enter the user list.
SCIlSymbol::SCIlSymbol(SCShaderUnit& unit, RegType type, i32 number)
    : regNum(number),
      unit_(unit),
      type_(type),
      number_(number),
      id_(unit.Compiler().counters.symbol++),
      defs_(unit.Arena()),
      users_(unit.Arena()) {}

bool SCIlSymbol::HasTrackedValue() const {
  using enum RegType;
  return IsTemp() || type_ == Slot || type_ == Kill || type_ == Memory || type_ == Array || type_ == Global ||
         type_ == Lds || type_ == Gds || type_ == Uav;
}

void SCIlSymbol::AddUse(u32 k, SCInst* inst) {
  isRead_ = true;
  readChannels |= inst->GetSwizzle(k).ChannelsRead();
  // For a symbol at sources 1 and 3, the call with k = 3 stops at source 1, so the instruction is
  // listed once.
  for (u32 earlier = 1; earlier < k; ++earlier) {
    if (inst->GetOperandSymbol(earlier) == this) return;
  }
  if (inst->IsLive()) users_.Add(inst);
}

void SCIlSymbol::ReplaceUser(SCInst* old, SCInst* replacement) {
  if (replacement->IsLive()) users_.Replace(old, replacement);
}

void SCIlSymbol::BindDst(SCInst* inst) const {
  if (hasFixedRegister) {
    inst->SetOperandReg(0, type_, hwReg);
    inst->Set(InstFlag::TargetDstReg);
  } else if (IsTemp()) {
    inst->SetDstToOwnTemp();
  }
}

}  // namespace qor::sc
