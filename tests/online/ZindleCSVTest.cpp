// The spreadsheet import: rows after the header split at each comma, the
// export address, and a network error before any row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "OnlineTestSupport.h"
#include "core/EnumFlagAttribute.h"
#include "online/ZindleCSV.h"

namespace {

using korvan::ZindleCSV;

TEST(ZindleCSV, RowsAfterTheHeaderSplitAtEveryComma)
{
    // The header up to the first line feed is dropped. The rest splits at line feeds into
    // "1,a,b\r", "2,,c\r" and an empty piece after the last one, which still counts as a row with
    // one empty cell.
    const auto rows = ZindleCSV::Rows("id,name\r\n1,a,b\r\n2,,c\r\n");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "a", "b\r"})) << "a carriage return stays on the last cell";
    EXPECT_EQ(rows[1], (std::vector<std::string>{"2", "", "c\r"}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{""}));
    // Without a line feed the whole text is header.
    EXPECT_TRUE(ZindleCSV::Rows("header only").empty());
    EXPECT_EQ(ZindleCSV::Format(ZindleCSV::GOOGLE_SHEET_EXPORT_FORMAT, "DOC", "7"),
              "/spreadsheets/d/DOC/export?format=csv&id=DOC&gid=7");
    EXPECT_EQ(korvan::EnumFlagAttribute("Layers").enumName, "Layers");
}

TEST(ZindleCSV, SyncImportsTheSheetsRowsFromTheService)
{
    const std::string csv = "key,value\ncoins,100\nkeys,2";
    korvan::test::RawServer server("HTTP/1.1 200 OK\r\nContent-Type: text/csv\r\nContent-Length: " +
                                   std::to_string(csv.size()) + "\r\nConnection: close\r\n\r\n" + csv);
    std::string url = server.Url("/");
    // The export path begins with a slash, so the one ending the host address is removed.
    url.pop_back();
    ::setenv(ZindleCSV::HOST_SETTING, url.c_str(), 1);
    std::vector<std::vector<std::string>> rows;
    // The rows are compared without any waiting, so Sync must have called the handler for each row
    // before it returns. The text has no final line feed, hence two rows and no empty third.
    ZindleCSV::Sync("DOC", "3", [&](const std::vector<std::string>& row) { rows.push_back(row); });
    ::unsetenv(ZindleCSV::HOST_SETTING);
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"coins", "100"}, {"keys", "2"}}));
}

TEST(ZindleCSV, ANetworkErrorFailsBeforeAnyRow)
{
    ::setenv(ZindleCSV::HOST_SETTING, ("http://127.0.0.1:" + std::to_string(korvan::test::ClosedPort())).c_str(), 1);
    int rows = 0;
    EXPECT_THROW(ZindleCSV::Sync("DOC", "0", [&](const std::vector<std::string>&) { ++rows; }), ZindleCSV::Error);
    EXPECT_EQ(rows, 0);
    // For the same failure HttpRequest returns an empty result, while WWWRequest throws.
    EXPECT_FALSE(ZindleCSV::HttpRequest(ZindleCSV::Host() + "/x"));
    EXPECT_THROW(ZindleCSV::WWWRequest(ZindleCSV::Host() + "/x"), ZindleCSV::Error);
    ::unsetenv(ZindleCSV::HOST_SETTING);
}

} // namespace
