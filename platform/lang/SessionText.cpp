/*
 * Picks texts for the active language and keeps at most one Qt translator installed. That
 * translator is held in a file-level pointer, and each load releases the previous one first.
 */
#include "platform/lang/SessionText.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "platform/lang/LangDispatcher.h"

namespace orvex::lang {

QString sessionText(const QString& pt, const QString& es, const QString& en) {
    const int language = LangDispatcher::current() ? LangDispatcher::current()->activeLanguage() : 1;
    return language == 2 ? es : language == 3 ? en : pt;
}

namespace {
QTranslator* installed = nullptr;
}  // namespace

void unloadToolkitTranslation() {
    if (!installed) return;
    if (QCoreApplication::instance()) QCoreApplication::removeTranslator(installed);
    delete installed;
    installed = nullptr;
}

void loadToolkitTranslation(int language) {
    unloadToolkitTranslation();
    if (!QCoreApplication::instance()) return;
    // English installs nothing, since the unload above has already removed any earlier
    // translation. Every language other than 2 and 3 gets the Brazilian Portuguese file.
    if (language == 3) return;  // Qt's own texts are English
    auto* t = new QTranslator;
    const QString name = language == 2 ? QStringLiteral("qtbase_es") : QStringLiteral("qtbase_pt_BR");
    if (t->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(t);
        installed = t;
    } else {
        // A file that will not load is freed, and nothing stays installed.
        delete t;
    }
}

}  // namespace orvex::lang
