// The common routines on a real embedded database and real entry controls.
#include <gtest/gtest.h>

#include "dbroutines/U_RotinasBanco.h"
#include "platform/core/Exceptions.h"
#include "platform/db/UpdateSql.h"
#include "platform/db/Values.h"
#include "platform/ui/Controls.h"
#include "tests/support/TestDatabase.h"

using namespace orvex;

namespace {

// gtest builds a new fixture for each test, so each test gets its own TestDatabase, and session
// changes such as CODIGO_EMPRESA do not carry into the next test.
class RotinasBancoTest : public ::testing::Test {
protected:
    TestDatabase db;
};

TEST_F(RotinasBancoTest, ServerClockAndCompany) {
    // The server clock may differ from the local wall clock by less than 5 seconds in either
    // direction, hence the abs.
    EXPECT_LT(std::abs(DataHoraServidor().secsTo(orvex::db::wallClockNow())), 5);
    // Code zero and any negative code both mean every company, "<Todas>"; a code with no row, such
    // as 99, gives empty text rather than an error.
    const QList<QPair<double, QString>> names{{0, "<Todas>"},
                                              {-5, "<Todas>"},
                                              {2, "SUPERMERCADO BOA VISTA LTDA"},
                                              {3, "DISTRIBUIDORA SÃO JOÃO S.A."},
                                              {99, ""}};
    // Streaming the code labels which case failed.
    for (const auto& [code, name] : names) EXPECT_EQ(NomeEmpresa(code), name) << code;
    EXPECT_EQ(EmpresaCorrente(), QVariant(qint64(1)));
    // EmpresaCorrente reads the session row, so changing it here changes the next result.
    db.exec("UPDATE ORVEX.SESSAO SET CODIGO_EMPRESA = 3");
    EXPECT_EQ(EmpresaCorrente().toInt(), 3);
}

TEST_F(RotinasBancoTest, CompanyLogoOrNone) {
    // Company 1 has a stored picture that decodes to 16x8.
    auto logo = LogotipoEmpresa();
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->size(), QSize(16, 8));
    db.exec("UPDATE ORVEX.SESSAO SET CODIGO_EMPRESA = 2");
    // A null column, unreadable bytes, a missing row and a closed connection all give an empty
    // result instead of an exception.
    EXPECT_FALSE(LogotipoEmpresa());  // null logo
    // Four bytes that are no picture, in each engine's spelling of a binary literal.
    db.exec(QString("UPDATE ORVEX_FIS.EMPRESA SET LOGOTIPO = %1 WHERE CODIGO_EMPRESA = 2")
                .arg(db.onServer() ? "'\\x00112233'::bytea" : "X'00112233'"));
    EXPECT_FALSE(LogotipoEmpresa());  // not a bitmap
    db.exec("UPDATE ORVEX.SESSAO SET CODIGO_EMPRESA = 42");
    EXPECT_FALSE(LogotipoEmpresa());  // no row
    db.database().close();
    EXPECT_FALSE(LogotipoEmpresa());  // database error
}

TEST_F(RotinasBancoTest, LookupOfOneValue) {
    QVariant r;
    // The arguments are the table, the column returned, the key column, an extra filter (empty for
    // none), the key value and the output.
    BuscaCampo("ORVEX_FIN.ESPECIE_COBRANCA", "DESCRICAO", "ID_ESPECIE_COBRANCA", "", 7, r);
    EXPECT_EQ(r, QVariant(QString("PIX")));
    // The filter excludes key 1, so r is reset to invalid rather than keeping PIX from the call
    // before.
    BuscaCampo("ORVEX_FIN.TIPO_BAIXA", "DESCRICAO", "CODIGO_TIPO_BAIXA", "TIPO IN ('C') AND RECEBER = 1", 1, r);
    EXPECT_FALSE(r.isValid());
    // A key given as text still matches the numeric column.
    BuscaCampo("ORVEX_FIN.TIPO_BAIXA", "DESCRICAO", "CODIGO_TIPO_BAIXA", "TIPO IN ('C') AND RECEBER = 1", "3", r);
    EXPECT_EQ(r.toString(), QString("CHEQUE PRÉ-DATADO"));
    BuscaCampo("ORVEX_PDV.FORMA_PAGAMENTO", "DESC_MEIO_PAGAMENTO_SEFAZ", "ID_FORMA_PAGAMENTO", "", 1, r);
    EXPECT_TRUE(r.isValid());
    EXPECT_EQ(r.toString(), "");  // a null column is the empty text, not Null
    // A failing query, here on a table that does not exist, surfaces as Error.
    EXPECT_THROW(BuscaCampo("ORVEX_FIN.NAO_EXISTE", "X", "Y", "", 1, r), Error);
}

