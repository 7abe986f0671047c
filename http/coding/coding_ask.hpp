// What coding an answer is asked for and where its bytes are kept, and what came of it:
// the terms the coding of an answer and its dictionary coding share.
#pragma once

#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

#include "encode/content_coding.hpp"
#include "http/coding/coded_cache.hpp"
#include "http/connection/byte_budget.hpp"

namespace vantor::http {

class ListAnchors;

// Where coding keeps its bytes: the coded answers of recent versions, the answer budget
// the bytes of a coding under way count in, and the item lists' anchors (none while the
// operator keeps no dictionaries).
struct CodingPlace {
  CodedCache* cache = nullptr;
  ByteBudget* answers = nullptr;
  ListAnchors* anchors = nullptr;
};

// An answer that is a version of an item list whose earlier versions clients may hold as
// dictionaries.
struct ListAsk {
  std::string_view route;                 // its route's label
  std::string_view list;                  // its parameters, as anchors are kept under them
  std::string_view available_dictionary;  // the client's Available-Dictionary
  std::size_t min_bytes = 0;              // a smaller answer makes no anchor
};

struct CodingAsk {
  std::string_view route;           // what the coded bytes are kept under
  std::string_view method = "GET";  // a held tag gives 304 to GET and HEAD, 412 to another
  bool validated = false;           // a read route's data: it gets its tag and may be 304
  // Its route's answers may be coded: every one of them, whatever it is, says that it
  // varies by Accept-Encoding, and its data is coded when worth it.
  bool may_be_coded = false;
  // The answer is its route's data, not a failure's, fallback's or empty answer's few
  // bytes (which stay as they are).
  bool data = true;
  std::size_t min_bytes = 0;  // smaller answers go out as they are
  // Bigger answers go out as they are: a lookup's bound (kLoopCodingBound).
  std::size_t max_bytes = std::numeric_limits<std::size_t>::max();
  std::string_view accept_encoding;
  std::string_view if_none_match;
  // Set for an item list while the operator keeps dictionaries: its answers name their
  // anchor, vary by Available-Dictionary too, and may be coded against an older anchor.
  const ListAsk* list = nullptr;
  // Not coded against a dictionary: a dcz that failed gives the client's other codings.
  bool no_dictionary = false;
};

// A dcz coding that failed (its anchor gone or changed, or the coder's failure): the
// client's other codings may still serve it.
struct DictionaryFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What was sent, for the log: "25.6 MB as 3.3 MB gzip", "not modified"; empty when the
// answer went out as it was.
struct CodingOutcome {
  encode::Coding coding = encode::Coding::Identity;
  bool not_modified = false;         // 304
  bool precondition_failed = false;  // 412
  bool from_cache = false;
  std::string line;
  // What happened to the list's anchors: "new anchor …", or why none could be kept.
  std::string anchor_line;
  // An anchor dropped as its file had gone or was cut short.
  std::string dropped_line;
};

// "25.6 MB", "812 KB", "96 bytes".
std::string size_text(std::size_t bytes);

}  // namespace vantor::http
