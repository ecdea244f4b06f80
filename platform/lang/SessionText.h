#pragma once
// Texts of the platform's own controls (a refused number, a grid's status line) in the session's
// language, and Qt's own dialogs (the print dialog) in that language too.
#include <QString>

namespace orvex::lang {

// The text of the active language: Portuguese, Spanish or English (Portuguese outside 1..3).
QString sessionText(const QString& pt, const QString& es, const QString& en);

// Loads Qt's translation of its own dialogs for the language (pt_BR, es, en); nothing when the
// translation files are not installed.
void loadToolkitTranslation(int language);
// Removes and frees the translation loaded above.
void unloadToolkitTranslation();

}  // namespace orvex::lang
