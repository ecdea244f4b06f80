#pragma once
// What the two lookup dialogs that wrap a caller's SELECT share (variants 2 and 5): the search
// panel (column, operator, word and letter case), the search section and the sort section of
// the wrapped query, the Enter rule and the modal run that returns one column's value.
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "framework/C_PesquisaBase.h"
#include "framework/PesquisaSql.h"

class TF_PesquisaColuna : public TF_PesquisaBase {
    Q_OBJECT
public:
    // operadores: the operator list of the dialog, in its own order.
    explicit TF_PesquisaColuna(const QStringList& operadores, QWidget* parent = nullptr);

    QWidget* Panel1;
    QComboBox *ComboBox1, *ComboBox2;
    QLineEdit* Word_Search;
    QRadioButton *RadioMaiuscula, *RadioMinuscula, *RadioIdentico;
    QMenu* PopupMenu2;
    QAction* Localizar1;

    // The predicate of an operator and a search word; the word is always a text literal.
    static QString Predicado(const QString& operador, const QString& palavra) {
        return PesquisaSql::Predicado(operador, palavra);
    }
    void Localizar1Click();              // the search, then the focus on the grid
    void DBGrid1TitleClick(int column);  // sorts by the clicked column; the search stays

protected:
    virtual void Pesquisa() = 0;  // the dialog's search button
    // Enter in this control runs the search (else it confirms the dialog).
    virtual bool EnterPesquisa(QWidget* focado) const = 0;
    bool FormKeyPress(QWidget* focused, QKeyEvent* e) override;
    bool event(QEvent* e) override;

    // The search word as the chosen letter case turns it.
    QString palavraNaCaixa() const;
    // The column chosen for the search as a double-quoted name.
    QString colunaEscolhida() const { return PesquisaSql::Identificador(ComboBox1->currentText()); }
    // Puts "WHERE <expression> <predicate>" into the search section and reopens the query.
    void reabreComPesquisa(const QString& expressao, const QString& palavra);
    // Opens the query on the given text, then fills and preselects the panel or hides it.
    void abre(const QStringList& sql, bool HabilitaPesquisa, int CampoPesquisa, int OperadorPesquisa, bool ocultaRowid,
              QWidget* botaoPesquisa);
    // Runs the window modally: field CampoRetorno (1-based) of the current row on OK, else Null.
    QVariant escolhe(int CampoRetorno);

private:
    QString m_ultimaPesquisa;  // the query and searched column of the previous Open
};
