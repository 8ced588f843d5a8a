// A fixture whose test suite shares one simulator process.
#ifndef VARNELO_SIM_TESTS_SHARED_SIM_H
#define VARNELO_SIM_TESTS_SHARED_SIM_H

#include "sim_process.h"
#include "visa_client.h"

#include <gtest/gtest.h>
#include <memory>

class SharedSim : public ::testing::Test {
protected:
  static void SetUpTestSuite() { sim_ = std::make_unique<SimProcess>(); }
  static void TearDownTestSuite() { sim_.reset(); }
  // The suite's one simulator is started in SetUpTestSuite and stopped in TearDownTestSuite; each
  // test's SetUp asserts that the library loaded and the process started.
  void SetUp() override {
    ASSERT_TRUE(visa().loaded);
    ASSERT_TRUE(sim_->started());
  }
  static inline std::unique_ptr<SimProcess> sim_;
};

#endif
