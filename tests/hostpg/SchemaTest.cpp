// The host's schema on the PostgreSQL server against the embedded one: the same objects and
// columns (Oracle's types carried over), the same keys, the same seed rows, the same sequences and
// the same rows refused by the constraints, with the same user text for each refusal.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QRegularExpression>
#include <QSet>

#include "host/EmbeddedDatabase.h"
#include "tests/hostpg/TwoEngines.h"

namespace {

// The four schemas as an SQL IN list, in the lower case the server stores them in.
const QString kSchemasIn = QStringLiteral("('orvex', 'orvex_pdv', 'orvex_fin', 'orvex_fis')");

// "schema.object" of every table and view of the embedded database (lower case), but the
// embedded engine's own stand-in for sequences.
QStringList embeddedObjects(sqlite3* db, const char* type) {
    // Walks every schema that EmbeddedDatabase lists and reads its sqlite_master for the given
    // type, leaving out ORACLE_SEQUENCES.
    QStringList objects;
    for (const QString& s : host::EmbeddedDatabase::schemas())
        for (const QStringList& r :
             sqliteRows(db,
                        QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = ?1 AND name <> "
                                       "'ORACLE_SEQUENCES'")
                            .arg(s),
                        {QString::fromLatin1(type)}))
            objects << (s + QLatin1Char('.') + r[0]).toLower();
    // Lower-cased and sorted so the list can be compared with the server's ORDER BY 1 names.
    objects.sort();
    return objects;
}

// Oracle's column types as the server's scripts carry them over.
QString serverType(const QString& oracle) {
    // One rule per declared type; the first rule whose pattern matches decides the result, and
    // "\1" and "\2" stand for its captured numbers.
    static const QList<QPair<QRegularExpression, QString>> rules{
        {QRegularExpression(QStringLiteral("^NUMBER\\((\\d+)\\)$")), QStringLiteral("numeric(\\1,0)")},
        {QRegularExpression(QStringLiteral("^NUMBER\\((\\d+),(\\d+)\\)$")), QStringLiteral("numeric(\\1,\\2)")},
        {QRegularExpression(QStringLiteral("^VARCHAR2\\((\\d+)\\)$")), QStringLiteral("character varying(\\1)")},
        {QRegularExpression(QStringLiteral("^CHAR\\((\\d+)\\)$")), QStringLiteral("character(\\1)")},
        {QRegularExpression(QStringLiteral("^DATE$")), QStringLiteral("timestamp(0) without time zone")},
        {QRegularExpression(QStringLiteral("^CLOB$")), QStringLiteral("text")},
        {QRegularExpression(QStringLiteral("^BLOB$")), QStringLiteral("bytea")},
    };
    // Upper-cased with spaces removed, so "number(10, 2)" is matched as "NUMBER(10,2)".
    const QString t = oracle.toUpper().remove(QLatin1Char(' '));
    for (const auto& [re, pg] : rules) {
        const auto m = re.match(t);
        if (!m.hasMatch()) continue;
        QString out = pg;
        // Puts the captures into the rule's pattern: "NUMBER(10,2)" gives "numeric(10,2)",
        // "NUMBER(5)" gives "numeric(5,0)" and "VARCHAR2(40)" gives "character varying(40)".
        for (int i = 1; i <= m.lastCapturedIndex(); ++i) out.replace(QStringLiteral("\\%1").arg(i), m.captured(i));
        return out;
    }
    // A type that matches no rule gives a text that format_type never returns, so the column check
    // fails and shows the type.
    return QStringLiteral("no server type for ") + oracle;
}

