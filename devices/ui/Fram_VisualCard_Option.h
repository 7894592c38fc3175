#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QRadioButton;
class QSpinBox;

// The settings of the serial visual-card printer (kind 1) as a frame: loads
// from and stores through the visual-card module.
class TFram_VisualCard_Option : public QWidget
{
    Q_OBJECT
public:
    explicit TFram_VisualCard_Option(QWidget* parent = nullptr);

    void LoadFromModule();
    // Fills the fields with the printer's defaults; stores nothing.
    void LoadDefaults();
    void SaveToModule() const;

    QComboBox* C_VC_ComIndex = nullptr;
    QComboBox* C_VC_BaudRate = nullptr;
    QComboBox* C_VC_ByteSize = nullptr;
    QSpinBox* C_VC_ParityIndex = nullptr;
    QSpinBox* C_VC_TimeOut = nullptr;
    QCheckBox* C_VC_DsrCheck = nullptr;
    QRadioButton* rbTrack[3] = {};
    QComboBox* C_VC_PrintMode = nullptr;
    QSpinBox* C_VC_PrintOriginX = nullptr;
    QSpinBox* C_VC_PrintOriginY = nullptr;
    QSpinBox* C_VC_PrintRowHeight = nullptr;
};

// Shared pieces of the two printer frames.
namespace VisualCardOption {
QComboBox* PortBox(QWidget* parent);
QComboBox* ValueBox(QWidget* parent, const char* name, const QList<int>& values);
// Selects the item of the value, adding it when the list lacks it.
void SelectValue(QComboBox* box, int value);
int Value(const QComboBox* box);
QWidget* TrackGroup(QWidget* parent, QRadioButton* (&tracks)[3]);
void SelectTrack(QRadioButton* (&tracks)[3], int track);
int Track(QRadioButton* const (&tracks)[3]);
QSpinBox* Spin(QWidget* parent, const char* name, int min, int max);
} // namespace VisualCardOption
