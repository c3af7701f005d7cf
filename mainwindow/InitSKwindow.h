#pragma once
// The coordinate-system initialisation dialog: start point, aim point and bearing that every RLS
// data packet carries. Shows degrees, stores radians.

#include "contracts/ExchangeRecords.h"

#include <QDialog>

#include <functional>

namespace Ui {
class InitSKwindow;
}
class QLineEdit;

class InitSKwindow : public QDialog {
    Q_OBJECT
public:
    /// record: the in-memory record the RLS sends use; save: stores a new record (in memory at
    /// once, then in the settings file).
    InitSKwindow(const C1_MTM::Init_SK *record, std::function<void(const C1_MTM::Init_SK &)> save,
                 QWidget *parent = nullptr);
    ~InitSKwindow() override;

    static constexpr double kDegreesPerRadian = 57.29577951308232;
    static constexpr double kPi = 3.141592653589793;

    /// Operator text to a number: a decimal comma reads as a point, anything else gives 0.
    static double parseNumber(QString text);
    /// What the dialog shows for a number (general format, 12 significant digits).
    static QString formatNumber(double value);

public slots:
    void okClicked();
    void cancelClicked();

private:
    void fill();

    Ui::InitSKwindow *m_ui;
    const C1_MTM::Init_SK *m_record;
    std::function<void(const C1_MTM::Init_SK &)> m_save;
};
