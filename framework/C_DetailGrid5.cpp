#include "framework/C_DetailGrid5.h"

#include <QVBoxLayout>
#include <QLayout>

#include "platform/ui/Application.h"

TF_DetailGrid5::TF_DetailGrid5(QWidget* parent) : orvex::ui::Form(parent) {
    setObjectName(QStringLiteral("F_DetailGrid5"));
    resize(525, 347);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel_ToolBar = new orvex::ui::ToolBand(this, 41);
    Panel_ToolBar->addSeparator(QStringLiteral("Template_Separator1"), false);
    B_Novo = Panel_ToolBar->addButton(QStringLiteral("B_Novo"), QStringLiteral("&Novo"),
                                      QStringLiteral("Gravar e inserir um registro"), true);
    B_Grava = Panel_ToolBar->addButton(QStringLiteral("B_Grava"), QStringLiteral("&Grava"),
                                       QStringLiteral("Gravar e fechar a tela"), true);
    Panel_ToolBar->addSeparator(QStringLiteral("Template_Separator2"), true);
    B_Sair = Panel_ToolBar->addButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                                      QStringLiteral("Fechar a janela"), true);
    layout->addWidget(Panel_ToolBar);
    ClientArea = new QWidget(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    layout->addWidget(ClientArea, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto item = [this](QMenu* menu, const char* name, const char* caption, const QKeySequence& key) {
        return orvex::ui::addMenuItem(menu == PopupMenu1 ? this : nullptr, menu, name, caption, key);
    };
    Novo1 = item(PopupMenu1, "Novo1", "&Novo", QKeySequence(Qt::Key_Insert));
    Grava1 = item(PopupMenu1, "Grava1", "&Grava", QKeySequence(Qt::CTRL | Qt::Key_S));
    N1 = PopupMenu1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    Sair1 = item(PopupMenu1, "Sair1", "&Sair", QKeySequence(Qt::Key_Escape));
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Adiciona1 = item(PopupMenu2, "Adiciona1", "&Adiciona", QKeySequence(Qt::Key_Insert));
    Modifica1 = item(PopupMenu2, "Modifica1", "&Modifica", QKeySequence(Qt::Key_Return));
    Exclui1 = item(PopupMenu2, "Exclui1", "&Exclui", QKeySequence(Qt::CTRL | Qt::Key_Delete));

    connect(B_Sair, &QToolButton::clicked, this, [this] { orvex::ui::Application::instance().guard([this] { Close(); }); });
    for (auto [menuItem, button] : {std::pair{Novo1, B_Novo}, std::pair{Grava1, B_Grava}, std::pair{Sair1, B_Sair}})
        connect(menuItem, &QAction::triggered, button, [b = button] { b->click(); });

    siLang_F_DetailGrid5 = new orvex::lang::Translator(this, QStringLiteral("siLang_F_DetailGrid5"));
}
