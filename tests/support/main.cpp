// Test main: Qt on its offscreen platform, then every GoogleTest case. A run on the PostgreSQL
// engine without a server (a program started by hand) skips as a whole with the reason.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>

#include "tests/support/TestHostDatabase.h"

// The exit status of a program that skipped every test (CTest's SKIP_RETURN_CODE).
static constexpr int kSkipped = 77;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const QString why = TestHostDatabase::unavailable();
    if (!why.isEmpty()) {
        std::printf("SKIPPED: %s=%s: %s\n", TestHostDatabase::kEngineVariable,
                    qUtf8Printable(TestHostDatabase::engine()), qUtf8Printable(why));
        return kSkipped;
    }
    return RUN_ALL_TESTS();
}
