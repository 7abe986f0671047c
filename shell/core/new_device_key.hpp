// --new-key NAME SCOPE: a new device key, printed once, and its line added to the keys file
// (the file keeps the key's hash only; a running server takes it at its next reload).
#pragma once

#include <filesystem>
#include <ostream>
#include <string_view>

namespace vantor::shell {

// The exit status: 0 when the key was made and its line added.
int add_device_key(const std::filesystem::path& folder, std::string_view name, std::string_view scope,
                   std::ostream& out, std::ostream& err);

}  // namespace vantor::shell
