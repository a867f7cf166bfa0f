// The earlier generations' pixel shaders: values that are a pixel input as it stands are read from the input itself.
#pragma once

namespace qor::sc {

class SCShaderUnit;

// A product of a pixel input and the literal 1.0 hands its readers to the input. A copy of a pixel input that clamps
// or scales it keeps them: the input does neither. Needs the def-use lists.
void ForwardPixelInputs(SCShaderUnit& unit);

}  // namespace qor::sc
