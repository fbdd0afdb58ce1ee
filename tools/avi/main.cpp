// mkavi: writes a test movie; see MkaviUsage.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "AviWriter.h"
#include "MkaviOptions.h"

int main(int argc, char** argv)
{
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        if (args.empty() || args[0] == "--help" || args[0] == "-h") {
            std::fputs(avi::MkaviUsage(), args.empty() ? stderr : stdout);
            return args.empty() ? 2 : 0;
        }
        avi::MkaviOptions options;
        std::string error;
        if (!avi::ParseMkaviArgs(args, &options, &error)) {
            std::fprintf(stderr, "mkavi: %s\n%s", error.c_str(), avi::MkaviUsage());
            return 2;
        }
        std::vector<uint8_t> bytes = avi::BuildAvi(options.movie);
        if (bytes.empty()) {
            std::fprintf(stderr, "mkavi: these settings make no valid AVI file (too large?)\n");
            return 2;
        }
        std::FILE* file = std::fopen(options.outPath.c_str(), "wb");
        bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (file && std::fclose(file) != 0) written = false;
        if (!written) {
            std::fprintf(stderr, "mkavi: cannot write %s\n", options.outPath.c_str());
            return 1;
        }
        std::printf("%s: %zu bytes, %zu audio track(s)%s\n", options.outPath.c_str(),
                    bytes.size(), options.movie.audio.size(),
                    options.movie.hasVideo ? " and video" : "");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkavi: %s\n", e.what());
        return 1;
    }
}
