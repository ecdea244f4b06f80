/*
 * Lets the user build filter criteria for a caller's query and then rewrites and reopens that
 * query. The criteria live as rows of a cached, in-memory query (Q_Criterio), and reconstroiLinhas
 * shows each row as a panel of boxes in the scroll area. A panel's edits are written back to its
 * own row through gravaNaLinha, and adding or removing a row rebuilds every panel. Filtro is the
 * entry point: it takes Q's fields and parameters, shows the dialog modally and, on OK, builds the
 * criteria lines with FiltroSql. It tries them on QryTeste with a false term before changing Q. On
 * refusal, primeiraLinhaRecusada tries growing prefixes of the rows to find the first one that
 * fails.
 */
#include "framework/C_FiltroGlobal2.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "framework/FiltroSql.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommandLink.h"
#include "platform/ui/MessageDialogs.h"

using orvex::ui::Application;

namespace {
// A template that returns no rows (where 1 = 0) and only gives Q_Criterio its five columns. Each
// column is padded by rpad to the width its text may take: 2 for the connector, 30 for the field,
// 15 for the operator and 40 for each value.
const QStringList kCriterioSql{QStringLiteral("select rpad(' ', 2) conector,"),
                               QStringLiteral("rpad(' ', 30) campo,"),
                               QStringLiteral("rpad(' ', 15) operador,"),
                               QStringLiteral("rpad(' ', 40) valor1,"),
                               QStringLiteral("rpad(' ', 40) valor2"),
                               QStringLiteral("from dual"),
                               QStringLiteral("where 1 = 0")};

// Runs the edit boxes' click rules on click, double click and (for the second value) focus.
class ClickWatcher : public QObject {
public:
    // onFocus picks the wider rule. With it, the callback also runs on a double click and on
    // focus-in; without it, the callback runs only on a mouse press.
    ClickWatcher(QObject* parent, std::function<void()> onClick, bool onFocus)
        : QObject(parent), m_onClick(std::move(onClick)), m_onFocus(onFocus) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        const auto t = e->type();
        if (t == QEvent::MouseButtonPress || (m_onFocus && (t == QEvent::MouseButtonDblClick || t == QEvent::FocusIn)))
            Application::instance().guard(m_onClick);
        // Returning false lets the edit box still handle the press or the focus as usual; the
        // watcher only adds the callback.
        return false;
    }

private:
    std::function<void()> m_onClick;
    bool m_onFocus;
};
}  // namespace

// The twelve operators offered in every panel's operator box, built once on the first call.
// DBComboBox2Change and the click rules compare the box's text against NULO and ENTRE from this
// list.
const QStringList& TF_FiltroGlobal2::operadores() {
    static const QStringList ops{"CONTENDO", "DENTRO", "DIFERENTE",   "ENTRE", "FINALIZADO",  "IGUAL",
                                 "INICIADO", "MAIOR",  "MAIOR IGUAL", "MENOR", "MENOR IGUAL", "NULO"};
    return ops;
}

