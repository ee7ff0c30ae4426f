// korvan_server: publishes a folder of remote documents on the loopback
// interface for the game and its tests.
#include <csignal>
#include <pthread.h>
#include <cstdlib>
#include <iostream>
#include <string>

#include "server/LocalServer.h"

namespace {

void Usage()
{
    std::cout << "usage: korvan_server --root DIR [--port N] [--host ADDR] [--max-age SECONDS] [--test-mode] [--quiet]\n"
                 "                     [--max-replay-bytes N] [--max-replays N] [--link-scheme NAME]\n"
                 "  Serves DIR at http://ADDR:N/ (default 127.0.0.1 only, a free port).\n"
                 "  Takes shared replays under /replays/ (in memory; default at most 8 MiB each, 500 in all)\n"
                 "  and hands out links NAME://replay/<id> (default wobbokorvan).\n"
                 "  A file's sidecar <file>.headers (JSON) replaces its default reply headers.\n"
                 "  --test-mode adds /_test/status, /_test/delay, /_test/redirect, /_test/redirect-to,\n"
                 "  /_test/hang, /_test/chunked and /_test/echo.\n";
}

} // namespace

// Exits with 0 after help or a normal stop, 1 when the server cannot listen, and 2 for a bad
// command line.
int main(int argc, char** argv)
{
    korvan::LocalServer::Options options;
    options.log = true;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Advances the loop's own i, so the value is not read again as an option. A missing value
        // ends the process here.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "missing value for " << arg << "\n";
                std::exit(2);
            }
            return argv[++i];
        };
        // stoi and stoul throw on text that is no number or out of range; arg still holds the
        // option's name for the message.
        try {
            if (arg == "--root")
                options.root = value();
            else if (arg == "--port")
                options.port = std::stoi(value());
            else if (arg == "--host")
                options.host = value();
            else if (arg == "--max-age")
                options.maxAge = std::stoi(value());
            else if (arg == "--max-replay-bytes")
                options.replayLimits.maxBytes = std::stoul(value());
            else if (arg == "--max-replays")
                options.replayLimits.maxReplays = std::stoul(value());
            else if (arg == "--link-scheme")
                options.linkScheme = value();
            else if (arg == "--test-mode")
                options.testMode = true;
            else if (arg == "--quiet")
                options.log = false;
            else if (arg == "--help" || arg == "-h") {
                Usage();
                return 0;
            } else {
                std::cerr << "unknown option " << arg << "\n";
                Usage();
                return 2;
            }
        } catch (const std::exception&) {
            std::cerr << "bad value for " << arg << "\n";
            return 2;
        }
    }
    // The folder is the one setting without a usable default.
    if (options.root.empty()) {
        Usage();
        return 2;
    }
    // Signals are taken by sigwait below, so every thread blocks them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // New threads inherit the mask, so it has to be set before the server starts any. Otherwise a
    // signal could reach a thread that does not block it and end the process before Stop runs.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    korvan::LocalServer server(options);
    if (!server.Start()) {
        std::cerr << "cannot listen on " << options.host << ":" << options.port << "\n";
        return 1;
    }
    // Printed after Start, when the address is known even if the port was left to the system. endl
    // flushes, so a program reading this through a pipe gets the line before the wait below.
    std::cout << "serving " << options.root.string() << " at " << server.BaseUrl() << std::endl;
    int received = 0;
    // A signal that came since the mask was set is still pending and is taken at once. Stop then
    // runs as ordinary code on the main thread, free of the limits of a signal handler.
    sigwait(&signals, &received);
    server.Stop();
    return 0;
}
