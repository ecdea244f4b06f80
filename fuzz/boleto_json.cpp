// Fuzz target: the boleto request built from a database row (DadosParaJSON). The input gives each
// of five columns (NUMBER(20), NUMBER(15,2), FLOAT, VARCHAR2, DATE) a stored value (NULL, an integer,
// a double or a text) and the Tipo of its property. A request carries every value exactly in the
// form of its Tipo (the same integer, the same decimal digits, a double's own value to the cent),
// or it is refused with an error naming the column; never another number.
#include <sqlite3.h>

#include <QCoreApplication>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>
#include <cstring>

#include "fuzz/FuzzSupport.h"
#include "integration/TListaMapeamento.h"
#include "integration/UDeDadosParaJSON.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

namespace {

const char* const kColunas[] = {"I", "D", "F", "T", "DT"};

orvex::db::Database& database(sqlite3** raw) {
    static sqlite3* handle = nullptr;
    static orvex::db::Database* db = [] {
        static int argc = 1;
        static char name[] = "fuzz_boleto_json";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
        sqlite3_open(":memory:", &handle);
        sqlite3_exec(handle, "CREATE TABLE B (I NUMBER(20), D NUMBER(15,2), F FLOAT, T VARCHAR2(40), DT DATE);",
                     nullptr, nullptr, nullptr);
        auto* d = new orvex::db::Database();
        d->setDatabaseName(QStringLiteral("FuzzBoleto"));
        d->attachHandle(QStringLiteral("sqlite"), handle);
        return d;
    }();
    *raw = handle;
    return *db;
}

// Normal form of an exact decimal text: sign, digits without leading zeros, fraction without
// trailing zeros ("" when it is not a plain decimal).
QString normal(QString t) {
    static const QRegularExpression re(QStringLiteral("^([+-]?)([0-9]*)(?:[.,]([0-9]*))?$"));
    const auto m = re.match(t.trimmed());
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty())) return {};
    QString i = m.captured(2), f = m.captured(3);
    while (i.startsWith(u'0')) i.remove(0, 1);
    while (f.endsWith(u'0')) f.chop(1);
    if (i.isEmpty()) i = QStringLiteral("0");
    const bool zero = i == QLatin1String("0") && f.isEmpty();
    return (m.captured(1) == QLatin1String("-") && !zero ? QStringLiteral("-") : QString()) + i +
           (f.isEmpty() ? QString() : u'.' + f);
}

