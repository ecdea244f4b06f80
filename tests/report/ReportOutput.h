#pragma once
// Where the report tests leave the PDF files they produce (build/test/report-output/), and
// reading a PDF back as text with poppler's pdftotext.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QString>

inline QString reportOutput(const QString& file) {
    QDir dir(QCoreApplication::applicationDirPath());
    while (!dir.exists(QStringLiteral("CMakeCache.txt")) && dir.cdUp()) {
    }
    dir.mkpath(QStringLiteral("report-output"));
    return dir.filePath(QStringLiteral("report-output/") + file);
}

// Runs a poppler tool on a PDF and returns what it prints (empty when it cannot run).
inline QString poppler(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString pdfText(const QString& pdf) {
    return poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

// "Pages:" and "Page size:" of pdfinfo, e.g. {"2", "841.89 x 595.276 pts (A4)"}.
inline QStringList pdfPagesAndSize(const QString& pdf) {
    QString pages, size;
    for (const QString& line : poppler(QStringLiteral("pdfinfo"), {pdf}).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Pages:"))) pages = line.mid(6).trimmed();
        if (line.startsWith(QLatin1String("Page size:"))) size = line.mid(10).trimmed();
    }
    return {pages, size};
}
