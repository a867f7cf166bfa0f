// The operations of the layer interface as a caller outside the driver sees them: a number, and an argument record
// that holds one field for each parameter.
//
// A parameter that the operation takes by value is held by value; one that it takes by reference is held as a pointer
// to the caller's object, so that records can name objects whose type the caller cannot see whole. Every operation
// with the number k has the record LayerRecord<LayerOp(k)> and answers LayerResult<LayerOp(k)>.
#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "driver/device/layer.h"
#include "driver/device/layer_records.h"

namespace qor::host {

template <typename Parameter>
using RecordField = std::conditional_t<std::is_reference_v<Parameter>, std::remove_reference_t<Parameter>*, Parameter>;

template <typename Member>
struct OperationShape;
template <typename Result, typename... Parameters>
struct OperationShape<Result (DdiLayer::*)(Parameters...)> {
  using Record = std::tuple<RecordField<Parameters>...>;
  using ResultType = Result;
};

template <LayerOp op>
struct Operation;
#define QOR_LAYER_OP(number, Result, name, parameters, arguments) \
  template <>                                                     \
  struct Operation<LayerOp::name> {                               \
    static constexpr auto kMember = &DdiLayer::name;              \
    static constexpr std::string_view kName = #name;              \
  };
#include "driver/device/layer_operations.def"

template <LayerOp op>
using LayerRecord = typename OperationShape<std::remove_const_t<decltype(Operation<op>::kMember)>>::Record;
template <LayerOp op>
using LayerResult = typename OperationShape<std::remove_const_t<decltype(Operation<op>::kMember)>>::ResultType;

// The operation's name as the layer interface spells it; empty for a number that names none.
std::string_view LayerOpName(u32 number);

// A record's field as the parameter that it stands for.
template <typename Parameter>
decltype(auto) PassField(const RecordField<Parameter>& field) {
  if constexpr (std::is_reference_v<Parameter>) {
    return static_cast<Parameter>(*field);
  } else {
    return field;
  }
}

// Calls the operation on `layer` with the record's fields.
template <LayerOp op>
LayerResult<op> CallOperation(DdiLayer& layer, const LayerRecord<op>& record) {
  return [&]<typename Result, typename... Parameters>(Result (DdiLayer::*member)(Parameters...)) -> Result {
    return std::apply(
        [&](const auto&... fields) -> Result { return (layer.*member)(PassField<Parameters>(fields)...); }, record);
  }(Operation<op>::kMember);
}

// What identifies one argument as it arrives: its value, or the address of what it names (for a span, the address
// and the length). What a pointer or a reference names is never read.
using Fingerprints = std::vector<u64>;

template <typename T>
struct IsSpan : std::false_type {};
template <typename T>
struct IsSpan<std::span<T>> : std::true_type {};

template <typename Parameter>
u64 Fingerprint(const std::remove_reference_t<Parameter>& argument) {
  using T = std::remove_cvref_t<Parameter>;
  if constexpr (std::is_lvalue_reference_v<Parameter>) {
    return reinterpret_cast<std::uintptr_t>(&argument);
  } else if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<std::uintptr_t>(argument);
  } else if constexpr (std::is_floating_point_v<T>) {
    return std::bit_cast<u32>(argument);
  } else if constexpr (IsSpan<T>::value) {
    return reinterpret_cast<std::uintptr_t>(argument.data()) ^ u64(argument.size()) << 48;
  } else {
    return u64(argument);
  }
}

// The fingerprints of a call's arguments, in the order of the parameters.
template <typename Result, typename... Parameters, typename Arguments>
Fingerprints FingerprintsOf(Result (DdiLayer::*)(Parameters...), const Arguments& arguments) {
  return std::apply([](const auto&... each) { return Fingerprints{Fingerprint<Parameters>(each)...}; }, arguments);
}

// The fingerprints with which a record's call arrives below the entry table.
template <LayerOp op>
Fingerprints FingerprintsOf(const LayerRecord<op>& record) {
  return [&]<typename Result, typename... Parameters>(Result (DdiLayer::*)(Parameters...)) {
    return std::apply(
        [](const auto&... fields) { return Fingerprints{Fingerprint<Parameters>(PassField<Parameters>(fields))...}; },
        record);
  }(Operation<op>::kMember);
}

}  // namespace qor::host
