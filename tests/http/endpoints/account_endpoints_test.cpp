// Statements, document lines, purchases, cases and the customer page over HTTP.
#include <gtest/gtest.h>

#include "tests/support/test_server.hpp"

namespace vantor::test {
namespace {

// One server, built on the first call as a function-local static and shared by every test in this
// file, so each test sees whatever state the earlier ones left on it.
TestServer& account_server() {
  static TestServer instance;
  return instance;
}

// The page wraps its table in exactly this text, including the stray blanks and the "\n\r\n\r"
// break, and the byte-for-byte test depends on these matching character for character.
const std::string kHeading = " <!DOCTYPE html> <html> <head>  <body>  Halcyra Web Data \n\r\n\r";
const std::string kTail = " </body> </head> </html>";

// Builds one table row the way the page writes it, with each cell in its own td and CRLF after
// every tag; for example row({"a"}) gives "<tr>\r\n<td>a</td>\r\n</tr>\r\n".
std::string row(std::initializer_list<const char*> cells) {
  std::string text = "<tr>\r\n";
  for (const char* cell : cells) text += std::string("<td>") + cell + "</td>\r\n";
  return text + "</tr>\r\n";
}

// The balance runs in date order as debit minus credit: 100, then 100 - 30 = 70, then 70 + 50 - 20
// = 100.
TEST(AccountEndpoints, StatementWithItsRunningBalance) {
  EXPECT_EQ(account_server().body("/stat?id=4101001"),
            R"([{"id":1.00,"adate":"2024-01-05","typeid":1.00,"jtype":"Sale","sdebit":100.00,"scredit":0.00,)"
            R"("note":"First sale","aidate":"2024-01-05","ref":"R1","balance":100.00,"transno":"T1"},)"
            R"({"id":2.00,"adate":"2024-01-07","typeid":2.00,"jtype":"Receipt","sdebit":0.00,"scredit":30.00,)"
            R"("note":"Paid","aidate":"2024-01-07","ref":"R2","balance":70.00,"transno":"T2"},)"
            R"({"id":3.00,"adate":"2024-01-09","typeid":1.00,"jtype":"Sale","sdebit":50.00,"scredit":20.00,)"
            R"("note":" ","aidate":"2024-01-09","ref":"R3","balance":100.00,"transno":"T3"}])");
  // another account starts from zero again
  EXPECT_NE(account_server().body("/stat?id=41001").find(R"("balance":10.00)"), std::string::npos);
  // Numbers in these answers carry two decimals even for ids, and the third line shows that a
  // blank note comes back as a single space.
  EXPECT_EQ(account_server().body("/stat"), "[]");  // account "00"
  // An id of 21 digits gives the error answer rather than an empty list.
  EXPECT_EQ(account_server().body("/stat?id=" + std::string(21, '4')), "Some Error !!");
}

TEST(AccountEndpoints, DocumentLinesPurchasesAndCases) {
  // Each total is qty times price: 4 x 5 = 20 and 8 x 10 = 80.
  EXPECT_EQ(account_server().body("/itemsdet?no=INV1"),
            R"([{"product_code":"A100","product_name":"Green Tea","qty":4.00,"price":5.00,"discount":0.00,)"
            R"("total":20.00,"vat":11.00},{"product_code":"A200","product_name":"Coffee","qty":8.00,"price":10.00,)"
            R"("discount":0.00,"total":80.00,"vat":11.00}])");
  // An empty document number yields an empty array, not an error.
  EXPECT_EQ(account_server().body("/itemsdet?no="), "[]");
  // Slashes inside strings are escaped as "\/", so the ref P/0 appears as "P\/0".
  EXPECT_EQ(account_server().body("/purchase"),
            R"([{"acc_no":"53001","supplier":"Tea Supplier Co","adate":"2024-01-15","ref":"P\/0","total":120.50,)"
            R"("scurrid":2.00},{"acc_no":"53001","supplier":"Tea Supplier Co","adate":"2024-02-03","ref":"P\/1",)"
            R"("total":250.00,"scurrid":2.00}])");
  // Cases come back with id 2 before id 1, and inner and trailing blanks of the note are kept as
  // stored.
  EXPECT_EQ(account_server().body("/cases"),
            R"([{"id":2.00,"sid":"4101001","name":"O Brien Stores","subject":"Delivery","note":"Late",)"
            R"("fdate":"2024-03-01","todate":"2024-03-02","totime":"01\/03\/2024 09:00:00","contactid":45.00},)"
            R"({"id":1.00,"sid":"41001","name":"Ali Hassan","subject":"Follow up","note":"Call back  soon ",)"
            R"("fdate":"2024-03-05","todate":"2024-03-06","totime":"05\/03\/2024 14:30:00","contactid":0.00}])");
}

TEST(AccountEndpoints, CustomerPageByteForByte) {
  // get returns the whole response, so the header can be checked along with the body.
  const auto response = account_server().get("/subh");
  EXPECT_EQ(response.header("Content-Type"), "text/html; charset=utf-8");
  // On this page balances use a thousands separator ("-1,234.50"), and quotes, backslashes and
  // slashes in cells are written as they are, with no escaping.
  const std::string expected =
      kHeading + "<table border=\"1\">\r\n<tr>\r\n<th>sid</th>\r\n<th>sname</th>\r\n<th>tel</th>\r\n" +
      "<th>address1</th>\r\n<th>priceid</th>\r\n<th>balance</th>\r\n<th>contact</th>\r\n</tr>\r\n" +
      row({"41001", "Ali Hassan", "0790000001", "Amman", "2.00", "-1,234.50", "44.00"}) +
      row({"4101001", "O'Brien Stores", "0790000002", "C:\\dir/x", "3.00", "100.00", "45.00"}) +
      row({"53001", "Tea Supplier Co", "555-0101", "Zarqa", "1.00", "0.00", "7.00"}) + "</table>\r\n" + kTail;
  EXPECT_EQ(response.body, expected);
}

}  // namespace
}  // namespace vantor::test
