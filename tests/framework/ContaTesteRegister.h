/*
 * Builds a small register on the framework's list and editor shells, over a table the tests create
 * for themselves. criaTabela must run before a Lista opens, because Lista's query and its insert,
 * update and delete statements all name that table. Lista creates and owns one Editor and hands it
 * the list's data source, so both work on the same record set. B_Novo and B_AlteraClick open that
 * editor on a new row or on the current row. In the editor, an F3 lookup writes the chosen code
 * into the field of the edit that received the key.
 */
#pragma once
// A small register of the tests' own on the framework's shells: a list of accounts (a table made
// for the tests) and its editor, whose species and settlement-type edits look their codes up with
// F3 through the search dialogs PesquisaGlobal2 and PesquisaGlobal.
#include <QKeyEvent>
#include <QLayout>

#include "framework/C_DetailGrid5.h"
#include "framework/C_EntryGrid5.h"
#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal2.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBGrid.h"
#include "tests/support/TestHostDatabase.h"

namespace contateste {

// Creates the table with a single row, ID 1, so the first account added through the list gets ID 2
// from afterInsert.
inline void criaTabela(const TestHostDatabase& db) {
    db.exec(
        "CREATE TABLE ORVEX_PDV.CONTA_TESTE (ID NUMERIC(10) PRIMARY KEY, DESCRICAO VARCHAR(40), "
        "ID_ESPECIE_COBRANCA NUMERIC(10), CODIGO_TIPO_BAIXA NUMERIC(10))");
    db.exec("INSERT INTO ORVEX_PDV.CONTA_TESTE VALUES (1, 'CAIXA DA LOJA', 1, 4)");
}

// The quoted aliases name the columns the search dialog shows, and the rows are sorted by
// description.
inline const QString kEspecies =
    "SELECT ID_ESPECIE_COBRANCA \"Código\", DESCRICAO \"Descrição\" FROM ORVEX_FIN.ESPECIE_COBRANCA "
    "ORDER BY DESCRICAO";
// Kept as separate SQL lines: :WordSearch is compared against the upper-cased description, and
// rows come back in code order.
inline const QStringList kTiposBaixa{"SELECT CODIGO_TIPO_BAIXA, DESCRICAO, TIPO", "FROM ORVEX_FIN.TIPO_BAIXA",
                                     "WHERE UPPER(DESCRICAO) LIKE :WordSearch", "ORDER BY CODIGO_TIPO_BAIXA"};

// F3 in an edit runs a lookup.
class TeclaF3 : public QObject {
public:
    // The filter is parented to the edit, so it is destroyed with it; the stored function runs on
    // every F3 press.
    TeclaF3(QWidget* edit, std::function<void()> f) : QObject(edit), m_f(std::move(f)) {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // Only an F3 key press is taken; every other event goes on to the edit. Returning true
        // keeps the F3 key from reaching the edit itself.
        if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_F3) return false;
        orvex::ui::Application::instance().guard(m_f);
        return true;
    }

private:
    std::function<void()> m_f;
};

