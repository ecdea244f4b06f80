#pragma once
// Base window of every register's record editor: shows one row of a list's query and saves
// it inside a transaction. The entry operations arrive with the editor's own unit work.
#include <QAction>
#include <QMenu>

#include "platform/db/Query.h"
#include "platform/lang/Translator.h"
#include "platform/ui/Form.h"
#include "platform/ui/ToolBand.h"

class TF_DetailGrid5 : public orvex::ui::Form {
    Q_OBJECT
public:
    explicit TF_DetailGrid5(QWidget* parent = nullptr);

    QMenu *PopupMenu1, *PopupMenu2;
    QAction *Novo1, *Grava1, *Sair1, *N1, *Adiciona1, *Modifica1, *Exclui1;
    orvex::ui::ToolBand* Panel_ToolBar;
    orvex::ui::SpeedButton *B_Novo, *B_Grava, *B_Sair;
    orvex::lang::Translator* siLang_F_DetailGrid5;
    QWidget* ClientArea;  // where a derived editor puts its controls

    orvex::db::Query* Tabela = nullptr;
    bool NoInsert = false, NoUpdate = false, NoDelete = false;
};
