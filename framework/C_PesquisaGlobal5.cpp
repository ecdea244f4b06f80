#include "framework/C_PesquisaGlobal5.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "framework/OrdenacaoSql.h"
#include "platform/ui/Application.h"

using orvex::ui::Application;

TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

namespace {
const QString kWhere = QStringLiteral("/* Clausula WHERE */");
const QString kOrderBy = QStringLiteral("/* Clausula ORDER BY */");

int ultimaLinhaCom(const QStringList& sql, const QString& marca) {
    for (int i = int(sql.size()) - 1; i >= 0; --i)
        if (sql[i].contains(marca)) return i;
    return -1;
}
QString aspasDuplas(const QString& nome) {
    return QLatin1Char('"') + nome + QLatin1Char('"');
}
}  // namespace

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* parent) : TF_Global_Form5(parent) {
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    resize(522, 399);
    B_OK = Panel_ToolBar->addButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), {}, false);
    B_Cancela = Panel_ToolBar->addButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), {}, false);
    B_Localiza = Panel_ToolBar->addButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                          QStringLiteral("Localiza um registro"), true);
    B_Localiza->setEnabled(false);
    B_Tabela = Panel_ToolBar->addButton(QStringLiteral("B_Tabela"), QStringLiteral("&Tabela"), {}, false);
    B_Tabela->setVisible(false);

    auto* col = new QVBoxLayout(ClientArea);
    col->setContentsMargins(4, 4, 4, 4);
    Panel1 = new QWidget(ClientArea);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* row = new QHBoxLayout(Panel1);
    row->setContentsMargins(0, 0, 0, 0);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems({"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"});
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    RadioMaiuscula = new QRadioButton(QStringLiteral("&Maiúsculas"), Panel1);
    RadioMaiuscula->setObjectName(QStringLiteral("RadioMaiuscula"));
    RadioMaiuscula->setChecked(true);
    RadioMinuscula = new QRadioButton(QStringLiteral("Mi&núsculas"), Panel1);
    RadioMinuscula->setObjectName(QStringLiteral("RadioMinuscula"));
    RadioIdentico = new QRadioButton(QStringLiteral("&Idêntico"), Panel1);
    RadioIdentico->setObjectName(QStringLiteral("RadioIdentico"));
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBox1, ComboBox2, Word_Search, RadioMaiuscula, RadioMinuscula,
                                                      RadioIdentico})
        row->addWidget(w);
    col->addWidget(Panel1);

    Query = new orvex::db::Query(this);
    Query->setObjectName(QStringLiteral("Query"));
    Query->setDatabaseName(QStringLiteral("Data_Base"));
    Query->afterOpen = [this](orvex::db::Query&) { QueryAfterOpen(); };
    DataSource1 = new orvex::db::DataSource(this);
    DataSource1->setDataSet(Query);
    DBGrid1 = new orvex::ui::DBGrid(ClientArea);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(DataSource1);
    DBGrid1->setReadOnly(true);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    QFont bold = DBGrid1->horizontalHeader()->font();
    bold.setBold(true);
    DBGrid1->horizontalHeader()->setFont(bold);
    DBGrid1->OnTitleClick = [this](int column) { DBGrid1TitleClick(column); };
    col->addWidget(DBGrid1, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = orvex::ui::addMenuItem(this, PopupMenu1, "Pesquisar1", "&Localizar", QKeySequence(Qt::Key_F3));
    PopupMenu1->addSeparator();
    // Enter is dispatched by FormKeyPress (search word or OK), so the items carry it only as a hint.
    OK1 = PopupMenu1->addAction(QStringLiteral("OK"));
    OK1->setObjectName(QStringLiteral("OK1"));
    Cancela1 = orvex::ui::addMenuItem(this, PopupMenu1, "Cancela1", "Cancela", QKeySequence(Qt::Key_Escape));
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Localizar1 = PopupMenu2->addAction(QStringLiteral("Localizar"));
    Localizar1->setObjectName(QStringLiteral("Localizar1"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(mapToGlobal(p)); });
    Word_Search->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Word_Search, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu2->popup(Word_Search->mapToGlobal(p)); });

    auto& app = Application::instance();
    auto on = [this, &app](auto* sender, auto signal, std::function<void()> f) {
        connect(sender, signal, this, [f, &app] { app.guard(f); });
    };
    on(B_OK, &QToolButton::clicked, [this] { B_OKClick(); });
    on(B_Cancela, &QToolButton::clicked, [this] { B_CancelaClick(); });
    on(B_Localiza, &QToolButton::clicked, [this] { B_LocalizaClick(); });
    on(Pesquisar1, &QAction::triggered, [this] { B_LocalizaClick(); });
    on(OK1, &QAction::triggered, [this] { B_OKClick(); });
    on(Cancela1, &QAction::triggered, [this] { B_CancelaClick(); });
    on(Localizar1, &QAction::triggered, [this] { Localizar1Click(); });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this, &app] { app.guard([this] { B_OKClick(); }); });
    connect(Word_Search, &QLineEdit::textChanged, this,
            [this](const QString& t) { B_Localiza->setEnabled(!t.isEmpty()); });
    setKeyPreview(true);
}

