#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>

// Builds that log the framework's assertions (debug builds) end the test program
// on the first one, so a debug or sanitizer run cannot pass while the framework
// reports misuse. Install it first thing in main; it stays installed for the
// whole run, through the leak checks after main returns.
inline void endTestsOnFrameworkAssertion()
{
    struct AbortingLogger : juce::Logger
    {
        void logMessage(const juce::String& message) override
        {
            std::fprintf(stderr, "%s\n", message.toRawUTF8());
            if (message.startsWith("JUCE Assertion failure"))
                std::abort();
        }
    };
    juce::Logger::setCurrentLogger(new AbortingLogger());
}
