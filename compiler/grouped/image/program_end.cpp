// The end of a program: what a trailing ALU clause becomes, the exports that every stage must make, and the end mark.
#include "compiler/core/compiler.h"
#include "compiler/grouped/image/program_builder.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

namespace {

// The vertex program's role, as the client names it.
constexpr u32 kRoleFeedsGeometry = 1;
constexpr u32 kRoleKeepsTrailingClause = 3;
// The export kind that a placeholder memory write declares.
constexpr u32 kPlaceholderWriteKind = 6;

u64 NoOpWord() { return 0; }

u64 ExportWord(CfCode op, SCExportType type) {
  u64 word = PlainWord(op);
  SetCf(word, WordField::MemWriteType, u32(type));
  return word;
}

// Words whose address is where the program goes next, not merely the word after them.
bool CarriesJumpTarget(u64 word) {
  if (GetCf(word, WordField::CfWordClass) != u32(CfWordClass::Plain)) return false;
  switch (CfCode(GetCf(word, WordField::CfCode))) {
    case CfCode::LoopStart:
    case CfCode::LoopEnd:
    case CfCode::LoopStartConstant:
    case CfCode::LoopStartMode:
    case CfCode::LoopContinue:
    case CfCode::LoopBreak:
    case CfCode::Jump:
    case CfCode::Push:
    case CfCode::Else:
    case CfCode::Call: return true;
    default: return false;
  }
}

// Words after which the program may not end: the end mark goes on a no-op of its own.
bool NeedsWordAfter(u64 word) {
  if (GetCf(word, WordField::CfWordClass) != u32(CfWordClass::Plain)) return false;
  switch (CfCode(GetCf(word, WordField::CfCode))) {
    case CfCode::LoopEnd:
    case CfCode::Jump:
    case CfCode::Pop:
    case CfCode::Call: return true;
    default: return false;
  }
}

// The levels that a clause takes off the stack once it has run.
u32 PopsAfter(u64 clause) {
  switch (AluClauseCode(GetCf(clause, WordField::CfAluCode))) {
    case AluClauseCode::PopAfter: return 1;
    case AluClauseCode::PopTwiceAfter: return 2;
    default: return 0;
  }
}

// The first word of the last clause: its extended word, where it has one.
u32 TrailingClauseStart(const SCArenaVector<u64>& cf) {
  const u32 index = cf.size() - 1;
  return index > 0 && IsExtendedWord(cf[index - 1]) ? index - 1 : index;
}

}  // namespace

bool SCClassicProgramBuilder::VertexFeedsGeometry() const {
  return compiler_.Stage() == SCStage::Vertex && target_.GetVertexProgramRole() == kRoleFeedsGeometry;
}

void SCClassicProgramBuilder::EmitDefaultPositionExport() {
  u64 word = ExportWord(CfCode::Export, SCExportType::Position);
  SetCf(word, WordField::MemArrayBase, kPositionBase);
  for (const WordField select : kExportSelects) SetCf(word, select, u32(grouped::ChannelSelect::Zero));
  SetMark(SCExportMark::Position, i32(AppendCf(copy_->cf, word)));
}

void SCClassicProgramBuilder::EmitDefaultParameterExport(bool copy) {
  u64 word = ExportWord(CfCode::Export, SCExportType::Parameter);
  for (const WordField select : kExportSelects) SetCf(word, select, u32(grouped::ChannelSelect::Masked));
  SetMark(SCExportMark::Parameter, i32(AppendCf(Streams(copy).cf, word)));
  ++copyParameterExports;
}

// A stage whose results go to memory writes at least once; the write stores register 0, which is then in use.
void SCClassicProgramBuilder::EmitDummyMemoryWrite() {
  SetMark(SCExportMark::MemoryWrite, i32(AppendCf(ExportWord(CfCode::RingWrite, SCExportType::MemoryWrite))));
  SCShaderUnit& unit = compiler_.Unit();
  if (unit.freeRegisters.size() > 0) unit.freeRegisters.Clear(0);
  unit.flags.Set(UnitFlag::WritesPlaceholderMemory);
  SCClassicDeclarationRequest request;
  request.kind = il::Usage(kPlaceholderWriteKind);
  request.modes = {u32(grouped::ChannelSelect::Zero), u32(grouped::ChannelSelect::Zero),
                   u32(grouped::ChannelSelect::Zero), u32(grouped::ChannelSelect::Zero)};
  target_.AddOutputDeclaration(request);
}

