#pragma once

#include <QDialog>

class QPushButton;
class TFram_RDVCP_Option;
class TFram_VisualCard_Option;

// "设备参数配制": the settings of the serial visual-card printer (kind 1).
class TfrmSMJVisualCard_Option : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSMJVisualCard_Option(QWidget* parent = nullptr);
    static void ShowOptions();

    TFram_VisualCard_Option* Frame = nullptr;
    QPushButton* btnDefault = nullptr;
    QPushButton* btnOK = nullptr;
};

// "设置参数": the settings of the library-driven visual-card printer (kind 2).
class TfrmRDVCP_Option : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRDVCP_Option(QWidget* parent = nullptr);
    static void ShowOptions();

    TFram_RDVCP_Option* Frame = nullptr;
    QPushButton* btnDefault = nullptr;
    QPushButton* btnOK = nullptr;
};