TF_FiltroGlobal2::TF_FiltroGlobal2(QWidget* parent) : TF_Global_Form5(parent) {
    setObjectName(QStringLiteral("F_FiltroGlobal2"));
    setWindowTitle(QStringLiteral("Filtro"));
    setFixedSize(602, 309);
    // B_OK and B_Cancela only set the modal result, 1 or 2, which Filtro tests after ShowModal.
    B_OK = Panel_ToolBar->addButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), {}, false);
    B_Cancela = Panel_ToolBar->addButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), {}, false);
    connect(B_OK, &QToolButton::clicked, this, [this] { Application::instance().guard([this] { B_OK1Click(); }); });
    connect(B_Cancela, &QToolButton::clicked, this,
            [this] { Application::instance().guard([this] { B_Cancela1Click(); }); });

    auto* col = new QVBoxLayout(ClientArea);
    col->setContentsMargins(8, 6, 8, 6);
    auto* head = new QHBoxLayout;
    auto* titulo = new QLabel(QStringLiteral("Critério de Seleção"), ClientArea);
    titulo->setObjectName(QStringLiteral("Label1"));
    QFont f = titulo->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    titulo->setFont(f);
    head->addWidget(titulo);
    head->addStretch(1);
    DBNavigator1 = new QWidget(ClientArea);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    auto* nav = new QHBoxLayout(DBNavigator1);
    nav->setContentsMargins(0, 0, 0, 0);
    NavInsere = new orvex::ui::SpeedButton(DBNavigator1);
    NavInsere->setObjectName(QStringLiteral("NavInsere"));
    NavInsere->setIcon(orvex::ui::commandIcon(QStringLiteral("Adiciona")));
    NavInsere->setToolButtonStyle(Qt::ToolButtonIconOnly);
    NavInsere->setToolTip(QStringLiteral("Inserir"));
    NavInsere->setFixedSize(26, 22);
    NavExclui = new orvex::ui::SpeedButton(DBNavigator1);
    NavExclui->setObjectName(QStringLiteral("NavExclui"));
    NavExclui->setIcon(orvex::ui::commandIcon(QStringLiteral("Remove")));
    NavExclui->setToolButtonStyle(Qt::ToolButtonIconOnly);
    NavExclui->setToolTip(QStringLiteral("Excluir"));
    NavExclui->setFixedSize(26, 22);
    nav->addWidget(NavInsere);
    nav->addWidget(NavExclui);
    head->addWidget(DBNavigator1);
    col->addLayout(head);
    auto* titles = new QHBoxLayout;
    titles->addSpacing(58);
    // Column titles lined up over the panels. The fixed widths match the campo box (170 minimum)
    // and the operator box (120), and a width of 0 leaves Valor free to stretch.
    for (const auto& [text, width] : {std::pair{"Campo", 170}, std::pair{"Operador", 120}, std::pair{"Valor", 0}}) {
        auto* l = new QLabel(QString::fromUtf8(text), ClientArea);
        if (width) l->setFixedWidth(width);
        titles->addWidget(l);
    }
    col->addLayout(titles);
    DBCtrlGrid1 = new QScrollArea(ClientArea);
    DBCtrlGrid1->setObjectName(QStringLiteral("DBCtrlGrid1"));
    DBCtrlGrid1->setWidgetResizable(true);
    col->addWidget(DBCtrlGrid1, 1);

    Q_Criterio = new orvex::db::Query(this);
    Q_Criterio->setObjectName(QStringLiteral("Q_Criterio"));
    Q_Criterio->setDatabaseName(QStringLiteral("Data_Base"));
    // With cached updates the criteria stay in the query's buffer. The update object's statements
    // are only SQL comments, set so that append, edit and delete are accepted on this template.
    Q_Criterio->cachedUpdates = true;
    Q_Criterio->setSql(kCriterioSql);
    Upd_Criterio = new orvex::db::UpdateSql(this);
    Upd_Criterio->modifySql = {QStringLiteral("/* inserido para permitir alterar */")};
    Upd_Criterio->insertSql = {QStringLiteral("/* inserido para permitir inserir */")};
    Upd_Criterio->deleteSql = {QStringLiteral("/* inserido para permitir excluir */")};
    Q_Criterio->updateObject = Upd_Criterio;
    Q_Criterio->afterInsert = [this](orvex::db::Query&) { Q_CriterioAfterInsert(); };
    // Panels are rebuilt when rows come or go; a value written from a panel keeps its panel.
    connect(Q_Criterio, &orvex::db::Query::rowsChanged, this, [this] {
        // The rebuild is skipped during a write because it would replace the very panel whose
        // control is sending the change, and the user's focus and caret would go with it.
        if (!m_gravando) reconstroiLinhas();
    });
    QryTeste = new orvex::db::Query(this);
    QryTeste->setObjectName(QStringLiteral("QryTeste"));
    QryTeste->setDatabaseName(QStringLiteral("Data_Base"));

    // From the keyboard: Ins adds a criterion, Ctrl+Del removes the current one.
    auto* insere = new QAction(this);
    insere->setShortcut(QKeySequence(Qt::Key_Insert));
    insere->setShortcutContext(Qt::WindowShortcut);
    addAction(insere);
    connect(insere, &QAction::triggered, NavInsere, &QToolButton::click);
    auto* exclui = new QAction(this);
    exclui->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    exclui->setShortcutContext(Qt::WindowShortcut);
    addAction(exclui);
    connect(exclui, &QAction::triggered, NavExclui, &QToolButton::click);
    orvex::ui::followButton(insere, NavInsere);
    orvex::ui::followButton(exclui, NavExclui);
    connect(NavInsere, &QToolButton::clicked, this, [this] {
        Application::instance().guard([this] {
            // The query is opened on demand, so an insert works even before Filtro has opened it.
            // post right after append stores the defaults that Q_CriterioAfterInsert set. campoDe
            // yields null when the new row has no panel, and then no box takes the focus.
            if (!Q_Criterio->active()) Q_Criterio->open();
            Q_Criterio->append();
            Q_Criterio->post();
            if (QComboBox* campo = campoDe(Q_Criterio->visibleRowCount() - 1)) campo->setFocus();
        });
    });
    connect(NavExclui, &QToolButton::clicked, this, [this] {
        Application::instance().guard([this] {
            // There is nothing to delete on a closed or empty query.
            if (!Q_Criterio->active() || Q_Criterio->isEmpty()) return;
            // The row whose panel holds the focus, else the current one; no confirmation.
            for (int r = 0; r < Q_Criterio->visibleRowCount(); ++r)
                if (QWidget* p = m_linhas ? m_linhas->findChild<QWidget*>(QStringLiteral("Linha%1").arg(r)) : nullptr;
                    p && p->isAncestorOf(QApplication::focusWidget()))
                    Q_Criterio->setRecNo(r);
            // Deletes the current row. The change in rows then rebuilds the panels, so each
            // panel's row number again matches its row.
            Q_Criterio->deleteRecord();
        });
    });
}