QString TF_PesquisaGlobal5::Predicado(const QString& operador, const QString& palavra) {
    // The word goes into SQL only as a text literal: a quote inside it is doubled.
    const QString t = palavra.trimmed().replace(QLatin1String("'"), QLatin1String("''"));
    if (operador == QLatin1String("Contendo")) return QStringLiteral("LIKE '%") + t + QStringLiteral("%' ");
    if (operador == QLatin1String("Iniciado")) return QStringLiteral("LIKE '") + t + QStringLiteral("%' ");
    if (operador == QLatin1String("Finalizado")) return QStringLiteral("LIKE '%") + t + QStringLiteral("' ");
    return operador + QStringLiteral(" '") + t + QStringLiteral("' ");
}

QVariant TF_PesquisaGlobal5::Open(const QString& Sql, int CampoRetorno, int CampoPesquisa, int OperadorPesquisa,
                                  bool HabilitaPesquisa, const QString& CampoOrdem) {
    Query->close();
    QStringList sql{QStringLiteral("SELECT * FROM ("), Sql, QStringLiteral(")"), kWhere, kOrderBy};
    if (!CampoOrdem.isEmpty()) sql << QStringLiteral("ORDER BY ") + aspasDuplas(CampoOrdem.trimmed());
    Query->setSql(sql);
    Query->open();
    if (HabilitaPesquisa) {
        B_Localiza->setVisible(true);
        Panel1->setVisible(true);
        Pesquisar1->setEnabled(true);
        ComboBox1->clear();
        int rowid = -1;
        for (int i = 0; i < Query->fieldCount(); ++i) {
            ComboBox1->addItem(Query->field(i).fieldName());
            if (Query->field(i).fieldName().toUpper() == QLatin1String("ROWID")) rowid = i;
        }
        ComboBox1->setCurrentIndex(CampoPesquisa - 1);
        if (rowid >= 0) ComboBox1->removeItem(rowid);
        ComboBox2->setCurrentIndex(OperadorPesquisa - 1);
        m_pesquisaHabilitada = true;
    } else {
        B_Localiza->setVisible(false);
        Panel1->setVisible(false);
        Pesquisar1->setEnabled(false);
        m_pesquisaHabilitada = false;
    }
    QVariant resultado;
    if (ShowModal() == 1 && Query->active() && !Query->isEmpty() && CampoRetorno >= 1 &&
        CampoRetorno <= Query->fieldCount())
        resultado = Query->field(CampoRetorno - 1).value();
    Query->close();
    return resultado;
}

void TF_PesquisaGlobal5::QueryAfterOpen() {
    for (int i = 0; i < Query->fieldCount(); ++i)
        if (Query->field(i).fieldName().compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0)
            Query->field(i).setVisible(false);
    DBGrid1->datasetModel()->reload();
}

void TF_PesquisaGlobal5::B_LocalizaClick() {
    orvex::ui::WaitCursor espera;
    QStringList sql = Query->sql();
    const int w = ultimaLinhaCom(sql, kWhere), s = ultimaLinhaCom(sql, kOrderBy);
    int at = w;
    if (w >= 0 && s > w) sql.erase(sql.begin() + w, sql.begin() + s);
    if (at < 0) at = s >= 0 ? s : int(sql.size());
    const QString coluna = ComboBox1->currentText();
    QString palavra = Word_Search->text(), expressao;
    if (RadioMaiuscula->isChecked()) {
        palavra = palavra.toUpper();
        expressao = QStringLiteral("Upper(") + aspasDuplas(coluna) + QLatin1Char(')');
    } else if (RadioMinuscula->isChecked()) {
        palavra = palavra.toLower();
        expressao = QStringLiteral("Lower(") + aspasDuplas(coluna) + QLatin1Char(')');
    } else {
        expressao = aspasDuplas(coluna);
    }
    sql.insert(at, kWhere);
    sql.insert(at + 1,
               QStringLiteral("WHERE ") + expressao + QLatin1Char(' ') + Predicado(ComboBox2->currentText(), palavra));
    Query->setSql(sql);
    Query->open();
    Query->fetchMore(1);
    if (Query->fetchedCount() >= 2) {
        Query->first();
        throw orvex::Abort();  // two or more rows: the search ends here, silently
    }
    if (Query->fetchedCount() == 1) B_OKClick();
}

void TF_PesquisaGlobal5::Localizar1Click() {
    B_LocalizaClick();
    DBGrid1->setFocus();
}

void TF_PesquisaGlobal5::DBGrid1TitleClick(int column) {
    orvex::ui::WaitCursor espera;
    const orvex::db::Field* f = DBGrid1->datasetModel()->fieldAt(column);
    if (!f) return;
    QStringList sql = Query->sql();
    const int s = ultimaLinhaCom(sql, kOrderBy);
    if (s >= 0) sql = sql.mid(0, s);
    sql << kOrderBy << QStringLiteral("ORDER BY ") + aspasDuplas(QString(f->fieldName()).replace("\"", "\"\""));
    Query->setSql(sql);
    Query->open();
}

void TF_PesquisaGlobal5::FormShow() {
    if (m_pesquisaHabilitada) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}

bool TF_PesquisaGlobal5::FormKeyPress(QWidget* focused, QKeyEvent* e) {
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) return false;
    // Enter in the search word is "Localizar"; anywhere else it confirms the dialog.
    if (focused == Word_Search)
        Localizar1->trigger();
    else
        OK1->trigger();
    return true;
}
