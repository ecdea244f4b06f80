#pragma once
// The plain record editor of a register: one row per field of its description (label and edit,
// number edit, check box, or code edit with search button, F3 and description label), bound to
// the list's data source, each control set as the description says (size, decimals, check-box
// values, the lookup's table and condition).
#include <QHash>
#include <QLabel>

#include "framework/C_DetailGrid5.h"
#include "framework/DescricaoCadastro.h"

class TF_EntryGrid5;

class TF_CadastroDetalhe : public TF_DetailGrid5 {
    Q_OBJECT
public:
    TF_CadastroDetalhe(const DescricaoCadastro& descricao, TF_EntryGrid5* lista);
    ~TF_CadastroDetalhe() override;
    // The control of a field (the edit of a lookup); nothing for a field the editor does not show.
    QWidget* Controle(const QString& campo) const { return m_controles.value(campo.toUpper()); }

protected:
    void FormShow() override;

private:
    void Pesquisa(const DescricaoCadastro::Campo& c);
    void ConfereCodigo(const DescricaoCadastro::Campo& c);
    const DescricaoCadastro& m_descricao;
    TF_EntryGrid5* m_lista;
    QHash<QString, QWidget*> m_controles;
    QHash<QString, QLabel*> m_descricoes;
};
