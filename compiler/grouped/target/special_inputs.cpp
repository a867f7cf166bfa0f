// The pixel inputs whose hardware form differs from the program's register: their declarations take the hardware's
// input codes, and where the value must be changed first, the program reads a temporary made from the input at the
// start of the unit.
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/target/lowering/steps.h"

namespace qor::sc {
namespace {

// Bit 31 of the primitive type is the sign that tells points and lines apart.
constexpr u32 kPrimitiveTypeSignBit = 0x80000000;

SCInst* DeclarationOf(const SCIlSymbol* symbol) { return symbol ? symbol->GetInputDecl() : nullptr; }

void DeclareChannels(SCInst* declaration, ChannelSet channels, ChannelUsage code) {
  if (!declaration) return;
  for (const u32 channel : channels) {
    ChannelSemantic& semantic = declaration->Io().channels[channel];
    semantic.usage = code;
    semantic.mode = kDeclaredByCompiler;
  }
}

// The program reads a new temporary in place of `input`; the temporary is defined from it at the start.
SCIlSymbol* Interpose(SCShaderUnit& unit, SCIlSymbol* input) {
  SCIlSymbol* const value = unit.NewTempSymbol();
  ReplaceSymbolUses(input, value);
  return value;
}

SCSymbolBuilder AtDeclarations(const SCShaderUnit& unit) { return SCSymbolBuilder::AtEnd(unit.Entry()); }

// A point sprite's coordinate arrives in z and w, signed by the primitive's facing: the program reads |zw| in xy.
SCIlSymbol* FixPrimitiveCoord(SCShaderUnit& unit) {
  SCIlSymbol* const coord = unit.symbols.Find(RegType::PrimitiveCoord, 0);
  if (!coord) return nullptr;
  DeclareChannels(DeclarationOf(coord), kAllChannels, ChannelUsage::PrimitiveCoord);
  SCIlSymbol* const value = Interpose(unit, coord);
  SCIlSource read(coord, {kZ, kW, kW, kW});
  read.abs = true;
  AtDeclarations(unit).Emit(IrOp::Mov, {value, kChannelsXY}, {read});
  return coord;
}

// The primitive type is the sign bit of y and z of the coordinate's register, where there is one.
void FixPrimitiveType(SCShaderUnit& unit, SCIlSymbol* coord) {
  SCIlSymbol* const type = unit.symbols.Find(RegType::PrimitiveType, 0);
  if (!type) return;
  DeclareChannels(DeclarationOf(type), kAllChannels, ChannelUsage::PrimitiveType);
  SCIlSymbol* const value = Interpose(unit, type);
  const SCIlSource signs(coord ? coord : type, {kY, kZ, kZ, kZ});
  AtDeclarations(unit).Emit(IrOp::And, {value, kChannelsXY}, {signs, IntLiteral(kPrimitiveTypeSignBit)});
}

// The hardware delivers a one-channel input in `channel` of its register: every read of it reads that channel.
void ReadDeliveredChannel(SCShaderUnit& unit, RegType type, u32 channel, ChannelUsage code) {
  SCIlSymbol* const input = unit.symbols.Find(type, 0);
  if (!input) return;
  DeclareChannels(DeclarationOf(input), ChannelSet::Of(channel), code);
  ReplaceSymbolUses(input, input, Swizzle::Replicate(channel));
}

// Colour outputs first go through Op176, which the client's two words ask for together.
void PassColorOutputsThroughOp176(SCShaderUnit& unit) {
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (!inst->IsLive() || inst->DstType() != RegType::Color || inst->Dst().regNum != 0) continue;
      if (inst->numSrcs == 0) continue;
      SCIlSymbol* const value = inst->GetOperandSymbol(1);
      if (!value) continue;
      SCSymbolBuilder::Before(inst).Emit(IrOp::Op176, value, {value});
    }
  }
}

}  // namespace

void SCTargetClassic::FixSpecialInputs(SCShaderUnit& unit) const {
  SCIlSymbol* const coord = FixPrimitiveCoord(unit);
  FixPrimitiveType(unit, coord);
  if (Word(SCClientStateWord::Word21) != 0) {
    if (Word(SCClientStateWord::Word22) != 0) PassColorOutputsThroughOp176(unit);
    ReadDeliveredChannel(unit, RegType::InFog, kX, ChannelUsage::Fog);
  }
  ReadDeliveredChannel(unit, RegType::Face, kW, ChannelUsage::Face);
  DeclareChannels(DeclarationOf(unit.symbols.Find(RegType::Ap, 0)), kAllChannels, ChannelUsage::Ap);
  FixWindowPosition(unit);
}

void SCTargetClassic::FixWindowPosition(SCShaderUnit& unit) {
  SCIlSymbol* position = unit.symbols.Find(RegType::WindowPosition, 0);
  if (!DeclarationOf(position)) {
    SCInst* const declaration = FindDeclByInputCode(ChannelUsage::Position, unit).declaration;
    position = declaration ? declaration->GetDstSymbol() : nullptr;
  }
  if (DeclarationOf(position)) AdjustWindowPosition(AtDeclarations(unit), position);
}

SCTargetClassic::InputDeclMatch SCTargetClassic::FindDeclByInputCode(ChannelUsage code, const SCShaderUnit& unit) {
  for (SCInst* const inst : unit.Entry()->Insts()) {
    if (!inst->IsLive() || !inst->Is(IrOp::PixelInput)) continue;
    ChannelSet found;
    for (const u32 channel : inst->WrittenChannels()) {
      const ChannelSemantic semantic = inst->Io().channels[channel];
      found.Set(channel, semantic.usage == code && semantic.mode != 0);
    }
    if (!found.Empty()) return {inst, found};
  }
  return {};
}

void SCTargetClassic::SplitDeclUses(SCInst* declaration, SCIlSymbol* split, ChannelSet moved, Swizzle placement) {
  SCIlSymbol* const input = declaration->GetDstSymbol();
  SCShaderUnit& unit = declaration->Unit();
  // The moved channels now come from the split's declaration, and no longer from this one.
  for (const u32 channel : moved) declaration->Io().channels[channel] = {};

  SCIlSymbol* combined = nullptr;  // For readers that need channels of both.
  const SCArenaVector<SCInst*> users(unit.Compiler().PassArena(),
                                     std::span(input->Users().begin(), input->Users().end()));
  for (SCInst* const user : Reversed(users)) {
    bool named = false;
    for (const u32 k : user->Srcs()) {
      if (user->GetOperandSymbol(k) != input) continue;
      named = true;
      SCIlSource value = SourceOf(user, k);
      if (moved.HasAll(user->GetSwizzle(k).ChannelsRead())) {
        value = SCIlSource(split, ComposeSwizzle(placement, user->GetSwizzle(k)));
      } else {
        if (!combined) combined = unit.NewTempSymbol();
        value = SCIlSource(combined, user->GetSwizzle(k));
      }
      value.abs = user->Operand(k).abs;
      value.neg = user->Operand(k).neg;
      ReplaceSrc(user, k, value);
    }
    // A user that names the input in no operand, or has none, is a stale entry: it reads the input no longer.
    if (!named) input->RemoveUse(user);
  }
  if (!combined) return;
  // The moved channels are assembled first, then the input's own.
  const SCSymbolBuilder builder = AtDeclarations(unit);
  builder.Emit(IrOp::Mov, {combined, ChannelMask(moved)}, {SCIlSource(split, placement)});
  builder.Emit(IrOp::Mov, {combined, ChannelMask(kAllChannels - moved)}, {input});
}

}  // namespace qor::sc
