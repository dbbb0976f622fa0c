#include <juce_audio_devices/juce_audio_devices.h>

#include <gtest/gtest.h>

// The Standalone's device manager is the framework's, built from the same module
// code as this program: what it offers here, the Standalone offers. JACK is
// offered even where no server runs (its library is opened when the type is
// first scanned), so users choose it in the audio settings like ALSA.
TEST(StandaloneDevices, OfferJackBesideAlsa)
{
    juce::AudioDeviceManager devices;
    juce::StringArray types;
    for (const auto* type : devices.getAvailableDeviceTypes())
        types.add(type->getTypeName());

    EXPECT_TRUE(types.contains("ALSA")) << types.joinIntoString(", ");
    EXPECT_TRUE(types.contains("JACK")) << types.joinIntoString(", ");
}
