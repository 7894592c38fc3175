#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QPushButton;

// The operation guide: the first steps of using the program as buttons that
// open their windows.
class TfrmOPNavigation : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOPNavigation(QWidget* parent = nullptr);

    // Shows the guide modally with the check box set from the flag; answers
    // the box's state in the flag.
    static void Execute(bool& showAtStart);

    bool ShowAtStart() const;
    void SetShowAtStart(bool on);

    // Binds the tagged buttons to the dispatcher; set by the shell.
    static std::function<void(QWidget*)>& FormBinder();
    // The window ids of the guide's buttons, in order.
    static QList<int> GuideIds();

private:
    QCheckBox* m_showAtStart = nullptr;
    QPushButton* m_help = nullptr;
};
