#include "compiler/target/grouped/group_model.h"

namespace qor::sc {}  // namespace qor::sc
