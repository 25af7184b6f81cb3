#pragma once
// A private XDG_CONFIG_HOME for one test, so that the assignments a test
// keeps never reach the user's own ~/.config, and none of the user's reach
// the test. KORVANA_COM1 to KORVANA_COM4 are unset for its time.

#include "tests/flash/TempTree.h"

#include <cstdlib>
#include <optional>
#include <string>

class TPrivateConfig {
public:
    TPrivateConfig()
    {
        Keep("XDG_CONFIG_HOME");
        ::setenv("XDG_CONFIG_HOME", (FHome / "config").c_str(), 1);
        for (int n = 1; n <= 4; ++n) {
            const std::string variable = "KORVANA_COM" + std::to_string(n);
            Keep(variable);
            ::unsetenv(variable.c_str());
        }
    }
    ~TPrivateConfig()
    {
        for (const auto &[name, value] : FKept) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    TPrivateConfig(const TPrivateConfig &) = delete;
    TPrivateConfig &operator=(const TPrivateConfig &) = delete;

    std::filesystem::path Folder() const { return FHome / "config"; }

private:
    void Keep(const std::string &name)
    {
        const char *value = std::getenv(name.c_str());
        FKept.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

    TTempTree FHome;
    std::vector<std::pair<std::string, std::optional<std::string>>> FKept;
};