void TF_FiltroGlobal2::Q_CriterioAfterInsert() {
    // Defaults for every new row: connector E and operator IGUAL, the same texts the panel boxes
    // offer.
    Q_Criterio->fieldByName(QStringLiteral("CONECTOR")).setAsString(QStringLiteral("E"));
    Q_Criterio->fieldByName(QStringLiteral("OPERADOR")).setAsString(QStringLiteral("IGUAL"));
    // A new row's field box shows no choice yet: it starts on the query's first field.
    Q_Criterio->fieldByName(QStringLiteral("CAMPO")).setAsString(PrimeiroCampo);
}

// Reads a row by its index through the field's column, without moving the current record, and
// returns the value as text.
QString TF_FiltroGlobal2::valorDaLinha(int row, const char* field) const {
    const int column = Q_Criterio->fieldByName(QLatin1String(field)).index();
    return orvex::db::Field::toText(Q_Criterio->rowValue(row, column), orvex::db::FieldType::String);
}

void TF_FiltroGlobal2::gravaNaLinha(int row, const char* field, const QString& value) {
    // Ignored while reconstroiLinhas fills the panels, so a box's starting value is never written
    // back as an edit.
    if (m_carregando) return;
    m_gravando = true;
    // The guard clears m_gravando on every exit, even when edit or post throws, so later row
    // changes still rebuild the panels.
    const auto fim = qScopeGuard([this] { m_gravando = false; });
    // Moves to the row first, because edit and setAsString act on the current record.
    Q_Criterio->setRecNo(row);
    Q_Criterio->edit();
    Q_Criterio->fieldByName(QLatin1String(field)).setAsString(value);
    Q_Criterio->post();
}

static QWidget* painel(QWidget* linhas, int row) {
    // Panels are found by the names Linha0, Linha1 and so on under the current container. The
    // result is null before the first build or for a row with no panel, and the five lookups below
    // pass that null on.
    return linhas ? linhas->findChild<QWidget*>(QStringLiteral("Linha%1").arg(row)) : nullptr;
}
QComboBox* TF_FiltroGlobal2::conectorDe(int r) const {
    auto* p = painel(m_linhas, r);
    return p ? p->findChild<QComboBox*>(QStringLiteral("DBComboBox3")) : nullptr;
}
QComboBox* TF_FiltroGlobal2::campoDe(int r) const {
    auto* p = painel(m_linhas, r);
    return p ? p->findChild<QComboBox*>(QStringLiteral("DBComboBox1")) : nullptr;
}
QComboBox* TF_FiltroGlobal2::operadorDe(int r) const {
    auto* p = painel(m_linhas, r);
    return p ? p->findChild<QComboBox*>(QStringLiteral("DBComboBox2")) : nullptr;
}
QLineEdit* TF_FiltroGlobal2::valor1De(int r) const {
    auto* p = painel(m_linhas, r);
    return p ? p->findChild<QLineEdit*>(QStringLiteral("DBEdit1")) : nullptr;
}
QLineEdit* TF_FiltroGlobal2::valor2De(int r) const {
    auto* p = painel(m_linhas, r);
    return p ? p->findChild<QLineEdit*>(QStringLiteral("DBEdit2")) : nullptr;
}

