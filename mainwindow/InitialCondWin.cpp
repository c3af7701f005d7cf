/*
 * Lists the IC files of one folder, a row per file, and lets the operator open or delete them.
 * Rows come from the shared description warmer, which may deliver a description later; its signal
 * then updates the text of the matching row. Opening and deleting turn selected rows into absolute
 * paths first and check that the files still exist. If one is gone, the table is rebuilt and the
 * action is dropped, because row numbers taken earlier no longer fit. Deletions are announced
 * through a signal once the table has been refilled.
 */
#include "mainwindow/InitialCondWin.h"

#include "ui_InitialCondWin.h"

#include "config/IcDescription.h"
#include "config/IcDescriptionWarmer.h"
#include "common/OperatorDialogs.h"
#include "mainwindow/PlatformPrograms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>

namespace {

/// A row's file, so that a description read later finds its row whatever the order.
constexpr int kIcPathRole = Qt::UserRole + 2; // kFileNameRole is Qt::UserRole + 1

QString rowText(const IcDescriptionWarmer::Item &item)
{
    return item.file.fileName() + QStringLiteral(" - ") + item.description;
}

} // namespace

InitialCondWin::InitialCondWin(const QString &icFolder, const QString &editorProgram, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::InitialCondWin),
      // Fixed now: the rows name files of this folder whatever the working folder is later.
      m_icFolder(icFolder.isEmpty() ? icFolder : QFileInfo(icFolder).absoluteFilePath()),
      m_editorProgram(editorProgram)
{
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowIcon(QIcon(QStringLiteral(":/img/ORVEX.ico")));
    resize(593, 300);

    m_ui->tableWidget->setColumnCount(1);
    m_ui->tableWidget->setHorizontalHeaderLabels({tr("Описание")});
    m_ui->tableWidget->setColumnWidth(0, 200);
    m_ui->tableWidget->horizontalHeader()->setStretchLastSection(true);
    m_ui->tableWidget->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    connect(m_ui->editBtn, &QPushButton::clicked, this, &InitialCondWin::OpnVistorIC);
    connect(m_ui->deleteBtn, &QPushButton::clicked, this, &InitialCondWin::DelBtnClicked);
    connect(m_ui->okBtn, &QPushButton::clicked, this, &InitialCondWin::OkBtnClicked);
    // A file still being read (or changed meanwhile) shows its description once it is read.
    IcDescriptionWarmer &warmer = IcDescriptionWarmer::instance();
    // The dialog is the connection's context object, so the connection ends with it and the lambda
    // cannot run on a destroyed table. Rows are matched by exact path text, so the signal's path
    // must be spelled like the absolute path stored in FillTableIC().
    connect(&warmer, &IcDescriptionWarmer::described, this, [this, &warmer](const QString &path) {
        for (int row = 0; row < m_ui->tableWidget->rowCount(); ++row) {
            QTableWidgetItem *item = m_ui->tableWidget->item(row, 0);
            if (item && item->data(kIcPathRole).toString() == path)
                item->setText(rowText(warmer.describe(QFileInfo(path))));
        }
    });
    // Filled after connecting, so a description that arrives once the rows exist is not missed.
    FillTableIC();
}

InitialCondWin::~InitialCondWin()
{
    delete m_ui;
}

QTableWidget *InitialCondWin::table() const
{
    return m_ui->tableWidget;
}

QFileInfoList InitialCondWin::icFiles(const QString &icFolder)
{
    return IcDescriptionWarmer::icFiles(icFolder);
}

// Appends to whatever the table holds, so a caller that refreshes must set the row count to 0
// first or the files appear twice. An empty or missing folder adds nothing and gives no message.
void InitialCondWin::FillTableIC()
{
    if (m_icFolder.isEmpty() || !QDir(m_icFolder).exists())
        return;
    for (const IcDescriptionWarmer::Item &file : IcDescriptionWarmer::instance().list(m_icFolder)) {
        const int row = m_ui->tableWidget->rowCount();
        m_ui->tableWidget->insertRow(row);
        auto *item = new QTableWidgetItem(rowText(file));
        // The row acts on the file it shows, whatever the folder holds by the time the operator acts.
        item->setData(kFileNameRole, file.file.fileName());
        item->setData(kIcPathRole, file.file.absoluteFilePath());
        m_ui->tableWidget->setItem(row, 0, item);
    }
}

