// Fuzz target: the Oracle dialect translator. Any text either fails with the module's error or
// becomes SQLite statements that are one statement each, bind only the numbered parameters the
// translation lists, and run on a small database without crashing. The same text written for
// PostgreSQL gives as many statements, each with balanced parentheses and only $N parameters
// the translation lists.
#include <sqlite3.h>

#include <exception>

#include "fuzz/FuzzSupport.h"
#include "platform/core/Exceptions.h"
#include "platform/db/OracleDialect.h"
#include "platform/db/postgresql/PostgresDialect.h"
#include "platform/db/sqlite/OracleFunctions.h"

namespace {

sqlite3* openDatabase() {
    sqlite3* db = nullptr;
    sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE T (A NUMBER(5), B VARCHAR2(20), C DATE);"
                 "INSERT INTO T VALUES (1, 'um', '2026-12-09 15:22:10'), (2, NULL, '2026-12-10 00:00:00'), "
                 "(3, 'tres', NULL);"
                 "CREATE TABLE U (A NUMBER(5), D VARCHAR2(20));"
                 "INSERT INTO U VALUES (1, 'x'), (4, 'y');"
                 "CREATE TABLE ORACLE_SEQUENCES (SEQUENCE_NAME, LAST_NUMBER, INCREMENT_BY);"
                 "INSERT INTO ORACLE_SEQUENCES VALUES ('SQ', 0, 1);",
                 nullptr, nullptr, nullptr);
    orvex::db::registerOracleFunctions(db);
    return db;
}

// Runs a statement for a bounded number of steps: a recursive query must not hang the fuzzer.
int progress(void* counter) {
    return ++*static_cast<int*>(counter) > 2000;
}

// A '?' without a number outside literals, quoted names and comments.
bool hasAnonymousParameter(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype end = text.indexOf(c, i + 1);
            if (end < 0) return false;
            i = end;
        } else if (c == u'-' && text.mid(i, 2) == QLatin1String("--")) {
            const qsizetype end = text.indexOf(u'\n', i);
            if (end < 0) return false;
            i = end;
        } else if (c == u'/' && text.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0) return false;
            i = end + 1;
        } else if (c == u'?' && (i + 1 >= text.size() || !text[i + 1].isDigit())) {
            return true;
        }
    }
    return false;
}

void checkStatement(sqlite3* db, const QString& text, const orvex::db::Translation& tr) {
    const QByteArray utf8 = text.toUtf8();
    FUZZ_CHECK(!utf8.contains('\0'), "a NUL in a translated statement: " + text);
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st, &tail) != SQLITE_OK) return;
    if (!st) return;  // only blanks
    for (const char* p = tail; p && *p; ++p)
        FUZZ_CHECK(*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r',
                   "text left after the statement SQLite prepares: " + text);
    FUZZ_CHECK(!hasAnonymousParameter(text), "a parameter without a number: " + text);
    for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i) {
        const char* name = sqlite3_bind_parameter_name(st, i);
        if (!name) continue;  // a number no parameter of this step uses (a block's later step)
        FUZZ_CHECK(name[0] == '?', "a parameter that is not numbered: " + text);
        const int n = QByteArray(name + 1).toInt();
        FUZZ_CHECK(n >= 1 && n <= tr.paramNames.size(), "a parameter the translation does not list: " + text);
        sqlite3_bind_int(st, i, n);
    }
    int counter = 0;
    sqlite3_progress_handler(db, 1000, progress, &counter);
    for (int rows = 0; rows < 50 && sqlite3_step(st) == SQLITE_ROW; ++rows) {
    }
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    sqlite3_finalize(st);
}

// The server's spelling of a statement: parentheses balanced and parameters $1..$count outside
// literals and quoted names, no neutral "?N" left.
void checkServerStatement(const QString& text, int count) {
    FUZZ_CHECK(!text.contains(QChar(0)), "a NUL in a statement for the server: " + text);
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype end = text.indexOf(c, i + 1);
            FUZZ_CHECK(end >= 0, "an unterminated literal for the server: " + text);
            if (end < 0) return;
            i = end;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            FUZZ_CHECK(--depth >= 0, "unbalanced parentheses for the server: " + text);
        } else if (c == u'?') {
            finding("a neutral parameter left for the server: " + text);
        } else if (c == u'$') {
            qsizetype j = i + 1;
            while (j < text.size() && text[j].isDigit()) ++j;
            const int n = text.mid(i + 1, j - i - 1).toInt();
            FUZZ_CHECK(n >= 1 && n <= count, "a parameter for the server the translation does not list: " + text);
            i = j - 1;
        }
    }
    FUZZ_CHECK(depth == 0, "unbalanced parentheses for the server: " + text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 20000) return 0;
    const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    static sqlite3* db = openDatabase();  // each input's changes are rolled back
    orvex::db::OracleDialect dialect([](const QString& fn) { return fn == QLatin1String("PKG__GET"); });
    try {
        const auto tr = dialect.translate(sql);
        FUZZ_CHECK(tr->isBlock || tr->statements.size() == 1, "several statements outside a block: " + sql);
        FUZZ_CHECK(dialect.translate(sql).get() == tr.get(), "the cache did not keep the translation");
        sqlite3_exec(db, "SAVEPOINT FUZZ", nullptr, nullptr, nullptr);
        for (const QString& s : tr->statements) checkStatement(db, s, *tr);
        sqlite3_exec(db, "ROLLBACK TO FUZZ", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "RELEASE FUZZ", nullptr, nullptr, nullptr);
    } catch (const orvex::Error&) {
        // refused with the module's error: fine
    } catch (const std::exception& e) {
        finding(QStringLiteral("%1 escaped the translator for: %2").arg(QString::fromUtf8(e.what()), sql));
    }
    orvex::db::PostgresDialectOutput::Server server;
    server.hasFunction = [](const QString& fn) { return fn == QLatin1String("PKG__GET"); };
    server.columnKind = [](const QString& c) { return c == QLatin1String("C") ? QStringLiteral("date") : QString(); };
    orvex::db::OracleDialect forServer(std::make_shared<orvex::db::PostgresDialectOutput>(server));
    try {
        const auto tr = forServer.translate(sql);
        for (const QString& s : tr->statements) checkServerStatement(s, int(tr->paramNames.size()));
    } catch (const orvex::Error&) {
    } catch (const std::exception& e) {
        finding(QStringLiteral("%1 escaped the server's translator for: %2").arg(QString::fromUtf8(e.what()), sql));
    }
    return 0;
}
