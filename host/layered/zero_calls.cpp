/*
 * Makes one operation, chosen by number at run time, with zeroed arguments, and returns as text
 * what reached the recorder and what came back. The switch turns the number into a template
 * argument; CallOne then deduces the parameter types from the member pointer, builds the record
 * and makes the call. The recorder's whole backlog goes into the text, so calls it already held
 * show up too.
 */
#include "host/layered/zero_calls.h"

#include <sstream>
#include <variant>

#include "host/runtime/error.h"

namespace qor::host {
namespace {

// False for a type that is only declared, because sizeof is then ill-formed; without this test the
// build would fail on such a parameter.
template <typename T>
concept Complete = requires { sizeof(T); };

// Where a field that names a parameter passed by reference points: a zeroed object of the referent's type.
template <typename Parameter>
struct ZeroReferent {
  using Type = std::monostate;
  static constexpr bool kKnown = true;
};
template <typename Parameter>
  requires std::is_reference_v<Parameter>
struct ZeroReferent<Parameter> {
  using Referent = std::remove_cvref_t<Parameter>;
  static constexpr bool kKnown = Complete<Referent>;
  using Type = std::conditional_t<kKnown, Referent, std::monostate>;
};

template <typename Parameter>
RecordField<Parameter> ZeroField(typename ZeroReferent<Parameter>::Type& referent) {
  if constexpr (std::is_reference_v<Parameter>) {
    return &referent;
  } else {
    return RecordField<Parameter>{};
  }
}

std::string Hex(u64 value) {
  std::ostringstream text;
  text << "0x" << std::hex << value;
  return text.str();
}

template <typename Result>
std::string DescribeResult(const Result& result) {
  if constexpr (std::is_pointer_v<Result>) {
    return " -> " + Hex(reinterpret_cast<std::uintptr_t>(result));
  } else if constexpr (std::is_same_v<Result, bool>) {
    return result ? " -> true" : " -> false";
  } else if constexpr (std::is_enum_v<Result>) {
    return " -> " + Hex(u64(ToUnderlying(result)));
  } else {
    return " -> " + Hex(u64(result));
  }
}

// Fingerprints 0 and 16 give the operation's name followed by (0x0, 0x10).
std::string DescribeArrival(const ArrivedCall& call) {
  std::string text(LayerOpName(ToUnderlying(call.op)));
  text += '(';
  for (size_t index = 0; index < call.arguments.size(); ++index) {
    text += (index == 0 ? "" : ", ") + Hex(call.arguments[index]);
  }
  return text + ')';
}

template <LayerOp op>
std::string CallOne(LayeredDevice& device, RecordingLayer& recorder) {
  return [&]<typename Result, typename... Parameters>(Result (DdiLayer::*)(Parameters...)) {
    // One parameter with an incomplete referent is enough to take this branch, so the operation
    // still compiles but throws when called.
    if constexpr (!(ZeroReferent<Parameters>::kKnown && ...)) {
      throw Error(std::string(Operation<op>::kName) + " takes a record that this client cannot zero");
      return std::string();
    } else {
      // Outlives the call below, because the record holds pointers into it for the reference
      // parameters.
      std::tuple<typename ZeroReferent<Parameters>::Type...> referents{};
      const LayerRecord<op> record = std::apply(
          [](auto&... each) { return LayerRecord<op>{ZeroField<Parameters>(each)...}; }, referents);
      std::string result;
      if constexpr (std::is_void_v<Result>) {
        device.Call<op>(record);
      } else {
        result = DescribeResult(device.Call<op>(record));
      }
      std::string text;
      for (const ArrivedCall& call : recorder.Take()) text += DescribeArrival(call);
      return text + result;
    }
  }(Operation<op>::kMember);
}

}  // namespace

std::string CallWithZeros(LayeredDevice& device, RecordingLayer& recorder, u32 number) {
  switch (number) {
#define QOR_LAYER_OP(number, Result, name, parameters, arguments) \
  case number:                                                    \
    return CallOne<LayerOp::name>(device, recorder);
#include "driver/device/layer_operations.def"
  }
  // Reached only for a number without a case, since each case returns or throws.
  throw Error("no operation has the number " + std::to_string(number));
}

}  // namespace qor::host
