// The symbol that stands for one register of the program while the middle IR is in symbol form.
#pragma once

#include "compiler/ir/inst.h"

namespace qor::sc {

// What the translation and the target note on the symbol of a pixel input.
struct PixelInputNotes {
  bool IsMixed() const {
    return std::count(interpolation.begin(), interpolation.end(), interpolation[kX]) != kNumChannels;
  }

  std::array<InterpolationFlags, kNumChannels> interpolation{};
  bool isPassThrough = false;  // Stands for the barycentrics themselves.
  bool isReadAtVertices = false;
  // The input interpolated once in the entry, where a loop reads the inputs from their registers.
  SCIlSymbol* interpolated = nullptr;
};

class SCIlSymbol {
 public:
  // Use the unit's symbol table.
  SCIlSymbol(SCShaderUnit& unit, RegType type, i32 number);
  SCIlSymbol(const SCIlSymbol&) = delete;
  SCIlSymbol& operator=(const SCIlSymbol&) = delete;

  SCShaderUnit& Unit() const { return unit_; }
  RegType Type() const { return type_; }
  i32 Number() const { return number_; }
  u32 Id() const { return id_; }  // Dense, in the order of creation.
  // The number that operands carry. It differs from Number() where the target chose the register.
  i32 GetRegNum() const { return regNum; }

  SymbolClass Class() const { return InfoOf(type_).symbolClass; }
  bool IsTemp() const {
    return Class() == SymbolClass::Temp || Class() == SymbolClass::SystemValue || Class() == SymbolClass::ThreadId;
  }
  bool IsInput() const { return Class() == SymbolClass::Input; }
  bool IsOutput() const { return Class() == SymbolClass::Output; }
  bool IsLimited() const { return Class() == SymbolClass::Limited || Class() == SymbolClass::Vx; }
  bool IsKeyed() const { return Class() == SymbolClass::Keyed; }
  // An indexed access, whose definitions take over `indexBase`.
  bool IsIndexed() const { return Class() == SymbolClass::Indexed || Class() == SymbolClass::LoopIndexed; }
  // Whether the value is followed across subroutine calls.
  bool HasTrackedValue() const;

  // ---- Definitions and uses

  const SCInstList& Defs() const { return defs_; }
  const SCInstList& Users() const { return users_; }
  SCInst* GetFirstDef() const { return defs_.empty() ? nullptr : defs_.front(); }
  bool IsRead() const { return isRead_; }

  void AddDef(SCInst* inst) { defs_.Add(inst); }
  void RemoveDef(SCInst* inst) { defs_.Remove(inst); }
  // An instruction that reads the symbol through several sources is one user.
  void AddUse(u32 k, SCInst* inst);
  void RemoveUse(SCInst* inst) { users_.Remove(inst); }
  void ReplaceUser(SCInst* old, SCInst* replacement);
  void ClearUsers() { users_.Clear(); }

  // Gives a definition its register in SSA form: the symbol's fixed one, or a temporary of its own.
  void BindDst(SCInst* inst) const;

  // ---- Inputs, outputs and constants

  // The symbol that really holds the value, which is this one for most. For an output, the channels of `mask` become
  // exported; in the geometry stage each call makes a new RingWrite, which the caller places.
  SCIlSymbol* GetValueSymbol(ChannelMask mask);
  // The write that hands an output on.
  SCInst* GetDefInst() const { return outputWrite_; }
  // The PixelInput that declares a pixel input.
  SCInst* GetInputDecl() const { return inputDecl_; }
  // The export that also sends this output of a hardware vertex stage as a clip or cull distance, render target index
  // or viewport index. Null for any other type or stage.
  SCInst* GetRemappedInput(RegType type, i32 number);

  i32 regNum;
  i32 hwReg = -1;
  bool hasFixedRegister = false;  // It lives in `hwReg`.
  i32 tempNumber = -1;            // Dense among temporaries and pixel inputs.
  u32 indexBase = 0;
  bool roundsIndex = false;  // An address register whose float index goes to the nearest integer, not down.
  ChannelSet readChannels;
  bool isReadBeforeWritten = false;  // In the order of the block list; see MarkInputSymbols.
  PixelInputNotes input;

 private:
  friend class SCIlSymbolTable;

  // Numbers the symbol and makes the instructions that come with its class.
  void Define();
  void DefineConstant();
  void DefineMemory();
  void DefineOutput();
  void DefineInput();
  SCInst* NewOutputWrite(SCIlSymbol* value);
  SCIlSymbol* GetConstantValue();
  SCIlSymbol* NewGeometryOutputValue(ChannelMask mask);

  SCShaderUnit& unit_;
  RegType type_;
  i32 number_;
  u32 id_;
  bool isRead_ = false;
  SCInstList defs_;
  SCInstList users_;
  SCIlSymbol* valueTemp_ = nullptr;
  SCInst* outputWrite_ = nullptr;
  SCInst* inputDecl_ = nullptr;
};

}  // namespace qor::sc
