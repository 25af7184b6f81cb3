#include "tests/support/PrivateHome.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

std::filesystem::path &HomePath()
{
    static std::filesystem::path path;
    return path;
}

pid_t HomeOwner = 0;

// Registered before Qt makes anything it saves at exit, so it runs after
// that. A forked child that exits leaves the suite's home alone.
void RemoveHome()
{
    if (::getpid() != HomeOwner)
        return;
    std::error_code ignored;
    std::filesystem::remove_all(HomePath(), ignored);
}

}  // namespace

void UsePrivateHome()
{
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/korvana-test-home-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("korvana tests: no private home");
        std::abort();
    }
    HomePath() = pattern;
    const struct {
        const char *Variable;
        const char *Folder;
    } folders[] = {
        {"HOME", ""},
        {"XDG_CONFIG_HOME", ".config"},
        {"XDG_DATA_HOME", ".local/share"},
        {"XDG_CACHE_HOME", ".cache"},
        {"XDG_STATE_HOME", ".local/state"},
        {"XDG_RUNTIME_DIR", "runtime"},
    };
    for (const auto &folder : folders) {
        const std::filesystem::path path = HomePath() / folder.Folder;
        std::filesystem::create_directories(path);
        ::setenv(folder.Variable, path.c_str(), 1);
    }
    // Qt wants its runtime folder private to the user.
    std::filesystem::permissions(HomePath() / "runtime", std::filesystem::perms::owner_all);
    HomeOwner = ::getpid();
    std::atexit(RemoveHome);
}
