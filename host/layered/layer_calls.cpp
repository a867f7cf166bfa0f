/*
 * Turns an operation number into its name through a switch whose cases are generated from the
 * operation list.
 */
#include "host/layered/layer_calls.h"

namespace qor::host {

std::string_view LayerOpName(u32 number) {
  switch (number) {
#define QOR_LAYER_OP(number, Result, name, parameters, arguments) \
  case number:                                                    \
    return Operation<LayerOp::name>::kName;
#include "driver/device/layer_operations.def"
  }
  return {};
}

}  // namespace qor::host
