#pragma once
// A register's list made from its description: the list query, write statements, grid, insert
// defaults, delete refusal and save rules come from DescricaoCadastro; Novo, Altera, Exclui and
// the double click open the list's own editor (the plain one made from the description, or one a
// derived list hands over), each after OperacaoPermitida.
#include <QPointer>

#include "framework/C_DetailGrid5.h"
#include "framework/C_EntryGrid5.h"
#include "framework/DescricaoCadastro.h"

namespace orvex::ui {
class DBGrid;
class DatasetModel;
}  // namespace orvex::ui

class TF_Cadastro : public TF_EntryGrid5 {
    Q_OBJECT
public:
    // `nomeGrade` names the grid; its view is `nomeGrade` + "DBTV1".
    TF_Cadastro(DescricaoCadastro descricao, const QString& nomeGrade, QWidget* parent = nullptr);
    ~TF_Cadastro() override;

    const DescricaoCadastro Descricao;
    orvex::ui::DBGrid* Grade;
    orvex::ui::DatasetModel* VisaoGrade;

    // The list's own editor, released with the list; made from the description on first use
    // unless the derived list set its own.
    TF_DetailGrid5* Editor();
    void DefineEditor(TF_DetailGrid5* editor);

    void B_NovoClick() override;
    void B_AlteraClick() override;
    void B_ExcluiClick() override;
    void GradeDblClick();

    // The insert defaults, the delete refusal, and the required fields and save rules of the description.
    void AposInserir();
    void AntesDeExcluir();
    void AntesDeGravar();

protected:
    // Asked before Novo, Altera and Exclui; false ends the command (having said why).
    virtual bool OperacaoPermitida() { return true; }

private:
    [[noreturn]] void Recusa(const QString& mensagem, const QString& campo);
    QPointer<TF_DetailGrid5> m_editor;
};
