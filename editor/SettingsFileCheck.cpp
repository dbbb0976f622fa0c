#include "SettingsFileCheck.h"

#include "FileEntries.h"

#include <filesystem>
#include <system_error>

namespace
{
bool isFitToRead(const juce::File& file)
{
    namespace fs = std::filesystem;
    const auto path = FileEntries::pathOf(file);

    // Where there is no entry, or none that can be looked at (the framework looks
    // the same way), it reads nothing and writes a new file.
    std::error_code error;
    const auto status = fs::status(path, error);
    if (error || status.type() == fs::file_type::not_found)
        return true;
    if (status.type() != fs::file_type::regular)
        return false;

    const auto size = fs::file_size(path, error);
    return !error && size <= static_cast<std::uintmax_t>(SettingsFileCheck::maximumSize);
}
} // namespace

namespace SettingsFileCheck
{
bool mayOpen(const juce::PropertiesFile::Options& options)
{
    // The framework opens both files together, whichever of them it then uses.
    auto each = options;
    for (const bool common : {true, false})
    {
        each.commonToAllUsers = common;
        if (!isFitToRead(each.getDefaultFile()))
            return false;
    }
    return true;
}
} // namespace SettingsFileCheck
