// Content codings for answers that are worth it: gzip (libdeflate, a whole buffer at a
// time) and zstd (libzstd, its window kept within the 8 MB that HTTP clients accept). The
// decoded bytes are the answer's bytes exactly.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::encode {

// Dcz is zstd against a dictionary the client holds (encode/dictionary_coding.hpp): only
// an answer that has such a dictionary can be sent in it.
enum class Coding { Identity, Gzip, Zstd, Dcz };

// The name as Content-Encoding says it: "gzip", "zstd", "dcz"; "identity".
std::string_view coding_name(Coding coding);

// The coding a client gets from its Accept-Encoding (RFC 9110: codings with q-values,
// "*", "identity"): the coding it accepts with the highest q, zstd before gzip when their
// q is equal, a coding before identity when their q is equal; identity when the header is
// missing, names neither, or refuses both. With dictionary_held (the client names a
// dictionary the answer can be coded against), "dcz" named with a q above 0 is chosen
// when no coding or identity has a higher q ("*" does not name it: a client that takes
// dcz says so).
Coding chosen_coding(std::string_view accept_encoding, bool dictionary_held = false);

// The codings an Accept-Encoding names with a q above 0, read as chosen_coding reads them:
// lower-cased, "x-gzip" as "gzip", "*" and "identity" among them, each once in the order
// first named (a name given twice counts with its last q; past 16 different names only
// the well-known codings are kept); what the clients ask for,
// apart from what they are sent.
std::vector<std::string> named_codings(std::string_view accept_encoding);

// The bytes coding an answer of size bytes holds at most besides the answer: the coded
// output's bound and the coder's state.
std::size_t coding_room(Coding coding, std::size_t size);

// The coded bytes (gzip, zstd; dcz needs its dictionary: encode/dictionary_coding.hpp).
std::string coded(Coding coding, std::string_view identity);

// For the tests of a coding that fails: called at the start of every coding with the
// coding and the answer's size, and what it throws is what the coding throws. Nothing in
// the program sets it; nullptr takes it away.
using CodingFault = void (*)(Coding coding, std::size_t size);
void set_coding_fault_for_tests(CodingFault fault);

}  // namespace vantor::encode
