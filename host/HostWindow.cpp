#include "host/HostWindow.h"

#include <dlfcn.h>
#include <sqlite3.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "host/EmbeddedDatabase.h"
#include "tools/IsdmSimulator.h"

namespace {
// The other registers the demo host opens, each by its exported entry point: one line a register.
struct OutroCadastro {
    const char* botao;
    const char* entrada;
};
const OutroCadastro kOutrosCadastros[] = {
    {"Abrir &Operadora de Cartão", "ex_F_OperadoraCartao"},
};

int sessionValue(sqlite3* db, const char* column, const char* table = "ORVEX.SESSAO") {
    sqlite3_stmt* st = nullptr;
    int v = 0;
    const QByteArray sql = QByteArray("SELECT ") + column + " FROM " + table + " WHERE ID = 1";
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return v;
}
}  // namespace

HostWindow::HostWindow(sqlite3* db, Module module, int language, IsdmSimulator* terminal3, IsdmSimulator* terminal4)
    : m_db(db), m_module(module), m_terminal3(terminal3), m_terminal4(terminal4) {
    m_handle = HostDatabase{sizeof(HostDatabase), "sqlite", db};
    setObjectName(QStringLiteral("HostWindow"));
    setWindowTitle(QStringLiteral("Orvex Retaguarda (host de demonstração)"));
    auto* col = new QVBoxLayout(this);

    auto* reg = new QGroupBox(QStringLiteral("Cadastro de Formas de Pagamento do PDV"), this);
    auto* regForm = new QFormLayout(reg);
    m_language = new QComboBox(reg);
    m_language->setObjectName(QStringLiteral("language"));
    m_language->addItems(
        {QStringLiteral("1 - Português"), QStringLiteral("2 - Español"), QStringLiteral("3 - English")});
    m_language->setCurrentIndex(std::clamp(language, 1, 3) - 1);
    regForm->addRow(QStringLiteral("Idioma (LANGUAGE):"), m_language);
    m_nonModal = new QCheckBox(QStringLiteral("Abrir como janela não modal"), reg);
    m_nonModal->setObjectName(QStringLiteral("nonModal"));
    regForm->addRow(m_nonModal);
    auto* open = new QPushButton(QStringLiteral("&Abrir Forma de Pagamento"), reg);
    open->setObjectName(QStringLiteral("open"));
    regForm->addRow(open);
    for (const OutroCadastro& c : kOutrosCadastros) {
        auto* botao = new QPushButton(QString::fromUtf8(c.botao), reg);
        botao->setObjectName(QString::fromLatin1(c.entrada));
        using Entrada = void (*)(uint32_t, bool);
        const auto entrada = reinterpret_cast<Entrada>(dlsym(m_module.library, c.entrada));
        if (!entrada) {
            botao->setEnabled(false);
            botao->setToolTip(QStringLiteral("O módulo não exporta %1.").arg(QString::fromLatin1(c.entrada)));
        }
        connect(botao, &QPushButton::clicked, this, [this, entrada] {
            try {
                entrada(0, !m_nonModal->isChecked());
            } catch (const std::exception& e) {
                report(e);
            }
        });
        regForm->addRow(botao);
    }
    col->addWidget(reg);

    auto* session = new QGroupBox(QStringLiteral("Sessão do usuário (ORVEX.SESSAO)"), this);
    auto* sessionForm = new QFormLayout(session);
    m_company = new QSpinBox(session);
    m_company->setRange(0, 99999);
    m_company->setValue(sessionValue(db, "CODIGO_EMPRESA"));
    sessionForm->addRow(QStringLiteral("Empresa corrente:"), m_company);
    m_noInsert = new QCheckBox(QStringLiteral("Sem permissão de inclusão (NO_INSERT)"), session);
    m_noUpdate = new QCheckBox(QStringLiteral("Sem permissão de alteração (NO_UPDATE)"), session);
    m_noDelete = new QCheckBox(QStringLiteral("Sem permissão de exclusão (NO_DELETE)"), session);
    m_noInsert->setChecked(sessionValue(db, "NO_INSERT") == 1);
    m_noUpdate->setChecked(sessionValue(db, "NO_UPDATE") == 1);
    m_noDelete->setChecked(sessionValue(db, "NO_DELETE") == 1);
    for (QCheckBox* c : {m_noInsert, m_noUpdate, m_noDelete}) sessionForm->addRow(c);
    col->addWidget(session);
    // The terminals: an online cash register to open and close, offline services to stop and start.
    auto* pdv = new QGroupBox(QStringLiteral("Pontos de venda"), this);
    auto* pdvForm = new QFormLayout(pdv);
    auto* caixa = new QCheckBox(QStringLiteral("Caixa aberto no PDV 1 (online, empresa 1)"), pdv);
    caixa->setObjectName(QStringLiteral("caixaPdv1"));
    pdvForm->addRow(caixa);
    connect(caixa, &QCheckBox::toggled, this, [this](bool aberto) {
        try {
            host::EmbeddedDatabase::exec(
                m_db, aberto ? QStringLiteral("INSERT OR REPLACE INTO ORVEX_PDV.ABERTURA VALUES "
                                              "(100, 1, datetime('now','localtime'), 'A')")
                             : QStringLiteral("DELETE FROM ORVEX_PDV.ABERTURA WHERE ID_ABERTURA = 100"));
        } catch (const std::exception& e) {
            report(e);
        }
    });
    for (auto [sim, texto] : {std::pair{m_terminal3, "Serviço do PDV 1 da empresa 2 (offline) no ar"},
                              std::pair{m_terminal4, "Serviço do PDV 2 da empresa 2 (offline) no ar"}}) {
        auto* no_ar = new QCheckBox(QString::fromUtf8(texto), pdv);
        no_ar->setChecked(sim && sim->running());
        no_ar->setEnabled(sim && sim->running());
        pdvForm->addRow(no_ar);
        connect(no_ar, &QCheckBox::toggled, this,
                [s = sim](bool on) { s->mode = on ? IsdmSimulator::Mode::Up : IsdmSimulator::Mode::Down; });
    }
    col->addWidget(pdv);
    // The on-line accounting posting: failing, every change of a payment method is refused with a
    // CTB_ONLINE message and the module shows the inconsistencies waiting in INCONSISTENCIA_PENDENTE.
    auto* ctb = new QGroupBox(QStringLiteral("Contabilização on-line"), this);
    auto* ctbForm = new QFormLayout(ctb);
    auto* falha = new QCheckBox(QStringLiteral("Falhar ao gravar formas de pagamento (CTB_ONLINE)"), ctb);
    falha->setObjectName(QStringLiteral("falhaCtbOnline"));
    falha->setChecked(sessionValue(db, "FALHA", "ORVEX_PDV.CONTABILIZACAO_ONLINE") == 1);
    ctbForm->addRow(falha);
    connect(falha, &QCheckBox::toggled, this, [this](bool on) {
        try {
            host::EmbeddedDatabase::exec(
                m_db, QStringLiteral("UPDATE ORVEX_PDV.CONTABILIZACAO_ONLINE SET FALHA = %1").arg(on ? 1 : 0));
            if (on) pendingSamples();
        } catch (const std::exception& e) {
            report(e);
        }
    });
    col->addWidget(ctb);
    m_status = new QLabel(this);
    col->addWidget(m_status);

    connect(open, &QPushButton::clicked, this, [this] { openRegister(!m_nonModal->isChecked()); });
    connect(m_language, &QComboBox::currentIndexChanged, this, [this] { sync(); });
    connect(m_company, &QSpinBox::valueChanged, this, [this] { saveSession(); });
    for (QCheckBox* c : {m_noInsert, m_noUpdate, m_noDelete})
        connect(c, &QCheckBox::toggled, this, [this] { saveSession(); });
}

