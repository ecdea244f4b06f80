#pragma once
// The module's data module: its one connection Database1 (alias "data_base") and the
// language dispatcher that every translated window follows.
#include <QObject>

#include "platform/db/Database.h"
#include "platform/lang/LangDispatcher.h"

class TDataModule_Library : public QObject {
public:
    explicit TDataModule_Library(QObject* parent = nullptr);
    ~TDataModule_Library() override;

    orvex::lang::LangDispatcher* siLangDispatcher_Main;
    orvex::db::Database* Database1;

    // The design-time connection parameters, in order; DBSync replaces 21 of them.
    static QStringList designTimeParams();
};

extern TDataModule_Library* DataModule_Library;
