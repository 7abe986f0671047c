// The one-line files of the config folder (port.txt, ip.txt, a password file).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vantor::shell {

// The text of a file up to its first line break; nullopt when it cannot be read.
std::optional<std::string> first_line(const std::filesystem::path& file);

}  // namespace vantor::shell
