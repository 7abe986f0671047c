// Reading a file's first line.
#include "shell/core/first_line.hpp"

#include <fstream>

namespace vantor::shell {

std::optional<std::string> first_line(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string line;
  char c;
  while (in.get(c) && c != '\n' && c != '\r') line.push_back(c);
  if (in.bad()) return std::nullopt;
  return line;
}

}  // namespace vantor::shell