// One panel per criterion row, each with its own controls writing into that row.
void TF_FiltroGlobal2::reconstroiLinhas() {
    // m_carregando stays set until the new container is in place, so writes caused by filling the
    // boxes are dropped.
    m_carregando = true;
    auto* linhas = new QWidget;
    auto* col = new QVBoxLayout(linhas);
    col->setContentsMargins(2, 2, 2, 2);
    col->setSpacing(2);
    // A closed query gives no panels, only the stretch.
    const int n = Q_Criterio->active() ? Q_Criterio->visibleRowCount() : 0;
    for (int r = 0; r < n; ++r) {
        auto* p = new QFrame(linhas);
        p->setObjectName(QStringLiteral("Linha%1").arg(r));
        p->setFrameShape(QFrame::StyledPanel);
        auto* row = new QHBoxLayout(p);
        row->setContentsMargins(4, 2, 4, 2);
        auto* conector = new QComboBox(p);
        conector->setObjectName(QStringLiteral("DBComboBox3"));
        conector->addItems({QStringLiteral("E"), QStringLiteral("OU")});
        conector->setFixedWidth(50);
        auto* campo = new QComboBox(p);
        campo->setObjectName(QStringLiteral("DBComboBox1"));
        campo->addItems(m_campos);
        // Wide enough for the longest field name (the value boxes take what is left).
        campo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // Example: if the longest name needs 210 pixels, the box is 210 wide; a shorter list keeps
        // the 170 that the title row is laid out for.
        campo->setFixedWidth(std::max(170, campo->sizeHint().width()));
        auto* operador = new QComboBox(p);
        operador->setObjectName(QStringLiteral("DBComboBox2"));
        operador->addItems(operadores());
        operador->setFixedWidth(120);
        auto* v1 = new QLineEdit(p);
        v1->setObjectName(QStringLiteral("DBEdit1"));
        v1->setMaxLength(40);
        auto* v2 = new QLineEdit(p);
        v2->setObjectName(QStringLiteral("DBEdit2"));
        v2->setMaxLength(40);
        v2->setReadOnly(true);
        v2->setCursor(Qt::ForbiddenCursor);
        for (QWidget* w : std::initializer_list<QWidget*>{conector, campo, operador, v1, v2}) row->addWidget(w);
        // Stored values are trimmed before matching because the columns are padded; for example, a
        // connector stored as "E " must still select the item E. A field that is not in m_campos
        // gives index -1, which leaves the box empty.
        conector->setCurrentText(valorDaLinha(r, "CONECTOR").trimmed());
        campo->setCurrentIndex(int(m_campos.indexOf(valorDaLinha(r, "CAMPO").trimmed())));
        operador->setCurrentText(valorDaLinha(r, "OPERADOR").trimmed());
        // Values go into the edit boxes untrimmed, as stored.
        v1->setText(valorDaLinha(r, "VALOR1"));
        v2->setText(valorDaLinha(r, "VALOR2"));
        auto guarded = [](std::function<void()> f) { Application::instance().guard(f); };
        // Each lambda captures its row number r by value, so a panel always writes to its own row.
        // This holds because any change in the row count rebuilds all panels with fresh numbers.
        connect(conector, &QComboBox::currentTextChanged, this,
                [=, this](const QString& t) { guarded([=, this] { gravaNaLinha(r, "CONECTOR", t); }); });
        connect(campo, &QComboBox::currentTextChanged, this,
                [=, this](const QString& t) { guarded([=, this] { gravaNaLinha(r, "CAMPO", t); }); });
        // An operator change first stores itself, then clears the values the new operator does not
        // keep.
        connect(operador, &QComboBox::currentTextChanged, this, [=, this](const QString& t) {
            guarded([=, this] {
                gravaNaLinha(r, "OPERADOR", t);
                DBComboBox2Change(r);
            });
        });
        // textEdited fires only for typing, unlike textChanged, so the setText calls above never
        // write back.
        connect(v1, &QLineEdit::textEdited, this,
                [=, this](const QString& t) { guarded([=, this] { gravaNaLinha(r, "VALOR1", t); }); });
        connect(v2, &QLineEdit::textEdited, this,
                [=, this](const QString& t) { guarded([=, this] { gravaNaLinha(r, "VALOR2", t); }); });
        // The first value's rule runs on a press only. The second value's rule also runs on a
        // double click and on focus-in, so reaching that box with Tab still locks or unlocks it.
        v1->installEventFilter(new ClickWatcher(
            v1, [=, this] { DBEdit1Click(r); }, false));
        v2->installEventFilter(new ClickWatcher(
            v2, [=, this] { DBEdit2Click(r); }, true));
        col->addWidget(p);
    }
    col->addStretch(1);
    DBCtrlGrid1->setWidget(linhas);  // frees the previous panels
    // m_linhas must follow the new container, because every panel lookup starts from it.
    m_linhas = linhas;
    m_carregando = false;
}

