// kvn run as a separate process, as an operator or a script would run it.

#include "PackageTestSupport.h"

#include "protocol/Cp1251.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

struct RunResult {
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

RunResult RunKvn(const ScratchDir &dir, std::vector<std::string> args)
{
    const std::string outFile = dir.File("kvn.out");
    const std::string errFile = dir.File("kvn.err");
    args.insert(args.begin(), KVN_EXECUTABLE);
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, KVN_EXECUTABLE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    RunResult result;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << KVN_EXECUTABLE;
        return result;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.Out = ReadFile(outFile);
    result.Err = ReadFile(errFile);
    return result;
}

const char NotesUtf8[] = "Версия 1.08\r\nИсправлено: «обмен»\r\n";

// Input files for a pack: image, notes (UTF-8) and banner.
struct PackInputs {
    explicit PackInputs(const ScratchDir &dir)
        : Image(dir.File("image.in")), Notes(dir.File("notes.in")), Banner(dir.File("banner.in"))
    {
        ImageBytes.resize(50000);
        for (std::size_t i = 0; i < ImageBytes.size(); ++i)
            ImageBytes[i] = static_cast<char>(i * 31 % 256);
        WriteFile(Image, ImageBytes);
        WriteFile(Notes, std::string(NotesUtf8));
        WriteFile(Banner, MakeBmp(400, 150, 8));
    }
    std::vector<std::string> Args(const std::string &output) const
    {
        return {"pack", "--image", Image, "--params", "0a1B2c3D", "--notes", Notes,
                "--banner", Banner, "--seed", "99", "-o", output};
    }
    std::string Image, Notes, Banner;
    std::string ImageBytes;
};

TEST(KvnTool, PackThenInfoShowsTheContents)
{
    ScratchDir dir;
    PackInputs inputs(dir);
    const std::string package = dir.File("out.kvn");
    const RunResult packed = RunKvn(dir, inputs.Args(package));
    ASSERT_EQ(packed.ExitCode, 0) << packed.Err;
    EXPECT_EQ(ReadFile(package).size(), PackageMinimumSize);

    const RunResult info = RunKvn(dir, {"info", package});
    EXPECT_EQ(info.ExitCode, 0) << info.Err;
    EXPECT_NE(info.Out.find("size: 250152 bytes"), std::string::npos) << info.Out;
    EXPECT_NE(info.Out.find("trailer: valid"), std::string::npos) << info.Out;
    EXPECT_NE(info.Out.find("params: 0A 1B 2C 3D"), std::string::npos) << info.Out;
    EXPECT_NE(info.Out.find("Исправлено: «обмен»"), std::string::npos) << info.Out;
    EXPECT_NE(info.Out.find("61078 bytes, 400 x 150, 8 bits per pixel"), std::string::npos) << info.Out;

    // The same seed builds the same package.
    const RunResult again = RunKvn(dir, inputs.Args(dir.File("again.kvn")));
    ASSERT_EQ(again.ExitCode, 0) << again.Err;
    EXPECT_EQ(ReadFile(dir.File("again.kvn")), ReadFile(package));
}

TEST(KvnTool, ExtractWritesTheFourFiles)
{
    ScratchDir dir;
    PackInputs inputs(dir);
    const std::string package = dir.File("out.kvn");
    ASSERT_EQ(RunKvn(dir, inputs.Args(package)).ExitCode, 0);
    const std::string outDir = dir.File("unpacked/nested");
    const RunResult extracted = RunKvn(dir, {"extract", package, outDir});
    ASSERT_EQ(extracted.ExitCode, 0) << extracted.Err;

    std::string expectedImage = inputs.ImageBytes;
    expectedImage.resize(PackageImageSentSize, static_cast<char>(PackageImageFill));
    EXPECT_EQ(ReadFile(outDir + "/image.bin"), expectedImage);
    EXPECT_EQ(ReadFile(outDir + "/params.txt"), "0A1B2C3D\n");
    EXPECT_EQ(ReadFile(outDir + "/notes.txt"), NotesUtf8);
    EXPECT_EQ(ReadFile(outDir + "/banner.bmp"), MakeBmp(400, 150, 8));
}

TEST(KvnTool, CorruptedPackageIsInvalid)
{
    ScratchDir dir;
    auto package = BuildPackage(SampleContents());
    package[PackageImageOffset + 100] ^= 0x01;
    WriteFile(dir.File("bad.kvn"), package);
    const RunResult info = RunKvn(dir, {"info", dir.File("bad.kvn")});
    EXPECT_EQ(info.ExitCode, 1);
    EXPECT_NE(info.Out.find("trailer: does not match"), std::string::npos) << info.Out;
    const RunResult extracted = RunKvn(dir, {"extract", dir.File("bad.kvn"), dir.File("x")});
    EXPECT_EQ(extracted.ExitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.File("x/image.bin")));
}

