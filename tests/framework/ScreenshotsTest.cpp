// Not a test: the README's screenshots, taken on a real X display (scripts/screenshots runs this
// under a virtual X server with a window manager). Skipped unless ORVEX_SCREENSHOTS names a
// folder and the program runs on X11 (-platform xcb).
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "accounting/U_ProcessarContabilizacaoInconsistencia.h"
#include "framework/C_PesquisaGlobal5.h"
#include "module/ModuleLifecycle.h"
#include "payment/U_FormaPagamentoPDV.h"
#include "payment/U_FormaPagamentoPDVDetalhe.h"
#include "platform/core/Exceptions.h"
#include "platform/lang/LangDispatcher.h"
#include "platform/ui/Application.h"
#include "tests/support/ModalHelper.h"
#include "tests/support/ModuleFixture.h"

namespace {

class Screenshots : public ModuleFixture {
public:
    QString folder = qEnvironmentVariable("ORVEX_SCREENSHOTS");
    // The window with its frame, as the window manager drew it.
    void shoot(QWidget* w, const QString& name) {
        w->raise();
        w->activateWindow();
        QTest::qWait(900);
        const QRect r = w->frameGeometry();
        const QPixmap pm = w->screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height());
        EXPECT_FALSE(pm.isNull()) << name.toStdString();
        EXPECT_TRUE(pm.save(QDir(folder).filePath(name), "PNG", 9)) << name.toStdString();
    }
};

TEST_F(Screenshots, ListEditorSearchAndAccounting) {
    if (folder.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "ORVEX_SCREENSHOTS and -platform xcb take the README's screenshots";
    const int language = qEnvironmentVariableIntValue("ORVEX_SCREENSHOT_LANGUAGE");
    orvex::lang::LangDispatcher::current()->setActiveLanguage(language >= 1 && language <= 3 ? language : 1);

    module::openRegister(0, false);
    TF_FormaPagamentoPDV* list = F_FormaPagamentoPDV;
    ASSERT_NE(list, nullptr);
    list->MainTable->setRecNo(6);
    shoot(list, "lista.png");

    // The editor on a method of the user's own (code 7), then the charging-species lookup from its F3.
    std::shared_ptr<bool> prompt;
    onNextModal([&](QWidget* editor) {
        shoot(editor, "editor.png");
        F_FormaPagamentoPDVDetalhe->dbedtEspecieCobranca->setFocus();
        onNextModal(
            [&](QWidget* search) {
                shoot(search, "pesquisa.png");
                F_PesquisaGlobal5->B_CancelaClick();
            },
            editor);
        QTest::keyClick(F_FormaPagamentoPDVDetalhe->dbedtEspecieCobranca, Qt::Key_F3);
        prompt = onNextModal([](QWidget* box) { clickButton(box, "No"); }, editor, 2000);
        F_FormaPagamentoPDVDetalhe->B_Sair->click();
    });
    list->B_Altera->click();
    if (prompt) *prompt = true;

    // The accounting inconsistencies, as a CTB_ONLINE failure opens them.
    onNextModal([&](QWidget* w) {
        auto* f = qobject_cast<TF_ProcessarContabilizacaoInconsistencia*>(w);
        ASSERT_NE(f, nullptr);
        f->resize(820, 360);
        shoot(f, "contabilizacao.png");
        f->B_Sair->click();
    });
    orvex::ui::Application::instance().guard(
        [] { throw orvex::Error(QStringLiteral("ORA-20900: CTB_ONLINE - lançamento recusado")); });
    list->close();
}

}  // namespace
