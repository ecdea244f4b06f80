/*
 * Implements the shared shell of a register's list window: the constructor builds the toolbar,
 * popup menu, translated captions, the main cached-update query and an empty criteria query, and
 * wires every button through bindClick. The main query's after-open, post, delete and close hooks
 * all call HabilitaBotoes, so buttons, menu items and the filter status follow the permissions and
 * the row count. When the connection closes its datasets, GuardaEstado keeps the pending edit and
 * the typed criteria. When the connection is attached again, Reabre restores them. If that fails,
 * GaranteAberta retries before the next command. Filtering copies the criteria into a dialog and
 * copies them back when it applies or refuses them.
 */
#include "framework/C_EntryGrid5.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

#include "framework/C_FiltroGlobal2.h"
#include "framework/MarcaSql.h"
#include "framework/OrdenacaoSql.h"
#include "framework/Permissoes.h"
#include "framework/U_Listagem5.h"
#include "platform/db/Database.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommandLink.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/GridStatus.h"

using orvex::ui::Application;

TF_EntryGrid5::TF_EntryGrid5(QWidget* parent) : orvex::ui::Form(parent) {
    setObjectName(QStringLiteral("F_EntryGrid5"));
    resize(635, 362);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel_ToolBar = new orvex::ui::ToolBand(this, 41);
    Panel_ToolBar->addSeparator(QStringLiteral("Template_Separator1"), false);
    B_Novo = Panel_ToolBar->addButton(QStringLiteral("B_Novo"), QStringLiteral("&Novo"),
                                      QStringLiteral("Cria um novo registro"), false);
    B_Altera = Panel_ToolBar->addButton(QStringLiteral("B_Altera"), QStringLiteral("&Altera"),
                                        QStringLiteral("Altera o registro corrente"), true);
    B_Exclui = Panel_ToolBar->addButton(QStringLiteral("B_Exclui"), QStringLiteral("&Exclui"),
                                        QStringLiteral("Exclui o registro corrente"), true);
    Panel_ToolBar->addSeparator(QStringLiteral("Template_Separator2"), true);
    B_Localiza = Panel_ToolBar->addButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localiza"),
                                          QStringLiteral("Localiza um registro"), false);
    B_Pesquisa_Principal = Panel_ToolBar->addButton(QStringLiteral("B_Pesquisa_Principal"), QStringLiteral("&Pesquisa"),
                                                    QStringLiteral("Localiza um registro"), false);
    B_Pesquisa_Principal->setVisible(false);
    B_Filtro = Panel_ToolBar->addButton(QStringLiteral("B_Filtro"), QStringLiteral("&Filtro"),
                                        QStringLiteral("Filtra os dados"), true);
    B_Print = Panel_ToolBar->addButton(QStringLiteral("B_Print"), QStringLiteral("&Imprime"),
                                       QStringLiteral("Imprime relatório de conferência"), true);
    Panel_ToolBar->addSeparator(QStringLiteral("Template_Separator3"), true);
    B_Sair = Panel_ToolBar->addButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                                      QStringLiteral("Fechar a janela"), true);
    layout->addWidget(Panel_ToolBar);
    ClientArea = new QWidget(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    new QVBoxLayout(ClientArea);
    ClientArea->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ClientArea, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto item = [this](const char* name, const char* caption, const QKeySequence& key) {
        return orvex::ui::addMenuItem(this, PopupMenu1, name, caption, key);
    };
    Novo1 = item("Novo1", "&Novo", QKeySequence(Qt::Key_Insert));
    Altera1 = item("Altera1", "&Altera", QKeySequence(Qt::ALT | Qt::Key_Return));
    Exclui1 = item("Exclui1", "&Exclui", QKeySequence(Qt::CTRL | Qt::Key_Delete));
    N1 = PopupMenu1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    Filtro1 = item("Filtro1", "&Filtro", QKeySequence(Qt::CTRL | Qt::Key_F));
    Imprime1 = item("Imprime1", "&Imprime", QKeySequence(Qt::CTRL | Qt::Key_P));
    N2 = PopupMenu1->addSeparator();
    N2->setObjectName(QStringLiteral("N2"));
    Sair1 = item("Sair1", "&Sair", QKeySequence(Qt::ALT | Qt::Key_F4));
    // Right-clicking anywhere on the window pops PopupMenu1 at the click point, mapped to screen
    // coordinates.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(mapToGlobal(p)); });

    MainTable = new orvex::db::Query(this);
    MainTable->setObjectName(QStringLiteral("MainTable"));
    MainTable->setDatabaseName(QStringLiteral("Data_Base"));
    // Edits stay in the query's cache and go through UPD_MainTable; CamposChave also reads the key
    // columns from that object's modify or delete statement.
    MainTable->cachedUpdates = true;
    UPD_MainTable = new orvex::db::UpdateSql(this);
    UPD_MainTable->setObjectName(QStringLiteral("UPD_MainTable"));
    MainTable->updateObject = UPD_MainTable;
    // All four hooks refresh the buttons, so opening, posting, deleting or closing the list never
    // leaves Altera or Exclui enabled on an empty or closed list.
    MainTable->afterOpen = [this](orvex::db::Query&) { HabilitaBotoes(); };
    MainTable->afterPost = [this](orvex::db::Query&) { HabilitaBotoes(); };
    MainTable->afterDelete = [this](orvex::db::Query&) { HabilitaBotoes(); };
    MainTable->afterClose = [this](orvex::db::Query&) { HabilitaBotoes(); };  // a closed list offers no row
    DS_MainTable = new orvex::db::DataSource(this);
    DS_MainTable->setObjectName(QStringLiteral("DS_MainTable"));
    DS_MainTable->setDataSet(MainTable);

    Q_Criterio_Filtro2 = new orvex::db::Query(this);
    Q_Criterio_Filtro2->setObjectName(QStringLiteral("Q_Criterio_Filtro2"));
    Q_Criterio_Filtro2->setDatabaseName(QStringLiteral("Data_base"));
    Q_Criterio_Filtro2->cachedUpdates = true;
    // The condition 1 = 0 makes the query open with no rows but with five text columns, padded to
    // 2, 30, 15, 40 and 40 characters; criteria rows are only ever appended locally.
    Q_Criterio_Filtro2->setSql({QStringLiteral("select rpad(' ', 2) conector,"), QStringLiteral("rpad(' ', 30) campo,"),
                                QStringLiteral("rpad(' ', 15) operador,"), QStringLiteral("rpad(' ', 40) valor1,"),
                                QStringLiteral("rpad(' ', 40) valor2"), QStringLiteral("from dual"),
                                QStringLiteral("where 1 = 0")});
    Upd_Criterio = new orvex::db::UpdateSql(this);
    Upd_Criterio->setObjectName(QStringLiteral("Upd_Criterio"));
    // The three statements are SQL comments only, so appending, changing or deleting criteria rows
    // writes nothing to the database.
    Upd_Criterio->modifySql = {QStringLiteral("/* inserido para permitir alterar */")};
    Upd_Criterio->insertSql = {QStringLiteral("/* inserido para permitir inserir */")};
    Upd_Criterio->deleteSql = {QStringLiteral("/* inserido para permitir excluir */")};
    Q_Criterio_Filtro2->updateObject = Upd_Criterio;

    siLang_F_EntryGrid5 = new orvex::lang::Translator(this, QStringLiteral("siLang_F_EntryGrid5"));
    auto* t = siLang_F_EntryGrid5;
    // Each entry gives the same three texts, one per language, to the button and to its menu item.
    const QList<QPair<QStringList, QStringList>> captions{{{"B_Novo", "Novo1"}, {"&Novo", "&Nuevo", "&New"}},
                                                          {{"B_Altera", "Altera1"}, {"&Altera", "&Edita", "&Edit"}},
                                                          {{"B_Exclui", "Exclui1"}, {"&Exclui", "&Borra", "&Delete"}},
                                                          {{"B_Localiza"}, {"&Localiza", "En&contra", "&Find"}},
                                                          {{"B_Filtro", "Filtro1"}, {"&Filtro", "&Filtro", "&Filter"}},
                                                          {{"B_Print", "Imprime1"}, {"&Imprime", "&Imprime", "&Print"}},
                                                          {{"B_Sair", "Sair1"}, {"&Sair", "&Salir", "E&xit"}}};
    for (const auto& [items, texts] : captions)
        for (const QString& item : items) t->addCaption(item, texts);
    t->addString(QStringLiteral("IDS_0"),
                 {QStringLiteral("Listagem "), QStringLiteral("Listado"), QStringLiteral("Report")});
    const QList<QPair<QString, QStringList>> dialog{{"Yes", {"&Sim", "&Si", "&Yes"}},
                                                    {"No", {"&Não", "&No", "&No"}},
                                                    {"Cancel", {"Cancela", "Cancela", "Cancel"}},
                                                    {"OK", {"OK", "OK", "OK"}},
                                                    {"Abort", {"&Aborta", "", "&Abort"}},
                                                    {"Confirm", {"Confirmação", "", "Confirm"}},
                                                    {"Warning", {"Advertência", "", "Warning"}},
                                                    {"Error", {"Erro", "Error", "Error"}},
                                                    {"Information", {"Informação", "Informacíon", "Information"}}};
    for (const auto& [entry, texts] : dialog) t->addDialogText(entry, texts);
    // Applied once every caption, string and dialog text is registered, so the window opens in the
    // translator's current language.
    t->apply(t->language());

    bindClick(B_Novo, [this] { B_NovoClick(); });
    bindClick(B_Altera, [this] { B_AlteraClick(); });
    bindClick(B_Localiza, [this] { B_LocalizaClick(); });
    bindClick(B_Exclui, [this] { B_ExcluiClick(); });
    bindClick(B_Filtro, [this] { B_FiltroClick(); });
    bindClick(B_Print, [this] { B_PrintClick(); });
    bindClick(B_Sair, [this] { B_SairClick(); });
    // A menu item just clicks its button, so it passes through the same guard and reopening as the
    // toolbar.
    bindMenu(Novo1, B_Novo);
    bindMenu(Altera1, B_Altera);
    bindMenu(Exclui1, B_Exclui);
    bindMenu(Filtro1, B_Filtro);
    bindMenu(Imprime1, B_Print);
    bindMenu(Sair1, B_Sair);
    // The list has no Esc command: a stray Esc must not close the register.
    setEscapeCloses(false);

    // If no database of that name is found, the list gets no reconnect handling. Reopening waits
    // for visibility, and a failure is reported by the guard while m_reabrir stays set.
    if (orvex::db::Database* db = orvex::db::Database::find(MainTable->databaseName())) {
        connect(db, &orvex::db::Database::datasetsClosing, this, [this] { GuardaEstado(); });
        connect(db, &orvex::db::Database::attached, this, [this] {
            if (m_reabrir && isVisible()) Application::instance().guard([this] { Reabre(); });
        });
    }
}