TEST(KvnTool, UnreadableInputsAreErrorsThatNameTheFile)
{
    ScratchDir dir;
    const std::string missing = dir.File("missing.kvn");
    std::filesystem::create_directory(dir.File("folder.kvn"));
    for (const std::string &path : {missing, dir.File("folder.kvn")}) {
        for (const auto &args : {std::vector<std::string>{"info", path},
                                 std::vector<std::string>{"extract", path, dir.File("x")}}) {
            const RunResult run = RunKvn(dir, args);
            EXPECT_EQ(run.ExitCode, 2) << args[0] << " " << path;
            EXPECT_NE(run.Err.find(path), std::string::npos) << run.Err;
        }
    }
}

TEST(KvnTool, UsageAndPackRefusals)
{
    ScratchDir dir;
    PackInputs inputs(dir);
    for (const auto &args : {std::vector<std::string>{}, {"--help"}, {"info"}, {"bogus", "x"}}) {
        const RunResult run = RunKvn(dir, args);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Err.find("usage:"), std::string::npos) << run.Err;
    }

    WriteFile(dir.File("big.img"), std::string(PackageImageRegionSize + 1, 'i'));
    WriteFile(dir.File("latin.txt"), std::string("Z\xC5\xBD\xC5\xA1 \xE2\x82\xAC \xE4\xB8\xAD"));  // "ŽŠ € 中"
    WriteFile(dir.File("short.key"), std::string(100, 'k'));
    struct Refusal {
        const char *Option;
        std::string Value;
        const char *Mentions;
    };
    const Refusal refusals[] = {
        {"--params", "0a1B2c3", "8 hex digits"},
        {"--params", "0a1B2c3G", "8 hex digits"},
        {"--params", "0a1B2c3d0", "8 hex digits"},
        {"--image", dir.File("big.img"), "big.img"},
        {"--image", dir.File("none.img"), "none.img"},
        {"--notes", dir.File("latin.txt"), "Windows-1251"},
        {"--seed", "-1", "--seed"},
        {"--key", dir.File("short.key"), "short.key"},
    };
    for (const Refusal &r : refusals) {
        auto args = inputs.Args(dir.File("refused.kvn"));
        auto option = std::find(args.begin(), args.end(), r.Option);
        if (option == args.end()) {
            args.insert(args.end() - 2, {r.Option, r.Value});
            // --key and --seed exclude each other: drop the seed.
            args.erase(std::find(args.begin(), args.end(), "--seed"),
                       std::find(args.begin(), args.end(), "--seed") + 2);
        } else {
            *(option + 1) = r.Value;
        }
        const RunResult run = RunKvn(dir, args);
        EXPECT_EQ(run.ExitCode, 2) << r.Option << " " << r.Value;
        EXPECT_NE(run.Err.find(r.Mentions), std::string::npos) << run.Err;
        EXPECT_FALSE(std::filesystem::exists(dir.File("refused.kvn"))) << r.Option;
    }
}

}  // namespace
