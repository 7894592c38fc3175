/*
 * Supplies the field helpers shared by the two printer frames, then builds the serial printer's
 * frame from them. The helpers keep what is displayed apart from what is stored: combo boxes carry
 * an int as item data, and three radio buttons stand for tracks 1 to 3. The frame copies module
 * values into the fields on loading and writes them back in SaveToModule; between the two, edits
 * live only in the widgets. DM_VisualCard must exist for both directions.
 */
#include "devices/ui/Fram_VisualCard_Option.h"

#include "devices/DM_VisualCard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace VisualCardOption {

// The item data is the port number itself, not the list position: COM3 sits at index 2 but carries
// 3.
QComboBox* PortBox(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("C_VC_ComIndex"));
    for (int i = 1; i <= 15; ++i)
        box->addItem(QStringLiteral("COM%1").arg(i), i);
    return box;
}

// The name becomes the object name and is read as Latin-1, so it should stay plain ASCII.
QComboBox* ValueBox(QWidget* parent, const char* name, const QList<int>& values)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    for (int v : values)
        box->addItem(QString::number(v), v);
    return box;
}

// Keeps an unusual stored setting from being replaced on the next save. With the five rates 2400
// to 38400, a value of 57600 is not found, goes in at index 5 and is selected. Added entries
// remain in the list and show the bare number.
void SelectValue(QComboBox* box, int value)
{
    int i = box->findData(value);
    if (i < 0) {
        box->addItem(QString::number(value), value);
        i = box->count() - 1;
    }
    box->setCurrentIndex(i);
}

// With nothing selected the data is invalid and the result is 0.
int Value(const QComboBox* box)
{
    return box->currentData().toInt();
}

// Taking the array by reference fixes its length at three at compile time and lets the new buttons
// be written into the caller's member. The group owns the buttons, so the array must not delete
// them.
QWidget* TrackGroup(QWidget* parent, QRadioButton* (&tracks)[3])
{
    auto* group = new QGroupBox(QStringLiteral("选择磁轨"), parent);
    auto* layout = new QHBoxLayout(group);
    for (int i = 0; i < 3; ++i) {
        // Radio buttons with the same parent exclude one another, so creating all three in this
        // group is what makes the choice single.
        tracks[i] = new QRadioButton(QStringLiteral("磁轨%1").arg(i + 1), group);
        layout->addWidget(tracks[i]);
    }
    return group;
}

// Tracks 2 and 3 map to indexes 1 and 2; everything else, such as 0 or 7, falls back to the first
// button, so a selection results for any input.
void SelectTrack(QRadioButton* (&tracks)[3], int track)
{
    tracks[track == 2 ? 1 : track == 3 ? 2 : 0]->setChecked(true);
}

// The first button is not examined: when neither of the others is checked the answer is 1, even
// before any selection has been made.
int Track(QRadioButton* const (&tracks)[3])
{
    return tracks[1]->isChecked() ? 2 : tracks[2]->isChecked() ? 3 : 1;
}

// The range also applies to values set by code: with 0 to 4, setting 9 leaves 4 in the field.
QSpinBox* Spin(QWidget* parent, const char* name, int min, int max)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setRange(min, max);
    return spin;
}

} // namespace VisualCardOption

using namespace VisualCardOption;

