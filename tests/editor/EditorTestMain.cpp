#include "FrameworkAssertions.h"
#include "GuipluginAudioProcessorEditor.h"
#include "IsolatedHome.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    endTestsOnFrameworkAssertion();
    const IsolatedHome home;

    // The window's settings file would otherwise go to the machine-wide folder,
    // which the tests must never write.
    const auto settingsFolder =
        juce::File(juce::String(home.path().string())).getChildFile("settings");
    quorindale::GuipluginAudioProcessorEditor::setSettingsFolder(settingsFolder);

    testing::InitGoogleTest(&argc, argv);
    const juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
