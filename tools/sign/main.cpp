// korvan_sign: signs documents for the game's servers, and makes key pairs.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "sign/TextSigner.h"

namespace {

void Usage()
{
    std::cout << "usage:\n"
                 "  korvan_sign --key PRIVATE.pem INPUT [OUTPUT]\n"
                 "      Writes INPUT as signed text (\"//sig-0:\" line, then the content) to OUTPUT,\n"
                 "      or to standard output. Existing \"//sig-\" lines of INPUT are replaced.\n"
                 "  korvan_sign --generate-key PRIVATE.pem PUBLIC.pem\n"
                 "      Makes a 2048-bit RSA key pair (public exponent 17). Give the game the\n"
                 "      public key through KORVAN_SIGNING_PUBLIC_KEY; keep the private key off\n"
                 "      the repository.\n";
}

// Binary mode keeps line endings as they are, which matters because the signature covers the exact
// bytes. An empty file counts as read and gives an empty string; false means it could not be
// opened.
bool ReadFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream data;
    data << in.rdbuf();
    out = data.str();
    return true;
}

} // namespace

// The argument count and the first argument choose the mode, so options have fixed places. Exits
// with 0 on success, 1 when a file, key or signing step fails, and 2 for any other command line.
int main(int argc, char** argv)
{
    if (argc >= 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        Usage();
        return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "--generate-key") {
        std::string error;
        if (!korvan::TextSigner::GenerateKey(argv[2], argv[3], 17, &error)) {
            std::cerr << error << "\n";
            return 1;
        }
        return 0;
    }
    if ((argc == 4 || argc == 5) && std::string(argv[1]) == "--key") {
        std::string key, content;
        if (!ReadFile(argv[2], key)) {
            std::cerr << "cannot read the key " << argv[2] << "\n";
            return 1;
        }
        if (!ReadFile(argv[3], content)) {
            std::cerr << "cannot read " << argv[3] << "\n";
            return 1;
        }
        std::string error;
        auto signedText = korvan::TextSigner::Sign(content, key, &error);
        if (!signedText) {
            std::cerr << error << "\n";
            return 1;
        }
        // OUTPUT is opened only after signing succeeded, so a bad key leaves an existing file
        // untouched. INPUT is wholly in memory by then, so both may name the same file.
        if (argc == 5) {
            std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
            if (!out || !(out << *signedText)) {
                std::cerr << "cannot write " << argv[4] << "\n";
                return 1;
            }
        } else {
            // No line feed is added, as it would become part of the signed content.
            std::cout << *signedText;
        }
        return 0;
    }
    Usage();
    return 2;
}
