#pragma once
// The coordinate-system initialisation dialog: start point, aim point and bearing that every RLS
// data packet carries. Shows degrees, stores radians.

#include "config/ModuleSettings.h"
#include "contracts/ExchangeRecords.h"

#include <QDialog>

#include <array>
#include <functional>

namespace Ui {
class InitSKwindow;
}
class QLineEdit;

class InitSKwindow : public QDialog {
    Q_OBJECT
public:
    /// Stores a new record: in memory at once (the RLS sends use it), then in the settings file;
    /// the result says whether the file took it.
    using Save = std::function<SettingsWrite(const C1_MTM::Init_SK &)>;

    /// record: the in-memory record the RLS sends use.
    InitSKwindow(const C1_MTM::Init_SK *record, Save save, QWidget *parent = nullptr);
    ~InitSKwindow() override;

    static constexpr double kDegreesPerRadian = 57.29577951308232;
    static constexpr double kPi = 3.141592653589793;

    /// Operator text to a number: a decimal comma reads as a point, an empty text is 0. False for
    /// anything else that is no finite number ("1e999", a lone "-").
    static bool parseNumber(QString text, double *value);
    /// What the dialog shows for a number (general format, 12 significant digits).
    static QString formatNumber(double value);

public slots:
    void okClicked();
    void cancelClicked();

private:
    static constexpr int kFields = 7;
    struct Field {
        QLineEdit *edit;
        QString caption;
        bool angle;
    };
    /// The seven inputs in the record's order: start point, aim point, bearing.
    std::array<Field, kFields> fields() const;
    static std::array<double, kFields> values(const C1_MTM::Init_SK &record);
    void fill();

    Ui::InitSKwindow *m_ui;
    const C1_MTM::Init_SK *m_record;
    Save m_save;
    /// What each input showed at the last fill, and the stored value behind it: an input left as
    /// it was keeps that value exactly (the 12 digits shown would not give it back).
    std::array<QString, kFields> m_shownTexts;
    std::array<double, kFields> m_shownValues{};
    /// The last save did not reach the file: the next OK writes even without a change.
    bool m_fileBehind = false;
};