TEST_F(TwoEngines, TheServerHasTheSameTablesViewsAndColumnsWithOraclesTypes) {
    for (const char* type : {"table", "view"}) {
        const QStringList expected = embeddedObjects(lite(), type);
        QStringList found;
        for (const QStringList& r :
             pgRows(server(),
                    QStringLiteral("SELECT table_schema || '.' || table_name FROM information_schema.tables "
                                   "WHERE table_schema IN %1 AND table_type = $1 ORDER BY 1")
                        .arg(kSchemasIn),
                    {QString::fromLatin1(type) == QLatin1String("view") ? "VIEW" : "BASE TABLE"}))
            found << r[0];
        EXPECT_EQ(found, expected) << type;
        // Checked after the comparison, so two empty lists cannot pass unnoticed.
        ASSERT_FALSE(expected.isEmpty());
    }
    for (const QString& object : embeddedObjects(lite(), "table") + embeddedObjects(lite(), "view")) {
        SCOPED_TRACE(object.toStdString());
        // section(…, 1) keeps everything after the first dot: "orvex_pdv.forma_pagamento" gives
        // "orvex_pdv" and "forma_pagamento".
        const QString schema = object.section(QLatin1Char('.'), 0, 0), name = object.section(QLatin1Char('.'), 1);
        // Name, type, NOT NULL (a primary key column is never null on Oracle, whatever SQLite allows), default.
        Rows expected;
        // table_info rows are cid, name, type, notnull, dflt_value, pk. A column counts as NOT
        // NULL when it is declared so or has a non-zero pk position, and a missing default stays a
        // null QString to match the server's NULL.
        for (const QStringList& c : sqliteRows(lite(), QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, name)))
            expected << QStringList{c[1].toLower(), serverType(c[2]),
                                    (c[3] == QLatin1String("1") || c[5] != QLatin1String("0")) ? "t" : "f",
                                    c[4].isNull() ? QString() : c[4]};
        // attnum > 0 skips system columns, and the dropped check skips removed ones; $1::regclass
        // resolves "schema.name" to the table.
        const Rows found = pgRows(
            server(),
            "SELECT a.attname, format_type(a.atttypid, a.atttypmod), CASE WHEN a.attnotnull THEN 't' ELSE 'f' END, "
            "pg_get_expr(d.adbin, d.adrelid) FROM pg_attribute a LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND "
            "d.adnum = a.attnum WHERE a.attrelid = $1::regclass AND a.attnum > 0 AND NOT a.attisdropped ORDER BY "
            "a.attnum",
            {object});
        // A text default comes back with its cast ('S'::bpchar): the value is what is compared.
        Rows plain = found;
        // Strips only a trailing text cast, so "'S'::bpchar" compares as "'S'" while numeric
        // defaults stay as they are.
        for (QStringList& c : plain) c[3].remove(QRegularExpression(QStringLiteral("::(bpchar|character varying|text)$")));
        EXPECT_EQ(plain, expected);
        // Primary and unique keys.
        QStringList keys;
        QStringList pk;
        // The pk columns follow table_info's column order, which is the order the server's attnum
        // gives.
        for (const QStringList& c : sqliteRows(lite(), QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, name)))
            if (c[5] != QLatin1String("0")) pk << c[1].toLower();
        if (!pk.isEmpty()) keys << "primary:" + pk.join(QLatin1Char(','));
        for (const QStringList& i : sqliteRows(lite(), QStringLiteral("PRAGMA %1.index_list(%2)").arg(schema, name))) {
            // index_list's origin column is "u" only for UNIQUE constraints, which leaves out the
            // primary key's automatic index, already listed above, and plain indexes.
            if (i[3] != QLatin1String("u")) continue;
            QStringList cols;
            for (const QStringList& c :
                 sqliteRows(lite(), QStringLiteral("PRAGMA %1.index_info(%2)").arg(schema, i[1])))
                cols << c[2].toLower();
            keys << "unique:" + cols.join(QLatin1Char(','));
        }
        QStringList serverKeys;
        // Each unique index on the server, primary included, becomes one "primary:" or "unique:"
        // entry with its columns in attnum order.
        for (const QStringList& r : pgRows(
                 server(),
                 "SELECT CASE WHEN i.indisprimary THEN 'primary:' ELSE 'unique:' END || string_agg(a.attname, ',' "
                 "ORDER BY a.attnum) FROM pg_index i JOIN pg_attribute a ON a.attrelid = "
                 "i.indrelid AND a.attnum = ANY(i.indkey) WHERE i.indrelid = $1::regclass AND i.indisunique GROUP BY "
                 "i.indexrelid, i.indisprimary",
                 {object}))
            serverKeys << r[0];
        // Both lists are sorted, because neither side returns its keys in a set order.
        keys.sort();
        serverKeys.sort();
        EXPECT_EQ(serverKeys, keys);
    }
}

