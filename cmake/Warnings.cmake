# Warnings for the project's own targets that do not include JUCE headers;
# JUCE-based targets use juce::juce_recommended_warning_flags.
add_library(velmora_warnings INTERFACE)
target_compile_options(velmora_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align)
