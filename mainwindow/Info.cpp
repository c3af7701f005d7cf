#include "mainwindow/Info.h"

#include "orvex/BuildVersion.h"

#include <QFile>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QTextCodec>
#include <QVBoxLayout>

QString Info::buildVersion()
{
    return QStringLiteral(ORVEX_BUILD_VERSION);
}

QString Info::versionText(const QByteArray &bytes)
{
    // The file is written by hand on the station: today's editors save UTF-8, older ones the
    // ANSI code page (Windows-1251). Text that is valid UTF-8 is taken as such.
    // Notepad puts a byte-order mark in front.
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    QTextCodec *const utf8 = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state;
    const QString text = utf8->toUnicode(body.constData(), body.size(), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return text.trimmed();
    return QString::fromLocal8Bit(body).trimmed();
}

Info::Info(const QString &versionFile, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Info"));
    setWindowTitle(tr("О программе"));
    setWindowIcon(QIcon(QStringLiteral(":/img/ORVEX.ico")));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    QFile file(versionFile);
    if (!versionFile.isEmpty() && file.open(QIODevice::ReadOnly))
        m_version = versionText(file.read(4096));
    // Without a version file of the station the build's own version is shown, never nothing.
    if (m_version.isEmpty())
        m_version = buildVersion();

    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("pictureLabel"));
    picture->setPixmap(QIcon(QStringLiteral(":/img/ORVEX.ico")).pixmap(96, 96));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto *lines = new QVBoxLayout;
    const auto addLine = [this, lines](const QString &text, const char *name, int pointSize) {
        auto *label = new QLabel(text, this);
        label->setObjectName(QLatin1String(name));
        if (pointSize > 0) {
            QFont font = label->font();
            font.setPointSize(pointSize);
            font.setBold(true);
            label->setFont(font);
        }
        lines->addWidget(label);
    };
    addLine(tr("ORVEX"), "titleLabel", 14);
    addLine(tr("Модуль управления комплексом имитации фоно-целевой обстановки"), "subtitleLabel", 0);
    addLine(tr("Версия ") + m_version, "versionLabel", 0);
    addLine(tr("© Разработчики ORVEX. Все права защищены."), "noticeLabel", 0);
    addLine(tr("Программа использует библиотеку Qt 5 (LGPL v3)."), "qtNoticeLabel", 0);
    lines->addStretch();

    auto *layout = new QGridLayout(this);
    layout->addWidget(picture, 0, 0);
    layout->addLayout(lines, 0, 1);
    layout->setColumnStretch(1, 1);
}
