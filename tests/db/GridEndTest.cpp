// A data grid over a lazy query of 3,000 rows: Ctrl+End reaches the last record in one press
// without reading the rows between, and those rows show in their places when the grid goes back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/ui/DBGrid.h"
#include "tests/support/TestDatabase.h"

namespace {

TEST(GridEndTest, CtrlEndReachesTheLastRecordInOnePress) {
    TestDatabase db;
    db.exec("CREATE TABLE ORVEX.GRANDE (ID INTEGER PRIMARY KEY, NOME VARCHAR(20))");
    db.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "INSERT INTO ORVEX.GRANDE SELECT i, 'LINHA ' || i FROM n");
    orvex::db::Query q;
    q.setDatabaseName("Data_Base");
    q.setSql({"SELECT ID, NOME FROM ORVEX.GRANDE ORDER BY ID"});
    q.open();
    orvex::db::DataSource ds;
    ds.setDataSet(&q);
    orvex::ui::DBGrid grid;
    grid.setDataSource(&ds);
    grid.resize(300, 200);
    grid.show();
    QApplication::processEvents();
    const int before = q.fetchedCount();
    ASSERT_LT(before, 3000);

    QKeyEvent key(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(&grid, &key);
    QApplication::processEvents();
    EXPECT_EQ(grid.currentIndex().row(), 2999);
    EXPECT_EQ(q.recNo(), 2999);
    EXPECT_EQ(q.fieldByName("ID").asInteger(), 3000);
    auto* model = grid.datasetModel();
    EXPECT_EQ(model->rowCount(), 3000);
    // The rows between are read when they are wanted, each in its own place.
    for (int row : {before + 5, 1500, 1000, 2999 - 1100, 0})
        EXPECT_EQ(model->data(model->index(row, 0), Qt::DisplayRole).toString(), QString::number(row + 1))
            << "row " << row;
    grid.setCurrentIndex(model->index(1500, 1));
    EXPECT_EQ(q.fieldByName("NOME").asString(), "LINHA 1501");
}

}  // namespace
