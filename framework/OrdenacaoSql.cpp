/*
 * Cuts a query at its last ORDER BY marker, then appends that marker and an ORDER BY on the field,
 * double-quoted with inner quotes doubled.
 */
#include "framework/OrdenacaoSql.h"

#include "framework/MarcaSql.h"

QStringList OrdenaPorCampo(const QStringList& sql, const QString& campo, bool procuraWhere) {
    QStringList out = sql;
    const bool temWhere = UltimaLinhaComMarca(out, QStringLiteral("/* Clausula WHERE */")) >= 0;
    const int ordem = UltimaLinhaComMarca(out, QStringLiteral("/* Clausula ORDER BY */"));
    const bool tinhaOrdem = ordem >= 0;
    if (tinhaOrdem) out = out.mid(0, ordem);
    // With procuraWhere false and a sort section present, no WHERE marker is added.
    if (procuraWhere ? !temWhere : !tinhaOrdem) out << QStringLiteral("/* Clausula WHERE */");
    out << QStringLiteral("/* Clausula ORDER BY */")
        << QStringLiteral("ORDER BY \"") + QString(campo).replace(QLatin1String("\""), QLatin1String("\"\"")) +
               QLatin1Char('"');
    return out;
}
