/*
 * Runs every test with the framework initialised inside an IsolatedHome, after first calling
 * endTestsOnFrameworkAssertion.
 */
#include "FrameworkAssertions.h"
#include "IsolatedHome.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    endTestsOnFrameworkAssertion();
    const IsolatedHome home;
    testing::InitGoogleTest(&argc, argv);
    const juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
