#pragma once
// Every suite runs with a home of its own: HOME and the XDG folders point
// into a fresh temporary folder, removed when the suite ends, so that no test
// (nor Qt on its behalf: file-dialog history, caches) touches the user's files.

#include <filesystem>

class TPrivateHome {
public:
    TPrivateHome();
    ~TPrivateHome();
    TPrivateHome(const TPrivateHome &) = delete;
    TPrivateHome &operator=(const TPrivateHome &) = delete;

    const std::filesystem::path &Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};
