/*
 * Stacks the base window with no margins or spacing: the toolbar band on top and ClientArea below
 * it, which takes all spare height through stretch 1.
 */
#include "framework/C_Global_Form5.h"

#include <QVBoxLayout>

TF_Global_Form5::TF_Global_Form5(QWidget* parent) : orvex::ui::Form(parent) {
    setObjectName(QStringLiteral("F_Global_Form5"));
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    resize(398, 210);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel_ToolBar = new orvex::ui::ToolBand(this, 37);
    Panel_ToolBar->addSeparator(QStringLiteral("Panel_Separator_1"), false);
    layout->addWidget(Panel_ToolBar);
    ClientArea = new QWidget(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    layout->addWidget(ClientArea, 1);
}