// Every embedded table and view must read back row for row the same on the server, with
// ORVEX.MENSAGEM_ERRO the one exception handled below.
TEST_F(TwoEngines, EveryTableAndTheViewHoldTheSameSeedRows) {
    const QStringList objects = embeddedObjects(lite(), "table") + embeddedObjects(lite(), "view");
    for (const QString& object : objects) {
        SCOPED_TRACE(object.toStdString());
        const Rows expected = normalised(sqliteRows(lite(), "SELECT * FROM " + object), true);
        const Rows found = normalised(pgRows(server(), "SELECT * FROM " + object), true);
        if (object == QLatin1String("orvex.mensagem_erro")) {
            // The server's own wording of the same faults comes on top: further fragments that
            // select texts the embedded table already has, never a new text.
            QSet<QString> texts;
            // Each embedded row's second and third columns, joined into one key; every extra
            // server row must reuse one of these pairs.
            for (const QStringList& r : expected) texts << r[1] + QLatin1Char('|') + r[2];
            Rows common, added;
            // Splits the server's rows into those the embedded table also has and those only the
            // server has.
            for (const QStringList& r : found) (expected.contains(r) ? common : added) << r;
            // Every embedded row is on the server, in the same normalised order.
            EXPECT_EQ(common, expected);
            EXPECT_FALSE(added.isEmpty());
            for (const QStringList& r : added)
                EXPECT_TRUE(texts.contains(r[1] + QLatin1Char('|') + r[2])) << r.join(QLatin1Char('|')).toStdString();
            continue;
        }
        EXPECT_EQ(found, expected);
    }
    // The comparison sees what it must: dates, fractions, blobs and text outside ASCII.
    EXPECT_EQ(pgRows(server(), "SELECT DATA_ABERTURA, SITUACAO FROM ORVEX_PDV.ABERTURA WHERE ID_ABERTURA = 3"),
              (Rows{{"2025-03-02 08:00:00", "A"}}));
    // The numeric is read through normalised, which gives "57.9".
    EXPECT_EQ(normalised(pgRows(server(), "SELECT VALOR_TOTAL FROM ORVEX_PDV.CUPOM WHERE ID_CUPOM = 1"), false),
              (Rows{{"57.9"}}));
    // The blob's length and its first two bytes, in PostgreSQL's hex form, show that the bytes
    // arrived as they are.
    EXPECT_EQ(pgRows(server(),
                     "SELECT length(LOGOTIPO), substr(LOGOTIPO, 1, 2) FROM ORVEX_FIS.EMPRESA WHERE "
                     "CODIGO_EMPRESA = 1"),
              (Rows{{"438", "\\x424d"}}));
    // Of the two codes asked for, only '24' is in the view.
    EXPECT_EQ(pgRows(server(), "SELECT CODIGO FROM ORVEX_FIN.V_MEIO_PAGAMENTO_NFE WHERE CODIGO IN ('09', '24')"),
              (Rows{{"24"}}));
}

