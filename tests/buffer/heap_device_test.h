// Base of the buffer tests: the emulated devices, with the DMA-heap device
// singleton created before the descriptor snapshot (it keeps the heap open
// for the rest of the process).
#ifndef UVO_TESTS_BUFFER_HEAP_DEVICE_TEST_H
#define UVO_TESTS_BUFFER_HEAP_DEVICE_TEST_H

#include "host_test_env.h"

#include <uvofyrofw/fyro_ion_device.h>

class HeapDeviceTest : public HostDeviceTest {
protected:
    void WarmUp() override { ASSERT_TRUE(vorn::FyroIonDevice::Instance(FYRO_ION_DEVICE_TYPE)); }
};

#endif
