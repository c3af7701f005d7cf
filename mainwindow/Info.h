#pragma once
// The About dialog: the product's name, its version from "version.txt" (the build's version when the
// station has none) and the maker's notices.

#include <QDialog>

class QLabel;

class Info : public QDialog {
    Q_OBJECT
public:
    /// versionFile is read once, here; a missing or empty file gives the build's version.
    explicit Info(const QString &versionFile, QWidget *parent = nullptr);

    /// The version the build wrote (the project's version with the source tree's git description).
    static QString buildVersion();
    /// The version file's text: UTF-8 when it is valid UTF-8, else the local 8-bit code page.
    static QString versionText(const QByteArray &bytes);

    QString versionText() const { return m_version; }

private:
    QString m_version;
};
