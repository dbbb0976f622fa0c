#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <system_error>

// What kind of file system entry a file is, read from the entry itself (links
// followed), never by opening the file: opening a FIFO for reading blocks until
// someone writes to it. Shared by the preset manager and the preset box.
namespace FileEntries
{
inline std::filesystem::path pathOf(const juce::File& file)
{
    return std::filesystem::path(file.getFullPathName().toStdString());
}

inline bool isRegularFile(const juce::File& file)
{
    std::error_code error;
    return std::filesystem::is_regular_file(pathOf(file), error) && !error;
}

inline bool isFolder(const juce::File& file)
{
    std::error_code error;
    return std::filesystem::is_directory(pathOf(file), error) && !error;
}
} // namespace FileEntries
