// The payment-method validation: each rule's message, kind and order, on the real list query.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTemporaryDir>

#include "include/forma_pagamento_pdv.h"
#include "module/ModuleLifecycle.h"
#include "payment/U_FormaPagamentoPDV.h"
#include "platform/core/Exceptions.h"
#include "tests/support/ModalHelper.h"
#include "tests/support/ModuleFixture.h"
#include "tests/support/TestDatabase.h"

namespace {

// What post() saw of the one modal that appeared while posting; both fields stay empty when no
// modal appears, which is how a post that went through is told apart from a refusal.
struct Message {
    QString kind;  // "notice" (warning, Yes), "warning" (warning, OK), "box" (" Atenção ", OK)
    QString text;
};

// Each test gets a fresh list form, shown over the fixture's database, so MainTable is open on the
// list query before any case inserts into it; TearDown deletes the form before the fixture goes.
class ValidacaoTest : public ModuleFixture {
public:
    TF_FormaPagamentoPDV* list = nullptr;
    void SetUp() override {
        ModuleFixture::SetUp();
        list = new TF_FormaPagamentoPDV;
        list->Show();
    }
    void TearDown() override {
        delete list;
        ModuleFixture::TearDown();
    }
    // Returns the field by reference, so a case's setAsString or clear writes straight into the
    // record MainTable is inserting or editing.
    orvex::db::Field& f(const char* name) { return list->MainTable->fieldByName(name); }
    // A new record that passes every rule: PIX of species PIX, NF-e 99 with a description.
    void novoValido() {
        // Starts the insert; each case then changes only the field its rule checks, since every
        // other field already satisfies the rules.
        list->MainTable->insert();
        f("DESCRICAO").setAsString("PIX LOJA");
        f("TIPO_PAGAMENTO").setAsInteger(9);
        f("ID_ESPECIE_COBRANCA").setAsInteger(7);
        f("DESC_MEIO_PAGAMENTO_SEFAZ").setAsString("PIX");
    }
    // Posts; returns the message shown (empty when the post went through).
    Message post() {
        // Held by a shared pointer that the callback captures by value, so the callback still has
        // a live Message to write to whenever it runs.
        auto shown = std::make_shared<Message>();
        auto watch = onNextModal(
            [shown](QWidget* box) {
                // The title is checked first: a box titled " Atenção " counts as "box" even if it
                // had a Yes button; otherwise a Yes button means "notice" and its absence
                // "warning".
                const bool yes = box->findChild<QAbstractButton*>("Yes");
                shown->kind = box->windowTitle() == " Atenção " ? "box" : (yes ? "notice" : "warning");
                shown->text = modalText(box);
                // Yes or OK is clicked so the modal returns and post() can go on to throw or
                // finish.
                clickButton(box, yes ? "Yes" : "OK");
            },
            nullptr, 5000);
        // Sets the watch's flag on every way out of post(), the return from the catch included.
        const auto stop = qScopeGuard([watch] { *watch = true; });
        // A refusing rule is expected to throw orvex::Abort after its message; any other exception
        // passes up and fails the test.
        try {
            list->MainTable->post();
        } catch (const orvex::Abort&) {
            // An abort with nothing shown would refuse the record without telling the user why.
            EXPECT_FALSE(shown->text.isEmpty()) << "aborted without a message";
            return *shown;
        }
        // A message without an abort means a rule spoke yet the record was still posted; the text
        // is printed to show which.
        EXPECT_TRUE(shown->text.isEmpty()) << shown->text.toStdString();
        return {};
    }
};

// Each row starts from the valid record, breaks it in one way and must be refused with that rule's
// kind and text.
TEST_F(ValidacaoTest, EachRuleRefusesWithItsMessageInOrder) {
    // %1 is filled with the movement type and %2 with the company number in each case below; the
    // \r characters are the message's own line breaks.
    const QString cash =
        "O Histórico Bancário Informado Para a Forma de Pagamento já Existe Informado no \r"
        "Cadastro de Parâmetros na aba Movimentação Caixa.\rPara o tipo %1 na Empresa: %2";
    const struct {
        const char* name;
        std::function<void(ValidacaoTest*)> change;
        Message expected;
    } cases[] = {
        {"description of blanks",
         [](ValidacaoTest* t) { t->f("DESCRICAO").setAsString("   "); },
         {"notice", "É necessário informar uma Descrição !"}},
        {"everything empty: the first rule speaks",
         [](ValidacaoTest* t) {
             // All four fields are emptied at once, and the expected text is the description
             // rule's, so that rule is checked before the other three.
             for (const char* c : {"DESCRICAO", "TIPO_PAGAMENTO", "ID_ESPECIE_COBRANCA", "CODIGO_FORMA_PGTO_SEFAZ"})
                 t->f(c).clear();
         },
         {"notice", "É necessário informar uma Descrição !"}},
        {"no payment type",
         [](ValidacaoTest* t) { t->f("TIPO_PAGAMENTO").clear(); },
         {"notice", "É necessário informar um Tipo de Pagamento !"}},
        {"species 0",
         [](ValidacaoTest* t) { t->f("ID_ESPECIE_COBRANCA").setAsInteger(0); },
         {"notice", "É necessário informar uma Espécie de Cobrança !"}},
        {"no NF-e code",
         [](ValidacaoTest* t) { t->f("CODIGO_FORMA_PGTO_SEFAZ").clear(); },
         {"notice", "É necessário informar o Código Sefaz !"}},
        {"ticket with NF-e 04",
         [](ValidacaoTest* t) {
             // Payment type 8 with NF-e code 04 is refused as below 5; RecordsThatPass posts the
             // same type with 05.
             t->f("TIPO_PAGAMENTO").setAsInteger(8);
             t->f("CODIGO_FORMA_PGTO_SEFAZ").setAsString("04");
         },
         {"notice", "Atenção! O Código Sefaz não poderá ser menor que 5 para este Tipo de Pagamento."}},
        {"99 without description",
         [](ValidacaoTest* t) { t->f("DESC_MEIO_PAGAMENTO_SEFAZ").clear(); },
         {"warning",
          "Atenção! Quando selecionado o Meio de Pagamento Sefaz igual a 99 - Outros, é necessário "
          "informar a Descrição do Meio de Pagamento na aba NF-e! Por favor, verifique!"}},
        {"99 with one character",
         [](ValidacaoTest* t) { t->f("DESC_MEIO_PAGAMENTO_SEFAZ").setAsString("X"); },
         {"warning",
          "Atenção! A Descrição do Meio de Pagamento deverá ter no mínimo 2 posições e deverá ser "
          "diferente de \"OUTROS\"! Por favor, verifique!"}},
        {"99 with outros",
         [](ValidacaoTest* t) { t->f("DESC_MEIO_PAGAMENTO_SEFAZ").setAsString("outros"); },
         {"warning",
          "Atenção! A Descrição do Meio de Pagamento deverá ser diferente de \"OUTROS\"! Por favor, "
          "verifique!"}},
        {"99 with OUTRAS",
         [](ValidacaoTest* t) { t->f("DESC_MEIO_PAGAMENTO_SEFAZ").setAsString("OUTRAS"); },
         {"warning",
          "Atenção! A Descrição do Meio de Pagamento deverá ser diferente de \"OUTROS\"! Por favor, "
          "verifique!"}},
        {"opening history of company 1 (also closing of company 3)",
         [](ValidacaoTest* t) { t->f("CODIGO_HISTORICO_BANCARIO").setAsInteger(101); },
         {"box", cash.arg("ABERTURA").arg(1)}},
        {"closing history",
         [](ValidacaoTest* t) { t->f("CODIGO_HISTORICO_BANCARIO").setAsInteger(106); },
         {"box", cash.arg("FECHAMENTO").arg(2)}},
        {"withdrawal history",
         [](ValidacaoTest* t) { t->f("CODIGO_HISTORICO_BANCARIO").setAsInteger(110); },
         {"box", cash.arg("SANGRIA").arg(3)}},
        {"supply history",
         [](ValidacaoTest* t) { t->f("CODIGO_HISTORICO_BANCARIO").setAsInteger(104); },
         {"box", cash.arg("SUPRIMENTO").arg(1)}},
        {"a second voucher",
         [](ValidacaoTest* t) {
             // A new record of payment type 7 is refused because, as the case name says, the table
             // already holds one.
             t->f("TIPO_PAGAMENTO").setAsInteger(7);
             t->f("CODIGO_FORMA_PGTO_SEFAZ").setAsString("10");
         },
         {"box", "Já existe um registro com o mesmo Tipo de Pagamento. Por favor, verifique."}},
        {"settled on issue without settlement type",
         [](ValidacaoTest* t) { t->f("LIQUIDA_TITULO_DATA_EMISSAO").setAsInteger(1); },
         {"notice", "É necessário informar o Tipo Baixa !"}},
    };
    // Each case ends by cancelling its insert, so no refused record is left for the next case to
    // meet.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        novoValido();
        c.change(this);
        const Message m = post();
        EXPECT_EQ(m.kind, c.expected.kind);
        EXPECT_EQ(m.text, c.expected.text);
        // A refusal must leave the insert open so the user can correct it; cancel then throws it
        // away.
        EXPECT_EQ(list->MainTable->state(), orvex::db::DataSetState::Insert);  // still editing
        list->MainTable->cancel();
    }
}

