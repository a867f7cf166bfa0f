// A registry in memory. It has one key, whose settings subkey also shows the environment variable QOR_REGISTRY.
#include "platform/registry.h"

#include <algorithm>

#include "platform/posix/testing.h"
#include "platform/process.h"

namespace qor::platform {
namespace {

// Keeps values in a list that tests fill, and shows them to a visitor in the order they were set.
// For one subkey, the entries of an environment variable follow, parsed anew on each visit. A
// visitor that answers false ends the whole visit, so it then sees nothing of the environment.
constexpr std::string_view kEnvironmentSubkey = "KLV";

struct StoredValue {
  std::string subkey;
  std::string name;
  RegistryType type;
  std::vector<u8> data;
};

std::vector<StoredValue> storedValues;

std::span<const u8> BytesOf(std::string_view text) { return {reinterpret_cast<const u8*>(text.data()), text.size()}; }

// `list` is NAME=VALUE;NAME=VALUE;...
void VisitList(std::string_view list, RegistryVisitor& visitor) {
  while (!list.empty()) {
    const std::string_view item = list.substr(0, list.find(';'));
    // The item and its semicolon go; the last item may have none, so "A=1" removes 3 characters,
    // not 4.
    list.remove_prefix(std::min(item.size() + 1, list.size()));
    const size_t equals = item.find('=');
    // Skips empty items too. Only the first equals sign separates, so "A=b=c" has the value "b=c".
    if (equals == item.npos) continue;
    if (!visitor.Visit({item.substr(0, equals), RegistryType::Text, BytesOf(item.substr(equals + 1))})) return;
  }
}

}  // namespace

// The key path is ignored. A name both set here and listed in the environment is visited twice.
void VisitRegistryValues(std::string_view, std::string_view subkey, RegistryVisitor& visitor) {
  for (const StoredValue& value : storedValues) {
    if (value.subkey == subkey && !visitor.Visit({value.name, value.type, value.data})) return;
  }
  const char* list = EnvironmentVariable("QOR_REGISTRY");
  if (list && subkey == kEnvironmentSubkey) VisitList(list, visitor);
}

void testing::SetRegistryValue(std::string_view subkey, std::string_view name, RegistryType type,
                               std::span<const u8> data) {
  // Keeps one value for each subkey and name; a replaced value moves to the end of the order.
  std::erase_if(storedValues, [&](const StoredValue& value) { return value.subkey == subkey && value.name == name; });
  storedValues.push_back({std::string(subkey), std::string(name), type, {data.begin(), data.end()}});
}

void testing::SetRegistryText(std::string_view subkey, std::string_view name, std::string_view text) {
  SetRegistryValue(subkey, name, RegistryType::Text, BytesOf(text));
}

void testing::ClearRegistry() { storedValues.clear(); }

}  // namespace qor::platform
