// Points HOME and the XDG folders at a fresh temporary folder before anything of the
// framework starts, so no test can read or write the real user's files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

int main(int argc, char** argv)
{
    auto pattern =
        (std::filesystem::temp_directory_path() / "velmora-resource-tests-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return 1;

    const std::filesystem::path home(pattern);
    for (const auto* sub : {"config", "data", "documents"})
        std::filesystem::create_directories(home / sub);

    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (home / "documents").c_str(), 1);

    testing::InitGoogleTest(&argc, argv);
    const auto result = RUN_ALL_TESTS();

    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}
