// Fuzz target: DBSync's parameter text (UTF-8 "KEY=VALUE" lines). Any bytes are read without a
// crash, and every key answers what a plain reading of the lines gives: the first line with that
// key (without regard to case), the value after its first "=", a CR before the LF dropped.
#include "fuzz/FuzzSupport.h"
#include "module/ModuleLifecycle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray cString = text.left(text.indexOf('\0') < 0 ? text.size() : text.indexOf('\0'));
    const module::HostParams params(cString.constData());

    QList<QPair<QString, QString>> lines;
    for (QString line : QString::fromUtf8(cString).split(u'\n')) {
        if (line.endsWith(u'\r')) line.chop(1);
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0) lines.append({line.left(eq), line.mid(eq + 1)});
    }
    QStringList keys = module::connectionKeys();
    keys << "LANGUAGE";
    for (const auto& [k, v] : lines) keys << k;
    for (const QString& key : keys) {
        QString expected;
        bool found = false;
        for (const auto& [k, v] : lines) {
            if (k.compare(key, Qt::CaseInsensitive) == 0) {
                expected = v;
                found = true;
                break;
            }
        }
        FUZZ_CHECK(params.contains(key) == found, "contains() disagrees for " + key);
        FUZZ_CHECK(params.value(key) == expected, "value() disagrees for " + key);
    }
    const int language = module::parseLanguage(params.value("LANGUAGE"));
    (void)language;
    return 0;
}