// afterClose is cleared first so that closing during destruction does not call HabilitaBotoes. Any
// exception from close is swallowed, because a destructor must not throw.
TF_EntryGrid5::~TF_EntryGrid5() {
    MainTable->afterClose = nullptr;
    try {
        MainTable->close();
    } catch (...) {
    }
}

// Every command first reopens a list whose reopening failed, except Sair, so the window can still
// be closed while the connection is down.
void TF_EntryGrid5::bindClick(orvex::ui::SpeedButton* b, std::function<void()> handler) {
    connect(b, &QToolButton::clicked, this, [this, b, handler] {
        Application::instance().guard([&] {
            if (b != B_Sair) GaranteAberta();
            handler();
        });
    });
}

// A closed list has nothing to restore, so m_reabrir is left as it was. The edit boxes of every
// top-level window are searched, because a record editor bound to MainTable may be a separate
// window.
void TF_EntryGrid5::GuardaEstado() {
    if (!MainTable->active()) return;
    m_reabrir = true;
    // Text still in an edit box bound to the list belongs to the record being edited.
    for (QWidget* janela : QApplication::topLevelWidgets())
        for (QLineEdit* linha : janela->findChildren<QLineEdit*>()) {
            auto* edit = dynamic_cast<orvex::ui::DBEditBase*>(linha);
            try {
                if (edit && edit->link.dataSet() == MainTable && edit->link.editing()) edit->writeBack();
            } catch (const std::exception&) {
                // a text the field refuses stays in the edit box, as it would on leaving it
            }
        }
    // The edit in progress is held here, and Reabre resumes it by the key columns after reopening.
    MainTable->holdEdit();
    // Cleared even when the criteria query is closed, so rows from an earlier save are never
    // restored. The copy leaves the criteria query positioned at its end.
    m_criterios.clear();
    if (!Q_Criterio_Filtro2->active()) return;
    Q_Criterio_Filtro2->first();
    while (!Q_Criterio_Filtro2->eof()) {
        std::vector<QVariant> linha;
        for (int i = 0; i < Q_Criterio_Filtro2->fieldCount(); ++i)
            linha.push_back(Q_Criterio_Filtro2->field(i).value());
        m_criterios.push_back(std::move(linha));
        Q_Criterio_Filtro2->next();
    }
}

