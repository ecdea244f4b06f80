#pragma once
// The platform's message dialogs: four kinds, button sets, captions of the active language,
// and the platform's result codes (Yes = 6).
#include <QString>

namespace orvex::ui {

enum class MsgType { Warning, Error, Information, Confirmation };

namespace Btn {
constexpr int Yes = 1, No = 2, OK = 4, Cancel = 8;
}
namespace Mr {
constexpr int None = 0, OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7;
}

// A message dialog titled by its kind ("Advertência", "Confirmação", ...) in the active language.
int messageDlg(const QString& text, MsgType type, int buttons);
// A plain message box with a warning icon, one OK button and the given caption.
int warningBox(const QString& text, const QString& caption);

}  // namespace orvex::ui
