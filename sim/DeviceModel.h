#pragma once
// The device's side of the dialogue: which data an answer to each request carries.

#include "sim/DeviceIdentity.h"
#include "sim/DeviceRequest.h"

#include <string>

class TDeviceModel {
public:
    explicit TDeviceModel(TDeviceIdentity identity);

    // The data bytes of the answer (1..16 bytes):
    //  "G07"        the 16 key bytes;
    //  "G01".."G05" the identity item XOR the key;
    //  anything else, "G06" included, "0".
    std::string AnswerData(const TDeviceRequest &request) const;

    const TDeviceIdentity &Identity() const { return FIdentity; }

    static constexpr const char *Acknowledge = "0";
    static constexpr const char *Refusal = "1";

private:
    TDeviceIdentity FIdentity;
};