// Criteria are restored only into a closed criteria query, field by field up to the shorter of the
// saved row and the field count. The list reopens with its current statement, which keeps its sort
// and filter.
void TF_EntryGrid5::Reabre() {
    if (!Q_Criterio_Filtro2->active()) {
        Q_Criterio_Filtro2->open();
        for (const auto& linha : m_criterios) {
            Q_Criterio_Filtro2->append();
            for (int i = 0; i < Q_Criterio_Filtro2->fieldCount() && i < int(linha.size()); ++i)
                Q_Criterio_Filtro2->field(i).setValue(linha[size_t(i)]);
            Q_Criterio_Filtro2->post();
        }
    }
    if (!MainTable->active()) MainTable->open();
    // Reached only when both opens succeed; an exception leaves m_reabrir set so that
    // GaranteAberta tries again.
    m_reabrir = false;
    m_criterios.clear();
    if (MainTable->hasHeldEdit()) MainTable->resumeHeldEdit(CamposChave());
}

void TF_EntryGrid5::GaranteAberta() {
    if (m_reabrir && !MainTable->active()) Reabre();
}

// A key on the list (Ctrl+End, a page down, an arrow) is a command on it too: a list whose reading
// failed reads again first.
bool TF_EntryGrid5::FormKeyPress(QWidget* focused, QKeyEvent* e) {
    // A failed reopening is reported through the guard, and the key is still handled by
    // enterMovesFocus.
    if (m_reabrir && !MainTable->active()) Application::instance().guard([this] { GaranteAberta(); });
    return enterMovesFocus(focused, e);
}

