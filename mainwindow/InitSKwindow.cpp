#include "mainwindow/InitSKwindow.h"

#include "ui_InitSKwindow.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

InitSKwindow::InitSKwindow(const C1_MTM::Init_SK *record,
                           std::function<void(const C1_MTM::Init_SK &)> save, QWidget *parent)
    : QDialog(parent), ui(new Ui::InitSKwindow), m_record(record), m_save(std::move(save))
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    static const QRegularExpression number(
        QStringLiteral("^-?(?:(?:\\d+(?:[.,]\\d*)?)|(?:[.,]\\d+))(?:[eE][+-]?\\d+)?$"));
    for (QLineEdit *edit : {ui->sbStartLat, ui->sbStartLon, ui->sbStartAlt, ui->sbEndLat,
                            ui->sbEndLon, ui->sbEndAlt, ui->sbPel})
        edit->setValidator(new QRegularExpressionValidator(number, edit));

    connect(ui->okPB, &QPushButton::clicked, this, &InitSKwindow::okClicked);
    connect(ui->cancelPB, &QPushButton::clicked, this, &InitSKwindow::cancelClicked);
    fill();
}

InitSKwindow::~InitSKwindow()
{
    delete ui;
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
    ui->cbPel->setChecked(sk.flag_Pel == 1);
    ui->sbStartLat->setText(formatNumber(sk.TSt.x * kDegreesPerRadian));
    ui->sbStartLon->setText(formatNumber(sk.TSt.y * kDegreesPerRadian));
    ui->sbStartAlt->setText(formatNumber(sk.TSt.z));
    ui->sbEndLat->setText(formatNumber(sk.TP.x * kDegreesPerRadian));
    ui->sbEndLon->setText(formatNumber(sk.TP.y * kDegreesPerRadian));
    ui->sbEndAlt->setText(formatNumber(sk.TP.z));
    ui->sbPel->setText(formatNumber(sk.Pel * kDegreesPerRadian));
}

void InitSKwindow::okClicked()
{
    const auto radians = [](const QLineEdit *edit) { return parseNumber(edit->text()) * kPi / 180.0; };
    C1_MTM::Init_SK sk{};
    sk.TSt = {radians(ui->sbStartLat), radians(ui->sbStartLon), parseNumber(ui->sbStartAlt->text())};
    sk.TP = {radians(ui->sbEndLat), radians(ui->sbEndLon), parseNumber(ui->sbEndAlt->text())};
    sk.Pel = radians(ui->sbPel);
    sk.flag_Pel = ui->cbPel->isChecked() ? 1 : 0;
    if (m_save)
        m_save(sk);
    close();
}

void InitSKwindow::cancelClicked()
{
    fill();
    close();
}
