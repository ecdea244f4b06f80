#pragma once
// The demo host's window: plays the business application that loads the module, hands it its
// database (embedded or on a PostgreSQL server) and opens the payment-method register (and the other registers the module
// exports), modal or not, in a chosen language.
#include <QWidget>

#include "host/HostSwitches.h"
#include "include/forma_pagamento_pdv.h"

class IsdmSimulator;
class QCheckBox;
class QComboBox;
class QSpinBox;
class QLabel;

class HostWindow : public QWidget {
public:
    struct Module {
        void* library = nullptr;
        decltype(&DBSync) dbSync = nullptr;
        decltype(&ex_F_FormaPagamentoPDV) open = nullptr;
        decltype(&LibExit) libExit = nullptr;
    };

    HostWindow(host::HostSwitches& db, Module module, int language, IsdmSimulator* terminal3,
               IsdmSimulator* terminal4);
    void sync();  // DBSync with the current language
    void openRegister(bool modal);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void saveSession();
    void report(const std::exception& e);

    host::HostSwitches& m_db;
    HostDatabase m_handle;
    Module m_module;
    QComboBox* m_language;
    QCheckBox* m_nonModal;
    QSpinBox* m_company;
    QCheckBox *m_noInsert, *m_noUpdate, *m_noDelete;
    QLabel* m_status;
    IsdmSimulator *m_terminal3, *m_terminal4;
};
