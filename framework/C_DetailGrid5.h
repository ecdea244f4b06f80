#pragma once
// Base window of every register's record editor: shows one row of a list's cached-update query,
// saves it inside a transaction, asks before discarding changes, offers a read-only viewing to
// users who may not alter, and moves the focus with Enter.
#include <QAction>
#include <QColor>
#include <QMenu>
#include <QPointer>
#include <vector>

#include "platform/db/Query.h"
#include "platform/lang/Translator.h"
#include "platform/ui/Form.h"
#include "platform/ui/ToolBand.h"

class QTableView;
namespace orvex::ui {
class DBEditBase;
}

class TF_DetailGrid5 : public orvex::ui::Form {
    Q_OBJECT
public:
    explicit TF_DetailGrid5(QWidget* parent = nullptr);

    QMenu *PopupMenu1, *PopupMenu2;
    QAction *Novo1, *Grava1, *Sair1, *N1, *Adiciona1, *Modifica1, *Exclui1;
    orvex::ui::ToolBand* Panel_ToolBar;
    orvex::ui::SpeedButton *B_Novo, *B_Grava, *B_Sair;
    orvex::lang::Translator* siLang_F_DetailGrid5;
    QWidget* ClientArea;  // where a derived editor puts its controls

    // A control's state saved by a read-only viewing (the saved show handler is kept apart).
    struct EstadoControle {
        QPointer<QObject> controle;
        // "TSpeedButton", "TMenuItem", "TDBGrid"; and for the read-only viewing's entry controls
        // "TEntrada" (read-only state and colour) and "TControle" (enabled state)
        QString classe;
        bool habilitado = true;
        bool somenteLeitura = false;
        QColor cor;
    };
    std::function<void()> ShowHandlerSalvo;       // entry 0
    std::vector<EstadoControle> EstadoControles;  // entries 1 onwards, as many as the window has
    int QtdeControles = 0;
    bool ModoConsulta = false;
    // A read-only viewing is on screen: its controls look and act read-only until the next opening.
    bool EmConsulta() const { return m_emConsulta; }
    orvex::db::Query* Tabela = nullptr;
    QPointer<QWidget> ControleInicial;
    std::function<void(bool)> AposGravar;
    // The column and table of a register's code (highest plus one): a new record whose code was
    // taken meanwhile is saved with the next free one. Empty: no such code.
    QString CampoCodigo, TabelaCodigo;
    bool NoInsert = false, NoUpdate = false, NoDelete = false;

    // Entry operations, called by list windows.
    void NovoRegistro(orvex::db::Query*& tabela);
    void AlteraRegistro(orvex::db::Query*& tabela);
    void ExcluiRegistro(orvex::db::Query*& tabela, bool Confirma, int Resposta);
    void ConsultaRegistro(orvex::db::Query*& tabela);

    // Query operations.
    void Novo();
    void Altera();
    void Grava();
    void Cancela();
    void ExecutaOnExit();

    virtual void B_NovoClick(QObject* sender);
    virtual void B_GravaClick();
    virtual void B_SairClick() { Close(); }
    void CliqueTitulo(QTableView* grid, int column);

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose(orvex::ui::CloseAction& action) override;
    bool FormKeyPress(QWidget* focused, QKeyEvent* e) override;

private:
    void LePermissoes();
    void ReservaCodigo(QString& aviso);
    // ExecutaOnExit's steps; the edit whose text its field refused, if any (then no exit handler
    // runs). Unless `avisaRecusa`, the refusal is kept without its message.
    orvex::ui::DBEditBase* EntregaValores(bool avisaRecusa);
    bool TomaProximoCodigo(QString& aviso);
    void RestauraEstadoControles();

private:
    bool m_emConsulta = false;
};
