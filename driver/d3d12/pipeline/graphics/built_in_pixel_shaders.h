// The pixel shaders that the driver supplies itself.
#pragma once

#include "driver/shader/translator_b/translator.h"

namespace qor {

struct BuiltInPixelShaders {
  [[nodiscard]] bool Init();

  TranslatedIl passThrough;  // for a pipeline without a pixel shader; nothing that it exports is written
  TranslatedIl white;        // replaces every pixel shader, by a setting
};

}  // namespace qor
