// The build's LV2 manifest step. The framework describes the plug-in by loading
// it and opening its window once, as a host would; the plug-in then creates its
// preset folder and settings file like on a first start. This step does that in a
// scratch home inside the build folder, with the settings redirected there too,
// so a build writes nothing into the builder's home or the machine's folders.
// Then it corrects the description the framework wrote (Lv2DescriptionPatch.h).

#include "Lv2DescriptionPatch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <dlfcn.h>

namespace fs = std::filesystem;

namespace
{

// The leading part of LV2's plug-in descriptor that the framework's recall
// extension is reached through; LV2 keeps this layout for compatibility.
struct Lv2Descriptor
{
    const void* unused[7];
    const void* (*extensionData)(const char* uri);
};

struct RecallFeature
{
    int (*doRecall)(const char* libraryPath);
};

void prepareScratchHome(const fs::path& home)
{
    fs::remove_all(home);
    for (const auto& sub : {".config", ".local/share", ".cache", "Documents", "settings"})
        fs::create_directories(home / sub);
    std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n";

    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (home / "Documents").c_str(), 1);
    setenv("VELMORA_SETTINGS_FOLDER", (home / "settings").c_str(), 1);
}

int writeDescription(const char* libraryPath)
{
    auto* handle = dlopen(libraryPath, RTLD_LAZY);
    if (handle == nullptr)
    {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    using GetDescriptor = const Lv2Descriptor* (*)(std::uint32_t);
    auto getDescriptor = reinterpret_cast<GetDescriptor>(dlsym(handle, "lv2_descriptor"));
    const auto* descriptor = getDescriptor != nullptr ? getDescriptor(0) : nullptr;
    const auto* recall = descriptor != nullptr && descriptor->extensionData != nullptr
                             ? static_cast<const RecallFeature*>(descriptor->extensionData(
                                   "https://lv2-extensions.juce.com/turtle_recall"))
                             : nullptr;
    if (recall == nullptr || recall->doRecall == nullptr)
    {
        std::fprintf(stderr, "%s offers no way to write its description\n", libraryPath);
        return 1;
    }
    return recall->doRecall(libraryPath);
}

int correctDescription(const fs::path& bundle)
{
    int scalePointSets = 0;
    int classStatements = 0;
    for (const auto& entry : fs::directory_iterator(bundle))
    {
        if (entry.path().extension() != ".ttl")
            continue;

        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        const auto result = lv2description::patchDocument(text, VELMORA_LV2_URI, VELMORA_LV2_CLASS);
        if (!result.error.empty())
        {
            std::fprintf(stderr, "%s: cannot correct the LV2 description: %s\n",
                         entry.path().c_str(), result.error.c_str());
            return 1;
        }
        scalePointSets += result.scalePointSets;
        classStatements += result.classStatements;

        if (result.text != text)
        {
            const auto temporary = entry.path().string() + ".tmp";
            std::ofstream(temporary, std::ios::binary) << result.text;
            fs::rename(temporary, entry.path());
        }
    }

    // The plug-in has choice parameters and a class; finding neither means the
    // description's form changed and the step no longer knows what it reads.
    if (scalePointSets == 0 || classStatements == 0)
    {
        std::fprintf(stderr,
                     "%s: cannot correct the LV2 description: found %d parameters with scale "
                     "points and %d class statements of %s\n",
                     bundle.c_str(), scalePointSets, classStatements, VELMORA_LV2_URI);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <plug-in library inside its .lv2 bundle>\n", argv[0]);
        return 2;
    }

    try
    {
        prepareScratchHome(VELMORA_LV2_MANIFEST_HOME);
        if (const auto written = writeDescription(argv[1]); written != 0)
            return written;
        return correctDescription(fs::absolute(argv[1]).parent_path());
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
