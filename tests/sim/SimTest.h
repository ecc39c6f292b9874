#pragma once
// The fixture every behaviour test stands on: a simulated host whose faults fail the test.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/sim/SimHost.h"

namespace sim {

class SimTest : public ::testing::Test {
  protected:
    SimTest() {
        host.onFault = [](const std::string& fault) { ADD_FAILURE() << "host fault: " << fault; };
    }
    SimHost host;
};

}  // namespace sim
