#pragma once
// The engine's side of the Oracle dialect. The shared front end (OracleDialect: tokens, tree,
// refusals, Oracle's meaning) translates into one neutral form: SQL with "?N" parameters, LEFT
// JOINs for (+), LIMIT for ROWNUM, DECODE as CASE WHEN x IS y, calls of the ORA_* functions
// (ORA_ADD, ORA_SUB, ORA_MUL, ORA_DIV, ORA_CONCAT, ORA_LIKE, ORA_NEXTVAL, ORA_SYSDATE, ORA_UPPER,
// ...) and package members under one name each. An engine writes that form in its own spelling:
// SQLite runs it as it stands (the engine registers the functions); another engine writes its
// native expressions and placeholders instead.
#include <QString>
#include <QStringList>
#include <functional>

namespace orvex::db {

class DialectOutput {
public:
    virtual ~DialectOutput() = default;
    // The name under which the engine reaches package member SCHEMA.PACKAGE.MEMBER.
    virtual QString packageFunctionName(const QStringList& parts) const = 0;
    // Whether the engine has a function of that name (it decides whether a three-part name
    // without parentheses is a package function).
    virtual bool hasFunction(const QString& name) const = 0;
    // One translated statement in the engine's own spelling.
    virtual QString write(const QString& neutralSql) const = 0;
    // The engine's name in a refusal: "Oracle SQL not supported by the <name> engine: ...".
    virtual QString engineName() const { return QStringLiteral("embedded"); }
};

// The neutral form itself: package members as SCHEMA__PACKAGE__MEMBER, every statement as it
// stands. The embedded engine's output, and the translation the tests and fuzz targets check.
class NeutralDialectOutput : public DialectOutput {
public:
    explicit NeutralDialectOutput(std::function<bool(const QString&)> hasFunction = {})
        : m_hasFunction(std::move(hasFunction)) {}
    QString packageFunctionName(const QStringList& parts) const override {
        return parts.join(QLatin1String("__")).toUpper();
    }
    bool hasFunction(const QString& name) const override { return m_hasFunction && m_hasFunction(name); }
    QString write(const QString& neutralSql) const override { return neutralSql; }

private:
    std::function<bool(const QString&)> m_hasFunction;
};

}  // namespace orvex::db
