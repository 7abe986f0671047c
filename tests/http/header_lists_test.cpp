// List headers sent in several lines are read as one list, in the order sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/message/header_lists.hpp"

namespace vantor::http {
namespace {

namespace bhttp = boost::beast::http;

TEST(HeaderLists, EveryLineOfAListHeaderInTheOrderSent) {
  const struct {
    std::vector<const char*> lines;
    const char* list;
  } cases[] = {
      {{}, ""},
      {{"gzip"}, "gzip"},
      {{"br", "gzip;q=0.5, zstd", "identity"}, "br, gzip;q=0.5, zstd, identity"},
      {{"", "gzip"}, "gzip"},  // an empty line adds nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    bhttp::fields fields;
    fields.insert(bhttp::field::host, "x");
    for (const char* line : c.lines) {
      fields.insert(bhttp::field::accept_encoding, line);
      fields.insert(bhttp::field::if_none_match, "\"another header's\"");  // between the lines
    }
    EXPECT_EQ(header_list(fields, bhttp::field::accept_encoding), c.list);
  }
}

}  // namespace
}  // namespace vantor::http
