// A fixture whose test suite shares one simulator process.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "sim_process.hpp"
#include "visa_client.hpp"

class SharedSim : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sim_ = std::make_unique<SimProcess>(); }
    static void TearDownTestSuite() { sim_.reset(); }
    // One simulator process serves the whole suite, started before its first test and stopped
    // after its last; each SetUp asserts it and the library are ready.
    void SetUp() override {
        ASSERT_TRUE(Visa().loaded);
        ASSERT_TRUE(sim_->Started());
    }
    static inline std::unique_ptr<SimProcess> sim_;
};
