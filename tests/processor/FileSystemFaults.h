#pragma once

#include <juce_core/juce_core.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// Real file-system failures for the preset tests, made in ways that also work
// when the tests run as root.

// Makes every write past a few bytes fail, as a full disk would, for as long as
// it lives.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }

    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
};

// Root ignores permission bits. For as long as this lives, the calling thread
// gives up the capabilities that let it, so a read-only folder or an unreadable
// file fails for it as it would for any user. For a user without them it
// changes nothing.
class PermissionBitsEnforced
{
public:
    PermissionBitsEnforced()
    {
        if (syscall(SYS_capget, &header, saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {saved[0], saved[1]};
        lowered[0].effective &=
            ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        capabilitiesLowered = syscall(SYS_capset, &header, lowered) == 0;
    }
    ~PermissionBitsEnforced()
    {
        if (capabilitiesLowered)
            syscall(SYS_capset, &header, saved);
    }

    PermissionBitsEnforced(const PermissionBitsEnforced&) = delete;
    PermissionBitsEnforced& operator=(const PermissionBitsEnforced&) = delete;

    // Whether a folder of mode 0555 now refuses a new file, checked for real.
    static bool refusesWritesTo(const juce::File& readOnlyFolder)
    {
        const auto probe = readOnlyFolder.getChildFile(".probe");
        const int fd =
            ::open(probe.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0)
            return true;
        ::close(fd);
        ::unlink(probe.getFullPathName().toRawUTF8());
        return false;
    }

private:
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2]{};
    bool capabilitiesLowered = false;
};

inline void setMode(const juce::File& file, mode_t mode)
{
    ::chmod(file.getFullPathName().toRawUTF8(), mode);
}

inline bool makeFifo(const juce::File& file)
{
    return ::mkfifo(file.getFullPathName().toRawUTF8(), 0644) == 0;
}

inline bool makeLink(const juce::String& target, const juce::File& link)
{
    std::error_code error;
    std::filesystem::create_symlink(target.toStdString(), link.getFullPathName().toStdString(),
                                    error);
    return !error;
}

// Every entry below a folder with its type and what it holds: a regular file's
// bytes, a link's target. Nothing is opened but regular files, so FIFOs are safe.
inline std::map<std::string, std::string> snapshotOf(const juce::File& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    std::error_code error;
    const fs::path root(folder.getFullPathName().toStdString());

    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
         it.increment(error))
    {
        const auto relative = fs::relative(it->path(), root).string();
        const auto status = it->symlink_status();
        std::string description;

        if (fs::is_symlink(status))
            description = "link to " + fs::read_symlink(it->path(), error).string();
        else if (fs::is_directory(status))
            description = "folder";
        else if (fs::is_regular_file(status))
        {
            juce::MemoryBlock bytes;
            juce::File(it->path().string()).loadFileAsData(bytes);
            description = "file " + bytes.toBase64Encoding().toStdString();
        }
        else
            description = "other";

        entries[relative] = description;
    }
    return entries;
}
