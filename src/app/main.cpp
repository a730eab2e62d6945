// SPDX-License-Identifier: MIT
// velmora3d: the program entry of ports without one of their own (Linux), and the recorder.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "app/saver_run.h"
#include "platform/port.h"

#ifndef VELMORA_CAMPAIGN_URL
#define VELMORA_CAMPAIGN_URL "https://velmora.example/"
#endif

int main(int argc, char** argv) {
    using namespace velmora;
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");  // JSON and "%.1f FPS" keep the decimal point
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto opts = parseAppOptions(args, error, [](const char* n) -> const char* { return std::getenv(n); });
    if (!opts) {
        std::fprintf(stderr, "velmora3d: %s\n%s", error.c_str(), usageText());
        return 2;
    }
    if (opts->help) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    if (opts->version) {
        std::printf("%s\n", versionText());
        return 0;
    }
    const auto system = createSaverSystem(opts->platform);
    const int status = runSaver(*opts, *system, VELMORA_CAMPAIGN_URL);
    system->endByTerminationRequest();
    return status;
}
