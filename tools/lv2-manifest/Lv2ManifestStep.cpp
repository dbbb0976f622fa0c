// The build's LV2 manifest step. The framework describes the plug-in by loading
// it and opening its window once, as a host would; the plug-in then creates its
// preset folder and settings file like on a first start. This step does that in a
// scratch home inside the build folder, with the settings redirected there too,
// so a build writes nothing into the builder's home or the machine's folders.
// Then it asks a fresh instance for its state, as a host saving it would, and
// corrects the description the framework wrote (Lv2DescriptionPatch.h).

#include "Lv2DescriptionPatch.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <dlfcn.h>

namespace fs = std::filesystem;

static_assert(VELMORA_LV2_MINOR_VERSION > 0 && VELMORA_LV2_MINOR_VERSION % 2 == 0 &&
                  VELMORA_LV2_MICRO_VERSION % 2 == 0,
              "an odd LV2 version, or minor version 0, marks a development build");

namespace
{

const char* const unitsNamespace = "http://lv2plug.in/ns/extensions/units#";

// What each parameter's value is measured in, by parameter ID. The processor's
// parameters carry no unit of their own (their labels are fixed names), and the
// framework's description says none. A parameter left out has no unit: the
// detector filter's resonance and the stored, unused "knob8".
const std::pair<const char*, const char*> parameterUnits[] = {
    {"knob2", "coef"}, // detector gain, a linear factor
    {"knob3", "hz"},   // detector filter cutoff
    {"knob5", "hz"},   // low cut
    {"knob6", "db"},   // threshold depth
    {"knob7", "pc"},   // dry share
    {"knob9", "db"},   // input gain
    {"knob10", "db"},  // output gain
};

struct RecallFeature
{
    int (*doRecall)(const char* libraryPath);
};

class UridMap
{
public:
    LV2_URID map(const char* uri)
    {
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return static_cast<LV2_URID>(i + 1);
        uris.emplace_back(uri);
        return static_cast<LV2_URID>(uris.size());
    }

