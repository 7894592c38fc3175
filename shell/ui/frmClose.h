#pragma once

#include <QDialog>

class QButtonGroup;

// The close dialog: how to close the program.
//   1 close, 2 upload and close, 3 back up and close, 4 upload, back up and close
class TfrmClose : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmClose(QWidget* parent = nullptr);

    // The chosen code after the dialog returned; 0 when none was chosen.
    int ChosenCode() const { return m_code; }
    void SelectCode(int code);

protected:
    void showEvent(QShowEvent* e) override;

private:
    QButtonGroup* m_group = nullptr;
    int m_code = 0;
};
