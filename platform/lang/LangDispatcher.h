#pragma once
// The module's active language (1 Portuguese, 2 Spanish, 3 English) and the translators that
// follow it: changing it rewrites every translated window at once.
#include <QObject>
#include <QStringList>

namespace orvex::lang {

class Translator;

class LangDispatcher : public QObject {
    Q_OBJECT
public:
    explicit LangDispatcher(QObject* parent = nullptr);
    ~LangDispatcher() override;

    int numOfLanguages() const { return int(m_names.size()); }
    const QStringList& langNames() const { return m_names; }
    int activeLanguage() const { return m_active; }
    // Values outside 1..3 are kept as given; translators then show the Portuguese texts.
    void setActiveLanguage(int language);

    // The dispatcher that translators follow: the newest one alive, if any.
    static LangDispatcher* current();

signals:
    void languageChanged(int language);

private:
    QStringList m_names{QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")};
    int m_active = 1;
};

}  // namespace orvex::lang
