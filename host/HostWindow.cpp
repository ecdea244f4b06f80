/*
 * Builds the demo host window, with groups for opening the loaded module's registers, editing
 * ORVEX.SESSAO, toggling the terminals and failing the on-line accounting. Each control writes
 * straight through HostSwitches or an IsdmSimulator as soon as it changes. Every slot catches
 * std::exception and shows it in a message box, so errors do not leave the Qt slot. A language
 * change resends the connection parameters through the module's dbSync, and closing the window
 * calls the module's libExit.
 */
#include "host/HostWindow.h"

#include <dlfcn.h>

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

#include "tools/IsdmSimulator.h"

namespace {
// The other registers the demo host opens, each by its exported entry point: one line a register.
struct OutroCadastro {
    // Button label; the & marks its keyboard mnemonic.
    const char* botao;
    // Name of the exported symbol looked up with dlsym in the module's library.
    const char* entrada;
};
// Each entry adds one button to the register group.
const OutroCadastro kOutrosCadastros[] = {
    {"Abrir &Operadora de Cartão", "ex_F_OperadoraCartao"},
};

}  // namespace

HostWindow::HostWindow(host::HostSwitches& db, Module module, int language, IsdmSimulator* terminal3,
                       IsdmSimulator* terminal4)
    : m_db(db), m_module(module), m_terminal3(terminal3), m_terminal4(terminal4) {
    // Kept as a member because dbSync receives its address.
    m_handle = db.handle();
    setObjectName(QStringLiteral("HostWindow"));
    setWindowTitle(QStringLiteral("Orvex Retaguarda (host de demonstração)"));
    auto* col = new QVBoxLayout(this);

    auto* reg = new QGroupBox(QStringLiteral("Cadastro de Formas de Pagamento do PDV"), this);
    auto* regForm = new QFormLayout(reg);
    m_language = new QComboBox(reg);
    m_language->setObjectName(QStringLiteral("language"));
    m_language->addItems(
        {QStringLiteral("1 - Português"), QStringLiteral("2 - Español"), QStringLiteral("3 - English")});
    // Clamped to 1 to 3, so 0 selects Português and 7 selects English; language 2 selects index 1.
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
        // A missing symbol disables the button, so its click handler is not reached with a null
        // entry point.
        const auto entrada = reinterpret_cast<Entrada>(dlsym(m_module.library, c.entrada));
        if (!entrada) {
            botao->setEnabled(false);
            botao->setToolTip(QStringLiteral("O módulo não exporta %1.").arg(QString::fromLatin1(c.entrada)));
        }
        connect(botao, &QPushButton::clicked, this, [this, entrada] {
            try {
                // The second argument is true when the window should open modally.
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
    // The current values are loaded before the connects at the end of the constructor, so filling
    // the controls does not write them back.
    const host::HostSwitches::Session current = db.session();
    m_company->setValue(current.company);
    sessionForm->addRow(QStringLiteral("Empresa corrente:"), m_company);
    m_noInsert = new QCheckBox(QStringLiteral("Sem permissão de inclusão (NO_INSERT)"), session);
    m_noUpdate = new QCheckBox(QStringLiteral("Sem permissão de alteração (NO_UPDATE)"), session);
    m_noDelete = new QCheckBox(QStringLiteral("Sem permissão de exclusão (NO_DELETE)"), session);
    m_noInsert->setChecked(current.noInsert);
    m_noUpdate->setChecked(current.noUpdate);
    m_noDelete->setChecked(current.noDelete);
    for (QCheckBox* c : {m_noInsert, m_noUpdate, m_noDelete}) sessionForm->addRow(c);
    col->addWidget(session);
    // The terminals: an online cash register to open and close, offline services to stop and start.
    auto* pdv = new QGroupBox(QStringLiteral("Pontos de venda"), this);
    auto* pdvForm = new QFormLayout(pdv);
    // Starts unchecked whatever ABERTURA holds; only a toggle writes.
    auto* caixa = new QCheckBox(QStringLiteral("Caixa aberto no PDV 1 (online, empresa 1)"), pdv);
    caixa->setObjectName(QStringLiteral("caixaPdv1"));
    pdvForm->addRow(caixa);
    connect(caixa, &QCheckBox::toggled, this, [this](bool aberto) {
        try {
            m_db.setCaixaAberto(aberto);
        } catch (const std::exception& e) {
            report(e);
        }
    });
    // A null or stopped simulator leaves its box unchecked and disabled; the state shown is that
    // of construction time.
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
    // Set before the connect below, so the initial state is not written back.
    falha->setChecked(db.falhaCtbOnline());
    ctbForm->addRow(falha);
    connect(falha, &QCheckBox::toggled, this, [this](bool on) {
        try {
            m_db.setFalhaCtbOnline(on);
        } catch (const std::exception& e) {
            report(e);
        }
    });
    col->addWidget(ctb);
    m_status = new QLabel(this);
    col->addWidget(m_status);

    connect(open, &QPushButton::clicked, this, [this] { openRegister(!m_nonModal->isChecked()); });
    // Every language change reconnects the module through sync.
    connect(m_language, &QComboBox::currentIndexChanged, this, [this] { sync(); });
    connect(m_company, &QSpinBox::valueChanged, this, [this] { saveSession(); });
    for (QCheckBox* c : {m_noInsert, m_noUpdate, m_noDelete})
        connect(c, &QCheckBox::toggled, this, [this] { saveSession(); });
}

void HostWindow::report(const std::exception& e) {
    QMessageBox::critical(this, windowTitle(), QString::fromUtf8(e.what()));
}

void HostWindow::sync() {
    // For example, the embedded engine with the third language gives "SERVER NAME=embedded", the
    // admin user and "LANGUAGE=3".
    const QByteArray params = QStringLiteral("SERVER NAME=%1\nUSER NAME=ORVEX$ADMIN\nLANGUAGE=%2\n")
                                  .arg(m_db.serverName())
                                  .arg(m_language->currentIndex() + 1)
                                  .toUtf8();
    try {
        m_module.dbSync(0, &m_handle, params.constData());
        // The status text changes only when dbSync returned without throwing.
        m_status->setText(m_db.connectedText());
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
    try {
        // Any single change writes all four session values together.
        m_db.setSession({m_company->value(), m_noInsert->isChecked(), m_noUpdate->isChecked(), m_noDelete->isChecked()});
    } catch (const std::exception& e) {
        report(e);
    }
}

void HostWindow::closeEvent(QCloseEvent* e) {
    try {
        // A failure in libExit is reported, but the window still closes.
        m_module.libExit();
    } catch (const std::exception& ex) {
        report(ex);
    }
    e->accept();
}
