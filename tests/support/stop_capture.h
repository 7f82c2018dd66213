// Runs a call that is expected to stop the engine and returns what it printed and its status.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "toolkit/console.h"

namespace korvane_test {

struct StopCapture {
    int status = -1;  // -1 when the call returned without stopping
    std::string output;
};

template <class F>
StopCapture capture_stop(F&& call) {
    StopCapture result;
    testing::internal::CaptureStdout();
    try {
        call();
    } catch (const korvane_util::Stop& stop) {
        result.status = stop.status();
    }
    result.output = testing::internal::GetCapturedStdout();
    return result;
}

// Expects an engine error: status 1, a first line beginning with "ERROR: " and the "End." line.
template <class F>
void expect_error_stop(F&& call) {
    const StopCapture stop = capture_stop(call);
    EXPECT_EQ(stop.status, 1) << stop.output;
    EXPECT_EQ(stop.output.rfind("ERROR: ", 0), 0u) << stop.output;
    EXPECT_NE(stop.output.find("\nEnd.\n"), std::string::npos) << stop.output;
}

}  // namespace korvane_test
