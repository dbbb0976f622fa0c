#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

// Points HOME and the XDG folders at a fresh temporary folder for the life of
// the test program, so that nothing the processor writes (preset folders,
// settings) lands in the real user's files. Create it before the framework.
class IsolatedHome
{
public:
    IsolatedHome()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                              "/velmora-test-home-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary home folder");
        root = pattern;

        const auto config = root / ".config";
        const auto documents = root / "Documents";
        std::filesystem::create_directories(config);
        std::filesystem::create_directories(documents);
        std::filesystem::create_directories(root / ".local" / "share");
        std::ofstream(config / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n";

        setenv("HOME", root.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_DATA_HOME", (root / ".local" / "share").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    }

    ~IsolatedHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    IsolatedHome(const IsolatedHome&) = delete;
    IsolatedHome& operator=(const IsolatedHome&) = delete;

    const std::filesystem::path& path() const noexcept { return root; }

private:
    std::filesystem::path root;
};