    static LV2_URID callback(LV2_URID_Map_Handle handle, const char* uri)
    {
        return static_cast<UridMap*>(handle)->map(uri);
    }

private:
    std::vector<std::string> uris;
};

struct StoredState
{
    UridMap* map = nullptr;
    std::optional<std::string> value;
};

LV2_State_Status storeState(LV2_State_Handle handle, uint32_t key, const void* value, size_t size,
                            uint32_t type, uint32_t)
{
    auto& stored = *static_cast<StoredState*>(handle);
    if (key != stored.map->map(VELMORA_LV2_URI ":StateString") ||
        type != stored.map->map(LV2_ATOM__String) || size == 0)
        return LV2_STATE_ERR_BAD_TYPE;
    // The string is stored with its terminating zero.
    stored.value = std::string(static_cast<const char*>(value), size - 1);
    return LV2_STATE_SUCCESS;
}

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

const LV2_Descriptor* openPlugin(const char* libraryPath)
{
    auto* handle = dlopen(libraryPath, RTLD_LAZY);
    if (handle == nullptr)
    {
        std::fprintf(stderr, "%s\n", dlerror());
        return nullptr;
    }
    auto getDescriptor = reinterpret_cast<LV2_Descriptor_Function>(dlsym(handle, "lv2_descriptor"));
    const auto* descriptor = getDescriptor != nullptr ? getDescriptor(0) : nullptr;
    if (descriptor == nullptr || descriptor->extension_data == nullptr)
        std::fprintf(stderr, "%s describes no LV2 plug-in\n", libraryPath);
    return descriptor;
}

int writeDescription(const LV2_Descriptor& descriptor, const char* libraryPath)
{
    const auto* recall = static_cast<const RecallFeature*>(
        descriptor.extension_data("https://lv2-extensions.juce.com/turtle_recall"));
    if (recall == nullptr || recall->doRecall == nullptr)
    {
        std::fprintf(stderr, "%s offers no way to write its description\n", libraryPath);
        return 1;
    }
    return recall->doRecall(libraryPath);
}

// The state a new instance stores, which is what its default settings are to a host.
std::optional<std::string> defaultState(const LV2_Descriptor& descriptor, const fs::path& bundle)
{
    UridMap map;
    LV2_URID_Map mapFeatureData{&map, &UridMap::callback};
    int32_t blockLength = 512;
    const LV2_Options_Option options[] = {
        {LV2_OPTIONS_INSTANCE, 0, map.map(LV2_BUF_SIZE__maxBlockLength), sizeof blockLength,
         map.map(LV2_ATOM__Int), &blockLength},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    const LV2_Feature mapFeature{LV2_URID__map, &mapFeatureData};
    const LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    const LV2_Feature optionsFeature{LV2_OPTIONS__options,
                                     const_cast<LV2_Options_Option*>(options)};
    const LV2_Feature* const features[] = {&mapFeature, &boundedFeature, &optionsFeature, nullptr};

    const auto* state =
        static_cast<const LV2_State_Interface*>(descriptor.extension_data(LV2_STATE__interface));
    const auto bundlePath = bundle.string() + "/";
    auto* instance = descriptor.instantiate(&descriptor, 48000.0, bundlePath.c_str(), features);
    if (state == nullptr || instance == nullptr)
    {
        std::fprintf(stderr, "the plug-in could not be started to read its state\n");
        if (instance != nullptr)
            descriptor.cleanup(instance);
        return std::nullopt;
    }

    StoredState stored{&map, std::nullopt};
    const LV2_Feature* const noFeatures[] = {nullptr};
    const auto status = state->save(instance, storeState, &stored,
                                    LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, noFeatures);
    descriptor.cleanup(instance);
    if (status != LV2_STATE_SUCCESS || !stored.value || stored.value->empty())
    {
        std::fprintf(stderr, "the plug-in stored no state under %s:StateString\n", VELMORA_LV2_URI);
        return std::nullopt;
    }
    return stored.value;
}

int correctDescription(const fs::path& bundle, const std::string& state)
{
    lv2description::Corrections corrections;
    corrections.pluginUri = VELMORA_LV2_URI;
    corrections.pluginClass = VELMORA_LV2_CLASS;
    corrections.minorVersion = VELMORA_LV2_MINOR_VERSION;
    corrections.microVersion = VELMORA_LV2_MICRO_VERSION;
    corrections.defaultState = state;
    for (const auto& [id, unit] : parameterUnits)
        corrections.units[std::string(VELMORA_LV2_URI ":") + id] =
            std::string(unitsNamespace) + unit;

    int scalePointSets = 0;
    int classStatements = 0;
    int versionStatements = 0;
    int presetsWithState = 0;
    std::set<std::string> unitsGiven;
    for (const auto& entry : fs::directory_iterator(bundle))
    {
        if (entry.path().extension() != ".ttl")
            continue;

        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        const auto result = lv2description::patchDocument(text, corrections);
        if (!result.error.empty())
        {
            std::fprintf(stderr, "%s: cannot correct the LV2 description: %s\n",
                         entry.path().c_str(), result.error.c_str());
            return 1;
        }
        scalePointSets += result.scalePointSets;
        classStatements += result.classStatements;
        versionStatements += result.versionStatements;
        presetsWithState += result.presetsWithState;
        unitsGiven.insert(result.unitsGiven.begin(), result.unitsGiven.end());

        if (result.text != text)
        {
            const auto temporary = entry.path().string() + ".tmp";
            std::ofstream(temporary, std::ios::binary) << result.text;
            fs::rename(temporary, entry.path());
        }
    }

    // The plug-in has choice parameters, a class, a version, a preset and
    // parameters with units; finding any of them missing means the description's
    // form changed and the step no longer knows what it reads.
    std::string missing;
    if (scalePointSets == 0)
        missing += " parameters with scale points;";
    if (classStatements == 0)
        missing += " class statements;";
    if (versionStatements == 0)
        missing += " a version;";
    if (presetsWithState == 0)
        missing += " a preset;";
    for (const auto& [iri, unit] : corrections.units)
        if (unitsGiven.count(iri) == 0)
            missing += " the parameter " + iri + ";";
    if (!missing.empty())
    {
        std::fprintf(stderr, "%s: cannot correct the LV2 description of %s; not found:%s\n",
                     bundle.c_str(), VELMORA_LV2_URI, missing.c_str());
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
        const auto* descriptor = openPlugin(argv[1]);
        if (descriptor == nullptr || descriptor->extension_data == nullptr)
            return 1;
        if (const auto written = writeDescription(*descriptor, argv[1]); written != 0)
            return written;
        const auto bundle = fs::absolute(argv[1]).parent_path();
        const auto state = defaultState(*descriptor, bundle);
        if (!state)
            return 1;
        return correctDescription(bundle, *state);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
