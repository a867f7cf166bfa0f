// The first two tokens of the QORIL that a DXBC program becomes.
#pragma once

#include <optional>

#include "common/dxbc/tokens.h"
#include "common/il/tokens.h"

namespace qor {

struct IlHeader {
  il::Language language;
  il::ShaderType type;
};

// None for a version that is not translated: models 4 and 5, and hull and domain shaders from model 5 only.
constexpr std::optional<IlHeader> IlHeaderOf(dxbc::VersionToken version) {
  using il::Language;
  using il::ShaderType;
  struct Row {
    ShaderType type;
    Language model4, model5;
  };
  constexpr Row kRows[] = {
      {ShaderType::Pixel, Language::Pixel4, Language::Pixel5},
      {ShaderType::Vertex, Language::Vertex4, Language::Vertex5},
      {ShaderType::Geometry, Language::Geometry4, Language::Geometry5},
      {ShaderType::Hull, Language::Unknown, Language::Hull5},
      {ShaderType::Domain, Language::Unknown, Language::Domain5},
      {ShaderType::Compute, Language::Compute, Language::Compute},
  };
  const bool known = version.Type() <= dxbc::ProgramType::Compute && (version.Major() == 4 || version.Major() == 5);
  if (!known) return std::nullopt;
  const Row& row = kRows[ToUnderlying(version.Type())];
  const Language language = version.Major() == 4 ? row.model4 : row.model5;
  if (language == Language::Unknown) return std::nullopt;
  return IlHeader{language, row.type};
}

}  // namespace qor
