// The payment methods' register driven through its windows (offscreen), as a user does it: what the
// register benchmarks time on either engine. Each step returns its time and the memory it added.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <memory>

#include "bench/BenchTools.h"
#include "payment/U_FormaPagamentoPDV.h"
#include "payment/U_FormaPagamentoPDVDetalhe.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/UpdateSql.h"
#include "platform/ui/DBGrid.h"

namespace bench {

struct Step {
    double ms = 0, rssMb = 0;
};

// A second host (its own connection, attached as "host_b") alters and saves record `id` through the
// data layer, as its register's Grava does; timed from the edit to the commit.
inline double hostBSave(orvex::db::Database& hostB, int id) {
    orvex::db::UpdateSql upd;
    upd.modifySql = {"update ORVEX_PDV.FORMA_PAGAMENTO set DESCRICAO = :DESCRICAO",
                     "where ID_FORMA_PAGAMENTO = :OLD_ID_FORMA_PAGAMENTO"};
    orvex::db::Query q;
    q.setDatabaseName(hostB.databaseName());
    q.setSql({QString("SELECT * FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE ID_FORMA_PAGAMENTO = %1").arg(id)});
    q.cachedUpdates = true;
    q.updateObject = &upd;
    q.open();
    QElapsedTimer t;
    t.start();
    q.edit();
    q.fieldByName("DESCRICAO").setAsString("HOST B");
    orvex::db::Transaction tr(hostB);
    q.applyUpdates();
    tr.commit();
    q.commitUpdates();
    return ms(t);
}

// Deletes the record at `row`: Ctrl+Del (the list's Exclui item), answered Sim, until the list is usable.
inline Step deleteRecord(TF_FormaPagamentoPDV* list, int row) {
    list->MainTable->setRecNo(row);
    const double before = residentMb();
    QElapsedTimer t;
    t.start();
    onModal([](QWidget* box) { click(box, "Yes"); });
    list->Exclui1->trigger();
    settle();
    return {ms(t), residentMb() - before};
}

// Alters the record at `row`: Altera opens the editor, the description becomes `text`, Grava; timed
// from Grava until the list is usable.
inline Step alterAndSave(TF_FormaPagamentoPDV* list, int row, const QString& text) {
    orvex::db::Query* table = list->MainTable;
    table->setRecNo(row);
    auto t = std::make_shared<QElapsedTimer>();
    double before = 0;
    onModal([&, t](QWidget*) {
        table->fieldByName("DESCRICAO").setAsString(text);
        before = residentMb();
        t->start();
        F_FormaPagamentoPDVDetalhe->B_Grava->click();
    });
    list->B_Altera->click();
    settle();
    return {ms(*t), residentMb() - before};
}

// Ctrl+End on a freshly opened list; *atLast tells whether it left the list on its last record.
inline Step ctrlEnd(TF_FormaPagamentoPDV* list, bool* atLast) {
    orvex::db::Query* table = list->MainTable;
    table->close();
    table->open();
    settle();
    list->cxGrdFormaPgto->setFocus();
    const double before = residentMb();
    QElapsedTimer t;
    t.start();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(list->cxGrdFormaPgto, &key);
    settle();
    const Step s{ms(t), residentMb() - before};
    *atLast = table->allFetched() && table->recNo() == table->visibleRowCount() - 1;
    if (!*atLast)
        std::printf("Ctrl+End left the list at row %d of %d (all read: %d; the grid at row %d)\n", table->recNo(),
                    table->visibleRowCount(), int(table->allFetched()), list->cxGrdFormaPgto->currentIndex().row());
    return s;
}

// The list opened again and its first 40 rows read.
inline double firstScreen(TF_FormaPagamentoPDV* list) {
    orvex::db::Query* table = list->MainTable;
    table->close();
    QElapsedTimer t;
    t.start();
    table->open();
    for (int row = 0; row < 40; ++row) (void)table->rowValue(row, 2);
    return ms(t);
}

// Every page of 40 rows of an open list read in turn to the end, each one timed; a list that holds
// only the rows read so far reads on as the pages reach them. With a budget, the reading stops
// once the pages took that long (*stopped tells).
inline std::vector<double> pagesToEnd(orvex::db::Query* table, double budgetMs = 0, bool* stopped = nullptr) {
    std::vector<double> pages;
    double total = 0;
    if (stopped) *stopped = false;
    for (int first = 0;; first += 40) {
        if (budgetMs > 0 && total > budgetMs) {
            if (stopped) *stopped = true;
            break;
        }
        QElapsedTimer p;
        p.start();
        while (table->visibleRowCount() < first + 40 && !table->allFetched()) {
            const int before = table->visibleRowCount();
            table->fetchMore(40);
            if (table->visibleRowCount() == before) break;
        }
        const int rows = table->visibleRowCount();
        if (first >= rows) break;
        for (int row = first; row < std::min(rows, first + 40); ++row) (void)table->rowValue(row, 2);
        pages.push_back(ms(p));
        total += pages.back();
    }
    return pages;
}

// A title click on the description (no index), then every page of 40 rows read to the end.
struct TitleClick {
    double clickMs = 0, rssMb = 0;
    std::vector<double> pages;
};

inline TitleClick titleClickAndPages(TF_FormaPagamentoPDV* list, double budgetMs = 0, bool* stopped = nullptr) {
    orvex::db::Query* table = list->MainTable;
    table->close();
    table->open();
    settle();
    TitleClick out;
    const double before = residentMb();
    QElapsedTimer t;
    t.start();
    list->cxGrdFormaPgto->OnTitleClick(1);
    settle();
    out.clickMs = ms(t);
    out.rssMb = residentMb() - before;
    out.pages = pagesToEnd(table, budgetMs, stopped);
    return out;
}

}  // namespace bench
