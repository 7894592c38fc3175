#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

// The settings of the library-driven visual-card printer (kind 2) as a
// frame: loads from and stores through the visual-card module.
class TFram_RDVCP_Option : public QWidget
{
    Q_OBJECT
public:
    explicit TFram_RDVCP_Option(QWidget* parent = nullptr);

    void LoadFromModule();
    // Fills the fields with the printer's defaults; stores nothing.
    void LoadDefaults();
    void SaveToModule() const;

    QComboBox* C_VC_ComIndex = nullptr;
    QComboBox* C_VC_BaudRate = nullptr;
    QComboBox* C_VC_PrintMode = nullptr;
    QSpinBox* C_VC_PrintOriginX = nullptr;
    QSpinBox* C_VC_PrintOriginY = nullptr;
    QLineEdit* C_VC_Printer = nullptr;
    QFontComboBox* C_VC_FontName = nullptr;
    QSpinBox* C_VC_FontSize = nullptr;
    QRadioButton* rbTrack[3] = {};
    QCheckBox* C_VC_UseRfidCard = nullptr;
};
