#pragma once
// The search dialogs' query: an ordinary query whose text and parameters are also reachable
// through the meta-object system, for callers that do not link the module's classes.
#include "platform/db/Query.h"

class PesquisaQuery : public orvex::db::Query {
    Q_OBJECT
    Q_PROPERTY(QStringList SQL READ sql WRITE setSql)
    Q_PROPERTY(bool Active READ active)
public:
    using orvex::db::Query::Query;

    // A parameter set or read by name (the parameters are rebuilt, empty, when the text changes).
    Q_INVOKABLE void DefineParametro(const QString& nome, const QVariant& valor) { paramByName(nome).setValue(valor); }
    Q_INVOKABLE QVariant Parametro(const QString& nome) { return paramByName(nome).value(); }
};