QStringList TF_EntryGrid5::CamposChave() const {
    QStringList campos;
    // The modify statement is used when it has lines, otherwise the delete statement. For example,
    // a parameter OLD_CODIGO gives the column CODIGO via mid(4); the prefix match ignores case,
    // and no OLD_ parameters gives an empty list.
    const QStringList& sql = UPD_MainTable->modifySql.isEmpty() ? UPD_MainTable->deleteSql : UPD_MainTable->modifySql;
    for (const QString& p : orvex::db::sqlParamNames(sql.join(QLatin1Char('\n'))))
        if (p.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive)) campos << p.mid(4);
    return campos;
}

void TF_EntryGrid5::bindMenu(QAction* item, orvex::ui::SpeedButton* b) {
    connect(item, &QAction::triggered, this, [b] { b->click(); });
    orvex::ui::followButton(item, b);  // hidden or disabled with its button
}

// Permissions are set before MainTable opens, because its afterOpen hook already runs
// HabilitaBotoes, which reads NoInsert and NoDelete. processMessages lets the window paint before
// the list is read.
void TF_EntryGrid5::FormShow() {
    Q_Criterio_Filtro2->open();
    Application::processMessages();
    const Permissoes p = LePermissoes();
    NoInsert = p.NoInsert;
    NoUpdate = p.NoUpdate;
    NoDelete = p.NoDelete;
    MainTable->open();
    HabilitaBotoes();
}