TEST_F(RotinasBancoTest, NextKeyAndNextCode) {
    // The name is trimmed before use, and each call takes the next value: 10, then 11.
    EXPECT_EQ(ProximoSequence("  ORVEX_PDV.SQ_FORMA_PAGAMENTO "), 10);
    EXPECT_EQ(ProximoSequence("ORVEX_PDV.SQ_FORMA_PAGAMENTO"), 11);
    try {
        ProximoSequence(" ORVEX_PDV.SQ_NADA ");
        FAIL();
    } catch (const Error& e) {
        // The message names the trimmed sequence.
        EXPECT_EQ(e.message(), QString("Sequence ORVEX_PDV.SQ_NADA não existe!"));
    }
    // Both arguments are trimmed; an empty table gives 1, and a missing table gives 0 instead of
    // throwing.
    EXPECT_EQ(ProximoCodigo(" CODIGO_FORMA_PAGAMENTO ", " ORVEX_PDV.FORMA_PAGAMENTO"), 10);
    EXPECT_EQ(ProximoCodigo("CHAVE", "ORVEX_FIS.INCONSISTENCIA_CONTABILIZACAO"), 1);
    EXPECT_EQ(ProximoCodigo("CODIGO", "ORVEX_PDV.NAO_EXISTE"), 0);
}

// An Edit subclass shows that HabilitaControle switches only the exact listed kinds, not types
// derived from them.
class DerivedEdit : public ui::Edit {};

TEST(HabilitaControleTest, SwitchesExactlyTheElevenKinds) {
    using namespace ui;
    std::vector<std::pair<QWidget*, bool>> kinds{
        {new Edit, false},       {new DBEdit, false},       {new MaskEdit, false},     {new Memo, true},
        {new DBMemo, true},      {new CxDateEdit, false},   {new CxDBDateEdit, false}, {new DBLookupComboBox, false},
        {new DBDateEdit, false}, {new CxDBCalcEdit, false}, {new DBComboBox, false}};
    for (auto [w, memo] : kinds) {
        auto* c = dynamic_cast<EntryControl*>(w);
        // Starting disabled proves that making a control read-only leaves its enabled state alone;
        // only the memo kinds keep their tab stop.
        w->setEnabled(false);
        HabilitaControle(w, false);
        EXPECT_FALSE(w->isEnabled()) << "read-only leaves the enabled state";
        EXPECT_TRUE(c->readOnlyState());
        EXPECT_EQ(c->tabStop(), memo) << typeid(*w).name();
        EXPECT_EQ(c->color(), CorSomenteLeitura());
        // Any non-zero value acts as true: it enables the control, clears read-only, restores the
        // tab stop and paints it white.
        HabilitaControle(w, 2);
        EXPECT_TRUE(w->isEnabled());
        EXPECT_FALSE(c->readOnlyState());
        EXPECT_TRUE(c->tabStop());
        EXPECT_EQ(c->color(), QColor(Qt::white));
        delete w;
    }
    DerivedEdit derived;
    QLineEdit plain;
    HabilitaControle(&derived, false);
    HabilitaControle(&plain, false);
    EXPECT_FALSE(derived.isReadOnly());
    EXPECT_FALSE(plain.isReadOnly());
}

TEST_F(RotinasBancoTest, ChangesOfTheRecordBeingEdited) {
    EXPECT_FALSE(DataSetAlterado(nullptr));
    db::UpdateSql upd;
    db::Query q;
    q.setDatabaseName("Data_Base");
    q.setSql({"SELECT F.*, E.LOGOTIPO FROM ORVEX_PDV.FORMA_PAGAMENTO F, ORVEX_FIS.EMPRESA E",
              "WHERE E.CODIGO_EMPRESA = 1 ORDER BY F.CODIGO_FORMA_PAGAMENTO"});
    q.cachedUpdates = true;
    q.updateObject = &upd;
    // A closed dataset and one only being browsed both count as unchanged.
    EXPECT_FALSE(DataSetAlterado(&q));  // closed
    q.open();
    EXPECT_FALSE(DataSetAlterado(&q));  // browsing
    q.edit();
    // Writing the value a field already holds is no change, but a trailing space is.
    q.fieldByName("TIPO_PAGAMENTO").setAsString("1");  // retyped with the same value
    EXPECT_FALSE(DataSetAlterado(&q));
    q.fieldByName("DESCRICAO").setAsString("DINHEIRO ");
    EXPECT_TRUE(DataSetAlterado(&q));
    q.cancel();
    q.edit();
    // Writing a blob field counts as a change even when the bytes are the same.
    q.fieldByName("LOGOTIPO").setValue(q.fieldByName("LOGOTIPO").value());  // blob written
    EXPECT_TRUE(DataSetAlterado(&q));
    q.cancel();
    q.insert();
    // A new record counts as changed only once a field is given a value.
    EXPECT_FALSE(DataSetAlterado(&q));       // every field empty
    q.fieldByName("ATIVO").setAsInteger(1);  // a default value counts as a change
    EXPECT_TRUE(DataSetAlterado(&q));
}

}  // namespace
