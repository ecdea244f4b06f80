#pragma once
// PostgreSQL's spelling of the dialect's neutral form: $N parameters, native expressions for the
// ORA_* calls with Oracle's meaning (exact division, NULL for empty text, Oracle's SUBSTR and pads,
// date arithmetic in days), IS NOT DISTINCT FROM for DECODE, package members as
// SCHEMA.PACKAGE__MEMBER functions.
#include <QHash>
#include <QSet>
#include <functional>

#include "platform/db/DialectOutput.h"

namespace orvex::db {

class PostgresDialectOutput : public DialectOutput {
public:
    struct Server {
        // Whether a function of that name (SCHEMA.NAME or NAME) exists.
        std::function<bool(const QString&)> hasFunction;
        // What a column name (upper case) is in every table that has it: "date" (arithmetic on it
        // counts days), "number" (its text has no trailing zeros), or empty when not one kind.
        std::function<QString(const QString&)> columnKind;
        // A collation whose UPPER and LOWER know accents, for a database whose own does not
        // (empty: the database's own).
        QString caseCollation;
    };
    explicit PostgresDialectOutput(Server server) : m_server(std::move(server)) {}

    QString packageFunctionName(const QStringList& parts) const override;
    bool hasFunction(const QString& name) const override;
    QString write(const QString& neutralSql) const override;
    QString engineName() const override { return QStringLiteral("PostgreSQL"); }

private:
    Server m_server;
    mutable QHash<QString, bool> m_functions;
    mutable QHash<QString, QString> m_columnKinds;
};

}  // namespace orvex::db