// The typed criteria and the refused row are discarded, so the next showing starts with no
// criteria; MainTable is not closed here.
void TF_EntryGrid5::FormClose(orvex::ui::CloseAction& action) {
    Q_UNUSED(action);
    Q_Criterio_Filtro2->close();
    m_linhaRecusada = -1;
}

namespace {
// The filter the list's statement holds now: the lines of its WHERE section (none: no filter).
QString FiltroDoSql(const QStringList& sql) {
    // The section runs from the last WHERE marker to the last ORDER BY marker, or to the end when
    // that marker is missing or comes earlier. Trimmed empty lines and a bare WHERE are skipped.
    // For example, marker, "WHERE", "A = 1", ORDER BY marker gives "A = 1".
    const int inicio = UltimaLinhaComMarca(sql, QStringLiteral("/* Clausula WHERE */"));
    if (inicio < 0) return {};
    int fim = UltimaLinhaComMarca(sql, QStringLiteral("/* Clausula ORDER BY */"));
    if (fim < inicio) fim = int(sql.size());
    QStringList linhas;
    for (int i = inicio + 1; i < fim; ++i)
        if (const QString l = sql[i].trimmed(); !l.isEmpty() && l.compare(QLatin1String("WHERE"), Qt::CaseInsensitive))
            linhas << l;
    return linhas.join(QLatin1Char('\n'));
}
}  // namespace

namespace {
// The criteria as the user typed them, one line each: "CAMPO OPERADOR valor", the connector before
// every line but the first, "valor E valor2" for ENTRE, no value for NULO.
QString CriteriosDigitados(orvex::db::Query* criterios) {
    QStringList linhas;
    if (!criterios || !criterios->active()) return {};
    for (criterios->first(); !criterios->eof(); criterios->next()) {
        const auto valor = [&](const char* campo) { return criterios->fieldByName(campo).asString().trimmed(); };
        const QString operador = valor("OPERADOR");
        // Example: rows (CODIGO, ENTRE, 1, 9) then (connector C, NOME, NULO) give "CODIGO ENTRE 1
        // E 9" and "C NOME NULO". The first row's connector is never shown.
        QString linha = (linhas.isEmpty() ? QString() : valor("CONECTOR") + u' ') + valor("CAMPO") + u' ' + operador;
        if (operador != QLatin1String("NULO")) linha += u' ' + valor("VALOR1");
        if (operador == QLatin1String("ENTRE")) linha += QStringLiteral(" E ") + valor("VALOR2");
        linhas << linha;
    }
    // The query is rewound so the caller finds the first criterion current.
    criterios->first();
    return linhas.join(u'\n');
}
}  // namespace

// Without a GridStatus child the status step is skipped.
void TF_EntryGrid5::HabilitaBotoes() {
    // The status line under the list tells whether a filter restricts its rows, and which.
    if (auto* status = findChild<orvex::ui::GridStatus*>()) {
        const QString filtro = FiltroDoSql(MainTable->sql());
        // The tooltip shows the criteria as the user typed them when this list applied them.
        const bool digitado = !m_filtroDigitado.isEmpty() && filtro == m_filtroAplicado;
        status->setFilter(!filtro.isEmpty(), digitado ? m_filtroDigitado : filtro);
    }
    B_Novo->setEnabled(!NoInsert);
    // Only buttons visible to the window are enabled or disabled, so a button a derived list hid
    // keeps its state. Altera and Imprime depend on rows alone, and Exclui also depends on
    // NoDelete.
    if (MainTable->isEmpty()) {
        for (auto* b : {B_Altera, B_Exclui, B_Print})
            if (b->isVisibleTo(this)) b->setEnabled(false);
    } else {
        for (auto* b : {B_Altera, B_Print})
            if (b->isVisibleTo(this)) b->setEnabled(true);
        if (B_Exclui->isVisibleTo(this)) B_Exclui->setEnabled(!NoDelete);
    }
    // Each item has its button's state; the item of a hidden button is hidden and disabled too.
    orvex::ui::syncWithButton(Novo1, B_Novo);
    orvex::ui::syncWithButton(Altera1, B_Altera);
    orvex::ui::syncWithButton(Exclui1, B_Exclui);
    orvex::ui::syncWithButton(Imprime1, B_Print);
}

