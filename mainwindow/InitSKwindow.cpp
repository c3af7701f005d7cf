/*
 * Edits one coordinate-system record through seven text inputs and a checkbox, showing angles in
 * degrees while the record keeps radians. Filling copies the record into the inputs and remembers
 * both the texts and the values behind them. OK starts from those remembered values, replaces the
 * ones whose text was edited, and hands a new record to the save callback if its bytes differ or
 * the file missed the last save. The dialog writes through that callback alone, never through its
 * record pointer, and a null pointer reads as a zeroed record.
 */
#include "mainwindow/InitSKwindow.h"

#include "ui_InitSKwindow.h"

#include "common/Journal.h"
#include "common/OperatorDialogs.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <cmath>
#include <cstring>

InitSKwindow::InitSKwindow(const C1_MTM::Init_SK *record, Save save, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::InitSKwindow), m_record(record), m_save(std::move(save))
{
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // Accepts a comma or a point as the separator. Unfinished text such as "-" or "1e" can still
    // stay in an input, and "1e999" matches the pattern, so OK has to parse again.
    static const QRegularExpression number(
        QStringLiteral("^-?(?:(?:\\d+(?:[.,]\\d*)?)|(?:[.,]\\d+))(?:[eE][+-]?\\d+)?$"));
    for (const Field &field : fields())
        field.edit->setValidator(new QRegularExpressionValidator(number, field.edit));

    connect(m_ui->okPB, &QPushButton::clicked, this, &InitSKwindow::okClicked);
    connect(m_ui->cancelPB, &QPushButton::clicked, this, &InitSKwindow::cancelClicked);
    fill();
}

InitSKwindow::~InitSKwindow()
{
    delete m_ui;
}

std::array<InitSKwindow::Field, InitSKwindow::kFields> InitSKwindow::fields() const
{
    const auto caption = [](const QGroupBox *group, const QLabel *label) {
        return label ? group->title() + QStringLiteral(", ") + label->text() : group->title();
    };
    // The order must match values() and the v[0] to v[6] unpacking in okClicked(), since the three
    // are tied by index alone. The flag marks inputs converted between degrees and radians; the
    // two altitudes pass through unchanged.
    return {{{m_ui->sbStartLat, caption(m_ui->groupStart, m_ui->label_1), true},
             {m_ui->sbStartLon, caption(m_ui->groupStart, m_ui->label_3), true},
             {m_ui->sbStartAlt, caption(m_ui->groupStart, m_ui->label_5), false},
             {m_ui->sbEndLat, caption(m_ui->groupEnd, m_ui->label_7), true},
             {m_ui->sbEndLon, caption(m_ui->groupEnd, m_ui->label_9), true},
             {m_ui->sbEndAlt, caption(m_ui->groupEnd, m_ui->label_11), false},
             {m_ui->sbPel, caption(m_ui->groupPel, nullptr), true}}};
}

std::array<double, InitSKwindow::kFields> InitSKwindow::values(const C1_MTM::Init_SK &r)
{
    return {r.TSt.x, r.TSt.y, r.TSt.z, r.TP.x, r.TP.y, r.TP.z, r.Pel};
}

bool InitSKwindow::parseNumber(QString text, double *value)
{
    if (text.isEmpty()) {
        *value = 0;
        return true;
    }
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double parsed = text.toDouble(&ok);
    // On failure *value is left untouched.
    if (!ok || !std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

QString InitSKwindow::formatNumber(double value)
{
    return QString::number(value, 'g', 12);
}

void InitSKwindow::fill()
{
    const C1_MTM::Init_SK sk = m_record ? *m_record : C1_MTM::Init_SK{};
    m_ui->cbPel->setChecked(sk.flag_Pel == 1);
    m_shownValues = values(sk);
    const std::array<Field, kFields> inputs = fields();
    for (int i = 0; i < kFields; ++i) {
        // A stored 0.5 rad shows as 28.6478897565, which is rounded, so okClicked() compares this
        // text to tell whether the operator edited the input.
        m_shownTexts[i] = formatNumber(inputs[i].angle ? m_shownValues[i] * kDegreesPerRadian : m_shownValues[i]);
        inputs[i].edit->setText(m_shownTexts[i]);
    }
}

void InitSKwindow::okClicked()
{
    std::array<double, kFields> v = m_shownValues;
    const std::array<Field, kFields> inputs = fields();
    for (int i = 0; i < kFields; ++i) {
        const QString text = inputs[i].edit->text();
        if (text == m_shownTexts[i])
            continue;
        double typed = 0;
        if (!parseNumber(text, &typed)) {
            ui::dialogs().message(QMessageBox::Warning, this, windowTitle(),
                                  tr("%1: \"%2\" не является конечным числом. Значения не изменены.")
                                      .arg(inputs[i].caption, text));
            if (ui::closing())
                return;
            inputs[i].edit->setFocus();
            inputs[i].edit->selectAll();
            return; // the dialog stays open with what was typed
        }
        // Degrees to radians in one step: typed degrees with up to 12 digits come back as typed.
        v[i] = inputs[i].angle ? typed * kPi / 180.0 : typed;
    }
    C1_MTM::Init_SK sk{};
    sk.TSt = {v[0], v[1], v[2]};
    sk.TP = {v[3], v[4], v[5]};
    sk.Pel = v[6];
    sk.flag_Pel = m_ui->cbPel->isChecked() ? 1 : 0;

    const C1_MTM::Init_SK current = m_record ? *m_record : C1_MTM::Init_SK{};
    // A byte comparison: untouched inputs carry their exact stored values, so they cause no write.
    // Typing "-0" over "0" does count as a change, and so does a stored flag other than 0 or 1,
    // which the checkbox turns into 0.
    const bool changed = std::memcmp(&sk, &current, sizeof sk) != 0;
    if ((changed || m_fileBehind) && m_save) {
        const SettingsWrite saved = m_save(sk);
        m_fileBehind = !saved;
        // Reads the record again after the save, so the remembered texts and values match it when
        // the dialog is next shown.
        fill();
        if (!saved) {
            journal::error(QStringLiteral("Инициализация СК не сохранена в ORVEX.conf: ") + saved.reason);
            ui::dialogs().message(QMessageBox::Warning, this, windowTitle(),
                                  tr("Инициализация СК не сохранена: %1. Станции РЛС получают новые значения, "
                                     "но после перезапуска они будут потеряны.")
                                      .arg(saved.reason));
            if (ui::closing())
                return;
        }
    }
    close();
}

void InitSKwindow::cancelClicked()
{
    // Drops what was typed, so a later showing of this same dialog starts from the record.
    fill();
    close();
}
