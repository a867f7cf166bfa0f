// The registers whose values are known: literals, and the constants that the program or the client defines.
#include "compiler/il/reader/reader.h"
#include "compiler/il/resources/declarations/declarations.h"

namespace qor::sc {
namespace {

using Context = SCIlTranslationContext;

// A boolean fills all four channels.
LiteralVector ComponentsOf(RegType type, std::span<const u32> values) {
  // Only the first value is read, so a boolean needs at least one. ApplyClientConstants meets this
  // with a span of exactly one element.
  if (type == RegType::BoolConst) return Splat({LiteralKind::Boolean, values[0]});
  const LiteralKind kind = type == RegType::FloatConst ? LiteralKind::Float : LiteralKind::Integer;
  LiteralVector components;
  // Channels past the end of the values become zero: the values 5 and 7 give 5, 7, 0, 0.
  for (const u32 channel : kAllChannels) components[channel] = {kind, channel < values.size() ? values[channel] : 0};
  return components;
}

// Overwrites the literal on the symbol's first definition, so the symbol must have one already.
// The last call wins: client values applied after a declaration replace those the program gave.
void DefineConstRegister(SCIlSymbol* symbol, std::span<const u32> values) {
  const LiteralVector components = ComponentsOf(symbol->Type(), values);
  for (const u32 channel : kAllChannels) symbol->GetFirstDef()->Literal().Set(channel, components[channel]);
}

// Code that is read twice declares its literals twice.
void DefineLiteralRegister(Context& context, u32 number, SCError conflict) {
  const LiteralVector components = ComponentsOf(RegType::Literal, context.inst.trailing);
  const PooledLiteral* const known = context.unit.declaredLiterals.Find(i32(number));
  if (!known) {
    // The pool returns a definition together with a swizzle, and the register keeps both.
    context.unit.declaredLiterals.Insert(i32(number), context.unit.literals.FindOrCreate(components));
    return;
  }
  for (const u32 channel : kAllChannels) {
    // The pooled definition may hold the values in another channel order, so each channel goes
    // through the register's swizzle before it is compared.
    if (known->def->Literal().components[known->swizzle[channel]] != components[channel]) {
      context.compiler.Fail(conflict, number);
    }
  }
}

}  // namespace

void DeclareLiteral(Context& context) {
  DefineLiteralRegister(context, context.inst.sources[0].first.number, SCError::ConflictingLiteral);
}

void DeclareConstRegister(Context& context) {
  const il::Operand& operand = *context.inst.destination;
  const RegType type = MapIlRegisterType(context, operand.Type());
  // The instruction may also name a literal register. That shares the path of DeclareLiteral, but
  // a conflict is then reported as unsupported.
  if (type == RegType::Literal) return DefineLiteralRegister(context, operand.first.number, SCError::Unsupported);
  if (type != RegType::BoolConst && type != RegType::FloatConst && type != RegType::IntConst) context.FailUnsupported();

  SCIlSymbol* const symbol = context.Symbol(type, i32(operand.first.number));
  // The definition is registered with its raw words before they are written to it; a reported
  // conflict fails the compile.
  if (context.unit.literals.AddOrCheckConflict(symbol->GetFirstDef(), context.inst.trailing)) context.FailUnsupported();
  DefineConstRegister(symbol, context.inst.trailing);
}

void AddClientConstantsToReader(Context& context) {
  const SCClientConstants& constants = context.compiler.Input().constants;
  for (u32 i = 0; i < constants.booleans.size(); ++i) context.reader.constants.AddBool(i, constants.booleans[i] != 0);
  for (u32 i = 0; i < constants.integers.size(); ++i) context.reader.constants.AddInteger(i, constants.integers[i]);
  // Floats carry their own register numbers and may leave gaps, while booleans and integers are
  // numbered by position.
  for (const SCClientConstants::Float& entry : constants.floats)
    context.reader.constants.AddFloat(entry.number, entry.bits);
}

void ApplyClientConstants(Context& context) {
  const auto apply = [&](RegType type, u32 number, std::span<const u32> values) {
    // Find creates nothing, so a client constant for a register without a symbol is skipped. The
    // symbols must therefore exist before this runs.
    if (SCIlSymbol* const symbol = context.unit.symbols.Find(type, i32(number))) DefineConstRegister(symbol, values);
  };
  const SCClientConstants& constants = context.compiler.Input().constants;
  for (u32 i = 0; i < constants.booleans.size(); ++i) apply(RegType::BoolConst, i, constants.booleans.subspan(i, 1));
  for (u32 i = 0; i < constants.integers.size(); ++i) apply(RegType::IntConst, i, constants.integers[i]);
  for (const SCClientConstants::Float& entry : constants.floats) apply(RegType::FloatConst, entry.number, entry.bits);
}

}  // namespace qor::sc