void TF_EntryGrid5::CliqueTitulo(QTableView* grid, int column) {
    GaranteAberta();
    orvex::ui::WaitCursor wait;
    auto* model = qobject_cast<orvex::ui::DatasetModel*>(grid->model());
    // A column with no field behind it, or a grid without a DatasetModel, is left unsorted.
    if (!model || !model->fieldAt(column)) return;
    const QString name = model->fieldAt(column)->fieldName();
    orvex::db::Query* q = model->query();
    const QStringList sql = OrdenaPorCampo(q->sql(), name, true);
    auto* dbGrid = dynamic_cast<orvex::ui::DBGrid*>(grid);
    const auto reabre = [&] {
        q->setSql(sql);
        try {
            q->open();
        } catch (...) {
            // The list could not be read in its new order: the next command on it reads it again.
            if (q == MainTable) m_reabrir = true;
            throw;
        }
    };
    // A plain table view is just reopened; only a DBGrid keeps the current row. It locates that
    // row by key columns only for the main list and passes an empty list for any other query.
    if (!dbGrid) return reabre();
    // The record that was current stays current; the title shows the sort arrow.
    dbGrid->reopenKeepingCurrent(reabre, q == MainTable ? CamposChave() : QStringList());
    dbGrid->showSortField(name);
}

// Destino is closed and opened again before Origem's rows are appended, copying fields by
// position, so both queries need the same column order. Origem is left at its end.
void TF_EntryGrid5::CopiaCriterios(orvex::db::Query*& Destino, orvex::db::Query* Origem) {
    Destino->close();
    Destino->open();
    Origem->first();
    while (!Origem->eof()) {
        Destino->append();
        for (int i = 0; i < Origem->fieldCount(); ++i) Destino->field(i).setValue(Origem->field(i).value());
        Origem->next();
        Destino->post();
    }
}

void TF_EntryGrid5::B_FiltroClick() {
    // The dialog is created for each click, and the scope guard releases it and clears F_Filtro
    // even when Filtro throws.
    F_Filtro = new TF_FiltroGlobal2(this);
    const auto libera = qScopeGuard([this] {
        F_Filtro->deleteLater();
        F_Filtro = nullptr;
    });
    CopiaCriterios(F_Filtro->Q_Criterio, Q_Criterio_Filtro2);
    F_Filtro->LinhaInicial = m_linhaRecusada;
    F_Filtro->Filtro(MainTable);
    // Criteria the database refused are kept as typed too (the list keeps its rows), so that the
    // next run shows them with the refused row selected.
    if (F_Filtro->FiltroAplicado || F_Filtro->CriterioRecusado) {
        // When the dialog is cancelled, neither flag is set, so the kept criteria and refused row
        // stay as they were.
        CopiaCriterios(Q_Criterio_Filtro2, F_Filtro->Q_Criterio);
        m_linhaRecusada = F_Filtro->CriterioRecusado ? F_Filtro->LinhaRecusada : -1;
    }
    if (F_Filtro->FiltroAplicado) {
        // The typed criteria and the statement's filter lines are recorded together, so that
        // HabilitaBotoes can tell whether the tooltip still matches the statement.
        m_filtroDigitado = CriteriosDigitados(F_Filtro->Q_Criterio);
        m_filtroAplicado = FiltroDoSql(MainTable->sql());
        HabilitaBotoes();
    }
}

void TF_EntryGrid5::B_PrintClick() {
    // The title is built only when asked for. For example, an IDS_0 text of "Listagem " and a
    // window title of "Clientes" give "Listagem Clientes".
    ImprimeListagem(DBGridListagem, TableViewListagem, BandedViewListagem,
                    [this] { return siLang_F_EntryGrid5->getString(QStringLiteral("IDS_0")) + windowTitle(); });
}