TFram_VisualCard_Option::TFram_VisualCard_Option(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Fram_VisualCard_Option"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new QGroupBox(QStringLiteral("思达可视卡打印机参数"), this);
    outer->addWidget(box);
    auto* layout = new QVBoxLayout(box);
    auto* form = new QFormLayout;
    C_VC_ComIndex = PortBox(box);
    C_VC_BaudRate = ValueBox(box, "C_VC_BaudRate", {2400, 4800, 9600, 19200, 38400});
    C_VC_ByteSize = ValueBox(box, "C_VC_ByteSize", {7, 8});
    C_VC_ParityIndex = Spin(box, "C_VC_ParityIndex", 0, 4);
    C_VC_TimeOut = Spin(box, "C_VC_TimeOut", 0, 600000);
    // Affects only the arrows, which take 8000 to 9000; any whole number within the range can
    // still be typed.
    C_VC_TimeOut->setSingleStep(1000);
    C_VC_DsrCheck = new QCheckBox(QStringLiteral("检查DSR"), box);
    C_VC_DsrCheck->setObjectName(QStringLiteral("C_VC_DsrCheck"));
    form->addRow(QStringLiteral("串口号"), C_VC_ComIndex);
    form->addRow(QStringLiteral("波特率"), C_VC_BaudRate);
    form->addRow(QStringLiteral("数据位"), C_VC_ByteSize);
    form->addRow(QStringLiteral("奇偶校验"), C_VC_ParityIndex);
    form->addRow(QStringLiteral("操作超时"), C_VC_TimeOut);
    form->addRow(QString(), C_VC_DsrCheck);
    layout->addLayout(form);
    layout->addWidget(TrackGroup(box, rbTrack));

    auto* print = new QGroupBox(QStringLiteral("打印"), box);
    auto* printForm = new QFormLayout(print);
    C_VC_PrintMode = new QComboBox(print);
    C_VC_PrintMode->setObjectName(QStringLiteral("C_VC_PrintMode"));
    // The array position is the stored print mode, so the order matters: 垂直方向追加打印 is third and is
    // saved as 2. The plain literals are decoded as UTF-8, so they must be compiled in that
    // encoding.
    const char* modes[] = {"垂直方向重写打印", "水平方向重写打印", "垂直方向追加打印", "水平方向追加打印"};
    for (int i = 0; i < 4; ++i)
        C_VC_PrintMode->addItem(QString::fromUtf8(modes[i]), i);
    C_VC_PrintOriginX = Spin(print, "C_VC_PrintOriginX", 0, 9999);
    C_VC_PrintOriginY = Spin(print, "C_VC_PrintOriginY", 0, 9999);
    C_VC_PrintRowHeight = Spin(print, "C_VC_PrintRowHeight", 0, 9999);
    printForm->addRow(QStringLiteral("打印方式"), C_VC_PrintMode);
    printForm->addRow(QStringLiteral("X起始坐标"), C_VC_PrintOriginX);
    printForm->addRow(QStringLiteral("Y起始坐标"), C_VC_PrintOriginY);
    printForm->addRow(QStringLiteral("行高"), C_VC_PrintRowHeight);
    layout->addWidget(print);
}

void TFram_VisualCard_Option::LoadFromModule()
{
    const TDM_VisualCard& m = *DM_VisualCard;
    SelectValue(C_VC_ComIndex, m.GetComIndex());
    SelectValue(C_VC_BaudRate, m.GetBaudRate());
    SelectValue(C_VC_ByteSize, m.GetByteSize());
    C_VC_ParityIndex->setValue(m.GetParityIndex());
    C_VC_TimeOut->setValue(m.GetTimeOut());
    C_VC_DsrCheck->setChecked(m.GetDsrCheck());
    // A mode outside 0 to 3 is added as an entry showing its number instead of being forced onto a
    // known one.
    SelectValue(C_VC_PrintMode, m.GetPrintMode());
    C_VC_PrintOriginX->setValue(m.GetPrintOriginX());
    C_VC_PrintOriginY->setValue(m.GetPrintOriginY());
    C_VC_PrintRowHeight->setValue(m.GetPrintRowHeight());
    SelectTrack(rbTrack, m.GetTrackNO());
}

// Touches the fields alone, so the module goes on using its current settings until SaveToModule is
// called.
void TFram_VisualCard_Option::LoadDefaults()
{
    SelectValue(C_VC_ComIndex, 1);
    SelectValue(C_VC_BaudRate, 9600);
    SelectValue(C_VC_ByteSize, 8);
    C_VC_ParityIndex->setValue(1);
    C_VC_TimeOut->setValue(8000);
    C_VC_DsrCheck->setChecked(true);
    SelectValue(C_VC_PrintMode, 0);
    C_VC_PrintOriginX->setValue(8);
    C_VC_PrintOriginY->setValue(25);
    C_VC_PrintRowHeight->setValue(30);
    SelectTrack(rbTrack, 1);
}

// Expects the fields to have been loaded first; an untouched frame would store the widgets'
// initial values, such as port 1 and a timeout of 0.
void TFram_VisualCard_Option::SaveToModule() const
{
    TDM_VisualCard& m = *DM_VisualCard;
    m.SetComIndex(Value(C_VC_ComIndex));
    m.SetBaudRate(Value(C_VC_BaudRate));
    m.SetByteSize(Value(C_VC_ByteSize));
    m.SetParityIndex(C_VC_ParityIndex->value());
    m.SetTimeOut(C_VC_TimeOut->value());
    m.SetDsrCheck(C_VC_DsrCheck->isChecked());
    m.SetPrintMode(Value(C_VC_PrintMode));
    m.SetPrintOriginX(C_VC_PrintOriginX->value());
    m.SetPrintOriginY(C_VC_PrintOriginY->value());
    m.SetPrintRowHeight(C_VC_PrintRowHeight->value());
    m.SetTrackNO(Track(rbTrack));
}
