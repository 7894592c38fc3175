#pragma once

#include <QDialog>

class QLineEdit;

// The about box: the program's version.
class TfrmAbourt : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAbourt(QWidget* parent = nullptr);
    QString VersionText() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QLineEdit* m_version = nullptr;
};

// Creates the about box, shows it modally and frees it.
void ShowAboutBox(QWidget* parent = nullptr);
