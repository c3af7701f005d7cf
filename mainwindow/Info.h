#pragma once
// The About dialog: the product's name, its version from "version.txt" and the maker's notices.

#include <QDialog>

class QLabel;

class Info : public QDialog {
    Q_OBJECT
public:
    /// versionFile is read once, here; a missing file gives an empty version.
    explicit Info(const QString &versionFile, QWidget *parent = nullptr);

    QString versionText() const { return m_version; }

private:
    QString m_version;
};
