// The table of the register types.
#include "compiler/ir/reg_types.h"

namespace qor::sc {

using enum RegTypeFlag;

// Expands reg_types.def into one row per register type. InfoOf indexes by the type's number, so
// the entries must stand in number order without gaps.
constexpr std::array<SCIlRegTypeInfo, kNumRegTypes> kRegTypeInfos{{
#define QOR_REG_TYPE(name, number, text, symbolClass, indexing, classNumber, ...) \
  {text, SymbolClass::symbolClass, RegIndexing::indexing, classNumber, {__VA_ARGS__}},
#include "compiler/ir/reg_types.def"
#undef QOR_REG_TYPE
    {"unset", SymbolClass::Plain, RegIndexing::None, 0, {}},
}};

}  // namespace qor::sc
