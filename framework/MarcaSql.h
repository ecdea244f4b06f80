#pragma once
// Finds the section markers of a list's statement ("/* Clausula WHERE */", "/* Clausula ORDER BY */")
// in the statement's own text: a marker written inside a text literal, a quoted name or another
// comment (a user's filter value, say) is not one.
#include <QList>
#include <QStringList>

// The lines, in order, on which the marker stands as a comment of the statement itself.
QList<int> LinhasComMarca(const QStringList& sql, const QString& marca);
// The last of them; -1 when the statement has none.
int UltimaLinhaComMarca(const QStringList& sql, const QString& marca);
