// Test main: Qt on its offscreen platform, then every GoogleTest case. A run on the PostgreSQL
// engine without a server (a program started by hand) skips as a whole with the reason.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <cstdio>

#include "tests/support/ModalHelper.h"
#include "tests/support/TestHostDatabase.h"

// The exit status of a program that skipped every test (CTest's SKIP_RETURN_CODE).
static constexpr int kSkipped = 77;

// A modal window that no test answers within 30 seconds fails the running test and is closed: a
// dialog nobody expected (an error box) would otherwise hold the program until CTest's timeout.
static void closeForgottenModals() {
    static QPointer<QWidget> seen;
    static QElapsedTimer since;
    auto* watch = new QTimer(qApp);
    QObject::connect(watch, &QTimer::timeout, [] {
        QWidget* w = QApplication::activeModalWidget();
        if (w != seen) {
            seen = w;
            since.start();
            return;
        }
        if (!w || since.elapsed() < 30000) return;
        QStringList texts{modalText(w)};  // and what the window says, to tell why it came
        for (const QLabel* l : w->findChildren<QLabel*>())
            if (l->isVisible() && !l->text().isEmpty()) texts << l->text();
        for (const QPlainTextEdit* e : w->findChildren<QPlainTextEdit*>())
            if (!e->toPlainText().isEmpty()) texts << e->toPlainText();
        ADD_FAILURE() << "a modal window was left open for 30 seconds and is closed now: "
                      << w->objectName().toStdString() << ": " << texts.join(" | ").toStdString();
        w->close();
        seen = nullptr;
    });
    watch->start(1000);
}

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
    closeForgottenModals();
    return RUN_ALL_TESTS();
}
