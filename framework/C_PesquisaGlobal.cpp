/*
 * Runs the lookup dialog whose caller writes the whole query and receives the search word only
 * through the WordSearch parameter. The caller sets the SQL, CampoRetorno and HabilitaPesquisa,
 * then calls Open, which runs the window modally. FormShow shows or hides the search panel, fills
 * the parameter and reopens the query. The search button and both menus reuse B_PesquisaClick,
 * which refills the parameter and reopens. A title click rewrites the query text through
 * OrdenaPorColuna and puts its parameter values back. On confirmation, Open reads the return value
 * and the whole row, then closes the query.
 */
#include "framework/C_PesquisaGlobal.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>

#include "platform/ui/MessageDialogs.h"

TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;

namespace {
using Parametros = QList<QPair<QString, QVariant>>;

// Takes every parameter's value by name before the query text is replaced, so devolve can put the
// values back afterwards.
Parametros copia(orvex::db::Params& p) {
    Parametros valores;
    for (int i = 0; i < p.count(); ++i) valores.append({p.at(i).name(), p.at(i).value()});
    return valores;
}
// Matches by name only: names the new text no longer has are skipped, and new parameters keep
// whatever value they already had.
void devolve(orvex::db::Params& p, const Parametros& valores) {
    for (const auto& [nome, valor] : valores)
        if (orvex::db::Param* a = p.find(nome)) a->setValue(valor);
}
}  // namespace

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* parent) : TF_PesquisaBase(parent) {
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
    resize(429, 375);

    Panel1 = new QWidget(ClientArea);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Label1 = new QLabel(QStringLiteral("Modo de Pesquisa:"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    auto radio = [this](const char* nome, const char* texto, const char* dica) {
        auto* r = new QRadioButton(QString::fromUtf8(texto), Panel1);
        r->setObjectName(QLatin1String(nome));
        r->setStatusTip(QString::fromUtf8(dica));  // hints are off for this window
        return r;
    };
    RadioConteudo = radio("RadioConteudo", "Conteúdo", "Considera o conteúdo do campo para executar a pesquisa");
    RadioIniciado = radio("RadioIniciado", "Iniciado por", "Considera o início do campo para executar a pesquisa");
    RadioFinalizado = radio("RadioFinalizado", "Finalizado por", "Considera o final do campo para executar a pesquisa");
    RadioConteudo->setChecked(true);
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    B_Pesquisa = new orvex::ui::SpeedButton(Panel1);
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
    B_Pesquisa->setText(QStringLiteral("&Pesquisar"));
    B_Pesquisa->setIcon(orvex::ui::commandIcon(QStringLiteral("B_Pesquisa")));
    B_Pesquisa->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    B_Pesquisa->setFixedSize(90, 24);
    auto* painel = new QGridLayout(Panel1);
    painel->setContentsMargins(0, 0, 0, 0);
    auto* modos = new QHBoxLayout;
    modos->addWidget(Label1);
    for (QRadioButton* r : {RadioConteudo, RadioIniciado, RadioFinalizado}) modos->addWidget(r);
    modos->addStretch(1);
    painel->addLayout(modos, 0, 0, 1, 2);
    painel->addWidget(Word_Search, 1, 0);
    painel->addWidget(B_Pesquisa, 1, 1);
    // Puts the search panel first in the base's Coluna layout, ahead of what that layout already
    // holds.
    Coluna->insertWidget(0, Panel1);
    setTabOrder(RadioConteudo, RadioIniciado);
    setTabOrder(RadioIniciado, RadioFinalizado);
    setTabOrder(RadioFinalizado, Word_Search);
    setTabOrder(Word_Search, DBGrid1);

    // The grid's menu: its F3 and Esc act only while the grid has the focus (the window has no menu).
    for (QAction* a : {Pesquisar1, Cancela1}) {
        removeAction(a);
        a->setShortcutContext(Qt::WidgetShortcut);
        DBGrid1->addAction(a);
    }
    // The point is mapped through the grid's viewport, as scroll-area views report it in viewport
    // coordinates.
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(p)); });
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Pesquisar2 = PopupMenu2->addAction(QStringLiteral("&Localizar"));
    Pesquisar2->setObjectName(QStringLiteral("Pesquisar2"));
    Panel1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Panel1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu2->popup(Panel1->mapToGlobal(p)); });

    // The button and the grid's F3 run the same search; the panel's menu also moves the focus to
    // the grid.
    liga(B_Pesquisa, &QToolButton::clicked, [this] { B_PesquisaClick(); });
    liga(Pesquisar1, &QAction::triggered, [this] { B_PesquisaClick(); });
    liga(Pesquisar2, &QAction::triggered, [this] { Pesquisar2Click(); });
    DBGrid1->OnTitleClick = [this](int column) { DBGrid1TitleClick(column); };
    setKeyPreview(true);
}

