#pragma once
// What the fuzz targets share: a finding is reported by abort() with a message, as libFuzzer expects.
#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void finding(const QString& what) {
    std::fprintf(stderr, "FINDING: %s\n", what.toUtf8().constData());
    std::abort();
}
#define FUZZ_CHECK(cond, what)      \
    do {                            \
        if (!(cond)) finding(what); \
    } while (0)