// Each passing case must post with no message at all and leave the table back in Browse.
TEST_F(ValidacaoTest, RecordsThatPass) {
    const struct {
        const char* name;
        std::function<void(ValidacaoTest*)> change;
    } cases[] = {
        {"the valid record", [](ValidacaoTest*) {}},
        {"99 with two characters", [](ValidacaoTest* t) { t->f("DESC_MEIO_PAGAMENTO_SEFAZ").setAsString("AB"); }},
        {"a ticket with NF-e 05 (a voucher may coexist)",
         [](ValidacaoTest* t) {
             // Code 05 is the lowest this type accepts, and a record of type 8 is not taken as a
             // second voucher.
             t->f("TIPO_PAGAMENTO").setAsInteger(8);
             t->f("CODIGO_FORMA_PGTO_SEFAZ").setAsString("05");
         }},
        {"an ordinary credit history", [](ValidacaoTest* t) { t->f("CODIGO_HISTORICO_BANCARIO").setAsInteger(203); }},
        {"settled on issue with a settlement type",
         [](ValidacaoTest* t) {
             // The settlement rule passes once CODIGO_TIPO_BAIXA is set along with
             // LIQUIDA_TITULO_DATA_EMISSAO = 1.
             t->f("LIQUIDA_TITULO_DATA_EMISSAO").setAsInteger(1);
             t->f("CODIGO_TIPO_BAIXA").setAsInteger(9);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        novoValido();
        c.change(this);
        EXPECT_EQ(post().text, QString());
        EXPECT_EQ(list->MainTable->state(), orvex::db::DataSetState::Browse);
        // Drops the posted record so every case meets the same table as the first.
        list->MainTable->cancelUpdates();
    }
    // A code other than 99 empties the free description, even when a later rule refuses.
    novoValido();
    // Code 17 is not 99, and the settlement rule is then made to refuse, showing the free
    // description is emptied before that later rule runs.
    f("CODIGO_FORMA_PGTO_SEFAZ").setAsString("17");
    f("LIQUIDA_TITULO_DATA_EMISSAO").setAsInteger(1);
    EXPECT_EQ(post().text, QString("É necessário informar o Tipo Baixa !"));
    // novoValido had set "PIX" here; it is now null although the post was refused.
    EXPECT_TRUE(f("DESC_MEIO_PAGAMENTO_SEFAZ").isNull());
    list->MainTable->cancel();
    // The existing voucher is saved again.
    list->MainTable->setRecNo(6);
    list->MainTable->edit();
    f("DESCRICAO").setAsString("VALE REFEIÇÃO LOJA");
    EXPECT_EQ(post().text, QString());
}

}  // namespace
