#pragma once
// The modify, insert and delete statements through which a query applies its cached rows.
// Parameters name fields (":DESCRICAO"); an "OLD_" prefix takes the value as it was read.
#include <QObject>
#include <QStringList>

namespace orvex::db {

class UpdateSql : public QObject {
public:
    explicit UpdateSql(QObject* parent = nullptr) : QObject(parent) {}
    QStringList modifySql, insertSql, deleteSql;
};

}  // namespace orvex::db