void HostWindow::pendingSamples() {
    // What the posting found wrong, when nothing is waiting yet (the module clears it each time).
    host::EmbeddedDatabase::exec(
        m_db,
        QStringLiteral(
            "INSERT INTO ORVEX_FIS.INCONSISTENCIA_PENDENTE SELECT * FROM (SELECT 1, datetime('now','localtime','start "
            "of day'), 48230, 'CUPOM FISCAL', 'NFC-e 10240', 'Conta contábil de receita não configurada para a "
            "Forma de Pagamento alterada. Configure a conta no plano de contas da empresa, no grupo de receitas de "
            "vendas do ponto de venda, e associe-a ao histórico padrão antes de gravar novamente.' UNION ALL "
            "SELECT 1, datetime('now','localtime','start of day'), 48231, 'BAIXA DE TÍTULO', 'DUP 5540/1', "
            "'Histórico bancário sem conta de contrapartida.') WHERE NOT EXISTS (SELECT 1 FROM "
            "ORVEX_FIS.INCONSISTENCIA_PENDENTE)"));
}

void HostWindow::report(const std::exception& e) {
    QMessageBox::critical(this, windowTitle(), QString::fromUtf8(e.what()));
}

void HostWindow::sync() {
    const QByteArray params = QStringLiteral("SERVER NAME=embedded\nUSER NAME=ORVEX$ADMIN\nLANGUAGE=%1\n")
                                  .arg(m_language->currentIndex() + 1)
                                  .toUtf8();
    try {
        m_module.dbSync(0, &m_handle, params.constData());
        m_status->setText(QStringLiteral("Módulo conectado ao banco embutido."));
    } catch (const std::exception& e) {
        report(e);
    }
}

void HostWindow::openRegister(bool modal) {
    try {
        m_module.open(0, modal);
    } catch (const std::exception& e) {
        report(e);
    }
}

void HostWindow::saveSession() {
    const QString sql = QStringLiteral(
                            "UPDATE ORVEX.SESSAO SET CODIGO_EMPRESA = %1, NO_INSERT = %2, NO_UPDATE = %3, "
                            "NO_DELETE = %4 WHERE ID = 1")
                            .arg(m_company->value())
                            .arg(m_noInsert->isChecked() ? 1 : 0)
                            .arg(m_noUpdate->isChecked() ? 1 : 0)
                            .arg(m_noDelete->isChecked() ? 1 : 0);
    try {
        host::EmbeddedDatabase::exec(m_db, sql);
    } catch (const std::exception& e) {
        report(e);
    }
}

void HostWindow::closeEvent(QCloseEvent* e) {
    try {
        m_module.libExit();
    } catch (const std::exception& ex) {
        report(ex);
    }
    e->accept();
}
