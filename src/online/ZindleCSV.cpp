/*
 * Downloads one spreadsheet page as comma-separated text and hands its rows to a callback. Sync
 * builds the export address from Host and a template filled by Format, fetches it with a blocking
 * request and splits the text with Rows. HttpRequest and WWWRequest share Fetch and differ only in
 * how they report failure.
 */
#include "online/ZindleCSV.h"

#include <cstdlib>

#include <curl/curl.h>

#include "platform/OsBridge.h"

namespace korvan {

namespace {

// Collects the answer for Write; tooLarge tells Fetch that the transfer was stopped by the size
// limit and not by the network.
struct Body {
    std::string text;
    bool tooLarge = false;
};

size_t Write(char* data, size_t size, size_t count, void* user)
{
    auto* body = static_cast<Body*>(user);
    const size_t n = size * count;
    if (body->text.size() + n > ZindleCSV::MAX_BODY) {
        body->tooLarge = true;
        // Returning fewer bytes than were given makes curl end the transfer with a write error.
        return 0;
    }
    body->text.append(data, n);
    return n;
}

std::string Fetch(const std::string& url, bool& ok, std::string& error)
{
    ok = false;
    CURL* curl = curl_easy_init();
    if (!curl) {
        error = "no HTTP client";
        return {};
    }
    // curl gets a pointer to this local, which is valid because the transfer ends before Fetch
    // returns.
    Body body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    // Tested before the curl code, since an oversized answer also shows up there, as a mere write
    // error.
    if (body.tooLarge) {
        error = "the answer is larger than " + std::to_string(ZindleCSV::MAX_BODY) + " bytes";
        return {};
    }
    if (code != CURLE_OK) {
        error = curl_easy_strerror(code);
        return {};
    }
    // curl reports success for an HTTP error page, so the status needs its own test; otherwise the
    // page's text would be taken for rows.
    if (status >= 400) {
        error = "HTTP " + std::to_string(status);
        return {};
    }
    ok = true;
    return body.text;
}

} // namespace

std::string ZindleCSV::Format(const char* format, const std::string& a, const std::string& b)
{
    std::string out = format;
    // The search resumes after the inserted value, so a value that contains its own placeholder
    // does not loop forever. Every occurrence is replaced, as the export template needs with its
    // two {0}.
    for (const auto& [key, value] : {std::pair<std::string, const std::string*>{"{0}", &a}, {"{1}", &b}})
        for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + value->size()))
            out.replace(at, key.size(), *value);
    return out;
}

std::string ZindleCSV::Host()
{
    const char* host = std::getenv(HOST_SETTING);
    return host && *host ? std::string(host) : std::string(DEFAULT_HOST);
}

std::optional<std::string> ZindleCSV::HttpRequest(const std::string& url)
{
    bool ok = false;
    std::string error;
    std::string body = Fetch(url, ok, error);
    if (!ok)
        return std::nullopt;
    return body;
}

std::string ZindleCSV::WWWRequest(const std::string& url)
{
    bool ok = false;
    std::string error;
    std::string body = Fetch(url, ok, error);
    if (!ok)
        throw Error(error);
    return body;
}

std::vector<std::vector<std::string>> ZindleCSV::Rows(const std::string& body)
{
    std::vector<std::vector<std::string>> rows;
    size_t start = 0;
    bool header = true;
    // The test is <= because a text ending in a line break leaves start equal to the size:
    // "h\n1,2\n" gives the rows {"1","2"} and {""}.
    while (start <= body.size()) {
        const size_t end = body.find('\n', start);
        const std::string line = body.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!header) {
            std::vector<std::string> cells;
            size_t cell = 0;
            // The loop ends after the piece behind the last comma, so a line has one cell more
            // than it has commas: "a,,b" gives "a", "" and "b".
            for (size_t comma = line.find(','); ; comma = line.find(',', cell)) {
                cells.push_back(line.substr(cell, comma == std::string::npos ? std::string::npos : comma - cell));
                if (comma == std::string::npos)
                    break;
                cell = comma + 1;
            }
            rows.push_back(std::move(cells));
        }
        header = false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return rows;
}

void ZindleCSV::Sync(const std::string& documentID, const std::string& pageID, const RowParseAction& rowParseAction)
{
    const std::string url = Host() + Format(GOOGLE_SHEET_EXPORT_FORMAT, documentID, pageID);
    std::optional<std::string> body = HttpRequest(url);
    // The body is complete before the first row is handed out, so a failed download never leaves
    // the action with part of a sheet.
    if (!body)
        throw Error("the sheet " + documentID + "/" + pageID + " could not be fetched");
    for (const auto& row : Rows(*body))
        if (rowParseAction)
            rowParseAction(row);
}

void ZindleCSV::Open(const std::string& documentID, const std::string&)
{
    platform::OsBridge::OpenUrl(Host() + Format(GOOGLE_SHEET_EDIT_FORMAT, documentID));
}

} // namespace korvan
