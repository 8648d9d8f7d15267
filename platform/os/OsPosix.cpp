#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/Os.h"

int OpenFile(const std::string& path, int flags, int mode) {
    return open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
}

std::FILE* OpenStream(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

std::filesystem::path PathOf(const std::string& name) {
    return name;
}

std::string NameOf(const std::filesystem::path& path) {
    return path.string();
}

bool RemoveFile(const std::string& path) {
    return unlink(path.c_str()) == 0;
}

// A second name first, then the first one dropped: link() never replaces.
bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (link(from.c_str(), to.c_str()) != 0) {
        return false;
    }
    unlink(from.c_str());
    return true;
}

std::string FormatLocalTime(std::time_t when, const char* format) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[64];
    return std::strftime(text, sizeof text, format, &local) > 0 ? text : "";
}

std::time_t UtcSeconds(std::tm utc) {
    return timegm(&utc);
}

long ProcessId() {
    return static_cast<long>(getpid());
}

// Above normal is one nice step up.
void RaiseThreadPriority() {
    const auto self = static_cast<id_t>(gettid());
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, self);
    if (errno == 0) {
        setpriority(PRIO_PROCESS, self, nice - 1);
    }
}
