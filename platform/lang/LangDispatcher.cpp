/*
 * Keeps every live LangDispatcher in a process-wide list, and the newest one is current().
 * Creating a dispatcher or changing its language reapplies the language to every Translator and
 * reloads Qt's own translation. Destroying the last dispatcher unloads that translation.
 */
#include "platform/lang/LangDispatcher.h"

#include "platform/lang/SessionText.h"
#include "platform/lang/Translator.h"

namespace orvex::lang {

namespace {
QList<LangDispatcher*>& dispatchers() {
    static QList<LangDispatcher*> d;
    return d;
}
}  // namespace

LangDispatcher::LangDispatcher(QObject* parent) : QObject(parent) {
    dispatchers().append(this);
    // A new dispatcher starts at language 1, so every open window is switched to it.
    Translator::applyAll(m_active);
    loadToolkitTranslation(m_active);
}

LangDispatcher::~LangDispatcher() {
    dispatchers().removeAll(this);
    // The last dispatcher gone (LibExit): Qt's translation leaves the host's application with it.
    if (dispatchers().isEmpty()) unloadToolkitTranslation();
}

void LangDispatcher::setActiveLanguage(int language) {
    m_active = language;
    Translator::applyAll(language);
    loadToolkitTranslation(language);
    emit languageChanged(language);
}

LangDispatcher* LangDispatcher::current() {
    return dispatchers().isEmpty() ? nullptr : dispatchers().last();
}

}  // namespace orvex::lang