class Editor : public TF_DetailGrid5 {
public:
    // Stacks the description, species and settlement-type edits and the label from top to bottom
    // in ClientArea, all linked to the given data source; the description is the initial control.
    explicit Editor(orvex::db::DataSource* ds) {
        setObjectName("F_ContaTesteDetalhe");
        auto* l = new QVBoxLayout(ClientArea);
        auto edit = [&](const char* name, const char* field) {
            auto* e = new orvex::ui::DBEdit(ClientArea);
            e->setObjectName(name);
            e->link.setDataSource(ds);
            e->link.setDataField(field);
            l->addWidget(e);
            return e;
        };
        dbedtDescricao = edit("dbedtDescricao", "DESCRICAO");
        dbedtEspecie = edit("dbedtEspecie", "ID_ESPECIE_COBRANCA");
        dbedtTipoBaixa = edit("dbedtTipoBaixa", "CODIGO_TIPO_BAIXA");
        lblTipoBaixa = new QLabel(ClientArea);
        l->addWidget(lblTipoBaixa);
        ControleInicial = dbedtDescricao;
        // The species lookup only writes the code; unlike the settlement type, it sets no label.
        new TeclaF3(dbedtEspecie, [this] { escolhe(dbedtEspecie, F_PesquisaGlobal2->Open(kEspecies, 1, 2, 1, true)); });
        new TeclaF3(dbedtTipoBaixa, [this] {
            // F_PesquisaGlobal is one global dialog, so its SQL, return field and search option
            // are set before every Open.
            F_PesquisaGlobal->Query->setSql(kTiposBaixa);
            F_PesquisaGlobal->CampoRetorno = 1;
            F_PesquisaGlobal->HabilitaPesquisa = true;
            // Only after a value was written does the label take the chosen record's entry at
            // index 1 of ValoresRegistro.
            if (escolhe(dbedtTipoBaixa, F_PesquisaGlobal->Open()))
                lblTipoBaixa->setText(F_PesquisaGlobal->ValoresRegistro.value(1).toString());
        });
    }
    orvex::ui::DBEdit *dbedtDescricao, *dbedtEspecie, *dbedtTipoBaixa;
    QLabel* lblTipoBaixa;

private:
    // A null value returns false and leaves the record untouched. A browsing Tabela is put into
    // edit first so the field can take the value; a record already in edit or insert keeps its
    // state.
    bool escolhe(orvex::ui::DBEdit* e, const QVariant& valor) {
        if (valor.isNull()) return false;
        if (Tabela->state() == orvex::db::DataSetState::Browse) Tabela->edit();
        e->link.field()->setValue(valor);
        return true;
    }
};

class Lista : public TF_EntryGrid5 {
public:
    Lista() {
        setObjectName("F_ContaTeste");
        // Rows come in ID order; the update and delete statements find their row by :OLD_ID, the
        // key as it was read.
        MainTable->setSql(
            {"SELECT ID, DESCRICAO, ID_ESPECIE_COBRANCA, CODIGO_TIPO_BAIXA FROM ORVEX_PDV.CONTA_TESTE", "ORDER BY ID"});
        UPD_MainTable->insertSql = {
            "insert into ORVEX_PDV.CONTA_TESTE (ID, DESCRICAO, ID_ESPECIE_COBRANCA, CODIGO_TIPO_BAIXA)",
            "values (:ID, :DESCRICAO, :ID_ESPECIE_COBRANCA, :CODIGO_TIPO_BAIXA)"};
        UPD_MainTable->modifySql = {
            "update ORVEX_PDV.CONTA_TESTE set DESCRICAO = :DESCRICAO,",
            "ID_ESPECIE_COBRANCA = :ID_ESPECIE_COBRANCA, CODIGO_TIPO_BAIXA = :CODIGO_TIPO_BAIXA", "where ID = :OLD_ID"};
        UPD_MainTable->deleteSql = {"delete from ORVEX_PDV.CONTA_TESTE where ID = :OLD_ID"};
        // Each new row takes the next ID from a separate query on the stored rows: NVL makes an
        // empty table give 1, and with only row 1 stored the result is 2.
        MainTable->afterInsert = [this](orvex::db::Query&) {
            orvex::db::Query proximo;
            proximo.setDatabaseName("Data_Base");
            proximo.setSql({"SELECT NVL(MAX(ID), 0) + 1 FROM ORVEX_PDV.CONTA_TESTE"});
            proximo.open();
            MainTable->fieldByName("ID").setAsInteger(proximo.field(0).asInteger());
        };
        Grid = new orvex::ui::DBGrid(ClientArea);
        Grid->setDataSource(DS_MainTable);
        ClientArea->layout()->addWidget(Grid);
        // The editor is created without a parent, which is why the destructor deletes it.
        editor = new Editor(DS_MainTable);
        bindClick(B_Novo, [this] { editor->NovoRegistro(MainTable); });
    }
    ~Lista() override { delete editor; }
    void B_AlteraClick() override { editor->AlteraRegistro(MainTable); }

    orvex::ui::DBGrid* Grid;
    Editor* editor;
};

}  // namespace contateste