void TF_FiltroGlobal2::DBComboBox2Change(int row) {
    // Example: NULO clears both values, ENTRE keeps both, and IGUAL keeps the first and clears the
    // second. Each clear is also written to the row as an empty string.
    const QString op = operadorDe(row)->currentText();
    if (op == QLatin1String("NULO")) {
        valor1De(row)->clear();
        gravaNaLinha(row, "VALOR1", {});
    }
    if (op != QLatin1String("ENTRE")) {
        valor2De(row)->clear();
        gravaNaLinha(row, "VALOR2", {});
    }
}

void TF_FiltroGlobal2::DBEdit1Click(int row) {
    // The first value is locked only under NULO, the operator for which DBComboBox2Change also
    // clears it.
    const bool nulo = operadorDe(row)->currentText() == QLatin1String("NULO");
    valor1De(row)->setReadOnly(nulo);
    valor1De(row)->setCursor(nulo ? Qt::ForbiddenCursor : Qt::IBeamCursor);
}

void TF_FiltroGlobal2::DBEdit2Click(int row) {
    // The second value opens only under ENTRE, the one operator that DBComboBox2Change lets keep
    // it; each panel creates this box read-only.
    const bool entre = operadorDe(row)->currentText() == QLatin1String("ENTRE");
    valor2De(row)->setReadOnly(!entre);
    valor2De(row)->setCursor(entre ? Qt::IBeamCursor : Qt::ForbiddenCursor);
}

bool TF_FiltroGlobal2::TestaCriterio(orvex::db::Query* teste) {
    QStringList sql = teste->sql();
    // The false term keeps the trial from returning rows while the database still checks the
    // statement. WHERE is used when Q_Criterio has no rows; otherwise AND follows the criteria
    // lines.
    sql << (Q_Criterio->isEmpty() ? QStringLiteral("WHERE 1 = 0") : QStringLiteral("AND 1 = 0"));
    teste->setSql(sql);
    // Saved parameters are copied by position, up to whichever list is shorter.
    for (int i = 0; i < teste->params().count() && i < ParametrosSalvos.size(); ++i)
        teste->params().at(i).setValue(ParametrosSalvos[i]);
    // A failure to open is swallowed. The result is whether the query became active, and the query
    // is closed either way. teste keeps the added line in its text.
    try {
        teste->open();
    } catch (const std::exception&) {
    }
    const bool ok = teste->active();
    teste->close();
    return ok;
}

