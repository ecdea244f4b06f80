#pragma once
// The title-click sort of lists and editors: rewrites a query's text so that it ends with the
// sort section "ORDER BY" the clicked field, keeping everything before it.
#include <QStringList>

// procuraWhere: add the WHERE marker only when the text has none (the list's rule); otherwise
// add it whenever there was no sort section (the editor's rule).
QStringList OrdenaPorCampo(const QStringList& sql, const QString& campo, bool procuraWhere);
