// SPDX-License-Identifier: MIT
// The main of every GoogleTest binary. A skipped case hides a missing driver, font or privilege,
// so with the CI environment variable set a skip fails the binary, with its reason. ctest takes
// GoogleTest's "[  SKIPPED ]" line for a skip whatever the exit status, so under CI the results
// are printed by a printer of our own that never writes it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool inCi() {
    const char* ci = std::getenv("CI");
    std::string_view v = ci ? ci : "";
    return !v.empty() && v != "0" && v != "false";
}

class CiPrinter : public ::testing::EmptyTestEventListener {
public:
    int skipped = 0;

    // Names are kept here: asking the UnitTest from a part result would take its lock again.
    void OnTestSuiteStart(const ::testing::TestSuite& suite) override { current_ = suite.name(); }
    void OnTestStart(const ::testing::TestInfo& info) override {
        current_ = std::string(info.test_suite_name()) + "." + info.name();
        std::printf("[ RUN      ] %s\n", current_.c_str());
    }
    void OnTestPartResult(const ::testing::TestPartResult& part) override {
        const char* kind = part.skipped() ? "not run, and CI allows no skip" : "Failure";
        if (part.failed() || part.skipped())
            std::printf("%s:%d: %s (%s)\n%s\n", part.file_name() ? part.file_name() : "?", part.line_number(),
                        kind, current_.c_str(), part.message());
    }
    void OnTestEnd(const ::testing::TestInfo& info) override {
        const ::testing::TestResult& r = *info.result();
        const char* mark = r.Failed() ? "[  FAILED  ]" : r.Skipped() ? "[ NOT RUN  ]" : "[       OK ]";
        if (r.Skipped() && !r.Failed()) ++skipped;
        std::printf("%s %s (%lld ms)\n", mark, current_.c_str(), static_cast<long long>(r.elapsed_time()));
    }
    void OnTestProgramEnd(const ::testing::UnitTest& unit) override {
        std::printf("%d passed, %d failed, %d not run\n", unit.successful_test_count(), unit.failed_test_count(),
                    unit.skipped_test_count());
        std::fflush(stdout);
    }

private:
    std::string current_;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!inCi()) return RUN_ALL_TESTS();
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    delete listeners.Release(listeners.default_result_printer());
    auto* printer = new CiPrinter;  // the listener list owns it
    listeners.Append(printer);
    int status = RUN_ALL_TESTS();
    return status != 0 || printer->skipped ? 1 : 0;
}
