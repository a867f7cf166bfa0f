#include "host/jobs/shader_bindings.h"

#include <algorithm>
#include <optional>

#include "common/dxbc/container.h"
#include "host/runtime/error.h"

namespace qor::host {
namespace {

using Kind = Binding::Kind;
using dxbc::Opcode;

using Declared = DeclaredBinding;

constexpr u32 kCustomDataLengthToken = 1;

// Calls `visit` with each instruction of the program in turn. The walk stops at what no reader can take, and then
// answers false.
template <typename Visit>
bool ForEachInstruction(std::span<const u32> program, Visit visit) {
  for (size_t at = dxbc::kHeaderTokens; at < program.size();) {
    const Opcode opcode = Opcode(dxbc::opcode_token::kOpcode.Get(program[at]));
    const bool isData = opcode == Opcode::CustomData;
    const size_t length = isData ? (at + kCustomDataLengthToken < program.size() ? program[at + 1] : 0)
                                 : dxbc::opcode_token::kLength.Get(program[at]);
    if (length == 0 || length > program.size() - at) return false;  // the translator refuses it
    visit(program.subspan(at, length));
    at += length;
  }
  return true;
}

std::string_view KindName(Kind kind) {
  switch (kind) {
    case Kind::Constants: return "a constant buffer";
    case Kind::Raw: return "a raw buffer";
    case Kind::Structured: return "a structured buffer";
    case Kind::Typed: return "a typed buffer";
    case Kind::Texture2D: return "a 2D texture";
    case Kind::Sampler: return "a sampler";
  }
  return "a view";
}

// What a job may bind a typed declaration with: a buffer or a 2D texture; none for other dimensions.
std::optional<Kind> TypedKind(dxbc::Dimension dimension) {
  if (dimension == dxbc::Dimension::Buffer) return Kind::Typed;
  if (dimension == dxbc::Dimension::Texture2D) return Kind::Texture2D;
  return std::nullopt;
}

// The register class and the kind of binding that a declaration asks for; none for other instructions.
std::optional<std::pair<char, Kind>> ClassOf(Opcode opcode, u32 token) {
  const std::optional<Kind> typed = TypedKind(dxbc::Dimension(dxbc::opcode_token::kDimension.Get(token)));
  switch (opcode) {
    case Opcode::DclConstantBuffer: return std::pair{'b', Kind::Constants};
    case Opcode::DclSampler: return std::pair{'s', Kind::Sampler};
    case Opcode::DclResourceRaw: return std::pair{'t', Kind::Raw};
    case Opcode::DclResourceStructured: return std::pair{'t', Kind::Structured};
    case Opcode::DclUavRaw: return std::pair{'u', Kind::Raw};
    case Opcode::DclUavStructured: return std::pair{'u', Kind::Structured};
    case Opcode::DclResource:
      if (typed) return std::pair{'t', *typed};
      break;
    case Opcode::DclUavTyped:
      if (typed) return std::pair{'u', *typed};
      break;
    default: break;
  }
  return std::nullopt;
}

// The first register of a declaration's operand: its one index, or from model 5.1 on the first of its range, which
// follows the range's id.
std::optional<Declared> ReadDeclaration(std::span<const u32> inst, bool hasRanges) {
  const Opcode opcode = Opcode(dxbc::opcode_token::kOpcode.Get(inst[0]));
  const std::optional<std::pair<char, Kind>> declared = ClassOf(opcode, inst[0]);
  if (!declared) return std::nullopt;
  size_t operand = 0;
  while (operand + 1 < inst.size() && dxbc::opcode_token::kIsExtended.Get(inst[operand])) ++operand;
  ++operand;
  size_t index = operand + 1;
  while (index < inst.size() && dxbc::operand_token::kIsExtended.Get(inst[index - 1])) ++index;
  if (hasRanges) ++index;
  if (index >= inst.size()) return std::nullopt;
  const u32 first = inst[index];
  const u32 last = hasRanges && index + 1 < inst.size() ? inst[index + 1] : first;
  Declared result{{declared->first, first}, declared->second, last >= first ? last - first + 1 : 0};
  // A structure's stride follows the operand.
  const size_t stride = index + (hasRanges ? 2 : 1);
  if (declared->second == Kind::Structured && stride < inst.size()) result.stride = inst[stride];
  return result;
}

// A register past the first of an array may go unread, and is left to the driver.
void CheckDeclaration(const Job& job, const std::string& stage, const Declared& declared) {
  const Register reg = declared.first;
  const auto binding = job.bindings.find(reg);
  if (binding == job.bindings.end()) {
    throw Error("the " + stage + " shader declares " + reg.Name() + ", " + std::string(KindName(declared.kind)) +
                ", which the job does not bind");
  }
  if (binding->second.kind != declared.kind) {
    throw Error(reg.Name() + " is bound as " + std::string(KindName(binding->second.kind)) + ", but the " + stage +
                " shader declares " + std::string(KindName(declared.kind)));
  }
  // The shader would read each structure at the offsets of its own stride.
  if (declared.stride && binding->second.stride != *declared.stride) {
    throw Error(reg.Name() + " is bound with a stride of " + std::to_string(binding->second.stride) +
                " bytes, but the " + stage + " shader declares structures of " + std::to_string(*declared.stride));
  }
}

// Each binding is to a register that some shader declares: the job would check what none of them reads.
void CheckBindingsAreDeclared(const Job& job, const std::vector<Declared>& declarations) {
  for (const auto& [reg, binding] : job.bindings) {
    const auto covers = [&](const Declared& declared) {
      return declared.first.kind == reg.kind && declared.first.index <= reg.index &&
             reg.index - declared.first.index < declared.count;
    };
    if (std::ranges::none_of(declarations, covers)) {
      throw Error("the job binds " + reg.Name() + ", which no shader declares");
    }
  }
}

// The type of program that a job's stage ("cs", "vs", ...) takes.
dxbc::ProgramType ProgramTypeOf(std::string_view stage) {
  using enum dxbc::ProgramType;
  constexpr std::pair<char, dxbc::ProgramType> kTypes[] = {{'c', Compute}, {'v', Vertex},   {'h', Hull},
                                                           {'d', Domain},  {'g', Geometry}, {'p', Pixel}};
  for (const auto& [letter, type] : kTypes) {
    if (stage.front() == letter) return type;
  }
  return Compute;
}

// Every input of the vertex shader that is no system value comes from an element of the draw's layout.
void CheckVertexLayout(const Job& job, const dxbc::Container& vertexShader) {
  if (!job.draw) return;
  for (const dxbc::SignatureElement& input : vertexShader.inputs) {
    if (input.systemValue != dxbc::SystemValue::Undefined || input.reg == dxbc::SignatureElement::kNoRegister) continue;
    const auto fills = [&](const VertexElement& element) { return element.shaderRegister == input.reg; };
    if (std::ranges::none_of(job.draw->layout, fills)) {
      throw Error("the vs shader reads v" + std::to_string(input.reg) + " (" + input.semantic +
                  "), which no element of the draw's layout gives");
    }
  }
}

}  // namespace

void CheckShaderBindings(const Job& job) {
  std::vector<Declared> declarations;
  bool everyShaderRead = true;
  for (const auto& [stage, bytes] : job.shaders) {
    // The pipeline's creation says what is wrong with a damaged shader, or one of another stage.
    const std::optional<dxbc::Container> container = dxbc::ParseContainer(bytes);
    if (!container || container->Type() != ProgramTypeOf(stage) ||
        !ForEachInstruction(container->program, [](std::span<const u32>) {})) {
      everyShaderRead = false;
      continue;
    }
    if (stage == "vs") CheckVertexLayout(job, *container);
    for (const Declared& declared : ReadDeclaredBindings(container->program)) {
      CheckDeclaration(job, stage, declared);
      declarations.push_back(declared);
    }
  }
  if (everyShaderRead) CheckBindingsAreDeclared(job, declarations);
}

void CheckControlPoints(const Job& job) {
  if (!job.draw || job.draw->topology != Topology::PatchList || !job.shaders.contains("hs")) return;
  const std::optional<dxbc::Container> hullShader = dxbc::ParseContainer(job.shaders.at("hs"));
  if (!hullShader || hullShader->Type() != dxbc::ProgramType::Hull) return;  // the pipeline's creation refuses it
  ForEachInstruction(hullShader->program, [&](std::span<const u32> inst) {
    if (Opcode(dxbc::opcode_token::kOpcode.Get(inst[0])) != Opcode::DclInputControlPointCount) return;
    const u32 taken = dxbc::opcode_token::kDeclaredValue.Get(inst[0]);
    if (job.draw->controlPoints < taken) {
      throw Error("the draw's patches have " + std::to_string(job.draw->controlPoints) +
                  " control points, fewer than the " + std::to_string(taken) + " that the hs shader takes");
    }
  });
}

std::vector<DeclaredBinding> ReadDeclaredBindings(std::span<const u32> program) {
  std::vector<DeclaredBinding> bindings;
  if (program.size() < dxbc::kHeaderTokens) return bindings;
  const bool hasRanges = dxbc::VersionToken(program[0]).HasRanges();
  ForEachInstruction(program, [&](std::span<const u32> inst) {
    if (const std::optional<Declared> declared = ReadDeclaration(inst, hasRanges)) bindings.push_back(*declared);
  });
  return bindings;
}

}  // namespace qor::host
