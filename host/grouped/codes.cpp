/*
 * Translates raw code numbers from program words into the operations that the executor runs.
 * Control-flow, ALU clause and fetch codes are matched against constant tables in this file, while
 * ALU instruction codes go through FindCodeRow to the shared table of rows. The fetch lookup also
 * weighs the word's type, so one code can be accepted under one type and refused under another. An
 * empty optional means that the code has no operation here. No lookup keeps state, so calls may
 * come in any order.
 */
#include "host/grouped/codes.h"

#include <algorithm>
#include <array>

#include "common/grouped/hardware_codes.h"

namespace qor::grouped::exec {
namespace {

// One table row. RoleOf relies on the member names code and op, so every table built from this
// type can share that one search.
template <typename Code, typename Op>
struct Role {
  Code code;
  Op op;
};

// What the executor does for each control-flow, export and memory code it runs; a code absent here is refused.
using FlowRole = Role<CfCode, FlowOp>;

// Several codes may share an operation: both fetch clause codes become FetchClause, so the result
// alone no longer tells which one the word held. The array takes its length from the list, so a
// new row needs no count changed.
constexpr std::array kFlowRoles = {
    FlowRole{CfCode::Nop, FlowOp::NoOp},
    FlowRole{CfCode::TextureFetchClause, FlowOp::FetchClause},
    FlowRole{CfCode::VertexFetchClause, FlowOp::FetchClause},
    FlowRole{CfCode::LoopStart, FlowOp::LoopStart},
    FlowRole{CfCode::LoopStartMode, FlowOp::LoopStart},
    FlowRole{CfCode::LoopStartConstant, FlowOp::LoopStartIndexed},
    FlowRole{CfCode::LoopEnd, FlowOp::LoopEnd},
    FlowRole{CfCode::LoopContinue, FlowOp::Continue},
    FlowRole{CfCode::LoopBreak, FlowOp::Break},
    FlowRole{CfCode::Jump, FlowOp::Jump},
    FlowRole{CfCode::Push, FlowOp::Push},
    FlowRole{CfCode::Else, FlowOp::Else},
    FlowRole{CfCode::Pop, FlowOp::Pop},
    FlowRole{CfCode::Call, FlowOp::Call},
    FlowRole{CfCode::Return, FlowOp::Return},
    FlowRole{CfCode::Wait, FlowOp::Wait},
    FlowRole{CfCode::Export, FlowOp::Export},
    FlowRole{CfCode::FinalExport, FlowOp::FinalExport},
    FlowRole{CfCode::RingWrite, FlowOp::RingWrite},
    FlowRole{CfCode::Emit, FlowOp::Emit},
    FlowRole{CfCode::Cut, FlowOp::Cut},
    FlowRole{CfCode::EmitThenCut, FlowOp::EmitThenCut},
    FlowRole{CfCode::StoreArray, FlowOp::ScratchWrite},
    FlowRole{CfCode::LoadArray, FlowOp::ScratchRead},
    FlowRole{CfCode::MemoryG, FlowOp::GlobalAccess},
};

using ClauseRole = Role<AluClauseCode, AluClauseOp>;

constexpr std::array kClauseRoles = {
    ClauseRole{AluClauseCode::Clause, AluClauseOp::Plain},
    ClauseRole{AluClauseCode::PushBefore, AluClauseOp::PushBefore},
    ClauseRole{AluClauseCode::PopAfter, AluClauseOp::PopAfter},
    ClauseRole{AluClauseCode::PopTwiceAfter, AluClauseOp::PopTwoAfter},
    ClauseRole{AluClauseCode::Extended, AluClauseOp::Extended},
    ClauseRole{AluClauseCode::ContinueAfter, AluClauseOp::ContinueAfter},
    ClauseRole{AluClauseCode::BreakAfter, AluClauseOp::BreakAfter},
    ClauseRole{AluClauseCode::Clause15, AluClauseOp::ElseAfter},  // the clause itself performs the else
};

// The result type comes from the declared type of the row's op member, so a FlowRole table yields
// an optional FlowOp. The search is linear and the first match wins, so a second row for the same
// code would never be reached.
template <typename Roles>
auto RoleOf(const Roles& roles, u32 code) -> std::optional<decltype(roles[0].op)> {
  // The enum is widened to u32 instead of the code being narrowed, so an oversized number matches
  // nothing.
  const auto* const role = std::find_if(roles.begin(), roles.end(), [&](const auto& r) { return u32(r.code) == code; });
  if (role == roles.end()) return std::nullopt;
  return role->op;
}

const CodeRow* FindAluRow(bool isThreeSource, u32 code, bool updatesPredicate) {
  // Without this test the cast below would drop the high bits: 0x10005 would be looked up as 5 and
  // take another code's row.
  if (code > UINT16_MAX) return nullptr;
  return FindCodeRow(isThreeSource ? CodeUnit::AluThreeSource : CodeUnit::Alu, u16(code), updatesPredicate);
}

}  // namespace

std::optional<FlowOp> FlowOpOf(u32 code) { return RoleOf(kFlowRoles, code); }

std::optional<AluClauseOp> AluClauseOpOf(u32 code) { return RoleOf(kClauseRoles, code); }

std::optional<MeaningInfo> AluMeaningOf(bool isThreeSource, u32 code, bool updatesPredicate) {
  // The two-source Nop is answered before the table is asked, with no middle opcode. The same
  // number in a three-source word belongs to a different code unit and goes on to the lookup.
  if (!isThreeSource && code == u32(AluCode::Nop)) return MeaningInfo{Meaning::Nop, kNoMiddleOpcode, 0};
  const CodeRow* const row = FindAluRow(isThreeSource, code, updatesPredicate);
  // A row without a middle opcode gives the same empty result as a code with no row.
  if (!row || !row->HasMiddleOpcode()) return std::nullopt;
  return MeaningOfMiddleOpcode(row->middleOpcode);
}

namespace {

using TextureRole = Role<FetchCode, FetchOp>;

// The texture fetches that the executor runs; their words have no type.
constexpr std::array kTextureRoles = {
    TextureRole{FetchCode::ImageLoad, FetchOp::ImageLoad},
    TextureRole{FetchCode::Sample, FetchOp::Sample},
    TextureRole{FetchCode::SampleL, FetchOp::Sample},
    TextureRole{FetchCode::SampleLz, FetchOp::Sample},
    TextureRole{FetchCode::SampleBPacked, FetchOp::Sample},
    TextureRole{FetchCode::SampleD, FetchOp::Sample},
    TextureRole{FetchCode::Op117, FetchOp::SetGradients},
    TextureRole{FetchCode::Op118, FetchOp::SetGradients},
    TextureRole{FetchCode::DerivX, FetchOp::DerivativeX},
    TextureRole{FetchCode::DerivY, FetchOp::DerivativeY},
    TextureRole{FetchCode::ResInfo, FetchOp::SizeQuery},
    TextureRole{FetchCode::TextureOffsets, FetchOp::SetOffsets},
    TextureRole{FetchCode::SampleOffset, FetchOp::SampleOffset},
    TextureRole{FetchCode::SampleDOffset, FetchOp::SampleOffset},
};

// The reads of views: of whole dwords, or of a typed view's elements.
using BufferRole = Role<FetchCode, FetchOp>;
// Plain and indexed forms share one operation. These rows are consulted only for words of type 2.
constexpr std::array kBufferRoles = {
    BufferRole{FetchCode::BufferLoad, FetchOp::TypedRead},
    BufferRole{FetchCode::BufferLoadIndexed, FetchOp::TypedRead},
    BufferRole{FetchCode::RawLoad, FetchOp::RawRead},
    BufferRole{FetchCode::RawLoadIndexed, FetchOp::RawRead},
    BufferRole{FetchCode::StructuredLoad, FetchOp::StructuredRead},
    BufferRole{FetchCode::StructuredLoadIndexed, FetchOp::StructuredRead},
};

}  // namespace

// Code and type must agree. RawLoad with type 2 gives RawRead, but with type 0 it reaches the
// texture table, which has no such row, and the result is empty. Type 1, or anything above 3, is
// always refused.
std::optional<FetchOp> FetchOpOf(u32 code, u32 type) {
  constexpr u32 kTextureType = 0, kConstantFetchType = 2, kMemoryReadType = 3;
  // The immediate constants are a constant buffer of their own, read as the others are.
  const bool readsConstants = code == u32(FetchCode::LoadConstant) || code == u32(FetchCode::LoadIndexedConstant);
  if (readsConstants && type == kConstantFetchType) return FetchOp::ConstantFetch;
  if (code == u32(FetchCode::MemoryRead) && type == kMemoryReadType) return FetchOp::MemoryRead;
  if (code == u32(FetchCode::LoadVertexInput) && type == kConstantFetchType) return FetchOp::VertexFetch;
  if (type == kConstantFetchType) {
    // A miss falls through, but the remaining tests want type 0, so a type 2 word ends at the
    // empty result.
    if (const std::optional<FetchOp> op = RoleOf(kBufferRoles, code)) return op;
  }
  // A descriptor read's word has no type, as a texture fetch's has none.
  const bool readsDescriptor = code == u32(FetchCode::BufferInfo) || code == u32(FetchCode::BufferInfoIndexed);
  // The texture table has no rows for the descriptor codes, so they must be caught before its
  // lookup ends the function.
  if (readsDescriptor && type == kTextureType) return FetchOp::DescriptorRead;
  if (type == kTextureType) return RoleOf(kTextureRoles, code);
  return std::nullopt;
}

// The lookup always passes false for the predicate flag, so the answer cannot vary with it. A code
// without a row also gives false, so false does not prove that the code is known.
bool IsFifthSlotOnly(bool isThreeSource, u32 code) {
  const CodeRow* const row = FindAluRow(isThreeSource, code, false);
  return row && row->IsFifthSlotOnly();
}

}  // namespace qor::grouped::exec