TEST_F(TwoEngines, SequencesAreRealAndGiveTheSameNextValues) {
    QStringList names;
    // Sequence names come from each schema's ORACLE_SEQUENCES table and are lower-cased to match
    // the server's catalog.
    for (const QString& s : host::EmbeddedDatabase::schemas())
        for (const QStringList& r : sqliteRows(lite(), "SELECT SEQUENCE_NAME FROM " + s + ".ORACLE_SEQUENCES"))
            names << (s + QLatin1Char('.') + r[0]).toLower();
    names.sort();
    // Exactly these two are expected, so the loop below tests both of them.
    ASSERT_EQ(names, (QStringList{"orvex_pdv.sq_forma_pagamento", "orvex_pdv.sq_operadora_cartao"}));
    QStringList sequences;
    for (const QStringList& r :
         pgRows(server(),
                "SELECT sequence_schema || '.' || sequence_name FROM information_schema.sequences WHERE "
                "sequence_schema IN " +
                    kSchemasIn + " ORDER BY 1"))
        sequences << r[0];
    EXPECT_EQ(sequences, names);
    // The embedded side through the module's own translation of NEXTVAL.
    for (const QString& seq : names) {
        for (int i = 0; i < 3; ++i) {
            // The embedded value comes through the module's NEXTVAL FROM DUAL translation; over
            // three calls each engine must hand out the same next value.
            const QString next = embedded.rows({"SELECT " + seq.toUpper() + ".NEXTVAL FROM DUAL"});
            EXPECT_EQ(pgRows(server(), "SELECT nextval($1)", {seq}), (Rows{{next}})) << seq.toStdString();
        }
    }
    // From 9 seed rows, three nextval calls give 10, 11 and 12, so 12 is the last value.
    EXPECT_EQ(pgRows(server(), "SELECT last_value FROM orvex_pdv.sq_forma_pagamento"), (Rows{{"12"}}));
}

// Each statement runs on both engines in a transaction that is rolled back.
struct ConstraintCase {
    // One statement, run on each engine.
    const char* sql;
    // Whether both engines must refuse the statement.
    bool refused;
};

