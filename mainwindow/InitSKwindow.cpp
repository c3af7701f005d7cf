#include "mainwindow/InitSKwindow.h"

#include "ui_InitSKwindow.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

InitSKwindow::InitSKwindow(const C1_MTM::Init_SK *record,
                           std::function<void(const C1_MTM::Init_SK &)> save, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::InitSKwindow), m_record(record), m_save(std::move(save))
{
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    static const QRegularExpression number(
        QStringLiteral("^-?(?:(?:\\d+(?:[.,]\\d*)?)|(?:[.,]\\d+))(?:[eE][+-]?\\d+)?$"));
    for (QLineEdit *edit : {m_ui->sbStartLat, m_ui->sbStartLon, m_ui->sbStartAlt, m_ui->sbEndLat,
                            m_ui->sbEndLon, m_ui->sbEndAlt, m_ui->sbPel})
        edit->setValidator(new QRegularExpressionValidator(number, edit));

    connect(m_ui->okPB, &QPushButton::clicked, this, &InitSKwindow::okClicked);
    connect(m_ui->cancelPB, &QPushButton::clicked, this, &InitSKwindow::cancelClicked);
    fill();
}

InitSKwindow::~InitSKwindow()
{
    delete m_ui;
}

double InitSKwindow::parseNumber(QString text)
{
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0.0;
}

QString InitSKwindow::formatNumber(double value)
{
    return QString::number(value, 'g', 12);
}

void InitSKwindow::fill()
{
    const C1_MTM::Init_SK sk = m_record ? *m_record : C1_MTM::Init_SK{};
    m_ui->cbPel->setChecked(sk.flag_Pel == 1);
    m_ui->sbStartLat->setText(formatNumber(sk.TSt.x * kDegreesPerRadian));
    m_ui->sbStartLon->setText(formatNumber(sk.TSt.y * kDegreesPerRadian));
    m_ui->sbStartAlt->setText(formatNumber(sk.TSt.z));
    m_ui->sbEndLat->setText(formatNumber(sk.TP.x * kDegreesPerRadian));
    m_ui->sbEndLon->setText(formatNumber(sk.TP.y * kDegreesPerRadian));
    m_ui->sbEndAlt->setText(formatNumber(sk.TP.z));
    m_ui->sbPel->setText(formatNumber(sk.Pel * kDegreesPerRadian));
}

void InitSKwindow::okClicked()
{
    const auto radians = [](const QLineEdit *edit) { return parseNumber(edit->text()) * kPi / 180.0; };
    C1_MTM::Init_SK sk{};
    sk.TSt = {radians(m_ui->sbStartLat), radians(m_ui->sbStartLon), parseNumber(m_ui->sbStartAlt->text())};
    sk.TP = {radians(m_ui->sbEndLat), radians(m_ui->sbEndLon), parseNumber(m_ui->sbEndAlt->text())};
    sk.Pel = radians(m_ui->sbPel);
    sk.flag_Pel = m_ui->cbPel->isChecked() ? 1 : 0;
    if (m_save)
        m_save(sk);
    close();
}

void InitSKwindow::cancelClicked()
{
    fill();
    close();
}
