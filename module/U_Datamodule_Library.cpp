/*
 * Builds the module's shared data module: a language dispatcher and one database connection, both
 * children of the data module and set up with design-time values. DBSync later replaces the
 * connection keys and attaches the host's handle; destruction closes the connection.
 */
#include "module/U_Datamodule_Library.h"

// Set by load through the application's ownership and reset to null by freeSharedObjects or
// unload, so it is null before load and after release.
TDataModule_Library* DataModule_Library = nullptr;

TDataModule_Library::TDataModule_Library(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("DataModule_Library"));
    siLangDispatcher_Main = new orvex::lang::LangDispatcher(this);
    siLangDispatcher_Main->setObjectName(QStringLiteral("siLangDispatcher_Main"));
    Database1 = new orvex::db::Database(this);
    Database1->setObjectName(QStringLiteral("Database1"));
    Database1->setDatabaseName(QStringLiteral("data_base"));
    Database1->driverName = QStringLiteral("ORACLE");
    Database1->loginPrompt = false;
    Database1->sessionName = QStringLiteral("Default");
    // DBSync overwrites or removes each of the 21 connection keys; DEFAULT COMPANY is not among
    // them and keeps this value.
    Database1->params = designTimeParams();
}

TDataModule_Library::~TDataModule_Library() {
    // Closing lets go of the host's handle; the host keeps its connection open.
    Database1->close();
}

QStringList TDataModule_Library::designTimeParams() {
    // The development site's server alias and password are replaced by the host's values at DBSync.
    return {
        QStringLiteral("SERVER NAME=ORVEX_DEV"), QStringLiteral("USER NAME=ORVEX$ADMIN"),
        QStringLiteral("NET PROTOCOL=TNS"),      QStringLiteral("OPEN MODE=READ/WRITE"),
        QStringLiteral("SCHEMA CACHE SIZE=8"),   QStringLiteral("LANGDRIVER=BLLT1PT0"),
        QStringLiteral("SQLQRYMODE=SERVER"),     QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
        QStringLiteral("SCHEMA CACHE TIME=-1"),  QStringLiteral("MAX ROWS=-1"),
        QStringLiteral("BATCH COUNT=200"),       QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
        QStringLiteral("SCHEMA CACHE DIR="),     QStringLiteral("ENABLE BCD=FALSE"),
        QStringLiteral("ENABLE INTEGERS=FALSE"), QStringLiteral("LIST SYNONYMS=NONE"),
        QStringLiteral("ROWSET SIZE=20"),        QStringLiteral("BLOBS TO CACHE=6144"),
        QStringLiteral("BLOB SIZE=4096"),        QStringLiteral("PASSWORD="),
        QStringLiteral("DEFAULT COMPANY=1"),
    };
}
