/*
 * Builds a register's list window from a DescricaoCadastro. The constructor loads the
 * description's SQL into MainTable and its updater, hooks the table's afterInsert, beforeDelete
 * and beforePost events to AposInserir, AntesDeExcluir and AntesDeGravar, and lays out a grid with
 * a status line. Novo, Altera and Exclui first run the base command, then hand MainTable to the
 * editor from Editor() if OperacaoPermitida agrees. That editor is made on first use and held
 * through a QPointer. A refusal in a hook shows a message and throws orvex::Abort to stop the
 * table operation, and the destructor deletes the editor before cutting every hook back into this
 * object.
 */
#include "framework/C_Cadastro5.h"

#include <QHeaderView>
#include <QLayout>

#include "dbroutines/U_RotinasBanco.h"
#include "framework/C_CadastroDetalhe5.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/GridStatus.h"
#include "platform/ui/MessageDialogs.h"

TF_Cadastro::TF_Cadastro(DescricaoCadastro descricao, const QString& nomeGrade, QWidget* parent)
    : TF_EntryGrid5(parent), Descricao(std::move(descricao)) {
    MainTable->setSql(Descricao.listaSql());
    UPD_MainTable->modifySql = Descricao.modifySql();
    UPD_MainTable->insertSql = Descricao.insertSql();
    UPD_MainTable->deleteSql = Descricao.deleteSql();
    // These hooks capture this; the destructor sets them to nullptr so the table never calls into
    // a destroyed list.
    MainTable->afterInsert = [this](orvex::db::Query&) { AposInserir(); };
    MainTable->beforeDelete = [this](orvex::db::Query&) { AntesDeExcluir(); };
    MainTable->beforePost = [this](orvex::db::Query&) { AntesDeGravar(); };

    Grade = new orvex::ui::DBGrid(ClientArea);
    Grade->setObjectName(nomeGrade);
    Grade->setDataSource(DS_MainTable);
    VisaoGrade = Grade->datasetModel();
    VisaoGrade->setObjectName(nomeGrade + QStringLiteral("DBTV1"));
    QStringList campos, titulos;
    // The comma operator appends field and title together, so both lists keep the same length and
    // column i of the grid is entry i of Descricao.grade.
    for (const auto& c : Descricao.grade) campos << c.campo, titulos << c.titulo;
    VisaoGrade->setFieldColumns(campos, titulos);
    Grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grade->verticalHeader()->hide();
    Grade->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    Grade->OnTitleClick = [this](int column) { CliqueTitulo(Grade, column); };
    connect(Grade, &QAbstractItemView::doubleClicked, this,
            [this] { orvex::ui::Application::instance().guard([this] { GradeDblClick(); }); });
    ClientArea->layout()->addWidget(Grade);
    // The last column takes what the window leaves; the status line sits under the grid.
    Grade->horizontalHeader()->setStretchLastSection(true);
    ClientArea->layout()->addWidget(new orvex::ui::GridStatus(Grade, ClientArea));
    // Widths are applied again at each model reset, for example after a title click reopens the
    // list sorted, so the description's widths survive every reopen.
    connect(VisaoGrade, &QAbstractItemModel::modelReset, this, [this] {
        for (int i = 0; i < Descricao.grade.size(); ++i) Grade->setColumnWidth(i, Descricao.grade[i].largura);
    });
    B_Localiza->setVisible(false);
}

TF_Cadastro::~TF_Cadastro() {
    delete m_editor.data();  // before the data source its controls are bound to
    // The shell closes the list after this part is gone: nothing of it may run then.
    VisaoGrade->disconnect(this);
    Grade->disconnect(this);
    Grade->OnTitleClick = nullptr;
    MainTable->afterInsert = MainTable->beforeDelete = MainTable->beforePost = nullptr;
}

TF_DetailGrid5* TF_Cadastro::Editor() {
    // The plain editor is made only on the first call. Its code field and table are set so that
    // ReservaCodigo and TomaProximoCodigo can check codes; with an empty codigo, those checks
    // return at once.
    if (!m_editor) {
        m_editor = new TF_CadastroDetalhe(Descricao, this);
        m_editor->CampoCodigo = Descricao.codigo;
        m_editor->TabelaCodigo = Descricao.tabela;
    }
    return m_editor;
}

