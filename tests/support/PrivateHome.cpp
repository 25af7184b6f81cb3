#include "tests/support/PrivateHome.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

TPrivateHome::TPrivateHome()
{
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/korvana-test-home-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("korvana tests: no private home");
        std::abort();
    }
    FPath = pattern;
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
        const std::filesystem::path path = FPath / folder.Folder;
        std::filesystem::create_directories(path);
        ::setenv(folder.Variable, path.c_str(), 1);
    }
    // Qt wants its runtime folder private to the user.
    std::filesystem::permissions(FPath / "runtime", std::filesystem::perms::owner_all);
}

TPrivateHome::~TPrivateHome()
{
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
}
