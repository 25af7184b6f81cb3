#pragma once
// A component on a pseudo-terminal, with a handler that records every chunk.

#include "serial/Ucomm.h"
#include "tests/support/PtyLine.h"
#include "tests/support/TestDeadline.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

struct TChunk {
    std::vector<std::uint8_t> Bytes;
    std::uint32_t TotalRecivedSeen = 0;  // the component's total inside the handler
};

class SerialFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Line.Ok());
        Comm = std::make_unique<TnrComm>();
        Comm->SetOnRecived([this](const std::uint8_t *Buffer, std::uint32_t Recived) {
            Chunks.push_back({std::vector<std::uint8_t>(Buffer, Buffer + Recived), Comm->TotalRecived()});
            if (AfterChunk)
                AfterChunk();
        });
    }

    // The port change of the main window: close, speed, port, open.
    bool Reopen(TBaudRate speed = cbr9600, TComPort port = cpCOM1)
    {
        Comm->SetActive(false);
        Comm->SetBaudRate(speed);
        Comm->SetComPort(port);
        Comm->SetActive(true);
        return Comm->Active();
    }

    std::vector<std::uint8_t> Received() const
    {
        std::vector<std::uint8_t> all;
        for (const TChunk &chunk : Chunks)
            all.insert(all.end(), chunk.Bytes.begin(), chunk.Bytes.end());
        return all;
    }

    bool WaitForReceived(std::size_t count, int milliseconds = MustHappenWithinMs)
    {
        return QTest::qWaitFor([&] { return Received().size() >= count; }, milliseconds);
    }

    TPtyLine Line;  // outlives the component
    std::unique_ptr<TnrComm> Comm;
    std::vector<TChunk> Chunks;
    std::function<void()> AfterChunk;
};
