/*
 * Gives the single window its exit command: the Sair toolbar button, a context-menu item Sair on
 * Esc, and key preview so the form's key handler sees keys first.
 */
#include "framework/C_Form5.h"

#include "platform/ui/Application.h"
#include "platform/ui/CommandLink.h"

TF_Single_Form5::TF_Single_Form5(QWidget* parent) : TF_Global_Form5(parent) {
    setObjectName(QStringLiteral("F_Single_Form5"));
    B_Sair = Panel_ToolBar->addButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                                      QStringLiteral("Fechar a tela"), true);
    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Sair1 = orvex::ui::addMenuItem(this, PopupMenu3, "Sair1", "&Sair", QKeySequence(Qt::Key_Escape));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu3->popup(mapToGlobal(p)); });
    connect(B_Sair, &QToolButton::clicked, this,
            [this] { orvex::ui::Application::instance().guard([this] { B_SairClick(); }); });
    // The menu item clicks the button, so Esc and the toolbar run the same guarded path.
    connect(Sair1, &QAction::triggered, B_Sair, [this] { B_Sair->click(); });
    orvex::ui::followButton(Sair1, B_Sair);
    setKeyPreview(true);
    orvex::ui::Application::processMessages();  // FormCreate
}
