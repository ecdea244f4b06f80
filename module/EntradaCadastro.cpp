/*
 * Opens a register's list window for an exported entry: refused when the module cannot run, shown
 * and left open when not modal, otherwise run modally after the clock check and deleted when the
 * call returns.
 */
#include "module/EntradaCadastro.h"

#include <QScopeGuard>

#include "dbroutines/U_RotinasBanco.h"
#include "module/ModuleLifecycle.h"
#include "platform/db/Values.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageDialogs.h"

namespace module {

void abreCadastro(const char* entrada, bool modal, const std::function<orvex::ui::Form*()>& cria) {
    refuseAfterExit(entrada);
    // Created only after refuseAfterExit has passed, so a refused call creates no window.
    orvex::ui::Form* lista = orvex::ui::Application::instance().own(cria());
    if (!modal) {
        lista->Show();
        return;
    }
    const auto libera = qScopeGuard([lista] { delete lista; });  // also when the window fails
    if (clocksDiffer(DataHoraServidor(), orvex::db::wallClockNow())) {
        orvex::ui::messageDlg(QStringLiteral("Data/hora do servidor é muito diferente do computador local."),
                              orvex::ui::MsgType::Warning, orvex::ui::Btn::OK);
    } else {
        lista->ShowModal();
    }
}

}  // namespace module
