#pragma once
// The filter dialog: the user builds selection criteria over the fields of a list's query;
// confirmed criteria are tried on the database and then rewrite and reopen that query.
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>

#include "framework/C_Global_Form5.h"
#include "framework/FiltroSql.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSql.h"

class TF_FiltroGlobal2 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_FiltroGlobal2(QWidget* parent = nullptr);

    orvex::db::Query* Q_Criterio;
    orvex::db::UpdateSql* Upd_Criterio;
    orvex::db::Query* QryTeste;
    orvex::ui::SpeedButton *B_OK, *B_Cancela;
    QWidget* DBNavigator1;
    orvex::ui::SpeedButton *NavInsere, *NavExclui;
    QScrollArea* DBCtrlGrid1;

    QList<QVariant> ParametrosSalvos;
    QString PrimeiroCampo;
    bool FiltroAplicado = false;
    // The criteria were refused ("Data Inválida!" or "Erro no Critério de Seleção!"): the caller
    // keeps them as typed, and LinhaRecusada is the first row that makes them fail (0-based).
    bool CriterioRecusado = false;
    int LinhaRecusada = -1;
    // The row selected when the dialog shows (the refused one of the previous run); -1: the first.
    int LinhaInicial = -1;

    // Shows the dialog; when the user confirms and the criteria are valid, rewrites and reopens Q.
    void Filtro(orvex::db::Query*& Q);
    bool TestaCriterio(orvex::db::Query* teste);

    void B_OK1Click() { setModalResult(1); }
    void B_Cancela1Click() { setModalResult(2); }
    void Q_CriterioAfterInsert();
    void DBComboBox2Change(int row);
    void DBEdit1Click(int row);
    void DBEdit2Click(int row);

    // The row panel's controls of criterion row (0-based).
    QComboBox* conectorDe(int row) const;
    QComboBox* campoDe(int row) const;
    QComboBox* operadorDe(int row) const;
    QLineEdit* valor1De(int row) const;
    QLineEdit* valor2De(int row) const;

    static const QStringList& operadores();

private:
    void reconstroiLinhas();
    void gravaNaLinha(int row, const char* field, const QString& value);
    QString valorDaLinha(int row, const char* field) const;
    QList<CriterioFiltro> criteriosDigitados() const;
    // The first row whose criteria, with those before it, cannot be made into a valid statement.
    int primeiraLinhaRecusada(const QList<CriterioFiltro>& criterios, const QStringList& base,
                              const FiltroSql::TipoDoCampo& tipo);
    QStringList m_campos;
    QWidget* m_linhas = nullptr;
    bool m_carregando = false;
    bool m_gravando = false;
};
