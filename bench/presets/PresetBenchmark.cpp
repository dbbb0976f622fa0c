// Times the preset box's Delete on a large preset folder, and one rescan of that
// folder for comparison, in a temporary home. Each round loads a preset through
// the box, as a user would before deleting it, then times Delete alone; the file
// is written back afterwards so that every round sees the same folder. The table
// shows medians in milliseconds.
//
//   velmora_preset_benchmark [--presets N] [--folders N] [--rounds N]
//
// Two layouts: the presets spread evenly over the given number of sub-folders,
// and all of them in the preset folder itself.
#include "GuipluginAudioProcessor.h"
#include "IsolatedHome.h"
#include "PresetBox.h"
#include "ProcessorPresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
struct Options
{
    int presets = 10000;
    int folders = 200;
    int rounds = 15;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double millisecondsOf(const std::function<void()>& action)
{
    const auto start = std::chrono::steady_clock::now();
    action();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Fills the preset folder with copies of the Default preset: in `folders`
// sub-folders, or in the folder itself when that is 0.
std::vector<juce::File> writePresets(const juce::File& folder, const juce::MemoryBlock& preset,
                                     int count, int folders)
{
    std::vector<juce::File> files;
    files.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const auto name = "Preset " + juce::String(i).paddedLeft('0', 5) + ".zvp";
        auto file =
            folders > 0
                ? folder.getChildFile("Folder " + juce::String(i % folders).paddedLeft('0', 3))
                      .getChildFile(name)
                : folder.getChildFile(name);
        file.getParentDirectory().createDirectory();
        file.replaceWithData(preset.getData(), preset.getSize());
        files.push_back(file);
    }
    return files;
}

struct Figures
{
    double scan;
    double remove;
};

Figures measure(const Options& options, int folders)
{
    const auto documents = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    documents.deleteRecursively();

    GuipluginAudioProcessor processor;
    auto& manager = processor.getPresetManager();
    juce::MemoryBlock preset;
    manager.presetDirectory.getChildFile("Default.zvp").loadFileAsData(preset);
    writePresets(manager.presetDirectory, preset, options.presets, folders);

    PresetBox box(manager);
    std::vector<double> scans, removals;

    for (int round = 0; round < options.rounds; ++round)
    {
        scans.push_back(millisecondsOf([&] { box.refreshPresetList(); }));

        // A different preset each round, away from the ends of the menu.
        const auto index = (round * 7919 + box.getNumItems() / 3) % box.getNumItems();
        box.setSelectedItemIndex(index, juce::sendNotificationSync);
        const auto file = manager.presetFiles[index];
        if (box.getSelectedItemIndex() != index || !file.existsAsFile())
        {
            std::fprintf(stderr, "round %d: item %d was not loaded\n", round, index);
            std::exit(1);
        }

        removals.push_back(millisecondsOf([&] { box.deleteSelectedPreset(); }));

        if (file.existsAsFile())
        {
            std::fprintf(stderr, "round %d: Delete left %s\n", round,
                         file.getFullPathName().toRawUTF8());
            std::exit(1);
        }
        file.replaceWithData(preset.getData(), preset.getSize());
    }

    documents.deleteRecursively();
    return {median(scans), median(removals)};
}

int numberAfter(int& i, int argc, char** argv)
{
    if (i + 1 >= argc)
    {
        std::fprintf(stderr, "%s needs a number\n", argv[i]);
        std::exit(2);
    }
    return std::max(1, std::atoi(argv[++i]));
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--presets") == 0)
            options.presets = numberAfter(i, argc, argv);
        else if (std::strcmp(argv[i], "--folders") == 0)
            options.folders = numberAfter(i, argc, argv);
        else if (std::strcmp(argv[i], "--rounds") == 0)
            options.rounds = numberAfter(i, argc, argv);
        else
        {
            std::fprintf(stderr, "usage: %s [--presets N] [--folders N] [--rounds N]\n", argv[0]);
            return 2;
        }
    }

    const IsolatedHome home;
    const juce::ScopedJuceInitialiser_GUI framework;

    std::printf("%d presets, medians of %d rounds, milliseconds\n\n", options.presets,
                options.rounds);
    std::printf("| layout | one rescan | Delete | Delete / rescan |\n");
    std::printf("|---|---|---|---|\n");
    for (const auto folders : {options.folders, 0})
    {
        const auto figures = measure(options, folders);
        const auto layout = folders > 0 ? juce::String(folders) + " folders" : "one folder";
        std::printf("| %s | %.1f | %.1f | %.2f |\n", layout.toRawUTF8(), figures.scan,
                    figures.remove, figures.remove / figures.scan);
        std::fflush(stdout);
    }
    return 0;
}
