#include "integration/UDeDadosParaJSON.h"

#include <QDateTime>
#include <QJsonValue>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <optional>

#include "integration/TListaMapeamento.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"

using orvex::Error;
using orvex::db::Field;
using orvex::db::FieldType;

namespace {

// Each Tipo has one format, whatever the column's own type:
//   0 text: a text column as is; a date "dd/MM/yyyy"; a number exactly, in the Brazilian form of
//     the amounts (decimal comma, no thousands separator, all its decimals): 2,5 and 123,45 alike;
//   2 whole number: a JSON integer, exact within 64 bits;
//   3 yes/no: true or false;
//   6 monetary amount: text with exactly two decimals and a decimal comma ("1234,50").
// Numbers are carried as exact decimals: a 64-bit integer as its digits, a number text as written,
// a floating column by the shortest text that reads back as the same double. What cannot be carried
// exactly (a floating value beyond 2^53, or beyond 2^53 cents for an amount, where neighbouring
// values share one double; a whole number beyond 64 bits for Tipo 2; decimals beyond the cent in a
// number text for Tipo 6) is refused naming the column, never written as another number.

constexpr double kDoubleExato = 9007199254740992.0;  // 2^53: above it not every whole number is a double

Error naoCabe(const Field& f, const QString& comoQue) {
    QString valor;
    try {
        valor = f.asString();
    } catch (const std::exception&) {
        valor = QStringLiteral("?");
    }
    return Error(QStringLiteral("The value of column %1 (\"%2\") is not %3").arg(f.fieldName(), valor, comoQue));
}

bool ehData(const Field& f) {
    return f.dataType() == FieldType::Date || f.dataType() == FieldType::DateTime;
}

// An exact decimal number: sign, integer digits without leading zeros ("0" for none), fraction digits
// without trailing zeros.
struct Decimal {
    bool negativo = false;
    QString inteiro = QStringLiteral("0");
    QString fracao;
    bool deDouble = false;  // read from a floating column (its last digits may be the double's own)
};

std::optional<Decimal> lerDecimal(const QString& texto) {
    static const QRegularExpression re(QStringLiteral("^([+-]?)([0-9]*)(?:\\.([0-9]*))?$"));
    const QRegularExpressionMatch m = re.match(texto.trimmed());
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty())) return std::nullopt;
    Decimal d;
    QString i = m.captured(2), f = m.captured(3);
    while (i.size() > 1 && i.startsWith(u'0')) i.remove(0, 1);
    while (f.endsWith(u'0')) f.chop(1);
    d.inteiro = i.isEmpty() ? QStringLiteral("0") : i;
    d.fracao = f;
    d.negativo = m.captured(1) == QLatin1String("-") && !(d.inteiro == QLatin1String("0") && f.isEmpty());
    return d;
}

// The column's value as an exact decimal; nullopt when it is no number or cannot be carried exactly
// (limite: the largest magnitude a floating value may have).
std::optional<Decimal> numero(const Field& f, double limite) {
    const QVariant v = f.value();
    switch (v.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Bool:
            return lerDecimal(QString::number(v.toLongLong()));
        case QMetaType::ULongLong:
            return lerDecimal(QString::number(v.toULongLong()));
        case QMetaType::Double: {
            const double d = v.toDouble();
            if (!std::isfinite(d) || std::fabs(d) >= limite) return std::nullopt;
            auto r = lerDecimal(QString::number(d, 'f', QLocale::FloatingPointShortest));
            if (r) r->deDouble = true;
            return r;
        }
        case QMetaType::QString: {
            if (auto r = lerDecimal(v.toString())) return r;
            // Another form of a number (an exponent): only where the double is exact.
            bool ok = false;
            const double d = v.toString().trimmed().toDouble(&ok);
            if (!ok || !std::isfinite(d) || std::fabs(d) >= limite) return std::nullopt;
            auto r = lerDecimal(QString::number(d, 'f', QLocale::FloatingPointShortest));
            if (r) r->deDouble = true;
            return r;
        }
        default:
            return std::nullopt;
    }
}

QString comVirgula(const Decimal& d) {
    QString t = d.negativo ? QStringLiteral("-") : QString();
    t += d.inteiro;
    if (!d.fracao.isEmpty()) t += u',' + d.fracao;
    return t;
}

// Rounds the fraction to two digits, half away from zero, on the digits themselves.
Decimal emCentavos(Decimal d) {
    if (d.fracao.size() <= 2) {
        d.fracao = d.fracao.leftJustified(2, u'0');
        return d;
    }
    const bool sobe = d.fracao[2] >= u'5';
    QString digitos = d.inteiro + d.fracao.left(2);
    if (sobe) {
        int i = int(digitos.size()) - 1;
        for (; i >= 0 && digitos[i] == u'9'; --i) digitos[i] = u'0';
        if (i < 0)
            digitos.prepend(u'1');
        else
            digitos[i] = QChar(digitos[i].unicode() + 1);
    }
    d.inteiro = digitos.left(digitos.size() - 2);
    d.fracao = digitos.right(2);
    while (d.inteiro.size() > 1 && d.inteiro.startsWith(u'0')) d.inteiro.remove(0, 1);
    if (d.inteiro == QLatin1String("0") && d.fracao == QLatin1String("00")) d.negativo = false;
    return d;
}

QJsonValue texto(const Field& f) {
    if (ehData(f)) return f.asDateTime().toString(QStringLiteral("dd/MM/yyyy"));
    const int tipo = f.value().typeId();
    if (tipo == QMetaType::QString || tipo == QMetaType::QByteArray) return f.asString();
    const auto n = numero(f, kDoubleExato);
    if (!n) throw naoCabe(f, QStringLiteral("a number that can be carried exactly"));
    return comVirgula(*n);
}

QJsonValue inteiro(const Field& f) {
    const auto n = numero(f, kDoubleExato);
    bool ok = n && n->fracao.isEmpty();
    const qint64 i = ok ? (n->negativo ? u'-' + n->inteiro : n->inteiro).toLongLong(&ok) : 0;
    if (!ok) throw naoCabe(f, QStringLiteral("a whole number within 64 bits"));
    return QJsonValue(i);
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
    throw naoCabe(f, QStringLiteral("a yes/no setting (1/0, S/N, true/false)"));
}

QJsonValue valor(const Field& f) {
    const auto n = numero(f, kDoubleExato / 100);
    if (!n) throw naoCabe(f, QStringLiteral("an amount that can be carried exactly to the cent"));
    // A floating value is rounded to the cent (its further digits are the double's); a number text
    // with a fraction of a cent is refused, as is every value that would change.
    if (n->fracao.size() > 2 && !n->deDouble) throw naoCabe(f, QStringLiteral("an amount in whole cents"));
    return comVirgula(emCentavos(*n));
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