// A trailing clause is dropped when nothing can see its results: not when it kills, and not when a word jumps to it.
bool SCClassicProgramBuilder::KeepsTrailingAluClause(const SCProgramStreams& program) const {
  const u32 index = program.cf.size() - 1;
  if (&program == &main_ && std::find(killingClauses.begin(), killingClauses.end(), index) != killingClauses.end()) {
    return true;
  }
  const u32 start = TrailingClauseStart(program.cf);
  for (u32 i = 0; i < start; ++i) {
    const u32 target = GetCf(program.cf[i], WordField::CfAddress);
    if (CarriesJumpTarget(program.cf[i]) && target >= start && target <= index) return true;
  }
  switch (compiler_.Stage()) {
    case SCStage::Compute:
    case SCStage::Hull: return true;
    case SCStage::Vertex: return target_.GetVertexProgramRole() == kRoleKeepsTrailingClause;
    default: return false;
  }
}

// The pops that the clause made stay, in a pop word of their own: an if's footer may have folded its pop into the
// clause, and the stack must balance when the program ends.
void SCClassicProgramBuilder::RemoveTrailingAluClause(SCProgramStreams& program) {
  const u32 words = GetCf(program.cf.back(), WordField::CfAluCount) + 1;
  if (words > program.alu.size()) compiler_.Fail(SCError::Internal, "a clause longer than the ALU words");
  const u32 pops = PopsAfter(program.cf.back());
  program.alu.resize(program.alu.size() - words);
  aluWordBase -= i32(words);
  program.cf.resize(TrailingClauseStart(program.cf));
  --aluGroupTotal;
  if (pops == 0) return;
  u64 pop = PlainWord(CfCode::Pop);
  SetCf(pop, WordField::CfPopCount, pops);
  SetCf(pop, WordField::CfAddress, u32(program.cf.size()) + 1);
  AppendCf(program.cf, pop);
}

void SCClassicProgramBuilder::EndProgram(bool copy) {
  SCProgramStreams& program = Streams(copy);
  if (clauseKind != ClauseKind::None) {
    CloseClause();
  } else if (program.cf.empty()) {
    AppendCf(program.cf, NoOpWord());
  }
  if (IsAluClause(program.cf.back())) {
    if (!KeepsTrailingAluClause(program)) RemoveTrailingAluClause(program);
    // An ALU control word has no end mark: the clause before a dropped one (an if's folded else, say) and a kept
    // clause end before a no-op that takes it.
    if (program.cf.empty() || IsAluClause(program.cf.back())) AppendCf(program.cf, NoOpWord());
  }

  const SCStage stage = compiler_.Stage();
  const bool needsParameter =
      (stage == SCStage::Vertex && target_.GetVertexProgramRole() != kRoleFeedsGeometry) || stage == SCStage::Domain;
  if (needsParameter && Mark(SCExportMark::Parameter) < 0) EmitDefaultParameterExport(copy);
  const bool writesMemory = VertexFeedsGeometry() || (stage == SCStage::Geometry && !copy);
  if (writesMemory && Mark(SCExportMark::MemoryWrite) < 0) EmitDummyMemoryWrite();

  if (NeedsWordAfter(program.cf.back())) AppendCf(program.cf, NoOpWord());

  if (compiler_.IsOptionEnabled(Option::Bug2931Workaround) && (needsParameter || copy)) {
    u64 alu = 0;
    const Encoding encoding = grouped::EncodingOfGeneration(target_.Family());
    SetField(alu, WordField::AluOpcode, encoding, u32(grouped::AluCode::Nop));
    SetField(alu, WordField::AluLast, encoding, 1);
    program.alu.push_back(alu);
    u64 clause = 0;
    SetCf(clause, WordField::CfAluCode, u32(AluClauseCode::Clause));
    SetCf(clause, WordField::CfBarrier, 1);
    SetCf(clause, WordField::CfAluAddress, u32(aluWordBase++));
    AppendCf(program.cf, clause);
    AppendCf(program.cf, NoOpWord());
  }
  SetCf(program.cf.back(), WordField::CfEndOfProgram, 1);
}

}  // namespace qor::sc
