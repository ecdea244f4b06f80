/*
 * Each Translator holds one window's texts per language and registers itself in a process-wide
 * list, so applyAll can rewrite every open window when the language changes. Texts are matched to
 * controls by object name each time apply runs, not through stored widget pointers. pick chooses
 * the cell for the stored language and falls back to the Portuguese cell.
 */
#include "platform/lang/Translator.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QWidget>

#include "platform/lang/LangDispatcher.h"

namespace orvex::lang {

namespace {
QList<Translator*>& registry() {
    static QList<Translator*> r;
    return r;
}
}  // namespace

// Because it is parented to the window, the translator is destroyed with it and its destructor
// removes it from the registry.
Translator::Translator(QWidget* window, const QString& objectName) : QObject(window), m_window(window) {
    setObjectName(objectName);
    registry().append(this);
    m_language = currentLanguage();
}

Translator::~Translator() {
    registry().removeAll(this);
}

void Translator::addCaption(const QString& objectName, const QStringList& texts) {
    m_captions.insert(objectName, texts);
}
void Translator::addHint(const QString& objectName, const QStringList& texts) {
    m_hints.insert(objectName, texts);
}
void Translator::addString(const QString& name, const QStringList& texts) {
    m_strings.insert(name, texts);
}
void Translator::addDialogText(const QString& entry, const QStringList& texts) {
    m_dialog.insert(entry, texts);
}

// Language n reads cell n-1. An out-of-range language, a short list or an empty cell gives the
// Portuguese cell: for example, language 3 with {"Sim", "Sí", ""} gives "Sim".
QString Translator::pick(const QStringList& texts) const {
    if (texts.isEmpty()) return {};
    const int i = m_language - 1;
    if (i >= 0 && i < texts.size() && !texts[i].isEmpty()) return texts[i];
    return texts[0];
}

QString Translator::getString(const QString& name) const {
    return pick(m_strings.value(name));
}
QString Translator::dialogText(const QString& entry) const {
    return pick(m_dialog.value(entry));
}

void Translator::apply(int language) {
    m_language = language;
    // Once the window is gone only the language is kept, so getString and dialogText still answer
    // in it.
    if (!m_window) return;
    for (auto it = m_captions.cbegin(); it != m_captions.cend(); ++it) {
        const QString text = pick(it.value());
        if (it.key() == m_window->objectName()) {
            m_window->setWindowTitle(text);
            continue;
        }
        // findChild searches all descendants and takes the first one with that name. A name with
        // no match, or an object of a type not listed below, changes nothing.
        QObject* o = m_window->findChild<QObject*>(it.key());
        if (auto* b = qobject_cast<QAbstractButton*>(o))
            b->setText(text);
        else if (auto* l = qobject_cast<QLabel*>(o))
            l->setText(text);
        else if (auto* a = qobject_cast<QAction*>(o))
            a->setText(text);
        else if (auto* g = qobject_cast<QGroupBox*>(o))
            g->setTitle(text);
        else if (auto* m = qobject_cast<QMenu*>(o))
            m->setTitle(text);
    }
    for (auto it = m_hints.cbegin(); it != m_hints.cend(); ++it) {
        QObject* o = m_window->findChild<QObject*>(it.key());
        if (auto* w = qobject_cast<QWidget*>(o))
            w->setToolTip(pick(it.value()));
        else if (auto* a = qobject_cast<QAction*>(o))
            a->setToolTip(pick(it.value()));
    }
}

void Translator::applyAll(int language) {
    for (Translator* t : registry()) t->apply(language);
}

int Translator::currentLanguage() {
    const LangDispatcher* d = LangDispatcher::current();
    return d ? d->activeLanguage() : 1;
}

const QList<Translator*>& Translator::all() {
    return registry();
}

}  // namespace orvex::lang
