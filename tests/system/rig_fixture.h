#pragma once

// The fixtures of tests that need a rig: skipped, with the reason, where none can be made here.

#include "rig.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace rig {

/// Skips the test where no rig can be made here; the test makes its own.
class RigTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string reason = unavailableReason(); !reason.empty()) {
            GTEST_SKIP() << reason;
        }
    }
};

/// A test on a fresh plain rig of its own, removed again after it.
class OnRig : public RigTest {
protected:
    void SetUp() override {
        RigTest::SetUp();
        if (!IsSkipped()) {
            rig_ = std::make_unique<Rig>();
        }
    }

    std::unique_ptr<Rig> rig_;
};

} // namespace rig
