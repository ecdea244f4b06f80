#include "framework/OrdenacaoSql.h"

QStringList OrdenaPorCampo(const QStringList& sql, const QString& campo, bool procuraWhere) {
    QStringList out = sql;
    const bool temWhere = out.join(QLatin1Char('\n')).contains(QLatin1String("/* Clausula WHERE */"));
    bool tinhaOrdem = false;
    for (int i = int(out.size()) - 1; i >= 0; --i) {
        if (out[i].contains(QLatin1String("/* Clausula ORDER BY */"))) {
            out = out.mid(0, i);
            tinhaOrdem = true;
            break;
        }
    }
    if (procuraWhere ? !temWhere : !tinhaOrdem) out << QStringLiteral("/* Clausula WHERE */");
    out << QStringLiteral("/* Clausula ORDER BY */")
        << QStringLiteral("ORDER BY \"") + QString(campo).replace(QLatin1String("\""), QLatin1String("\"\"")) +
               QLatin1Char('"');
    return out;
}
