/*
 * Asks which projects to synchronise and whether to verify them, and names the chosen projects in
 * a label. The constructor takes the given directory as the current project and its sibling
 * directories as the others, read once. Toggling the all-projects box rebuilds the label, and the
 * dialog then grows if the new text needs more height.
 */
#include "connections/DialogSynchroSettings.h"

#include "ui_DialogSynchroSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>

DialogSynchroSettings::DialogSynchroSettings(const QString &projectDir, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::DialogSynchroSettingsClass)
{
    m_ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/img/ORVEX.ico")));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);

    // Cleaning drops a trailing slash: "/work/A/" becomes "/work/A", whose fileName is "A". With
    // the slash left on, fileName would be empty.
    const QFileInfo project(QDir::cleanPath(QFileInfo(projectDir).absoluteFilePath()));
    m_projectName = project.fileName();
    const QFileInfoList siblings = QDir(project.absolutePath())
                                       .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot,
                                                      QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &sibling : siblings) {
        if (sibling.fileName() != m_projectName)
            m_otherProjects.append(sibling.fileName());
    }
    m_ui->checkBoxSynchroAllProjects->setChecked(false);
    m_ui->checkBoxCheckSum->setChecked(false);
    connect(m_ui->checkBoxSynchroAllProjects, &QCheckBox::toggled, this, &DialogSynchroSettings::updateLabel);
    // Setting an unchecked box to false emits no toggled signal, so the first text is set by hand.
    updateLabel();
}

void DialogSynchroSettings::updateLabel()
{
    m_ui->labelSelectedProject->setText(selectedProjectsText());
    if (isVisible())
        fitTexts();
}

void DialogSynchroSettings::showEvent(QShowEvent *event)
{
    fitTexts();
    QDialog::showEvent(event);
}

// Only grows: heightForWidth returns -1 when the layout's height does not depend on its width, and
// the comparison then fails.
void DialogSynchroSettings::fitTexts()
{
    // The form's 440 x 150 is too low for the wrapped texts (the warning, many project names) in
    // some languages and fonts: the dialog keeps its width and grows in height as they need.
    if (const int needed = heightForWidth(width()); needed > height())
        resize(width(), needed);
}

DialogSynchroSettings::~DialogSynchroSettings()
{
    // The form object is no QObject child and needs this delete; the widgets it points to belong
    // to the dialog.
    delete m_ui;
}

bool DialogSynchroSettings::syncAllProjects() const
{
    return m_ui->checkBoxSynchroAllProjects->isChecked();
}

bool DialogSynchroSettings::verifyChecksums() const
{
    return m_ui->checkBoxCheckSum->isChecked();
}

QString DialogSynchroSettings::selectedProjectsText() const
{
    if (!syncAllProjects())
        return tr("<b>Выбранный проект:</b> %1").arg(m_projectName);
    // The current project leads and the siblings follow by name: B among A and C gives "B, A, C".
    QString names = m_projectName;
    for (const QString &other : m_otherProjects)
        names += QLatin1String(", ") + other;
    return tr("<b>Выбранные проекты:</b> %1").arg(names);
}

