#include "fontconfig_setup.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>

void setUpFontconfig() {
    if (std::getenv("FC_DEBUG"))
        return;
    FcConfig* config = FcConfigCreate();
    if (!config)
        return;
    // Without a cache folder fontconfig would scan every font on each start; its own set-up then
    // adds one, with a warning.
    bool usable = FcConfigParseAndLoad(config, nullptr, FcTrue) == FcTrue;
    if (usable) {
        FcStrList* cacheFolders = FcConfigGetCacheDirs(config);
        usable = cacheFolders && FcStrListNext(cacheFolders);
        if (cacheFolders)
            FcStrListDone(cacheFolders);
    }
    if (usable && FcConfigBuildFonts(config))
        FcConfigSetCurrent(config); // takes a reference of its own
    FcConfigDestroy(config);
}