TEST_F(TwoEngines, ConstraintsRefuseTheSameRowsWithTheSameUserText) {
    // The two DESCRICAO updates sit on either side of the limit: the first text is 40 characters
    // long and passes, the second is 41 and is refused. Both are counted in characters, since the
    // first already takes 42 bytes in UTF-8.
    const ConstraintCase cases[] = {
        {"INSERT INTO ORVEX_PDV.FORMA_PAGAMENTO VALUES (10, 10, 'PIX', 12, 1, 7, 203, 9, '17', 1, NULL, 0)", false},
        {"INSERT INTO ORVEX_PDV.FORMA_PAGAMENTO VALUES (10, 1, 'PIX', 12, 1, 7, 203, 9, '17', 1, NULL, 0)", true},
        {"INSERT INTO ORVEX_PDV.FORMA_PAGAMENTO VALUES (1, 10, 'PIX', 12, 1, 7, 203, 9, '17', 1, NULL, 0)", true},
        {"INSERT INTO ORVEX_PDV.FORMA_PAGAMENTO VALUES (10, 10, NULL, 12, 1, 7, 203, 9, '17', 1, NULL, 0)", true},
        {"INSERT INTO ORVEX_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_FORMA_PAGAMENTO, DESCRICAO) VALUES (10, "
         "10, 'PIX')",
         true},
        {"INSERT INTO ORVEX_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_FORMA_PAGAMENTO, DESCRICAO, "
         "TIPO_PAGAMENTO) VALUES (10, 10, 'PIX', 12)",
         false},
        {"UPDATE ORVEX_PDV.FORMA_PAGAMENTO SET ATIVO = 2 WHERE ID_FORMA_PAGAMENTO = 1", true},
        {"UPDATE ORVEX_PDV.FORMA_PAGAMENTO SET INCLUIR_NO_FECHAMENTO = 2 WHERE ID_FORMA_PAGAMENTO = 1", true},
        {"UPDATE ORVEX_PDV.FORMA_PAGAMENTO SET LIQUIDA_TITULO_DATA_EMISSAO = -1 WHERE ID_FORMA_PAGAMENTO = 1", true},
        {"UPDATE ORVEX_PDV.FORMA_PAGAMENTO SET DESCRICAO = 'DESCRIÇÃO DE QUARENTA LETRAS COM ACENTOS' WHERE "
         "ID_FORMA_PAGAMENTO = 1",
         false},
        {"UPDATE ORVEX_PDV.FORMA_PAGAMENTO SET DESCRICAO = 'DESCRIÇÃO DE QUARENTA E UMA LETRAS ACENTO' WHERE "
         "ID_FORMA_PAGAMENTO = 1",
         true},
        {"UPDATE ORVEX_PDV.FORMA_PAGAMENTO SET DESC_MEIO_PAGAMENTO_SEFAZ = '"
         "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX' WHERE "
         "ID_FORMA_PAGAMENTO = 4",
         true},
        {"UPDATE ORVEX_PDV.FORMA_PAGAMENTO SET CODIGO_FORMA_PAGAMENTO = 2 WHERE ID_FORMA_PAGAMENTO = 1", true},
        {"INSERT INTO ORVEX.SESSAO VALUES (2, 'OUTRO', 1, 0, 0, 0)", true},
        {"UPDATE ORVEX.SESSAO SET NO_INSERT = NULL, CODIGO_EMPRESA = 2", false},
        {"INSERT INTO ORVEX.MENSAGEM_ERRO (TRECHO, MENSAGEM) VALUES (NULL, 'X')", true},
        {"INSERT INTO ORVEX_FIN.TIPO_BAIXA VALUES (20, 'PROMISSÓRIA', 'P', 0)", false},
        {"INSERT INTO ORVEX_FIN.TIPO_BAIXA VALUES (20, 'OUTRA', 'X', 0)", true},
        {"INSERT INTO ORVEX_FIN.ESPECIE_MOVIMENTO VALUES (5, 'ESTORNO', 'E')", true},
        {"INSERT INTO ORVEX_FIN.MEIO_PAGAMENTO_NFE VALUES ('01', 'Dinheiro', NULL, NULL)", true},
        {"INSERT INTO ORVEX_FIS.EMPRESA VALUES (1, 'Outra', NULL, NULL, NULL)", true},
        {"INSERT INTO ORVEX_PDV.ABERTURA VALUES (4, 1, NULL, 'A')", true},
        {"UPDATE ORVEX_PDV.CONTABILIZACAO_ONLINE SET FALHA = 2", true},
        {"INSERT INTO ORVEX_PDV.CONTABILIZACAO_ONLINE VALUES (2, 0)", true},
    };
    for (const ConstraintCase& c : cases) {
        SCOPED_TRACE(c.sql);
        // Each statement runs inside its own transaction, so an accepted insert or update is gone
        // before the next case runs.
        execBoth(QStringLiteral("BEGIN"));
        const QString liteError = sqliteError(lite(), QString::fromUtf8(c.sql));
        const QString pgErr = pgError(server(), QString::fromUtf8(c.sql));
        execBoth(QStringLiteral("ROLLBACK"));
        // A refusal is any non-empty error text, checked on each engine on its own.
        EXPECT_EQ(!liteError.isEmpty(), c.refused) << liteError.toStdString();
        EXPECT_EQ(!pgErr.isEmpty(), c.refused) << pgErr.toStdString();
        // The user-text check needs a refusal from both engines; otherwise only the accept or
        // refuse outcome is compared.
        if (!c.refused || liteError.isEmpty() || pgErr.isEmpty()) continue;
        // The host's message lookup turns each engine's wording into the same text for the user.
        const Rows userText = sqliteRows(lite(), "SELECT ORVEX__PKG_ERRO__MENSAGEM_ERRO(?1)", {liteError});
        // The answer must differ from the raw error, which shows that some fragment matched.
        EXPECT_NE(userText, (Rows{{liteError}})) << "no user text for " << liteError.toStdString();
        // The server's lookup, fed its own differently worded error, must give the same user text.
        EXPECT_EQ(pgRows(server(), "SELECT orvex.pkg_erro__mensagem_erro($1)", {pgErr}), userText)
            << pgErr.toStdString();
    }
}

}  // namespace