void TF_FiltroGlobal2::Filtro(orvex::db::Query*& Q) {
    // Collects what the dialog needs from Q before showing: the field names for the boxes, the
    // first name as the default for new rows, and the parameter values needed to reopen the
    // rewritten statement.
    m_campos = Q->fieldNames();
    PrimeiroCampo = m_campos.value(0);
    ParametrosSalvos.clear();
    for (int i = 0; i < Q->params().count(); ++i) ParametrosSalvos << Q->params().at(i).value();
    // The original text is kept whole; after confirmation it is split into base and ordering.
    const QStringList original = Q->sql();
    if (!Q_Criterio->active()) Q_Criterio->open();
    reconstroiLinhas();
    Q_Criterio->first();
    // The previous run's results are reset, so a cancel leaves all of them cleared.
    FiltroAplicado = false;
    CriterioRecusado = false;
    LinhaRecusada = -1;
    // The row refused last time is current, its value selected, so the user corrects it at once.
    if (LinhaInicial >= 0 && LinhaInicial < Q_Criterio->visibleRowCount()) {
        Q_Criterio->setRecNo(LinhaInicial);
        if (QLineEdit* valor = valor1De(LinhaInicial)) {
            // Deferred to the event loop so the focus and the selection land after ShowModal has
            // shown the dialog.
            QTimer::singleShot(0, valor, [valor] {
                valor->setFocus();
                valor->selectAll();
            });
            valor->parentWidget()->setAutoFillBackground(true);
            QPalette destaque = valor->parentWidget()->palette();
            // The refused row's panel is tinted with the highlight color, lightened by a factor of
            // 170.
            destaque.setColor(QPalette::Window, destaque.color(QPalette::Highlight).lighter(170));
            valor->parentWidget()->setPalette(destaque);
        }
    }
    // Clears the saved parameters on every way out from here: cancel, refusal or success.
    const auto limpa = qScopeGuard([this] { ParametrosSalvos.clear(); });
    // Any result other than OK (1) leaves Q untouched.
    if (ShowModal() != 1) return;

    // Posts any pending edit of the current criterion before the rows are read.
    Q_Criterio->checkBrowseMode();
    QStringList base, ordenacao;
    FiltroSql::separa(original, &base, &ordenacao);
    const QList<CriterioFiltro> criterios = criteriosDigitados();
    // Field types come from Q itself; a name that Q lacks yields nullopt.
    const FiltroSql::TipoDoCampo tipo = [Q](const QString& campo) {
        const orvex::db::Field* f = Q->findField(campo);
        return f ? std::optional<orvex::db::FieldType>(f->dataType()) : std::nullopt;
    };
    const FiltroSql::Resultado r = FiltroSql::montaFiltro(criterios, tipo);
    // A refused criterion is kept as typed (the caller keeps the rows), its row noted.
    const auto recusa = [&](const QString& mensagem) {
        CriterioRecusado = true;
        // Example: with rows A, B and C, if A alone tries valid but A with B does not,
        // LinhaRecusada is 1.
        LinhaRecusada = primeiraLinhaRecusada(criterios, base, tipo);
        orvex::ui::messageDlg(mensagem, orvex::ui::MsgType::Error, orvex::ui::Btn::OK);
    };
    if (r.falha == FiltroSql::Falha::DataInvalida)
        return recusa(QStringLiteral("Data Inválida!\n\rFormato válido : DD/MM/AAAA"));
    // The criteria lines go after the base. The ordering part is added back only for Q, never for
    // the trial.
    const QStringList filtrado = base + r.linhas;
    QryTeste->setSql(filtrado);
    if (r.falha != FiltroSql::Falha::Nenhuma || !TestaCriterio(QryTeste))
        return recusa(QStringLiteral("Erro no Critério de Seleção!"));
    Q->setSql(filtrado + ordenacao);
    // Parameters are given back by position, as for the trial, before Q is reopened.
    for (int i = 0; i < Q->params().count() && i < ParametrosSalvos.size(); ++i)
        Q->params().at(i).setValue(ParametrosSalvos[i]);
    Q->open();
    FiltroAplicado = true;
}

QList<CriterioFiltro> TF_FiltroGlobal2::criteriosDigitados() const {
    QList<CriterioFiltro> criterios;
    // Every row in order, with values untrimmed, as connector, field, operator, value 1 and value
    // 2.
    for (int r = 0; r < Q_Criterio->visibleRowCount(); ++r)
        criterios << CriterioFiltro{valorDaLinha(r, "CONECTOR"), valorDaLinha(r, "CAMPO"), valorDaLinha(r, "OPERADOR"),
                                    valorDaLinha(r, "VALOR1"), valorDaLinha(r, "VALOR2")};
    return criterios;
}

int TF_FiltroGlobal2::primeiraLinhaRecusada(const QList<CriterioFiltro>& criterios, const QStringList& base,
                                            const FiltroSql::TipoDoCampo& tipo) {
    // Tries growing prefixes: the first row alone, then the first two, and so on. The first prefix
    // that fails to build, throws or will not open names its last row as the refused one.
    for (int n = 1; n <= criterios.size(); ++n) {
        const QList<CriterioFiltro> parte = criterios.mid(0, n);
        FiltroSql::Resultado r;
        try {
            r = FiltroSql::montaFiltro(parte, tipo);
        } catch (const std::exception&) {
            return n - 1;
        }
        if (r.falha != FiltroSql::Falha::Nenhuma) return n - 1;
        // The trial adds its false term after the last row, as for the whole list.
        QryTeste->setSql(base + r.linhas);
        QStringList sql = QryTeste->sql();
        // Always AND here, since a prefix holds at least one row.
        sql << QStringLiteral("AND 1 = 0");
        QryTeste->setSql(sql);
        for (int i = 0; i < QryTeste->params().count() && i < ParametrosSalvos.size(); ++i)
            QryTeste->params().at(i).setValue(ParametrosSalvos[i]);
        bool aberta = false;
        try {
            QryTeste->open();
            aberta = QryTeste->active();
        } catch (const std::exception&) {
        }
        QryTeste->close();
        if (!aberta) return n - 1;
    }
    // When no prefix fails, the last row is returned, and an empty list gives -1. Example: three
    // rows that all pass give 2.
    return criterios.isEmpty() ? -1 : int(criterios.size()) - 1;
}
