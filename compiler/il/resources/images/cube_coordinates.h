// The hardware samples a cube by a face and a place on it; a shader gives a direction.
#pragma once

#include "compiler/il/translate/operands.h"

namespace qor::sc {

// Turns the direction in x, y and z into the place, from 1 to 2, in x and y, and the face in z. Each gradient of the
// direction is replaced by the gradient of the place.
void ExpandCubeCoordinates(SCIlTranslationContext& context, SCIlSymbol* coordinates, std::span<SCIlSource> gradients);

}  // namespace qor::sc
