/*
 * Lays out the settings of one printer kind and moves them between the fields and the visual-card
 * module. The helpers from VisualCardOption build the fields and translate them: a combo box holds
 * its number as item data, and the track is a choice among three radio buttons. LoadFromModule and
 * LoadDefaults only fill fields, and nothing reaches the module until SaveToModule runs.
 * DM_VisualCard has to exist before loading from it or saving to it, as both dereference it
 * untested.
 */
#include "devices/ui/Fram_RDVCP_Option.h"

#include "devices/DM_VisualCard.h"
#include "devices/ui/Fram_VisualCard_Option.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace VisualCardOption;

TFram_RDVCP_Option::TFram_RDVCP_Option(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Fram_RDVCP_Option"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new QGroupBox(QStringLiteral("荣大可视卡打印参数"), this);
    outer->addWidget(box);
    auto* layout = new QVBoxLayout(box);
    auto* form = new QFormLayout;
    C_VC_ComIndex = PortBox(box);
    // These are the offered rates, not a limit: a stored 4800 is appended by SelectValue as a
    // sixth entry and can be saved again unchanged.
    C_VC_BaudRate = ValueBox(box, "C_VC_BaudRate", {9600, 19200, 38400, 57600, 115200});
    form->addRow(QStringLiteral("串口号"), C_VC_ComIndex);
    form->addRow(QStringLiteral("波特率"), C_VC_BaudRate);
    layout->addLayout(form);

    auto* print = new QGroupBox(QStringLiteral("打印"), box);
    auto* printForm = new QFormLayout(print);
    C_VC_PrintMode = new QComboBox(print);
    C_VC_PrintMode->setObjectName(QStringLiteral("C_VC_PrintMode"));
    // The second argument is the value that gets stored, so the entries can be reordered or
    // reworded as long as 0 and 1 stay with their meaning.
    C_VC_PrintMode->addItem(QStringLiteral("横向打印"), 0);
    C_VC_PrintMode->addItem(QStringLiteral("纵向打印"), 1);
    C_VC_PrintOriginX = Spin(print, "C_VC_PrintOriginX", 0, 9999);
    C_VC_PrintOriginY = Spin(print, "C_VC_PrintOriginY", 0, 9999);
    C_VC_Printer = new QLineEdit(print);
    C_VC_Printer->setObjectName(QStringLiteral("C_VC_Printer"));
    C_VC_FontName = new QFontComboBox(print);
    C_VC_FontName->setObjectName(QStringLiteral("C_VC_FontName"));
    // Editable so that a font name not installed on this computer can still be shown and saved.
    C_VC_FontName->setEditable(true);
    C_VC_FontSize = Spin(print, "C_VC_FontSize", 1, 200);
    printForm->addRow(QStringLiteral("打印方式"), C_VC_PrintMode);
    printForm->addRow(QStringLiteral("X起始坐标"), C_VC_PrintOriginX);
    printForm->addRow(QStringLiteral("Y起始坐标"), C_VC_PrintOriginY);
    printForm->addRow(QStringLiteral("打印机"), C_VC_Printer);
    printForm->addRow(QStringLiteral("字体"), C_VC_FontName);
    printForm->addRow(QStringLiteral("字体大小"), C_VC_FontSize);
    layout->addWidget(print);
    // Fills rbTrack as well as returning the group. SelectTrack and Track dereference these
    // pointers, so this must run before any load or save.
    layout->addWidget(TrackGroup(box, rbTrack));
    C_VC_UseRfidCard = new QCheckBox(QStringLiteral("使用射频卡(M1)"), box);
    C_VC_UseRfidCard->setObjectName(QStringLiteral("C_VC_UseRfidCard"));
    layout->addWidget(C_VC_UseRfidCard);
}

// Spin boxes clamp what they are given: a stored font size of 0 shows as 1, and the next save
// writes 1 back.
void TFram_RDVCP_Option::LoadFromModule()
{
    const TDM_VisualCard& m = *DM_VisualCard;
    SelectValue(C_VC_ComIndex, m.GetComIndex());
    SelectValue(C_VC_BaudRate, m.GetBaudRate());
    SelectValue(C_VC_PrintMode, m.GetPrintMode());
    C_VC_PrintOriginX->setValue(m.GetPrintOriginX());
    C_VC_PrintOriginY->setValue(m.GetPrintOriginY());
    C_VC_Printer->setText(m.GetPrinter());
    // The text is set directly because choosing by font could settle on another family when the
    // stored one is absent.
    C_VC_FontName->setEditText(m.GetFontName());
    C_VC_FontSize->setValue(m.GetFontSize());
    SelectTrack(rbTrack, m.GetTrackNO());
    C_VC_UseRfidCard->setChecked(m.GetUseRfidCard());
}

// Overwrites every field of the frame, so unsaved edits are lost, while the module keeps its
// values until a save. Print mode 1 is the second entry, 纵向打印.
void TFram_RDVCP_Option::LoadDefaults()
{
    SelectValue(C_VC_ComIndex, 1);
    SelectValue(C_VC_BaudRate, 57600);
    C_VC_Printer->setText(QStringLiteral("RDPrinter1.1"));
    SelectValue(C_VC_PrintMode, 1);
    C_VC_PrintOriginX->setValue(0);
    C_VC_PrintOriginY->setValue(0);
    C_VC_FontName->setEditText(QStringLiteral("黑体"));
    C_VC_FontSize->setValue(10);
    SelectTrack(rbTrack, 1);
    C_VC_UseRfidCard->setChecked(false);
}

// Fields are written one setter at a time; if a setter raises, the ones before it have already
// been called.
void TFram_RDVCP_Option::SaveToModule() const
{
    TDM_VisualCard& m = *DM_VisualCard;
    m.SetComIndex(Value(C_VC_ComIndex));
    m.SetBaudRate(Value(C_VC_BaudRate));
    m.SetPrinter(C_VC_Printer->text());
    m.SetPrintMode(Value(C_VC_PrintMode));
    m.SetPrintOriginX(C_VC_PrintOriginX->value());
    m.SetPrintOriginY(C_VC_PrintOriginY->value());
    // Reads the edit text, matching setEditText on loading, so a typed name is saved even if it is
    // not in the list.
    m.SetFontName(C_VC_FontName->currentText());
    m.SetFontSize(C_VC_FontSize->value());
    m.SetUseRfidCard(C_VC_UseRfidCard->isChecked());
    m.SetTrackNO(Track(rbTrack));
}
