#pragma once
// A window's translation table: captions, hints and named strings ("IDS_n") in three
// languages. An empty cell leaves the Portuguese text.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QWidget;

namespace orvex::lang {

class Translator : public QObject {
public:
    // The translator belongs to its window and starts in the current language.
    explicit Translator(QWidget* window, const QString& objectName);
    ~Translator() override;

    // texts: Portuguese, Spanish, English. An objectName equal to the window's sets its title.
    void addCaption(const QString& objectName, const QStringList& texts);
    void addHint(const QString& objectName, const QStringList& texts);
    void addString(const QString& name, const QStringList& texts);
    // Texts of the standard message-box buttons and titles ("Yes", "Warning", ...).
    void addDialogText(const QString& entry, const QStringList& texts);

    QString getString(const QString& name) const;  // in the active language
    QString dialogText(const QString& entry) const;
    int language() const { return m_language; }
    void apply(int language);

    static void applyAll(int language);
    static int currentLanguage();
    static const QList<Translator*>& all();

private:
    QString pick(const QStringList& texts) const;
    QPointer<QWidget> m_window;
    QHash<QString, QStringList> m_captions, m_hints, m_strings, m_dialog;
    int m_language = 1;
};

}  // namespace orvex::lang
