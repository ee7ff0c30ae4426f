#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvan {

// A development tool: imports the rows of one sheet of an online
// spreadsheet as comma-separated text. Nothing in the game calls it; its
// requests block the calling thread. The spreadsheet service's host is the
// setting KORVAN_SHEETS_HOST (default DEFAULT_HOST).
class ZindleCSV {
public:
    static constexpr const char* GOOGLE_SHEET_URL_FORMAT = "/spreadsheets/d/{0}";
    static constexpr const char* GOOGLE_SHEET_EDIT_FORMAT = "/spreadsheets/d/{0}/edit";
    static constexpr const char* GOOGLE_SHEET_EXPORT_FORMAT = "/spreadsheets/d/{0}/export?format=csv&id={0}&gid={1}";
    static constexpr const char* HOST_SETTING = "KORVAN_SHEETS_HOST";
    static constexpr const char* DEFAULT_HOST = "https://docs.google.com";
    // A larger answer is refused.
    static constexpr size_t MAX_BODY = 16 * 1024 * 1024;

    using RowParseAction = std::function<void(const std::vector<std::string>& row)>;

    struct Error : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // Hands every row after the header, split at each ",", to the action;
    // throws Error (before any row) when the sheet cannot be fetched.
    static void Sync(const std::string& documentID, const std::string& pageID, const RowParseAction& rowParseAction);
    // GET, blocking; the body, or none on a network error or a refused answer.
    static std::optional<std::string> HttpRequest(const std::string& url);
    // The same; a failure is thrown as an Error carrying its text.
    static std::string WWWRequest(const std::string& url);
    // Opens the document's editor in the system browser.
    static void Open(const std::string& documentID, const std::string& pageID);

    // A template with {0} and {1} filled in; the host.
    static std::string Format(const char* format, const std::string& a, const std::string& b = {});
    static std::string Host();
    // The rows of a sheet's text (the header skipped).
    static std::vector<std::vector<std::string>> Rows(const std::string& body);
};

} // namespace korvan
