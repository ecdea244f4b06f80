#pragma once
// The demo host's window: plays the business application that loads the module, hands it the
// embedded database and opens the payment-method register (and the other registers the module
// exports), modal or not, in a chosen language.
#include <QWidget>

#include "include/forma_pagamento_pdv.h"

class IsdmSimulator;
class QCheckBox;
class QComboBox;
class QSpinBox;
class QLabel;
struct sqlite3;

class HostWindow : public QWidget {
public:
    struct Module {
        void* library = nullptr;
        decltype(&DBSync) dbSync = nullptr;
        decltype(&ex_F_FormaPagamentoPDV) open = nullptr;
        decltype(&LibExit) libExit = nullptr;
    };

    HostWindow(sqlite3* db, Module module, int language, IsdmSimulator* terminal3, IsdmSimulator* terminal4);
    void sync();  // DBSync with the current language
    void openRegister(bool modal);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void saveSession();
    void pendingSamples();
    void report(const std::exception& e);

    sqlite3* m_db;
    HostDatabase m_handle;
    Module m_module;
    QComboBox* m_language;
    QCheckBox* m_nonModal;
    QSpinBox* m_company;
    QCheckBox *m_noInsert, *m_noUpdate, *m_noDelete;
    QLabel* m_status;
    IsdmSimulator *m_terminal3, *m_terminal4;
};
