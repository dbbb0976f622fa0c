#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace test
{
// The one framework file whose assertions a test expects just now, or null.
inline std::atomic<const char*>& expectedAssertionFile()
{
    static std::atomic<const char*> file{nullptr};
    return file;
}

// A test that hands the framework what it asserts on, on purpose (a NaN where a
// host could send one, a corrupt blob, an empty block to the framework's own
// chain), lets the assertions of that one framework file pass while it lasts.
// Any other assertion still ends the run.
class ExpectFrameworkAssertions
{
public:
    explicit ExpectFrameworkAssertions(const char* frameworkFile)
    {
        expectedAssertionFile().store(frameworkFile);
    }
    ~ExpectFrameworkAssertions() { expectedAssertionFile().store(nullptr); }
    ExpectFrameworkAssertions(const ExpectFrameworkAssertions&) = delete;
    ExpectFrameworkAssertions& operator=(const ExpectFrameworkAssertions&) = delete;
};
} // namespace test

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
            static const juce::String prefix("JUCE Assertion failure in ");
            if (message.startsWith(prefix))
            {
                const auto* expected = test::expectedAssertionFile().load();
                if (expected != nullptr &&
                    message.substring(prefix.length()).upToFirstOccurrenceOf(":", false, false) ==
                        expected)
                    return;
                std::fprintf(stderr, "%s\n", message.toRawUTF8());
                std::abort();
            }
            std::fprintf(stderr, "%s\n", message.toRawUTF8());
        }
    };
    juce::Logger::setCurrentLogger(new AbortingLogger());
}
