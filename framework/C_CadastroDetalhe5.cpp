/*
 * Builds the plain editor window from the description, with one grid row per field: the label goes
 * in column 0 and the control in columns 1 to 3. Each control is bound to the list's DS_MainTable
 * and recorded under its upper-cased field name. Lookup fields also keep a description label. The
 * search button (Pesquisa) and leaving the edit (ConfereCodigo) both check the code against its
 * table and fill that label, and FormShow refreshes every lookup label when the window opens. The
 * window has no parent and keeps a reference to the description, so the description must outlive
 * it.
 */
#include "framework/C_CadastroDetalhe5.h"

#include <QGridLayout>
#include <QRegularExpressionValidator>

#include "dbroutines/U_RotinasBanco.h"
#include "framework/C_EntryGrid5.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/U_Componentes.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/MessageDialogs.h"

TF_CadastroDetalhe::TF_CadastroDetalhe(const DescricaoCadastro& descricao, TF_EntryGrid5* lista)
    : TF_DetailGrid5(nullptr), m_descricao(descricao), m_lista(lista) {
    setObjectName(lista->objectName() + QStringLiteral("Detalhe"));
    setWindowTitle(lista->windowTitle());
    auto* grade = new QGridLayout(ClientArea);
    auto& app = orvex::ui::Application::instance();
    int linha = 0;
    for (const DescricaoCadastro::Campo& c : m_descricao.campos) {
        // Names are upper-cased so that Controle and ConfereCodigo find a field whatever case the
        // caller uses.
        const QString nome = c.campo.toUpper();
        grade->addWidget(Rotulo(ClientArea, "", c.rotulo), linha, 0);
        orvex::ui::FieldLink* link = nullptr;
        QWidget* controle = nullptr;
        switch (c.tipo) {
            case DescricaoCadastro::Campo::Texto: {
                auto* e = new orvex::ui::DBEdit(ClientArea);
                link = &e->link, controle = e;
                // Text and check-box controls span columns 1 to 3; number and lookup edits take
                // column 1 only, and a lookup puts its button in column 2 and its label in column
                // 3.
                grade->addWidget(e, linha, 1, 1, 3);
                break;
            }
            case DescricaoCadastro::Campo::Numero: {
                auto* e = new orvex::ui::CxDBCalcEdit(ClientArea);
                e->setDecimals(c.decimais);
                link = &e->link, controle = e;
                grade->addWidget(e, linha, 1);
                break;
            }
            case DescricaoCadastro::Campo::Marca: {
                auto* b = new orvex::ui::DBCheckBox(ClientArea);
                b->valueChecked = c.marcado;
                b->valueUnchecked = c.desmarcado;
                link = &b->link, controle = b;
                grade->addWidget(b, linha, 1, 1, 3);
                break;
            }
            case DescricaoCadastro::Campo::Consulta: {
                const ConsultaComRotulo k = CriaConsulta(ClientArea, QStringLiteral("dbedt") + nome,
                                                         QStringLiteral("btn") + nome, QStringLiteral("lbl") + nome);
                link = &k.edit->link, controle = k.edit;
                m_descricoes.insert(nome, k.descricao);
                grade->addWidget(k.edit, linha, 1);
                grade->addWidget(k.botao, linha, 2);
                grade->addWidget(k.descricao, linha, 3);
                // c refers to an element of m_descricao.campos, which stays in place while the
                // description lives, so capturing it by reference holds.
                connect(k.botao, &QPushButton::clicked, this, [this, &c, &app] { app.guard([&] { Pesquisa(c); }); });
                k.edit->OnExit = [this, &c](QObject*) { ConfereCodigo(c); };
                break;
            }
        }
        // A control left without a name gets "db" plus the field name; for example, field "nome"
        // gives "dbNOME".
        if (controle->objectName().isEmpty()) controle->setObjectName(QStringLiteral("db") + nome);
        // An edit takes as many characters as its column declares; a description's size holds it shorter.
        if (auto* e = qobject_cast<QLineEdit*>(controle); e && c.tamanho > 0)
            e->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^.{0,%1}$").arg(c.tamanho),
                                                                   QRegularExpression::DotMatchesEverythingOption),
                                                e));
        link->setDataSource(lista->DS_MainTable);
        link->setDataField(c.campo);
        m_controles.insert(nome, controle);
        // The control FormShow focuses becomes this one while ControleInicial is still null or is
        // still the current focus widget; later rows replace it only in that case.
        if (!ControleInicial || ControleInicial == focusWidget()) ControleInicial = controle;
        ++linha;
    }
    // Column 3, which holds the lookup labels, takes the spare width, and an empty stretching row
    // after the last field keeps the rows at the top.
    grade->setColumnStretch(3, 1);
    grade->setRowStretch(linha, 1);
}

TF_CadastroDetalhe::~TF_CadastroDetalhe() {
    // Focus moves while the window's widgets go away: no exit check may run then.
    for (QWidget* w : m_controles)
        if (auto* e = dynamic_cast<orvex::ui::DBEditBase*>(w)) e->OnExit = nullptr;
}

void TF_CadastroDetalhe::FormShow() {
    TF_DetailGrid5::FormShow();
    // Each lookup's label is filled for the record on show; an empty code clears it, and a code
    // not found warns, just as when the edit is left.
    for (const DescricaoCadastro::Campo& c : m_descricao.campos)
        if (c.tipo == DescricaoCadastro::Campo::Consulta) ConfereCodigo(c);
}

void TF_CadastroDetalhe::Pesquisa(const DescricaoCadastro::Campo& c) {
    const QVariant valor = F_PesquisaGlobal5->Open(c.SqlPesquisa(), 1, 2, 3, true, QString());
    // A null or invalid result from the search leaves the record untouched.
    if (valor.isNull() || !valor.isValid()) return;
    orvex::db::Query* t = m_lista->MainTable;
    // A browsed record is put into editing so the field can take the chosen code; in Insert or
    // Edit the code is written directly, as text.
    if (t->state() == orvex::db::DataSetState::Browse) t->edit();
    t->fieldByName(c.campo).setAsString(orvex::db::Field::toText(valor, orvex::db::FieldType::String));
    ConfereCodigo(c);
}

// A typed code is looked up when its edit is left: its description, or a refusal that empties it.
void TF_CadastroDetalhe::ConfereCodigo(const DescricaoCadastro::Campo& c) {
    QLabel* descricao = m_descricoes.value(c.campo.toUpper());
    orvex::db::Query* t = m_lista->MainTable;
    // No label means the field is not a lookup in this editor, and a closed table has no field to
    // read; either way, nothing is done.
    if (!descricao || !t->active()) return;
    orvex::db::Field& f = t->fieldByName(c.campo);
    // An empty code only clears the label: no lookup and no warning.
    if (f.isNull() || f.asString().isEmpty()) {
        descricao->clear();
        return;
    }
    QVariant r;
    // The code goes to BuscaCampo as a number, through asFloat.
    BuscaCampo(c.tabelaConsulta, c.colunaDescricao, c.colunaChave, c.condicao, f.asFloat(), r);
    if (r.isValid() && !r.isNull()) {
        descricao->setText(r.toString());
        return;
    }
    descricao->clear();
    orvex::ui::warningBox(c.mensagemInvalido, QStringLiteral(" Atenção "));
    // The field is emptied only while the record is being inserted or edited; in Browse it stays,
    // and only the warning is shown.
    if (t->state() != orvex::db::DataSetState::Browse) f.clear();
    DevolveFoco(Controle(c.campo));
}