// What the row's stored value must have become. Columns read through another type are compared as
// the data layer reads them: a whole-number column rounds a stored double; a text in a number column
// or a double in a text column is the data layer's conversion, not checked here.
void confere(sqlite3* raw, int coluna, uint8_t tipo, const QJsonValue& v) {
    if (tipo == 3 || coluna == 4) return;  // yes/no and dates: their own forms
    const QString nome = QLatin1String(kColunas[coluna]);
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = "SELECT " + nome.toLatin1() + " FROM B";
    sqlite3_prepare_v2(raw, sql.constData(), -1, &st, nullptr);
    sqlite3_step(st);
    const int guardado = sqlite3_column_type(st, 0);
    const qint64 inteiro = sqlite3_column_int64(st, 0);
    double real = sqlite3_column_double(st, 0);
    const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    const QString onde = QStringLiteral("column %1 Tipo %2: ").arg(nome).arg(tipo);
    if (guardado == SQLITE_NULL) {
        FUZZ_CHECK(v.isNull(), onde + "NULL not written as null");
        return;
    }
    const bool numeroDoBanco = guardado == SQLITE_INTEGER || (guardado == SQLITE_FLOAT && coluna != 3);
    const bool textoExato = guardado == SQLITE_TEXT && (coluna == 3 || coluna == 0) && !normal(texto).isEmpty() &&
                            (coluna == 3 || !normal(texto).contains(u'.'));
    if (!numeroDoBanco && !textoExato) return;
    if (guardado == SQLITE_FLOAT && coluna == 0) real = std::round(real);
    if (tipo == 2) {
        const qint64 n = v.toInteger();
        FUZZ_CHECK(v.isDouble() && QJsonValue(n) == v, onde + "not an integer");
        if (guardado == SQLITE_INTEGER) FUZZ_CHECK(n == inteiro, onde + "another integer");
        if (guardado == SQLITE_FLOAT) FUZZ_CHECK(double(n) == real, onde + "another number");
        if (textoExato) FUZZ_CHECK(normal(texto) == QString::number(n), onde + "another number than " + texto);
        return;
    }
    const QString s = v.toString();
    if (tipo == 6) {
        static const QRegularExpression forma(QStringLiteral("^-?[0-9]+,[0-9][0-9]$"));
        FUZZ_CHECK(forma.match(s).hasMatch(), onde + "not an amount with two decimals: " + s);
        if (guardado == SQLITE_INTEGER) FUZZ_CHECK(normal(s) == QString::number(inteiro), onde + "changed: " + s);
        if (textoExato) FUZZ_CHECK(normal(s) == normal(texto), onde + "changed the text " + texto + ": " + s);
        if (guardado == SQLITE_FLOAT) {
            const double j = QString(s).replace(u',', u'.').toDouble();
            FUZZ_CHECK(std::fabs(j - real) <= 0.005 + std::fabs(real) * 1e-15, onde + "changed the double: " + s);
        }
        return;
    }
    if (coluna == 3) return;  // a text column as written
    if (guardado == SQLITE_INTEGER) FUZZ_CHECK(s == QString::number(inteiro), onde + "changed: " + s);
    if (guardado == SQLITE_FLOAT)
        FUZZ_CHECK(!s.contains(u'.') && QString(s).replace(u',', u'.').toDouble() == real,
                   onde + "another number or separator: " + s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    sqlite3* raw = nullptr;
    orvex::db::Database& db = database(&raw);
    size_t i = 0;
    auto byte = [&] { return i < size ? data[i++] : uint8_t(0); };
    auto bytes = [&](size_t n) {
        QByteArray b(reinterpret_cast<const char*>(data + i), qsizetype(std::min(n, size - i)));
        i += size_t(b.size());
        return b;
    };
    sqlite3_exec(raw, "DELETE FROM B", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(raw, "INSERT INTO B VALUES (?, ?, ?, ?, ?)", -1, &ins, nullptr);
    uint8_t tipos[5];
    for (int c = 0; c < 5; ++c) {
        const uint8_t how = byte();
        static const uint8_t tipoDe[] = {0, 2, 3, 6};
        tipos[c] = tipoDe[(how >> 2) & 3];
        switch (how & 3) {
            case 0:
                sqlite3_bind_null(ins, c + 1);
                break;
            case 1: {
                qint64 v = 0;
                const QByteArray b = bytes(8);
                std::memcpy(&v, b.constData(), size_t(b.size()));
                sqlite3_bind_int64(ins, c + 1, v);
                break;
            }
            case 2: {
                double d = 0;
                const QByteArray b = bytes(8);
                std::memcpy(&d, b.constData(), size_t(b.size()));
                sqlite3_bind_double(ins, c + 1, d);
                break;
            }
            default: {
                const QByteArray t = bytes(byte() % 48);
                sqlite3_bind_text(ins, c + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
        }
    }
    sqlite3_step(ins);
    sqlite3_finalize(ins);

    orvex::db::Query q;
    q.setDatabaseName(db.databaseName());
    q.setSql({QStringLiteral("SELECT I, D, F, T, DT FROM B")});
    q.open();
    std::vector<std::unique_ptr<TDeDadosParaJSON>> entradas;
    TListaMapeamento tabela;
    for (int c = 0; c < 5; ++c) {
        entradas.push_back(
            std::make_unique<TDeDadosParaJSON>(QLatin1String(kColunas[c]), QStringLiteral("P%1").arg(c), tipos[c]));
        tabela.Add(QLatin1String(kColunas[c]), entradas.back().get());
    }
    QJsonObject json;
    try {
        json = DadosParaJSON(q, tabela);
    } catch (const orvex::Error& e) {
        bool nomeia = false;
        for (const char* c : kColunas)
            nomeia =
                nomeia || e.message().contains(QStringLiteral("column %1").arg(QLatin1String(c)), Qt::CaseInsensitive);
        FUZZ_CHECK(nomeia, "a refusal that names no column: " + e.message());
        q.close();
        return 0;
    }
    q.close();
    for (int c = 0; c < 5; ++c) confere(raw, c, tipos[c], json.value(QStringLiteral("P%1").arg(c)));
    return 0;
}
