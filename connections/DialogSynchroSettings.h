#pragma once
// "Настройка синхронизации проектов": which projects to synchronise and whether to compare
// checksums afterwards. Both options start off every time the dialog is built.

#include <QDialog>
#include <QString>

namespace Ui {
class DialogSynchroSettingsClass;
}

class DialogSynchroSettings : public QDialog {
    Q_OBJECT

public:
    explicit DialogSynchroSettings(const QString &projectDir, QWidget *parent = nullptr);
    ~DialogSynchroSettings() override;

    bool syncAllProjects() const;
    bool verifyChecksums() const;
    /// The label's text for the current choice (tests and the label itself).
    QString selectedProjectsText() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateLabel();
    void fitTexts();

    Ui::DialogSynchroSettingsClass *m_ui;
    QString m_projectName;
    QStringList m_otherProjects;
};
