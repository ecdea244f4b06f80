#include "integration/UDeDadosParaJSON.h"

#include <QDateTime>
#include <QJsonValue>
#include <cmath>

#include "integration/TListaMapeamento.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"

using orvex::Error;
using orvex::db::Field;
using orvex::db::FieldType;

namespace {

Error naoCabe(const Field& f, const char* comoQue) {
    return Error(QStringLiteral("The value of column %1 (\"%2\") is not %3")
                     .arg(f.fieldName(), f.asString(), QLatin1String(comoQue)));
}

bool ehData(const Field& f) {
    return f.dataType() == FieldType::Date || f.dataType() == FieldType::DateTime;
}

QJsonValue texto(const Field& f) {
    if (ehData(f)) return f.asDateTime().toString(QStringLiteral("dd/MM/yyyy"));
    return f.asString();
}

QJsonValue inteiro(const Field& f) {
    const QVariant v = f.value();
    bool ok = false;
    const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    if (!ok || !std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9007199254740992.0)
        throw naoCabe(f, "a whole number");
    return QJsonValue(qint64(d));
}

QJsonValue simNao(const Field& f) {
    const QVariant v = f.value();
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    const QString t = v.toString().trimmed().toUpper();
    if (t == QLatin1String("1") || t == QLatin1String("S") || t == QLatin1String("SIM") || t == QLatin1String("TRUE"))
        return true;
    if (t == QLatin1String("0") || t == QLatin1String("N") || t == QLatin1String("NAO") || t == QLatin1String("NÃO") ||
        t == QLatin1String("FALSE"))
        return false;
    throw naoCabe(f, "a yes/no setting (1/0, S/N, true/false)");
}

QJsonValue valor(const Field& f) {
    const QVariant v = f.value();
    bool ok = false;
    const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    if (!ok || !std::isfinite(d)) throw naoCabe(f, "an amount");
    QString t = QString::number(d, 'f', 2);
    if (t == QLatin1String("-0.00")) t = QStringLiteral("0.00");
    return t.replace(u'.', u',');
}

}  // namespace

QJsonObject DadosParaJSON(const orvex::db::Query& Registro, const TListaMapeamento& Tabela) {
    if (!Registro.active() || (Registro.eof() && Registro.bof()))
        throw Error(QStringLiteral("No current record to turn into a request"));
    QJsonObject json;
    for (const TListaMapeamento::Item& item : Tabela.Itens()) {
        const TDeDadosParaJSON* e = item.entrada;
        if (!e) continue;
        const QString chave = e->ChaveJSON.isEmpty() ? item.texto : e->ChaveJSON;
        const QString coluna = !e->Campo.isEmpty() ? e->Campo : (e->ChaveJSON.isEmpty() ? item.texto : QString());
        if (coluna.isEmpty() || chave.isEmpty()) continue;  // a property the database does not supply
        const Field& f = Registro.fieldByName(coluna);
        if (f.isNull()) {
            json.insert(chave, QJsonValue::Null);
            continue;
        }
        switch (e->Tipo) {
            case 2:
                json.insert(chave, inteiro(f));
                break;
            case 3:
                json.insert(chave, simNao(f));
                break;
            case 6:
                json.insert(chave, valor(f));
                break;
            default:
                json.insert(chave, texto(f));
                break;
        }
    }
    return json;
}