QString InitialCondWin::rowFilePath(int row) const
{
    const QTableWidgetItem *item = m_ui->tableWidget->item(row, 0);
    // Built from the file name stored with the row, not from the visible text, which also holds
    // the description. A row without an item gives an empty path.
    if (!item)
        return QString();
    // Absolute: the scene editor runs in its own working folder.
    return QFileInfo(QDir(m_icFolder), item->data(kFileNameRole).toString()).absoluteFilePath();
}

// True means the caller must stop: the file is gone and, unless the application is closing, the
// table has been rebuilt. A folder bearing the file's name counts as gone too.
bool InitialCondWin::refuseIfGone(const QString &path, const QString &title)
{
    if (QFileInfo(path).isFile())
        return false;
    ui::dialogs().message(QMessageBox::Warning, this, title,
                          tr("Файл %1 больше не существует. Список обновлён.").arg(QFileInfo(path).fileName()));
    if (ui::closing())
        return true;
    m_ui->tableWidget->setRowCount(0);
    FillTableIC();
    return true;
}

QList<int> InitialCondWin::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : m_ui->tableWidget->selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection need not come in table order: rows picked as 4, then 1 become 1, 4. The first
    // entry is therefore the topmost selected row, which is the one OpnVistorIC() opens.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void InitialCondWin::OpnVistorIC()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty()) {
        ui::dialogs().message(QMessageBox::Warning, this, tr("Выберите строку"),
                              tr("Для просмотра необходимо выбрать строку."));
        return;
    }
    const QString path = rowFilePath(rows.first());
    if (refuseIfGone(path, tr("Изменить")))
        return;

    const QFileInfo editor(m_editorProgram);
    // The scene editor gets the file only if its program exists and the description, read afresh
    // from disk, is not marked invalid. Otherwise the file opens in the platform's text editor,
    // where a broken one can still be looked at. The description is read last, so without an
    // editor program it is not read at all.
    if (!m_editorProgram.isEmpty() && editor.isFile() && !IcDescription::isInvalid(IcDescription::read(path))) {
        ui::detachedStarter().startDetached(editor.filePath(), {path}, editor.absolutePath());
        return;
    }
    const platformprograms::Command text = platformprograms::textEditor(path);
    ui::detachedStarter().startDetached(text.program, text.arguments);
}

void InitialCondWin::OkBtnClicked()
{
    close();
}

void InitialCondWin::DelBtnClicked()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty()) {
        ui::dialogs().message(QMessageBox::Warning, this, tr("Удаление ИС"),
                              tr("Для удаления необходимо выбрать строку."));
        return;
    }
    // Every selected row's file goes, and the question names each of them.
    QStringList paths;
    QString question = tr("Вы уверены что хотите удалить %1 ИС?").arg(rows.size());
    for (int row : rows) {
        // Paths are fixed before the question is shown, so the files removed later are the ones it
        // named, even if the table changes meanwhile.
        paths << rowFilePath(row);
        question += QLatin1Char('\n') + tr("Будет удалён файл %1").arg(QFileInfo(paths.last()).fileName());
    }
    const QMessageBox::StandardButton answer = ui::dialogs().message(
        QMessageBox::Information, this, tr("Удаление ИС"), question, QMessageBox::Ok | QMessageBox::Cancel);
    if (ui::closing())
        return;
    if (answer != QMessageBox::Ok) {
        m_ui->tableWidget->clearSelection();
        return;
    }
    if (!QDir(m_icFolder).exists())
        return;
    // A file gone meanwhile: the list was not what the operator saw, so nothing is deleted.
    for (const QString &path : paths) {
        // This check runs over the whole list before the first removal; merged into the loop
        // below, it could stop with some files already deleted.
        if (refuseIfGone(path, tr("Удаление ИС")))
            return;
    }
    QStringList deleted;
    QStringList failed;
    for (const QString &path : paths) {
        // A failed removal does not stop the rest. With two files chosen and one locked, the other
        // is still deleted and announced, and the locked one is reported by name with its error.
        QFile file(path);
        if (file.remove())
            deleted << path;
        else
            failed << QFileInfo(path).fileName() + QStringLiteral(": ") + file.errorString();
    }
    m_ui->tableWidget->setRowCount(0);
    FillTableIC();
    // Announced before the failure message, so listeners learn of the removed files without
    // waiting for the operator to dismiss it. The list holds only paths that were really removed.
    if (!deleted.isEmpty())
        emit filesDeleted(deleted);
    if (!failed.isEmpty())
        ui::dialogs().message(QMessageBox::Warning, this, tr("Удаление ИС"),
                              tr("Ошибка при удалении файла, попробуйте еще раз.") + QLatin1Char('\n') +
                                  failed.join(QLatin1Char('\n')));
}
