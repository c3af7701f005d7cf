#pragma once

#include <QSpinBox>

/// The time-scale input: leaving the field, Return and Enter send its value.
class SpinBox : public QSpinBox {
    Q_OBJECT
public:
    using QSpinBox::QSpinBox;

signals:
    void signalSendNewDifAxisX(int newAxisX);

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