void TF_Cadastro::DefineEditor(TF_DetailGrid5* editor) {
    // Any current editor is deleted before the new one is taken; the list then deletes the new one
    // in its destructor.
    delete m_editor.data();
    m_editor = editor;
}

void TF_Cadastro::B_NovoClick() {
    TF_EntryGrid5::B_NovoClick();
    // The base command always runs first; the editor opens only when OperacaoPermitida returns
    // true.
    if (OperacaoPermitida()) Editor()->NovoRegistro(MainTable);
}

void TF_Cadastro::B_AlteraClick() {
    TF_EntryGrid5::B_AlteraClick();
    if (OperacaoPermitida()) Editor()->AlteraRegistro(MainTable);
}

void TF_Cadastro::B_ExcluiClick() {
    TF_EntryGrid5::B_ExcluiClick();
    if (OperacaoPermitida()) Editor()->ExcluiRegistro(MainTable, true, 0);
}

// A double click does what Altera does (the list is read again first if a reconnect closed it).
void TF_Cadastro::GradeDblClick() {
    GaranteAberta();
    B_Altera->click();
}

void TF_Cadastro::AposInserir() {
    // A key comes from the sequence only when both a key column and a sequence name are given.
    if (!Descricao.chave.isEmpty() && !Descricao.sequencia.isEmpty())
        MainTable->fieldByName(Descricao.chave).setAsFloat(ProximoSequence(Descricao.sequencia));
    if (!Descricao.codigo.isEmpty())
        MainTable->fieldByName(Descricao.codigo).setAsFloat(ProximoCodigo(Descricao.codigo, Descricao.tabela));
    for (const auto& [campo, valor] : Descricao.padroes) {
        orvex::db::Field& f = MainTable->fieldByName(campo);
        // A QString default is written as text and a double as a float; anything else goes through
        // toLongLong, so a default of true is stored as 1.
        if (valor.typeId() == QMetaType::QString)
            f.setAsString(valor.toString());
        else if (valor.typeId() == QMetaType::Double)
            f.setAsFloat(valor.toDouble());
        else
            f.setAsInteger(valor.toLongLong());
    }
}

void TF_Cadastro::AntesDeExcluir() {
    // The refusal applies only when a code column is named and maiorCodigoSistema is positive.
    // With 100, deleting code 100 or below is refused while 101 proceeds.
    if (Descricao.codigo.isEmpty() || Descricao.maiorCodigoSistema <= 0) return;
    if (MainTable->fieldByName(Descricao.codigo).asInteger() <= Descricao.maiorCodigoSistema) {
        orvex::ui::warningBox(Descricao.mensagemSistema, QStringLiteral(" Atenção "));
        // Thrown inside beforeDelete, the Abort stops the delete before anything is removed.
        throw orvex::Abort();
    }
}

// Required fields first, in the editor's order, then the rules: the first that fails is told, the
// save refused and the focus put on its field.
void TF_Cadastro::AntesDeGravar() {
    for (const auto& c : Descricao.campos)
        if (!c.mensagemObrigatorio.isEmpty() && c.Vazio(*MainTable)) Recusa(c.mensagemObrigatorio, c.campo);
    for (const auto& r : Descricao.regras)
        if (r.falha && r.falha(*MainTable)) Recusa(r.mensagem, r.campo);
}

void TF_Cadastro::Recusa(const QString& mensagem, const QString& campo) {
    orvex::ui::messageDlg(mensagem, orvex::ui::MsgType::Warning, orvex::ui::Btn::OK);
    // The focus moves only when the editor is the plain TF_CadastroDetalhe and the field's control
    // exists and is enabled; another editor gets the message alone.
    if (auto* ed = dynamic_cast<TF_CadastroDetalhe*>(m_editor.data()))
        if (QWidget* w = ed->Controle(campo); w && w->isEnabled()) w->setFocus();
    // Recusa always throws, so the first failing field or rule ends the checks and the post.
    throw orvex::Abort();
}
