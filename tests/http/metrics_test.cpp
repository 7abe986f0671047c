// The counts /metrics shows of what clients ask for.
#include <gtest/gtest.h>

#include <string>

#include "http/record/metrics.hpp"

namespace vantor::http {
namespace {

// Four header values are counted. gzip ends at 1 because "gzip;q=0" does not count. "*;q=0.5"
// counts as "*", the empty value counts nothing, and dcz, never named, is still shown with 0.
TEST(Metrics, CodingsAskedCountEachNamedCodingAndOtherOncePerRequest) {
  Metrics metrics;
  metrics.count_codings_named(encode::named_codings("gzip, deflate, br"));
  metrics.count_codings_named(encode::named_codings("gzip;q=0, zstd, compress, exi"));
  metrics.count_codings_named(encode::named_codings("*;q=0.5, identity"));
  metrics.count_codings_named(encode::named_codings(""));
  const std::string text = metrics.prometheus();
  for (const char* sample : {
           "vantor_codings_asked_total{coding=\"gzip\"} 1\n", "vantor_codings_asked_total{coding=\"zstd\"} 1\n",
           "vantor_codings_asked_total{coding=\"br\"} 1\n", "vantor_codings_asked_total{coding=\"deflate\"} 1\n",
           "vantor_codings_asked_total{coding=\"dcz\"} 0\n", "vantor_codings_asked_total{coding=\"identity\"} 1\n",
           "vantor_codings_asked_total{coding=\"*\"} 1\n",
           "vantor_codings_asked_total{coding=\"other\"} 1\n",  // compress and exi: one request
       }) {
    // Each sample ends in a newline, so a count of 1 cannot match the start of a count such as 10.
    // The samples are looked up anywhere in the text, in any order.
    EXPECT_NE(text.find(sample), std::string::npos) << sample;
  }
}

}  // namespace
}  // namespace vantor::http
