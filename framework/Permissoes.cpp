/*
 * Reads all three flags in one row from DUAL on the Data_Base connection; NVL turns a NULL getter
 * result into 0, so that flag is false.
 */
#include "framework/Permissoes.h"

#include "platform/db/Query.h"

Permissoes LePermissoes() {
    orvex::db::Query q;
    q.setDatabaseName(QStringLiteral("Data_Base"));
    q.setSql(
        {QStringLiteral("SELECT NVL(orvex.pkg_orvex.get_NO_INSERT,0) NO_INSERT, NVL(orvex.pkg_orvex.get_NO_UPDATE,0) "
                        "NO_UPDATE, NVL(orvex.pkg_orvex.get_NO_DELETE,0) NO_DELETE from DUAL")});
    q.open();
    return {q.fieldByName(QStringLiteral("NO_INSERT")).asInteger() == 1,
            q.fieldByName(QStringLiteral("NO_UPDATE")).asInteger() == 1,
            q.fieldByName(QStringLiteral("NO_DELETE")).asInteger() == 1};
}
