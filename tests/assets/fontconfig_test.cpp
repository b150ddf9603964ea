// setUpFontconfig loads the user's configuration as fontconfig's own set-up would, but without
// its templates of optional rules; where no cache folder is configured it leaves the set-up to
// fontconfig. Each case sets fontconfig up once, so CTest runs each in a process of its own.
#include "fontconfig_setup.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every file the current configuration knows of, templates included.
std::vector<std::string> configurationFiles() {
    FcConfig* config = FcConfigGetCurrent();
    FcConfigFileInfoIter iter;
    FcConfigFileInfoIterInit(config, &iter);
    std::vector<std::string> files;
    do {
        FcChar8* name = nullptr;
        FcChar8* description = nullptr;
        FcBool enabled = FcFalse;
        if (FcConfigFileInfoIterGet(config, &iter, &name, &description, &enabled)) {
            files.emplace_back(reinterpret_cast<const char*>(name));
            FcStrFree(name);
            FcStrFree(description);
        }
    } while (FcConfigFileInfoIterNext(config, &iter));
    return files;
}

std::string joined(const std::vector<std::string>& files) {
    std::string all;
    for (const std::string& file : files)
        all += "\n  " + file;
    return all;
}

bool anyTemplate(const std::vector<std::string>& files) {
    for (const std::string& file : files)
        if (file.find("/conf.avail/") != std::string::npos)
            return true;
    return false;
}

// A configuration of its own in a scratch folder: one font folder, a rule that makes "Tahoma"
// prefer a family no system has, and a cache folder unless asked not to.
fs::path writeConfiguration(bool withCacheFolder) {
    const fs::path folder =
        fs::temp_directory_path() / ("tamrix-fontconfig-test-" + std::to_string(getpid()));
    fs::create_directories(folder / "fonts");
    std::ofstream conf(folder / "fonts.conf");
    conf << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
         << "<fontconfig>\n  <dir>" << (folder / "fonts").string() << "</dir>\n";
    if (withCacheFolder)
        conf << "  <cachedir>" << (folder / "cache").string() << "</cachedir>\n";
    conf << "  <alias><family>Tahoma</family><prefer><family>Tamrix Test Face</family></prefer>"
            "</alias>\n</fontconfig>\n";
    setenv("FONTCONFIG_FILE", (folder / "fonts.conf").c_str(), 1);
    unsetenv("FC_DEBUG");
    return folder;
}

std::string firstFamilyFor(const char* family) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcChar8* first = nullptr;
    std::string result;
    if (FcPatternGetString(pattern, FC_FAMILY, 0, &first) == FcResultMatch)
        result = reinterpret_cast<const char*>(first);
    FcPatternDestroy(pattern);
    return result;
}

} // namespace

TEST(SetUpFontconfig, LoadsTheUsersConfigurationWithoutTemplates) {
    const fs::path folder = writeConfiguration(true);
    setUpFontconfig();
    const std::vector<std::string> files = configurationFiles();
    EXPECT_FALSE(anyTemplate(files)) << "templates of optional rules were parsed:" << joined(files);
    EXPECT_EQ(firstFamilyFor("Tahoma"), "Tamrix Test Face")
        << "the user's rule for Tahoma is not in the configuration";
    FcStrList* fontFolders = FcConfigGetFontDirs(nullptr);
    bool found = false;
    while (const FcChar8* dir = FcStrListNext(fontFolders))
        found = found || fs::path(reinterpret_cast<const char*>(dir)) == folder / "fonts";
    FcStrListDone(fontFolders);
    EXPECT_TRUE(found) << "the user's font folder " << (folder / "fonts") << " is not configured";
    fs::remove_all(folder);
}

TEST(SetUpFontconfig, LeavesTheSetUpToFontconfigWithoutACacheFolder) {
    const fs::path folder = writeConfiguration(false);
    setUpFontconfig();
    const std::vector<std::string> files = configurationFiles();
    // fontconfig's own set-up adds a cache folder, and reads its templates where it has some.
    FcStrList* cacheFolders = FcConfigGetCacheDirs(nullptr);
    EXPECT_NE(FcStrListNext(cacheFolders), nullptr)
        << "no cache folder: fontconfig would scan every font on each start";
    FcStrListDone(cacheFolders);
    if (fs::exists("/usr/share/fontconfig/conf.avail")) {
        EXPECT_TRUE(anyTemplate(files)) << "not fontconfig's own set-up:" << joined(files);
    }
    EXPECT_EQ(firstFamilyFor("Tahoma"), "Tamrix Test Face");
    fs::remove_all(folder);
}
