// The anchors' files: a file is named "MADE.HASH.LIST" (HASH the SHA-256 of its bytes and
// LIST the route and parameters, both as hex) and written under a temporary name, synced,
// then renamed into place.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "http/coding/anchor.hpp"

namespace vantor::http::anchor_files {

inline constexpr std::string_view kTemporary = ".writing-";
// A temporary file older than this is what a crash left; a younger one may be another
// server's anchor being written into a shared folder.
inline constexpr auto kAbandoned = std::chrono::hours(1);

// "product2?" and the parameters: what a file's name holds after its hash.
std::string list_of(std::string_view route, std::string_view params);
// A file's bytes; nothing when it cannot be opened or a read fails part way.
std::optional<std::string> file_bytes(const std::filesystem::path& file);
// The anchor a file's name describes (its bytes not read yet); nothing for a name that is
// no anchor's.
std::optional<Anchor> named_by(const std::string& name);
// Whether a file named as an anchor holds what its name says; its size then set.
bool holds_what_it_says(const std::filesystem::path& file, Anchor& anchor);
bool abandoned(const std::filesystem::directory_entry& entry);
// A temporary name for a file to be renamed to name: this process's, and random within it.
std::string temporary_name(const std::string& name);
// bytes to file, synced; throws std::system_error when it cannot be written.
void write_synced(const std::filesystem::path& file, std::string_view bytes);

}  // namespace vantor::http::anchor_files
