/*
 * Test helpers for the preset tests. ScriptedDialogs takes the place of the preset manager's file
 * dialogs: each request is answered with the next queued file or overwrite answer from a shared
 * Log, and the request's arguments are recorded there. scriptDialogs installs one and returns the
 * Log, so a test queues answers before acting and checks the recorded questions afterwards. The
 * remaining helpers find the preset folder, push parameter values into the state tree, run the
 * message loop and read a file back as a tree.
 */
#pragma once

#include "GuipluginAudioProcessor.h"
#include "ParameterIds.h"
#include "PresetFileDialogs.h"
#include "ProcessorPresetManager.h"
#include "ProcessorTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <ostream>
#include <vector>

namespace juce
{
// Readable failure messages for files and texts.
inline void PrintTo(const File& file, std::ostream* os)
{
    *os << file.getFullPathName();
}
inline void PrintTo(const String& text, std::ostream* os)
{
    *os << '"' << text << '"';
}
} // namespace juce

// Answers the preset dialogs from a script and records what was asked.
struct ScriptedDialogs final : PresetFileDialogs
{
    // Shared by the test and the dialogs; every queue is consumed from the front, in call order.
    struct Log
    {
        std::vector<juce::File> saveAnswers, openAnswers;
        std::vector<juce::File> saveInitialFiles, openInitialFolders;
        // Save and open requests both append here, so entries interleave in the order the dialogs
        // were called.
        std::vector<juce::String> patterns;
        // Replacing a file is refused unless an answer says otherwise.
        std::vector<bool> overwriteAnswers;
        std::vector<juce::File> overwriteQuestions;
    };

    explicit ScriptedDialogs(std::shared_ptr<Log> l) : log(std::move(l)) {}

    juce::File chooseFileToSave(const juce::File& initialFile, const juce::String& pattern) override
    {
        log->saveInitialFiles.push_back(initialFile);
        log->patterns.push_back(pattern);
        return next(log->saveAnswers);
    }

    juce::File chooseFileToOpen(const juce::File& initialFolder,
                                const juce::String& pattern) override
    {
        log->openInitialFolders.push_back(initialFolder);
        log->patterns.push_back(pattern);
        return next(log->openAnswers);
    }

    bool confirmOverwrite(const juce::File& existingFile) override
    {
        log->overwriteQuestions.push_back(existingFile);
        if (log->overwriteAnswers.empty())
            return false;
        // Each question uses up one queued answer; once the queue is empty every further question
        // is refused.
        const bool answer = log->overwriteAnswers.front();
        log->overwriteAnswers.erase(log->overwriteAnswers.begin());
        return answer;
    }

    // Once the queue runs out, every further request gets a default-constructed File.
    static juce::File next(std::vector<juce::File>& answers)
    {
        if (answers.empty())
            return {};
        auto f = answers.front();
        answers.erase(answers.begin());
        return f;
    }

    std::shared_ptr<Log> log;
};

// Replaces any dialogs already set on the manager; the returned Log stays shared with the
// installed dialogs.
inline std::shared_ptr<ScriptedDialogs::Log> scriptDialogs(ProcessorPresetManager& manager)
{
    auto log = std::make_shared<ScriptedDialogs::Log>();
    manager.setFileDialogs(std::make_unique<ScriptedDialogs>(log));
    return log;
}

inline juce::File presetFolder()
{
    return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)
        .getChildFile("FennicVale/Presets/Velmora");
}

// The parameter state copies changed values into its tree on a timer; copying
// the state makes it do so now.
inline void flushParametersToTree(GuipluginAudioProcessor& p)
{
    (void)p.getValueTreeState().copyState();
}

// Lets timer and asynchronous callbacks run on this thread for the given time.
inline void pumpMessages(int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// Reads the binary tree format, not XML.
inline juce::ValueTree parseFile(const juce::File& f)
{
    juce::MemoryBlock data;
    f.loadFileAsData(data);
    return juce::ValueTree::readFromData(data.getData(), data.getSize());
}