// Conteudo is the fallback when neither of the other two is checked, and it is also the option the
// constructor checks.
PesquisaSql::Modo TF_PesquisaGlobal::modo() const {
    if (RadioIniciado->isChecked()) return PesquisaSql::Modo::Iniciado;
    if (RadioFinalizado->isChecked()) return PesquisaSql::Modo::Finalizado;
    return PesquisaSql::Modo::Conteudo;
}

void TF_PesquisaGlobal::definePadrao() {
    // The word reaches the query only as the value of its parameter.
    Query->paramByName(QStringLiteral("WordSearch")).setAsString(PesquisaSql::Padrao(modo(), Word_Search->text()));
}

void TF_PesquisaGlobal::DefineParametro(const QString& nome, const QVariant& valor) {
    Query->DefineParametro(nome, valor);
}

QVariant TF_PesquisaGlobal::Parametro(const QString& nome) {
    return Query->Parametro(nome);
}

// The word is cleared on every show, so an enabled search starts from an empty word. With the
// search disabled, WordSearch is not set here and keeps the value it already had. The query is
// reopened on every show, so each call shows rows for its own text and parameters.
void TF_PesquisaGlobal::FormShow() {
    Pesquisar1->setEnabled(HabilitaPesquisa);
    Word_Search->clear();
    if (HabilitaPesquisa) {
        Panel1->setVisible(true);
        Word_Search->setFocus();
        definePadrao();
    } else {
        Panel1->setVisible(false);
        DBGrid1->setFocus();
    }
    Query->close();
    Query->open();
}

// The parameter must be set before the reopen, since the query only picks up the new value on
// open.
void TF_PesquisaGlobal::B_PesquisaClick() {
    definePadrao();
    Query->close();
    Query->open();
}

void TF_PesquisaGlobal::Pesquisar2Click() {
    B_PesquisaClick();
    DBGrid1->setFocus();
}

// A ShowModal result of 1 is the confirmation. CampoRetorno 2 reads index 1, the second column.
// ValoresRegistro is rebuilt only on confirmation, so after a cancel it still holds the previous
// row. The query is closed either way.
QVariant TF_PesquisaGlobal::Open() {
    QVariant resultado;
    if (ShowModal() == 1) {
        resultado = valorCorrente(CampoRetorno - 1);
        ValoresRegistro.clear();
        for (int i = 0; i < Query->fieldCount(); ++i) ValoresRegistro << valorCorrente(i);
    }
    Query->close();
    return resultado;
}

// Does nothing when the column has no field or the grid has no query.
void TF_PesquisaGlobal::OrdenaPorColuna(orvex::ui::DBGrid* grid, int column) {
    const orvex::db::Field* f = grid->datasetModel()->fieldAt(column);
    orvex::db::Query* q = grid->datasetModel()->query();
    if (!f || !q) return;
    const QString campo = f->fieldName();
    const QStringList antigo = q->sql();
    const Parametros parametros = copia(q->params());
    bool falhou = false;
    {
        // The wait cursor's scope ends before the error message, so the message is shown with the
        // normal cursor.
        orvex::ui::WaitCursor espera;
        QString texto;
        // Each line is ended with CR LF, so lines "A" and "B" become "A\r\nB\r\n"; the rewritten
        // text is then set as a single line.
        for (const QString& linha : antigo) texto += linha + QStringLiteral("\r\n");
        const QString novo = PesquisaSql::OrdenaTexto(texto, campo);
        try {
            grid->reopenKeepingCurrent([&] {
                q->setSql({novo});
                devolve(q->params(), parametros);
                q->close();
                q->open();
            });
        } catch (const std::exception&) {
            falhou = true;
        }
        // A second click on the same title gives the query its own order back: no arrow then.
        if (!falhou) grid->showSortField(novo.endsWith(PesquisaSql::Identificador(campo)) ? campo : QString());
    }
    if (!falhou) return;
    orvex::ui::messageDlg(QStringLiteral("Erro no filtro!"), orvex::ui::MsgType::Error, orvex::ui::Btn::OK);
    q->setSql(antigo);
    devolve(q->params(), parametros);
    q->close();
    q->open();
    throw orvex::Abort();
}

// Returning true consumes the key. Enter in the panel triggers Pesquisar2, which searches and then
// moves the focus to the grid. Enter on the grid triggers OK1. Enter anywhere else passes on.
bool TF_PesquisaGlobal::FormKeyPress(QWidget* focused, QKeyEvent* e) {
    const bool noPainel = focused && Panel1->isAncestorOf(focused);
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (noPainel)
            Pesquisar2->trigger();
        else if (focused == DBGrid1)
            OK1->trigger();
        return noPainel || focused == DBGrid1;
    }
    // Esc belongs to the grid's menu; elsewhere in the window it does nothing.
    return e->key() == Qt::Key_Escape && focused != DBGrid1;
}
