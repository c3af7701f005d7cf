#pragma once
// Opens an archive file the way the operator does: the archive selection window, every parameter
// of the first object chosen, then the table or the chart window loaded from it.

#include "tests/support/ScriptedDialogs.h"
#include "viewer/ChartModel.h"
#include "viewer/ChartWindow.h"
#include "viewer/TableModel.h"
#include "viewer/TableWindow.h"
#include "viewer/WindowSelectParams.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace fixtures {

struct ViewedArchive {
    bool opened = false;  ///< the header was read and the selection window shown
    bool loaded = false;  ///< the data loader finished with success
    bool settled = false; ///< the view said "Загружено!"
    int rows = 0;         ///< table rows, or points the chart's first series holds
    QList<DialogCall> boxes;
};

/// feed: the viewer's own (its variant says which reader). Every box is answered by a script.
inline ViewedArchive viewArchive(const QString &path, std::shared_ptr<viewer::ViewerFeed> feed, bool charts,
                                 int chosen = 1)
{
    ViewedArchive out;
    ScriptedDialogs dialogs;
    dialogs.pathAnswers.enqueue(path);
    QPointer<WindowSelectParams> w = WindowSelectParams::openArchiveWindow(std::move(feed));
    out.opened = !w.isNull();
    if (w) {
        QTableView *t = w->findChild<QTableView *>("tableViewAllSpecifications");
        for (int i = 0; i < chosen && w->catalogueModel()->rowCount() > 0; ++i) {
            t->setCurrentIndex(t->model()->index(0, 0));
            w->on_pushButtonDown_clicked();
        }
        QSignalSpy finished(w.data(), &WindowSelectParams::archiveLoaderFinished);
        if (charts)
            w->on_pushButtonOKGraphics_clicked();
        else
            w->on_pushButtonOKTable_clicked();
        QPointer<QMainWindow> view = w->openedView();
        if (finished.wait(60000))
            out.loaded = finished.first().first().toBool();
        // The box after a load is shown by the same queued call that reported it.
        QTest::qWait(50);
        if (out.loaded && view) {
            if (auto *table = qobject_cast<TableWindow *>(view.data())) {
                out.settled = QTest::qWaitFor([&] { return table->statusText() == QStringLiteral("Загружено!"); }, 20000);
                out.rows = table->view()->model()->rowCount();
            }
            if (auto *chart = qobject_cast<ChartWindow *>(view.data())) {
                out.settled = QTest::qWaitFor([&] { return chart->statusText() == QStringLiteral("Загружено!"); }, 20000);
                out.rows = chart->model()->history(0).size();
            }
        }
        delete view.data();
        delete w.data();
    }
    // The file dialog is no box the operator reads.
    for (const DialogCall &c : dialogs.calls)
        if (c.kind == QStringLiteral("message"))
            out.boxes.append(c);
    return out;
}

} // namespace fixtures
