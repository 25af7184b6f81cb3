#pragma once
// Running the flasher in-process: a package of its own in a temporary tree,
// the program's streams caught in files, and scripted devices behind the seam.

#include "FakeFlashLink.h"
#include "SamplePackage.h"
#include "TempTree.h"

#include "tools/flash/FlashProgram.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// A stream the program writes to and the test reads back.
class TCapture {
public:
    TCapture() : FFile(std::tmpfile()) {}
    ~TCapture()
    {
        if (FFile)
            std::fclose(FFile);
    }
    TCapture(const TCapture &) = delete;
    TCapture &operator=(const TCapture &) = delete;

    std::FILE *File() const { return FFile; }
    std::string Text() const
    {
        std::fflush(FFile);
        std::string text;
        std::rewind(FFile);
        char chunk[4096];
        while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, FFile))
            text.append(chunk, n);
        return text;
    }
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(Text());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    std::FILE *FFile;
};

struct TFlashRunResult {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// The "N" request of block b (from 1) for the sample image.
inline std::string SampleBlockRequest(std::size_t block)
{
    static const std::vector<std::uint8_t> image = SampleImage();
    static const char digits[] = "0123456789ABCDEF";
    std::string request = "N";
    for (std::size_t i = 0; i < 16; ++i) {
        const std::uint8_t byte = image[16 * (block - 1) + i];
        request += digits[byte >> 4];
        request += digits[byte & 0x0F];
    }
    return request;
}

// The run with stdout going to out instead of a capture (Out stays empty).
inline TFlashRunResult RunFlashInto(std::FILE *out, const std::vector<std::string> &args,
                                    TFakeDevices &devices)
{
    TCapture err;
    TFlashEnvironment environment;
    environment.Out = out;
    environment.Err = err.File();
    environment.Factory = devices.Factory();
    TFlashRunResult result;
    result.Status = RunFlashProgram(args, environment);
    result.Err = err.Text();
    return result;
}

// Hands the run a monitor the test keeps and feeds.
class TBorrowedMonitor final : public TDeviceMonitor {
public:
    explicit TBorrowedMonitor(TDeviceMonitor &monitor) : FMonitor(monitor) {}
    int Descriptor() const override { return FMonitor.Descriptor(); }
    std::vector<TDeviceEvent> ReadEvents() override { return FMonitor.ReadEvents(); }

private:
    TDeviceMonitor &FMonitor;
};

// Both threads must be in their update at the same time to get past it.
class TRendezvous {
public:
    explicit TRendezvous(int parties) : FLeft(parties) {}
    void ArriveAndWait()
    {
        std::unique_lock lock(FLock);
        if (--FLeft <= 0)
            FCome.notify_all();
        FMet = FCome.wait_for(lock, std::chrono::seconds(30), [this] { return FLeft <= 0; }) && FMet;
    }
    bool Met() const { return FMet; }

private:
    std::mutex FLock;
    std::condition_variable FCome;
    int FLeft;
    bool FMet = true;
};

inline TFlashRunResult RunFlash(const std::vector<std::string> &args, TFakeDevices &devices,
                                const std::filesystem::path &portRoot = "/",
                                TDeviceMonitor *monitor = nullptr)
{
    TCapture out;
    TCapture err;
    TFlashEnvironment environment;
    environment.Out = out.File();
    environment.Err = err.File();
    environment.PortRoot = portRoot;
    environment.Factory = devices.Factory();
    if (monitor)
        environment.Monitor = [monitor](std::string &) {
            return std::make_unique<TBorrowedMonitor>(*monitor);
        };
    TFlashRunResult result;
    result.Status = RunFlashProgram(args, environment);
    result.Out = out.Text();
    result.Err = err.Text();
    return result;
}

inline bool Contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}
