#include "tools/flash/FlashStop.h"

#include "serial/SerialPort.h"

TFlashStop::TFlashStop() : FWake(WakeCreate()) {}

TFlashStop::~TFlashStop()
{
    WakeDestroy(FWake);
}

void TFlashStop::Request(int signalNumber)
{
    int none = 0;
    if (FSignal.compare_exchange_strong(none, signalNumber > 0 ? signalNumber : 1, std::memory_order_acq_rel))
        WakeSignal(FWake);
}
