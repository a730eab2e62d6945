// SPDX-License-Identifier: MIT
// Checks of the Windows platform layer, run under Wine by wine_saver_test.py:
//   velmora_win32_checks.exe WORK_FOLDER ASSET_FOLDER OUT_FOLDER
// WORK_FOLDER is a scratch folder, ASSET_FOLDER the project's assets/, OUT_FOLDER receives the
// decoded pictures (PPM) and the rasterised system font (PGM) for comparison and viewing.
// Prints one line per failed check and "checks: N failed" last; exits non-zero on failure.
#include "win32/platform_checks.h"

#include <cstdio>

#include "platform/win32/win32_paths.h"

using namespace velmora::win32;
using namespace win32_checks;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::printf("usage: velmora_win32_checks WORK_FOLDER ASSET_FOLDER OUT_FOLDER\n");
        return 2;
    }
    const std::string work = withSlash(argv[1]), assets = withSlash(argv[2]), out = withSlash(argv[3]);
    makeFolders(work);
    makeFolders(out);
    registryChecks();
    pathChecks(work);
    profileChecks(work);
    unicodeFolderChecks(work);
    longPathChecks(work);
    passwordChecks();
    activationChecks();
    visibilityChecks();
    noticesChecks();
    assetChecks(assets, out);
    fontChecks(out);
    backgroundWorkChecks();
    std::printf("checks: %d failed\n", gFailures);
    return gFailures ? 1 : 0;
}
